#pragma once

/// Serves the Metal device's questions (screen size, device, bundle, command
/// queue) from this shell (MetalSurface.cpp).
void InstallMetalShell();
