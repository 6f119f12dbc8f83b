/*
 * Draws a texture over a whole render surface as one quad, in a Metal render pass of its own.
 * InitializeBlitFramebuffer must come first: it creates the shader functions and buffers, builds a
 * pipeline for the target's pixel format and remembers the target in the quad. BlitFramebuffer
 * then records the draw into the current command buffer, which it does not commit.
 * UninitializeBlitFramebuffer releases the objects, after which the quad can be initialised again.
 */
#include "Runtime/GfxDevice/metal/BlitMetal.h"

#include "Platform/Metal/Metal.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/metal/BuffersMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramsMetal.h"
#include "Runtime/GfxDevice/metal/MetalSupport.h"
#include "Runtime/GfxDevice/metal/RenderSurfacesMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"

namespace metal
{
// The names vprog and fshader are looked up by string in CreateBlitQuadObjects. One float4 carries
// the position in xy and the texture coordinate in zw, so attribute 0 has to agree with the vertex
// descriptor there.
const char kBlitShaderSource[] =
    "#include <metal_stdlib>\n"
    "using namespace metal;\n"
    "struct AppData\n"
    "{\n"
    "    float4 in_pos [[attribute(0)]];\n"
    "};\n"
    "struct VProgOutput\n"
    "{\n"
    "    float4 out_pos [[position]];\n"
    "    float2 texcoord;\n"
    "};\n"
    "struct FShaderOutput\n"
    "{\n"
    "    half4 frag_data [[color(0)]];\n"
    "};\n"
    "vertex VProgOutput vprog(AppData input [[stage_in]])\n"
    "{\n"
    "    VProgOutput out = { float4(input.in_pos.x, input.in_pos.y, 0.0, 1.0), input.in_pos.zw };\n"
    "    return out;\n"
    "}\n"
    "constexpr sampler blit_tex_sampler(address::clamp_to_edge, filter::linear);\n"
    "fragment FShaderOutput fshader(VProgOutput input [[stage_in]], texture2d<half> tex [[texture(0)]])\n"
    "{\n"
    "    FShaderOutput out = { tex.sample(blit_tex_sampler, input.texcoord) };\n"
    "    return out;\n"
    "}\n";
} // namespace metal

namespace
{
// Clip-space x, y and texture u, v of the quad's corners, and its two triangles.
const float kBlitQuadVertices[16] = {
    -1.0f, 1.0f, 0.0f, 0.0f, -1.0f, -1.0f, 0.0f, 1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f,
};
// Both triangles share the diagonal from corner 0 to corner 2. Corner 0 is the top left with v =
// 0, which keeps the image upright, since Metal textures start at the top row.
const uint16_t kBlitQuadIndices[6] = {0, 1, 2, 2, 3, 0};

const NSUInteger kBlitVertexFormatFloat4 = 31;
const NSUInteger kBlitStepPerVertex = 1;
const NSUInteger kBlitCullNone = 0;

void PrintBlitPipelineError(const NSError* error)
{
    printf_console("Metal: Error creating pipeline state: %s\n%s\n",
                   error != nullptr ? error->localizedDescription.c_str() : "",
                   error != nullptr ? error->localizedFailureReason.c_str() : "");
}

// A null surface gives a null texture, so callers need just one test for a missing target.
MTLTexture* SurfaceTexture(RenderSurfaceBase* surface)
{
    return surface != nullptr ? metal::AsMetal(surface)->texture : nullptr;
}

void CreateBlitQuadObjects(metal::BlitFramebufferDrawQuad& quad)
{
    // The length leaves out the terminating zero. If compilation fails, vertexFunction stays null,
    // so InitializeBlitFramebuffer returns false and tries again on its next call.
    if (MTLLibrary* library = metal::CreateMTLLibraryFromSource(metal::kBlitShaderSource, sizeof(metal::kBlitShaderSource) - 1))
    {
        quad.vertexFunction = library->newFunctionWithName("vprog");
        quad.fragmentFunction = library->newFunctionWithName("fshader");
    }
    MTLAssign(quad.vertexBuffer, metal::CreateBuffer(kBlitQuadVertices, sizeof(kBlitQuadVertices)));
    MTLAssign(quad.indexBuffer, metal::CreateBuffer(kBlitQuadIndices, sizeof(kBlitQuadIndices)));
    quad.vertexDescriptor = metal::NewDescriptor<MTLVertexDescriptor>(metal::g_Classes.vertexDescriptor);
    if (quad.vertexDescriptor != nullptr)
    {
        MTLVertexAttributeDescriptor* attribute = quad.vertexDescriptor->attributes[0];
        attribute->format = kBlitVertexFormatFloat4;
        attribute->offset = 0;
        attribute->bufferIndex = 0;
        MTLVertexBufferLayoutDescriptor* layout = quad.vertexDescriptor->layouts[0];
        // Four floats per corner, 16 bytes, matching kBlitQuadVertices and the float4 attribute at
        // offset 0.
        layout->stride = sizeof(float) * 4;
        layout->stepFunction = kBlitStepPerVertex;
        layout->stepRate = 1;
    }
}

void BuildBlitPipeline(metal::BlitFramebufferDrawQuad& quad, MTLDevice* device, MTLTexture* targetTexture)
{
    // The old pipeline goes first, so any failure below leaves pipelineState null and
    // BlitFramebuffer draws nothing instead of using a pipeline for the wrong format.
    MTLReleaseAndNil(quad.pipelineState);
    MTLRenderPipelineDescriptor* desc =
        metal::NewDescriptor<MTLRenderPipelineDescriptor>(metal::g_Classes.renderPipelineDescriptor);
    if (desc == nullptr || device == nullptr)
    {
        if (desc != nullptr)
            desc->release();
        return;
    }
    // These settings have to agree with the pass made in BlitFramebuffer, which attaches one
    // colour texture and no depth or stencil. A sample count of 1 means the target must not be
    // multisampled.
    desc->depthAttachmentPixelFormat = MTLPixelFormatInvalid;
    desc->stencilAttachmentPixelFormat = MTLPixelFormatInvalid;
    desc->sampleCount = 1;
    desc->colorAttachments[0]->pixelFormat = targetTexture != nullptr ? targetTexture->pixelFormat() : MTLPixelFormatInvalid;
    desc->colorAttachments[0]->blendingEnabled = false;
    MTLAssign(desc->vertexFunction, quad.vertexFunction);
    MTLAssign(desc->fragmentFunction, quad.fragmentFunction);
    MTLAssign(desc->vertexDescriptor, quad.vertexDescriptor);
    desc->label = "Final Blit";
    NSError* error = nullptr;
    quad.pipelineState = device->newRenderPipelineStateWithDescriptor(desc, &error);
    if (quad.pipelineState != nullptr)
        quad.pipelineState->label = "Final Blit";
    // The pipeline pointer decides success; an error object is printed even if a pipeline was
    // created.
    if (error != nullptr || quad.pipelineState == nullptr)
        PrintBlitPipelineError(error); // the error is autoreleased
    desc->release();
}
} // namespace

namespace metal
{
// The result only tells whether the vertex function exists. A failed pipeline build is logged, and
// BlitFramebuffer then skips the draw.
bool InitializeBlitFramebuffer(BlitFramebufferDrawQuad& quad, MTLDevice* device, RenderSurfaceBase* target)
{
    if (quad.vertexFunction == nullptr)
        CreateBlitQuadObjects(quad);
    MTLTexture* targetTexture = SurfaceTexture(target);
    // Reads the texture of the previous target, so that surface must still exist at this call
    // unless UninitializeBlitFramebuffer has cleared it.
    MTLTexture* builtFor = SurfaceTexture(quad.target);
    // The pipeline depends on the target only through its pixel format. Switching between two
    // surfaces of equal format just replaces quad.target, while a different format or a missing
    // texture leads to a rebuild.
    if (quad.pipelineState != nullptr && builtFor != nullptr && targetTexture != nullptr &&
        builtFor->pixelFormat() == targetTexture->pixelFormat())
    {
        quad.target = target;
        return quad.vertexFunction != nullptr;
    }
    BuildBlitPipeline(quad, device, targetTexture);
    quad.target = target;
    return quad.vertexFunction != nullptr;
}

// Clearing vertexFunction is what makes the next InitializeBlitFramebuffer create all objects
// again.
void UninitializeBlitFramebuffer(BlitFramebufferDrawQuad& quad)
{
    MTLReleaseAndNil(quad.vertexFunction);
    MTLReleaseAndNil(quad.fragmentFunction);
    MTLReleaseAndNil(quad.vertexBuffer);
    MTLReleaseAndNil(quad.indexBuffer);
    MTLReleaseAndNil(quad.pipelineState);
    MTLReleaseAndNil(quad.vertexDescriptor);
    quad.target = nullptr;
}

void BlitFramebuffer(BlitFramebufferDrawQuad& quad, MTLDevice*, TextureID textureID)
{
    // A command buffer can have only one open encoder, so the current one has to end before the
    // blit's pass begins. This happens ahead of the checks below, so the caller's pass is closed
    // even when nothing is drawn.
    if (g_CurrentEncoder != nullptr)
    {
        g_CurrentEncoder->endEncoding();
        MTLReleaseAndNil(g_CurrentEncoder);
    }
    MTLTexture* targetTexture = SurfaceTexture(quad.target);
    if (quad.pipelineState == nullptr || targetTexture == nullptr || g_CurrentCommandBuffer == nullptr)
        return;
    MTLRenderPassDescriptor* pass = NewDescriptor<MTLRenderPassDescriptor>(g_Classes.renderPassDescriptor);
    if (pass == nullptr)
        return;
    MTLRenderPassColorAttachmentDescriptor* attachment = pass->colorAttachments[0];
    MTLAssign(attachment->texture, targetTexture);
    // The quad covers the whole target, so its old contents need not be loaded.
    attachment->loadAction = MTLLoadActionDontCare;
    attachment->storeAction = MTLStoreActionStore;
    // This encoder stays local and is not put into g_CurrentEncoder, so later drawing has to open
    // a new one.
    if (MTLRenderCommandEncoder* encoder = g_CurrentCommandBuffer->renderCommandEncoderWithDescriptor(pass))
    {
        encoder->setRenderPipelineState(quad.pipelineState);
        encoder->setCullMode(kBlitCullNone);
        encoder->setVertexBuffer(quad.vertexBuffer, 0, 0);
        // Index 0 matches texture(0) in the fragment shader, as buffer index 0 above matches the
        // vertex descriptor.
        encoder->setFragmentTexture(TexturesMetal::GetNativeTexture(textureID), 0);
        encoder->drawIndexedPrimitives(MTLPrimitiveTypeTriangle, 6, MTLIndexTypeUInt16, quad.indexBuffer, 0);
        encoder->endEncoding();
    }
    pass->release();
}
} // namespace metal
