#pragma once

/// What the anti-aliasing choice reads of the graphics device and the VR device.
struct FSAADeviceInfo
{
    /// The device multisamples (its capabilities say so).
    bool hasMultiSample = false;
    /// An active VR device asks for the back buffer without multisampling.
    bool vrDisablesBackBufferMSAA = false;
    /// The device's video memory in MB.
    float videoMemoryMB = 0.0f;
};

/// The anti-aliasing sample count for a back buffer of width x height with the
/// given bytes per pixel (colour, resolve, depth); 0 means no multisampling.
/// 0 without multisampling or when the VR device vetoes it; otherwise the
/// request, halved while the buffers' memory is not below the budget the video
/// memory gives (the least of all of it but 16 MB, 256 MB and half of it); a
/// count of 1 (or less: a negative request) is 0. A request the budget affords
/// is kept whatever its size.
int ChooseSuitableFSAALevel(const FSAADeviceInfo& device, int width, int height, int colorBytesPerPixel,
                            int resolveBytesPerPixel, int depthBytesPerPixel, int requestedSamples);
