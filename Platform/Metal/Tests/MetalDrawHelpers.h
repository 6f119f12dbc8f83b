#pragma once

// Drawing through the Metal stand-in directly (library, pipeline, buffers and
// one render pass), for the rasteriser's tests, fuzz target and benchmark.

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Metal/Metal.h"

namespace MetalDrawHelpers
{
/// A source with one vertex function `vmain` and one fragment function `fmain`,
/// each under its execution line (the words after the mark).
inline std::string Source(const std::string& vertexWords, const std::string& fragmentWords)
{
    return "#include <metal_stdlib>\nusing namespace metal;\n"
           "struct VertexIn { float4 position [[attribute(0)]]; };\n"
           "struct VertexOut { float4 position [[position]]; float4 color; };\n"
           "// orvel-metal-standin: " + vertexWords + "\n"
           "vertex VertexOut vmain(VertexIn in [[stage_in]], constant float4x4& clip [[buffer(0)]])\n"
           "{ VertexOut out; out.position = clip * in.position; return out; }\n"
           "// orvel-metal-standin: " + fragmentWords + "\n"
           "fragment float4 fmain(VertexOut in [[stage_in]]) { return in.color; }\n";
}

struct Attribute
{
    int index;
    NSUInteger format;
    NSUInteger offset;
};

/// The vertex layout of buffer index 1 (index 0 holds the constants).
struct Layout
{
    std::vector<Attribute> attributes;
    NSUInteger stride;
};

/// A pipeline of the two functions of Source(vertexWords, fragmentWords); nil when refused.
inline MTLRenderPipelineState* Pipeline(MTLDevice* device, const std::string& vertexWords, const std::string& fragmentWords, const Layout& layout,
                                        MTLPixelFormat colorFormat, MTLPixelFormat depthFormat = MTLPixelFormatInvalid,
                                        const std::function<void(MTLRenderPipelineColorAttachmentDescriptor*)>& blend = {})
{
    NSError* error = nullptr;
    MTLLibrary* library = device->newLibraryWithSource(Source(vertexWords, fragmentWords).c_str(), &error);
    if (library == nullptr)
        return nullptr;
    MTLRenderPipelineDescriptor* desc = new MTLRenderPipelineDescriptor();
    desc->vertexFunction = library->newFunctionWithName("vmain");
    desc->fragmentFunction = library->newFunctionWithName("fmain");
    library->release();
    desc->vertexDescriptor = new MTLVertexDescriptor();
    for (const Attribute& attribute : layout.attributes)
    {
        desc->vertexDescriptor->attributes[attribute.index]->format = attribute.format;
        desc->vertexDescriptor->attributes[attribute.index]->offset = attribute.offset;
        desc->vertexDescriptor->attributes[attribute.index]->bufferIndex = 1;
    }
    desc->vertexDescriptor->layouts[1]->stride = layout.stride;
    desc->colorAttachments[0]->pixelFormat = colorFormat;
    if (blend)
        blend(desc->colorAttachments[0]);
    desc->depthAttachmentPixelFormat = depthFormat;
    desc->label = "test pipeline";
    MTLRenderPipelineState* state = device->newRenderPipelineStateWithDescriptor(desc, &error);
    desc->release();
    return state;
}

/// Floats as constant-buffer bytes; the identity matrix for a clip matrix at offset 0.
inline std::vector<float> Identity()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

/// One draw of a pass and the state it is drawn with.
struct Draw
{
    MTLRenderPipelineState* pipeline = nullptr;
    MTLDepthStencilState* depthStencil = nullptr;
    std::vector<float> vertices;
    std::vector<float> vertexConstants = Identity();
    std::vector<float> fragmentConstants;
    std::vector<uint16_t> indices; // none: drawPrimitives over all vertices
    NSUInteger vertexStart = 0, vertexCount = 0; // count 0: vertices / (stride / 4)
    NSUInteger stride = 16;
    MTLPrimitiveType primitive = MTLPrimitiveTypeTriangle;
    NSUInteger cullMode = 0, winding = 0;
    bool setViewport = false, setScissor = false;
    MTLViewport viewport = {0, 0, 0, 0, 0, 1};
    MTLScissorRect scissor = {0, 0, 0, 0};
    MTLTexture* texture = nullptr;
    MTLSamplerState* sampler = nullptr;
};

inline MTLBuffer* FloatBuffer(MTLDevice* device, const std::vector<float>& values)
{
    std::vector<float> bytes = values;
    if (bytes.empty())
        bytes.push_back(0.0f);
    return device->newBufferWithBytes(bytes.data(), bytes.size() * sizeof(float), MTLResourceStorageModeShared);
}

/// Draws one pass into color (and depth, when given) after clearing them, and waits for it;
/// the colour attachment is the given level and slice of color.
inline void Render(MTLCommandQueue* queue, MTLTexture* color, MTLTexture* depth, MTLClearColor clear, const std::vector<Draw>& draws,
                   NSUInteger level = 0, NSUInteger slice = 0)
{
    MTLDevice* device = queue->device();
    MTLAutoreleasePool pool;
    MTLRenderPassDescriptor* pass = new MTLRenderPassDescriptor();
    if (color != nullptr)
    {
        MTLAssign(pass->colorAttachments[0]->texture, color);
        pass->colorAttachments[0]->loadAction = MTLLoadActionClear;
        pass->colorAttachments[0]->storeAction = MTLStoreActionStore;
        pass->colorAttachments[0]->clearColor = clear;
        pass->colorAttachments[0]->level = level;
        pass->colorAttachments[0]->slice = slice;
    }
    if (depth != nullptr)
    {
        MTLAssign(pass->depthAttachment->texture, depth);
        pass->depthAttachment->loadAction = MTLLoadActionClear;
        pass->depthAttachment->clearDepth = 1.0;
    }
    MTLCommandBuffer* commands = queue->commandBuffer();
    MTLRenderCommandEncoder* encoder = commands->renderCommandEncoderWithDescriptor(pass);
    std::vector<MTLBuffer*> buffers;
    for (const Draw& draw : draws)
    {
        MTLBuffer* vertices = FloatBuffer(device, draw.vertices);
        MTLBuffer* vertexConstants = FloatBuffer(device, draw.vertexConstants);
        MTLBuffer* fragmentConstants = FloatBuffer(device, draw.fragmentConstants);
        buffers.insert(buffers.end(), {vertices, vertexConstants, fragmentConstants});
        encoder->setRenderPipelineState(draw.pipeline);
        if (draw.depthStencil != nullptr)
            encoder->setDepthStencilState(draw.depthStencil);
        encoder->setCullMode(draw.cullMode);
        encoder->setFrontFacingWinding(draw.winding);
        if (draw.setViewport)
            encoder->setViewport(draw.viewport);
        if (draw.setScissor)
            encoder->setScissorRect(draw.scissor);
        encoder->setVertexBuffer(vertexConstants, 0, 0);
        encoder->setVertexBuffer(vertices, 0, 1);
        encoder->setFragmentBuffer(fragmentConstants, 0, 0);
        if (draw.texture != nullptr)
            encoder->setFragmentTexture(draw.texture, 0);
        if (draw.sampler != nullptr)
            encoder->setFragmentSamplerState(draw.sampler, 0);
        if (!draw.indices.empty())
        {
            MTLBuffer* indices = device->newBufferWithBytes(draw.indices.data(), draw.indices.size() * 2, MTLResourceStorageModeShared);
            buffers.push_back(indices);
            encoder->drawIndexedPrimitives(draw.primitive, draw.indices.size(), MTLIndexTypeUInt16, indices, 0);
        }
        else
            encoder->drawPrimitives(draw.primitive, draw.vertexStart,
                                    draw.vertexCount != 0 ? draw.vertexCount : draw.vertices.size() / (draw.stride / 4));
    }
    encoder->endEncoding();
    commands->commit();
    commands->waitUntilCompleted();
    for (MTLBuffer* buffer : buffers)
        buffer->release();
    pass->release();
}

inline MTLTexture* Target(MTLDevice* device, MTLPixelFormat format, NSUInteger width, NSUInteger height)
{
    MTLTextureDescriptor desc;
    desc.pixelFormat = format;
    desc.width = width, desc.height = height;
    desc.usage = MTLTextureUsageRenderTarget | MTLTextureUsageShaderRead;
    desc.label = "target";
    return device->newTextureWithDescriptor(&desc);
}

/// The whole level 0 of a texture, rows tightly packed.
inline std::vector<uint8_t> Pixels(MTLTexture* texture)
{
    const NSUInteger rowBytes = texture->width() * MTLPixelFormatBytes(texture->pixelFormat());
    std::vector<uint8_t> pixels(rowBytes * texture->height());
    texture->getBytes(pixels.data(), rowBytes, MTLRegionMake2D(0, 0, texture->width(), texture->height()), 0);
    return pixels;
}

/// A pixel of an 8-bit four-channel texture as 0xAABBGGRR of its bytes in memory order.
inline uint32_t Pixel32(MTLTexture* texture, NSUInteger x, NSUInteger y)
{
    uint32_t value = 0;
    texture->getBytes(&value, 4, MTLRegionMake2D(x, y, 1, 1), 0);
    return value;
}

/// Positions (x, y, z, w) of two triangles covering the whole viewport.
inline std::vector<float> FullScreenPair(float z = 0.5f)
{
    return {-1, -1, z, 1, -1, 1, z, 1, 1, 1, z, 1, -1, -1, z, 1, 1, 1, z, 1, 1, -1, z, 1};
}

/// Clip-space x and y of a window position (origin top-left) on a target of width x height.
inline void WindowToClip(double x, double y, NSUInteger width, NSUInteger height, float* out)
{
    out[0] = (float)(x / (double)width * 2.0 - 1.0);
    out[1] = (float)(1.0 - y / (double)height * 2.0);
}
} // namespace MetalDrawHelpers
