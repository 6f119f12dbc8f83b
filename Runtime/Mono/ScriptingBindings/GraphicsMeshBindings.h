#pragma once

// The native side of the Mesh internal calls, defined in
// GraphicsMeshBindings.cpp and registered by the Graphics group's table.
