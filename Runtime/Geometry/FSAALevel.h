#pragma once

/// The anti-aliasing sample count for a back buffer of width x height with the
/// given bytes per pixel (colour, resolve, depth); 0 means no multisampling.
/// For now the request clamped to 0..8 (no memory budget yet).
int ChooseSuitableFSAALevel(int width, int height, int colorBytesPerPixel, int resolveBytesPerPixel, int depthBytesPerPixel, int requestedSamples);
