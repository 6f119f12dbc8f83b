#pragma once

// The hidden materials that render passes make once over a named built-in
// shader and keep for later frames.

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shaders/Material.h"

/// The material cache refers to; null when it refers to none, the material was
/// destroyed, or its shader went (such a material is destroyed and the cache
/// emptied), so that the caller makes it again from the shader found now.
Orvel::Material* GetLiveCachedMaterial(PPtr<Orvel::Material>& cache);
