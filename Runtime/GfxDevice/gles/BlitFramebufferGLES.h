#pragma once

// Copies a texture onto the current target by drawing one covering triangle
// with a small shader: used where a framebuffer blit cannot convert linear
// colour to sRGB or force alpha to one.

#include <cstdint>
#include <string>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct DeviceStateGLES;
struct DeviceDepthStateGLES;
struct DeviceStencilStateGLES;
struct DeviceBlendStateGLES;
struct DeviceRasterState;

namespace gles
{
enum BlitFramebufferAlphaMode : int32_t { kBlitAlphaOne = 0, kBlitAlphaKeep = 1 };
enum BlitFramebufferColorSpaceConversion : int32_t { kBlitNoConversion = 0, kBlitLinearToSRGB = 1 };

struct BlitFramebufferDrawQuad
{
    uint32_t program;
    uint32_t vertexBuffer;
    uint32_t indexBuffer;
    int32_t texLocation;
    int32_t uvOffsetAndScaleLocation;
    const DeviceDepthStateGLES* depthState;
    const DeviceStencilStateGLES* stencilState;
    const DeviceBlendStateGLES* blendState;
    const DeviceRasterState* rasterState;
};

/// The two shader texts of a variant at a level.
std::string BlitVertexShaderText(GfxDeviceLevelGL level);
std::string BlitFragmentShaderText(GfxDeviceLevelGL level, BlitFramebufferAlphaMode alpha, BlitFramebufferColorSpaceConversion conversion);

bool InitializeBlitFramebuffer(DeviceStateGLES& state, BlitFramebufferDrawQuad& quad, BlitFramebufferAlphaMode alpha,
                               BlitFramebufferColorSpaceConversion conversion);
void UninitializeBlitFramebuffer(BlitFramebufferDrawQuad& quad);
void BlitFramebuffer(DeviceStateGLES& state, const BlitFramebufferDrawQuad& quad, TextureID texture);
void BlitFramebuffer(DeviceStateGLES& state, const BlitFramebufferDrawQuad& quad, int textureWidth, int textureHeight, TextureID texture, int srcX,
                     int srcY, int srcWidth, int srcHeight, int dstX, int dstY, int dstWidth, int dstHeight);
/// The draw itself, with the texture coordinate offset and scale.
void BlitFramebufferDraw(DeviceStateGLES& state, const BlitFramebufferDrawQuad& quad, TextureID texture, const float uvOffsetAndScale[4]);
} // namespace gles
