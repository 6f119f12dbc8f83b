#pragma once

// Reading pixels of a Metal render surface back to the CPU: the open pass ends,
// the surface is copied into a managed texture, and the frame's command buffer
// is committed and waited for. The caller then installs a new command buffer
// (InstallNewCommandBuffer) before anything else is encoded.

#include "Runtime/TextureFormats/Image.h"

struct RenderSurfaceBase;

namespace metal
{
/// The pixels of the rectangle (engine coordinates: y runs upward from the
/// bottom) as an image of the surface's format, top row first; the caller
/// frees its pixels (free). An image without pixels when the surface has no
/// texture, the rectangle is empty or it leaves the surface.
ImageReference ReadPixelsToImage(RenderSurfaceBase* surface, int left, int bottom, int width, int height);
/// Makes the current target's colour and depth load their contents when its pass resumes.
void KeepCurrentTargetContents();
/// Replaces the frame's (committed) command buffer by a new one from the queue.
void InstallNewCommandBuffer();
} // namespace metal
