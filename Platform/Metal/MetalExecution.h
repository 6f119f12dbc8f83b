#pragma once

// How the stand-in executes functions it cannot compile: each function's
// execution description (from its "// orvel-metal-standin:" line, README.md),
// the encoder state a draw sees, and the rasteriser that runs a draw at commit.

#include <cstdint>
#include <string>

#include "Platform/Metal/Metal.h"

/// One function's rule and where its inputs lie. Attribute indices name
/// `[[attribute(n)]]` slots of the pipeline's vertex descriptor; offsets are
/// byte offsets into the constant buffer bound at index 0 of the stage.
struct MetalExecution
{
    enum Rule
    {
        kTransform,      // vertex: clip = matrix * position; passes normal, colour, texture coordinate
        kConstantColor,  // fragment: the colour at colorOffset
        kVertexColor,    // fragment: the interpolated vertex colour
        kTexture,        // fragment: texture 0 times the vertex colour or the colour at colorOffset
        kLambert,        // fragment: colour * light colour * max(0, dot(normalize(normal), direction)), alpha 1
        kTextureLambert, // fragment: texture 0 times the lambert rule's colour, alpha 1
        kBlitVertex,     // the device's blit `vprog`: (x, y, 0, 1) and texture coordinate (z, w) of attribute 0
        kBlitFragment,   // the device's blit `fshader`: texture 0, linear and clamped, at the texture coordinate
    };
    Rule rule = kTransform;
    int position = -1, normal = -1, color = -1, texcoord = -1;
    int clipOffset = -1, worldOffset = -1;
    int colorOffset = -1, lightColorOffset = -1, lightDirectionOffset = -1;
};

struct MetalBufferBinding
{
    MTLBuffer* buffer = nullptr;
    NSUInteger offset = 0;
};

/// The state a draw was recorded with (objects held by the command buffer) and its arguments.
struct MetalDrawState
{
    enum { kBufferSlots = 31, kTextureSlots = 31, kSamplerSlots = 16 };
    MTLRenderPipelineState* pipeline = nullptr;
    MTLDepthStencilState* depthStencil = nullptr;
    bool hasViewport = false, hasScissor = false;
    MTLViewport viewport = {0, 0, 0, 0, 0, 1};
    MTLScissorRect scissor = {0, 0, 0, 0};
    NSUInteger cullMode = 0, winding = 0, fillMode = 0;
    MetalBufferBinding vertexBuffers[kBufferSlots], fragmentBuffers[kBufferSlots];
    MTLTexture* fragmentTextures[kTextureSlots] = {};
    MTLSamplerState* fragmentSamplers[kSamplerSlots] = {};

    MTLPrimitiveType primitive = MTLPrimitiveTypeTriangle;
    NSUInteger vertexStart = 0, vertexCount = 0;
    MTLBuffer* indexBuffer = nullptr; // null for a draw without indices
    MTLIndexType indexType = MTLIndexTypeUInt16;
    NSUInteger indexCount = 0, indexOffset = 0;
};

namespace MetalStandIn
{
/// Parses the words after "// orvel-metal-standin:" for a function of the given
/// kind; false with the problem in `problem` for a malformed line.
bool ParseExecutionLine(const std::string& words, MTLFunctionType type, MetalExecution* out, std::string* problem);

/// Rasterises one recorded draw into the pass's attachments (on the GPU thread).
void RasterizeDraw(const MetalDrawState& draw, MTLRenderPassDescriptor* pass);

/// Half-float conversions of the stand-in's pixel code.
uint16_t EncodeHalf(float value);
float DecodeHalf(uint16_t half);

/// An sRGB-encoded colour channel (0 to 1) as a linear value.
float DecodeSRGB(float encoded);
} // namespace MetalStandIn
