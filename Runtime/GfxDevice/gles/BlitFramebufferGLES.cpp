/*
 * Copies a texture to the bound framebuffer by drawing one oversized triangle with a small shader
 * pair. InitializeBlitFramebuffer fills a quad with the program, buffers and state objects for one
 * choice of alpha and colour conversion, and has to succeed before the quad is drawn;
 * UninitializeBlitFramebuffer releases the program and buffers. Both BlitFramebuffer overloads end
 * in BlitFramebufferDraw, one with the whole texture, the other with a source rectangle and its
 * own viewport.
 */
#include "Runtime/GfxDevice/gles/BlitFramebufferGLES.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/gles/ApiGLES.h"
#include "Runtime/GfxDevice/gles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/gles/TextureGLES.h"

namespace
{
const char kVertexText[] =
    "%s\n%s\nprecision highp float;\nATTRIBUTE_IN vec4 vertex;\nuniform vec4 uvOffsetAndScale;\nVARYING_OUT vec2 texCoord;\nvoid main()\n{\n"
    "    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n    texCoord = vertex.zw * uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n}\n";
const char kFragmentText[] =
    "%s\n%s\nprecision mediump float;\nVARYING_IN vec2 texCoord;\nDECLARE_FRAG_COLOR\nuniform sampler2D tex;\n%svoid main()\n{\n"
    "    vec4 c = SAMPLE_TEXTURE_2D(tex, texCoord);\n    FRAG_COLOR = %s;\n}\n";
const char kDefinesES2[] =
    "#define ATTRIBUTE_IN attribute\n#define VARYING_IN varying\n#define VARYING_OUT varying\n#define DECLARE_FRAG_COLOR\n"
    "#define FRAG_COLOR gl_FragColor\n#define SAMPLE_TEXTURE_2D texture2D\n";
const char kDefines[] =
    "#define ATTRIBUTE_IN in\n#define VARYING_IN in\n#define VARYING_OUT out\n#define DECLARE_FRAG_COLOR out vec4 fragColor;\n"
    "#define FRAG_COLOR fragColor\n#define SAMPLE_TEXTURE_2D texture\n";
// The step call picks the branch per channel: 0.002 lies under the threshold and becomes 0.002 *
// 12.92, about 0.026, while 0.5 takes the power curve and becomes about 0.735.
const char kLinearToSRGB[] =
    "vec3 LinearToSRGB(vec3 c)\n{\n    return mix(c * 12.92, pow(c, vec3(0.41666)) * 1.055 - vec3(0.055), step(vec3(0.003130), c));\n}\n";

const char* VersionLine(GfxDeviceLevelGL level)
{
    if (level == kGfxLevelES2)
        return "";
    return level <= kGfxLevelES31AEP ? "#version 300 es" : "#version 150";
}

// Runs snprintf twice, first only to learn the length, then into a buffer with one extra byte for
// the terminator. kVertexText has just two slots, and the surplus arguments are ignored.
std::string Format(const char* format, const char* a, const char* b, const char* c = "", const char* d = "")
{
    const int n = std::snprintf(nullptr, 0, format, a, b, c, d);
    std::vector<char> text((size_t)n + 1);
    std::snprintf(text.data(), text.size(), format, a, b, c, d);
    return std::string(text.data(), (size_t)n);
}

// Each vertex is x, y, u, v. The triangle reaches past the clip square: u runs from 0 at x = -1 to
// 2 at x = 3, so it is exactly 1 at the right edge x = 1, and the rest is clipped.
const float kTriangle[12] = {-1, 3, 0, 2, -1, -1, 0, 0, 3, -1, 2, 0};
const uint16_t kIndices[3] = {0, 1, 2};
} // namespace

uint32_t GetGLTextureName(TextureID id)
{
    // The native texture value is the address of a TextureGLES record, not a GL name. A missing
    // record gives name 0.
    const TextureGLES* record = reinterpret_cast<const TextureGLES*>((uintptr_t)TextureIdMap::QueryNativeTexture(id));
    return record != nullptr ? record->texture : 0;
}

namespace gles
{
std::string BlitVertexShaderText(GfxDeviceLevelGL level)
{
    return Format(kVertexText, VersionLine(level), level == kGfxLevelES2 ? kDefinesES2 : kDefines);
}

std::string BlitFragmentShaderText(GfxDeviceLevelGL level, BlitFramebufferAlphaMode alpha, BlitFramebufferColorSpaceConversion conversion)
{
    const bool convert = conversion == kBlitLinearToSRGB;
    const bool keep = alpha == kBlitAlphaKeep;
    const char* color = convert ? (keep ? "vec4(LinearToSRGB(c.rgb), c.a)" : "vec4(LinearToSRGB(c.rgb), 1.0)") : (keep ? "c" : "vec4(c.rgb, 1.0)");
    return Format(kFragmentText, VersionLine(level), level == kGfxLevelES2 ? kDefinesES2 : kDefines, convert ? kLinearToSRGB : "", color);
}

bool InitializeBlitFramebuffer(DeviceStateGLES& state, BlitFramebufferDrawQuad& quad, BlitFramebufferAlphaMode alpha,
                               BlitFramebufferColorSpaceConversion conversion)
{
    // An existing program ends the call, so a different alpha or conversion mode has no effect
    // until the quad is uninitialized.
    if (quad.program != 0)
        return true;
    ApiGLES& api = *state.api;
    const GfxDeviceLevelGL level = (GfxDeviceLevelGL)GetGraphicsCaps().gles.level;
    uint32_t vertex = api.CreateShader(gl::kVertexShaderStage, BlitVertexShaderText(level).c_str());
    uint32_t fragment = api.CreateShader(gl::kFragmentShaderStage, BlitFragmentShaderText(level, alpha, conversion).c_str());
    quad.program = api.CreateGraphicsProgram(vertex, 0, 0, 0, fragment);
    // An attribute location takes effect at link time, so it is set before LinkProgram. Slot 0 is
    // the one BlitFramebufferDraw feeds.
    api.glBindAttribLocation(quad.program, 0, "vertex");
    api.LinkProgram(quad.program);
    api.DeleteShader(vertex);
    api.DeleteShader(fragment);
    quad.texLocation = api.glGetUniformLocation(quad.program, "tex");
    quad.uvOffsetAndScaleLocation = api.glGetUniformLocation(quad.program, "uvOffsetAndScale");
    if (quad.program != 0)
    {
        quad.vertexBuffer = api.CreateBuffer(gl::kArrayBuffer, sizeof(kTriangle), kTriangle, GL_STATIC_DRAW);
        quad.indexBuffer = api.CreateBuffer(gl::kElementArrayBuffer, sizeof(kIndices), kIndices, GL_STATIC_DRAW);
    }
    GfxDepthState depth = {false, kFuncDisabled};
    quad.depthState = CreateDepthState(state, depth);
    quad.stencilState = CreateStencilState(state, DefaultStencilDescription());
    quad.blendState = CreateBlendState(state, OpaqueBlendDescription(15));
    // The triangle winds counter-clockwise, which is a back face under the GL_CW setting in
    // ApiGLES::Invalidate, so back-face culling would remove it.
    GfxRasterState raster = {kCullOff, 0, 0.0f};
    quad.rasterState = CreateRasterState(state, raster);
    return quad.program != 0;
}

void UninitializeBlitFramebuffer(BlitFramebufferDrawQuad& quad)
{
    if (quad.program != 0)
        gGL->DeleteProgram(quad.program);
    if (quad.vertexBuffer != 0)
        gGL->DeleteBuffer(quad.vertexBuffer);
    if (quad.indexBuffer != 0)
        gGL->DeleteBuffer(quad.indexBuffer);
    std::memset(&quad, 0, sizeof(quad));
}

void BlitFramebufferDraw(DeviceStateGLES& state, const BlitFramebufferDrawQuad& quad, TextureID texture, const float uvOffsetAndScale[4])
{
    ApiGLES& api = *state.api;
    // The glUniform calls below write to the program in use, so the program has to be set first.
    UseGLSLProgram(state, quad.program, false, 0);
    api.EnableVertexArrayAttrib(0, quad.vertexBuffer, gl::kVertexArrayAttribFloat, 4, 0, 0, nullptr);
    api.BindElementArrayBuffer(quad.indexBuffer);
    SetTexture(state, GetGLTextureName(texture), kTexDim2D, 0, kSamplerNone);
    api.glUniform1i(quad.texLocation, 0);
    api.glUniform4fv(quad.uvOffsetAndScaleLocation, 1, uvOffsetAndScale);
    SetBlendState(state, quad.blendState);
    SetDepthState(state, quad.depthState);
    SetStencilState(state, quad.stencilState, 0);
    SetRasterState(state, quad.rasterState, 0.0f, 0.0f, kCullUnknown);
    api.DrawElements(kPrimitiveTriangles, 0, 3, 0, 1);
    api.BindElementArrayBuffer(0);
}

void BlitFramebuffer(DeviceStateGLES& state, const BlitFramebufferDrawQuad& quad, TextureID texture)
{
    const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    BlitFramebufferDraw(state, quad, texture, whole);
}

void BlitFramebuffer(DeviceStateGLES& state, const BlitFramebufferDrawQuad& quad, int textureWidth, int textureHeight, TextureID texture, int srcX,
                     int srcY, int srcWidth, int srcHeight, int dstX, int dstY, int dstWidth, int dstHeight)
{
    // Offset and scale as fractions of the texture. A 256 x 128 texture with source 64, 32, 128,
    // 64 gives 0.25, 0.25, 0.5, 0.5, so u runs from 0.25 to 0.75. Both texture sizes must be
    // non-zero.
    const float uv[4] = {(float)srcX / (float)textureWidth, (float)srcY / (float)textureHeight, (float)srcWidth / (float)textureWidth,
                         (float)srcHeight / (float)textureHeight};
    // Copies are taken before the setters below overwrite the state. The scissor is off during the
    // draw because a leftover rectangle could cut into the destination, and it comes back only if
    // it was on.
    const bool scissor = state.scissorEnabled != 0;
    const RectT<int> scissorRect = state.scissor;
    const RectT<int> viewport = state.viewport;
    SetViewport(state, RectT<int>(dstX, dstY, dstWidth, dstHeight));
    DisableScissor(state);
    BlitFramebufferDraw(state, quad, texture, uv);
    SetViewport(state, viewport);
    if (scissor)
        SetScissorRect(state, scissorRect);
}
} // namespace gles
