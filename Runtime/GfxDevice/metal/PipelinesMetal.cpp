/*
 * Translates the engine's render states and vertex layouts into Metal's numbers and caches the
 * pipeline and depth-stencil states built from them. A lookup first searches its map by key; on a
 * miss it fills a temporary descriptor, asks the device for the state, releases the descriptor and
 * stores the result. The maps hold strong references, which Clear and ForgetProgram give up, so
 * callers must not keep a returned pointer beyond those calls.
 */
#include "Runtime/GfxDevice/metal/PipelinesMetal.h"

#include <cstdio>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/metal/GpuProgramsMetal.h"
#include "Runtime/GfxDevice/metal/MetalSupport.h"
#include "Runtime/GfxDevice/metal/RenderSurfacesMetal.h"

// ------------------------------------------------------------ vertex layouts

VertexDeclarationCacheMetal::~VertexDeclarationCacheMetal()
{
    Clear();
}

VertexDeclaration* VertexDeclarationCacheMetal::CreateVertexDeclaration(const VertexChannelsInfo& channels)
{
    return ORVEL_NEW(VertexDeclarationMetal, kMemGfxDevice)(channels);
}

void VertexDeclarationCacheMetal::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    ORVEL_DELETE(declaration, kMemGfxDevice);
}

// ------------------------------------------------------------ translations

namespace
{
// The engine's vertex channel formats.
enum { kMetalChannelFloat = 0, kMetalChannelHalf = 1, kMetalChannelColor = 2, kMetalChannelByte = 3 };
} // namespace

namespace metal
{
NSUInteger BlendOperationToMetal(int operation)
{
    // Operations 0 to 4 keep their number, and anything else falls back to 0.
    return operation >= 0 && operation <= 4 ? (NSUInteger)operation : 0;
}

NSUInteger BlendFactorToMetal(int factor)
{
    // The table is indexed by the engine's factor, so its order must follow that enum: factor 2
    // becomes 6 and factor 10 becomes 5.
    static const NSUInteger kFactors[11] = {0, 1, 6, 2, 7, 4, 3, 8, 9, 10, 5};
    return factor >= 0 && factor < 11 ? kFactors[factor] : 0;
}

NSUInteger CompareFunctionToMetal(int function)
{
    // Engine values 1 to 8 map to 0 to 7, one lower. Engine value 0 shares 7 with value 8, as does
    // anything out of range.
    static const NSUInteger kFunctions[9] = {7, 0, 1, 2, 3, 4, 5, 6, 7};
    return function >= 0 && function < 9 ? kFunctions[function] : 7;
}

NSUInteger StencilOperationToMetal(int operation)
{
    return operation >= 0 && operation < 8 ? (NSUInteger)operation : 0;
}

// Metal has no quad primitive, so quads must reach the draw call already indexed as triangles.
MTLPrimitiveType TopologyToMetal(GfxPrimitiveType topology)
{
    switch (topology)
    {
        case kPrimitiveTriangleStrip: return MTLPrimitiveTypeTriangleStrip;
        case kPrimitiveLines: return MTLPrimitiveTypeLine;
        case kPrimitiveLineStrip: return MTLPrimitiveTypeLineStrip;
        case kPrimitivePoints: return MTLPrimitiveTypePoint;
        default: return MTLPrimitiveTypeTriangle; // triangles and quads
    }
}

// Returns 0, Metal's invalid format, for a combination without a match. Three floats give 27 + 3 =
// 30 and two halves 23 + 2 = 25, while a single half gives 0.
NSUInteger VertexFormatToMetal(int format, int dimension)
{
    switch (format)
    {
        case kMetalChannelFloat: return dimension >= 1 && dimension <= 4 ? (NSUInteger)(27 + dimension) : 0;
        case kMetalChannelHalf: return dimension >= 2 && dimension <= 4 ? (NSUInteger)(23 + dimension) : 0;
        // Colours have one fixed format, whatever dimension the channel states.
        case kMetalChannelColor: return 9;
        case kMetalChannelByte: return dimension >= 2 && dimension <= 4 ? (NSUInteger)(dimension - 1) : 0;
        default: return 0;
    }
}

bool IsBlendingEnabled(const GfxBlendState& state)
{
    const bool replace = state.srcBlend == kBlendOne && state.dstBlend == kBlendZero && state.srcBlendAlpha == kBlendOne &&
                         state.dstBlendAlpha == kBlendZero && state.blendOp == kBlendOpAdd && state.blendOpAlpha == kBlendOpAdd;
    // A partial write mask counts as blending too, because GetPipeline sets the mask only on
    // attachments with blending enabled. One/Zero with add and mask 7 therefore returns true; with
    // mask 15 it returns false.
    return !(replace && state.renderTargetWriteMask == 15);
}
} // namespace metal

// ------------------------------------------------------------ the caches

PipelinesMetal::~PipelinesMetal()
{
    Clear();
}

void PipelinesMetal::Clear()
{
    // The maps hold plain pointers, so each state must be released before its entry goes.
    for (auto& entry : m_Pipelines)
        MTLReleaseAndNil(entry.second);
    m_Pipelines.clear();
    for (auto& entry : m_DepthStencils)
        MTLReleaseAndNil(entry.second);
    m_DepthStencils.clear();
    m_Declarations.Clear();
}

// Walks the whole cache, since a program can be part of many keys. True tells the caller that
// pipelines were released and that a remembered one may be gone.
bool PipelinesMetal::ForgetProgram(const GpuProgramMetal* program)
{
    bool forgot = false;
    for (auto entry = m_Pipelines.begin(); entry != m_Pipelines.end();)
    {
        if (entry->first.vertexProgram != program && entry->first.fragmentProgram != program)
        {
            ++entry;
            continue;
        }
        MTLReleaseAndNil(entry->second);
        // erase yields the next entry, so the loop must not advance the iterator itself here.
        entry = m_Pipelines.erase(entry);
        forgot = true;
    }
    return forgot;
}

MTLRenderPipelineState* PipelinesMetal::GetPipeline(const metal::PipeKey& key, const ChannelInfo& defaultAttribute)
{
    auto found = m_Pipelines.find(key);
    // The stored value may be null: a key whose creation failed is answered with null, without
    // another attempt, until its entry is removed.
    if (found != m_Pipelines.end())
        return found->second;

    MTLRenderPipelineState* pipeline = nullptr;
    MTLRenderPipelineDescriptor* desc =
        metal::NewDescriptor<MTLRenderPipelineDescriptor>(metal::g_Classes.renderPipelineDescriptor);
    MTLVertexDescriptor* vertexDesc = metal::NewDescriptor<MTLVertexDescriptor>(metal::g_Classes.vertexDescriptor);
    if (desc != nullptr && vertexDesc != nullptr && metal::g_Device != nullptr)
    {
        desc->depthAttachmentPixelFormat = (MTLPixelFormat)key.depthFormat;
        desc->stencilAttachmentPixelFormat = (MTLPixelFormat)key.stencilFormat;
        desc->sampleCount = key.sampleCount > 0 ? (NSUInteger)key.sampleCount : 1;

        // The number of attachments comes from the current framebuffer but their formats from the
        // key, so the key must describe the framebuffer that is set now.
        const int colorCount = metal::g_OrvelFBO.colorCount;
        for (int i = 0; i < colorCount && i < MTLRenderPipelineDescriptor::kColorAttachmentCount; ++i)
        {
            MTLRenderPipelineColorAttachmentDescriptor* attachment = desc->colorAttachments[i];
            attachment->pixelFormat = (MTLPixelFormat)key.colorFormats[i];
            // Format 0 means that there is no colour target at this index, so it gets no blend
            // settings.
            if (key.blendState == nullptr || key.colorFormats[i] == 0)
                continue;
            const GfxBlendState& blend = key.blendState->sourceState;
            attachment->blendingEnabled = metal::IsBlendingEnabled(blend);
            // Blending is off only for plain replacement with a full mask, which the descriptor's
            // defaults already express.
            if (!attachment->blendingEnabled)
                continue;
            attachment->rgbBlendOperation = metal::BlendOperationToMetal(blend.blendOp);
            attachment->alphaBlendOperation = metal::BlendOperationToMetal(blend.blendOpAlpha);
            attachment->sourceRGBBlendFactor = metal::BlendFactorToMetal(blend.srcBlend);
            attachment->destinationRGBBlendFactor = metal::BlendFactorToMetal(blend.dstBlend);
            attachment->sourceAlphaBlendFactor = metal::BlendFactorToMetal(blend.srcBlendAlpha);
            attachment->destinationAlphaBlendFactor = metal::BlendFactorToMetal(blend.dstBlendAlpha);
            attachment->writeMask = blend.renderTargetWriteMask & 15;
        }

        MTLAssign(desc->vertexFunction, key.vertexProgram != nullptr ? key.vertexProgram->GetFunction() : nullptr);
        MTLAssign(desc->fragmentFunction, key.fragmentProgram != nullptr ? key.fragmentProgram->GetFunction() : nullptr);
        if (key.fragmentProgram != nullptr && key.fragmentProgram->HasName())
            desc->label = key.fragmentProgram->GetName();

        // Entries 0 to 3 stand for the vertex streams and entry 4 for the constant data behind
        // default attributes.
        bool streamUsed[5] = {false, false, false, false, false};
        const uint32_t targets = key.channels.GetTargetMap();
        for (int slot = 0; slot < 16; ++slot)
        {
            const int target = kVertexCompAttrib0 + slot;
            if ((targets & (1u << target)) == 0)
                continue;
            const int source = key.channels.GetSourceForTarget((VertexComponent)target);
            // The default attribute stands in when the shader reads a component that the mesh does
            // not supply, that is, when the source is out of range, there is no declaration or the
            // channel has dimension 0.
            ChannelInfo channel = defaultAttribute;
            if (source >= 0 && source < 8 && key.declaration != nullptr && key.declaration->channels.channels[source].dimension != 0)
                channel = key.declaration->channels.channels[source];
            MTLVertexAttributeDescriptor* attribute = vertexDesc->attributes[slot];
            attribute->format = metal::VertexFormatToMetal(channel.format, channel.dimension);
            attribute->offset = channel.offset;
            // Streams are shifted by one, leaving buffer index 0 free of vertex data: stream 0 is
            // read from buffer 1. The layouts below use the same shift.
            attribute->bufferIndex = (NSUInteger)channel.stream + 1;
            streamUsed[channel.stream < 4 ? channel.stream : 4] = true;
        }
        for (int stream = 0; stream < 4; ++stream)
        {
            if (!streamUsed[stream] || key.strides[stream] == 0)
                continue;
            MTLVertexBufferLayoutDescriptor* layout = vertexDesc->layouts[stream + 1];
            layout->stride = key.strides[stream];
            layout->stepFunction = 1; // per vertex
            layout->stepRate = 1;
        }
        // Stream 4 lands on buffer 5 by the same shift. With the constant step function each
        // vertex reads the same data, and Metal requires a step rate of 0 for it.
        if (streamUsed[4])
        {
            MTLVertexBufferLayoutDescriptor* layout = vertexDesc->layouts[5];
            layout->stride = 16;
            layout->stepFunction = 0; // constant
            layout->stepRate = 0;
        }
        MTLAssign(desc->vertexDescriptor, vertexDesc);

        NSError* error = nullptr;
        pipeline = metal::g_Device->newRenderPipelineStateWithDescriptor(desc, &error);
        if (error != nullptr)
        {
            printf_console("Metal: Error creating pipeline state: %s\n%s\n", error->localizedDescription.c_str(),
                           error->localizedFailureReason.c_str()); // the error is autoreleased
        }
    }
    // Both descriptors were created retained, so they are released on every path, including the
    // one where only one of them could be made.
    MTLReleaseAndNil(vertexDesc);
    MTLReleaseAndNil(desc);
    m_Pipelines.emplace(key, pipeline);
    return pipeline;
}

MTLDepthStencilState* PipelinesMetal::GetDepthStencil(const metal::DepthStencilKey& key)
{
    auto found = m_DepthStencils.find(key);
    if (found != m_DepthStencils.end())
        return found->second;

    // A face left null gets no stencil descriptor. That happens without a stencil state, without a
    // stencil buffer or when the face's function is 0.
    MTLStencilDescriptor* front = nullptr;
    MTLStencilDescriptor* back = nullptr;
    if (key.stencilState != nullptr && key.stencilPresent)
    {
        const GfxStencilState& stencil = key.stencilState->sourceState;
        // Pass comes before fail and depth fail in the parameter list, and all are plain ints, so
        // a swapped argument would compile unnoticed. Both faces share the read and write masks.
        auto make = [&stencil](int function, int pass, int fail, int depthFail) {
            MTLStencilDescriptor* desc = metal::NewDescriptor<MTLStencilDescriptor>(metal::g_Classes.stencilDescriptor);
            if (desc == nullptr)
                return desc;
            desc->stencilCompareFunction = metal::CompareFunctionToMetal(function);
            desc->stencilFailureOperation = metal::StencilOperationToMetal(fail);
            desc->depthFailureOperation = metal::StencilOperationToMetal(depthFail);
            desc->depthStencilPassOperation = metal::StencilOperationToMetal(pass);
            desc->readMask = stencil.readMask;
            desc->writeMask = stencil.writeMask;
            return desc;
        };
        if (stencil.stencilFuncFront != 0)
            front = make(stencil.stencilFuncFront, stencil.stencilPassOpFront, stencil.stencilFailOpFront, stencil.stencilZFailOpFront);
        if (stencil.stencilFuncBack != 0)
            back = make(stencil.stencilFuncBack, stencil.stencilPassOpBack, stencil.stencilFailOpBack, stencil.stencilZFailOpBack);
    }

    MTLDepthStencilState* state = nullptr;
    MTLDepthStencilDescriptor* desc = metal::NewDescriptor<MTLDepthStencilDescriptor>(metal::g_Classes.depthStencilDescriptor);
    if (desc != nullptr && metal::g_Device != nullptr)
    {
        const GfxDepthState* depth = key.depthState != nullptr ? &key.depthState->sourceState : nullptr;
        // Without a depth state the function is 0, which translates to 7.
        desc->depthCompareFunction = metal::CompareFunctionToMetal(depth != nullptr ? depth->depthFunc : 0);
        // Depth writes need both the state's wish and a depth buffer in the key.
        desc->depthWriteEnabled = depth != nullptr && depth->depthWrite && key.depthPresent;
        MTLAssign(desc->frontFaceStencil, front);
        MTLAssign(desc->backFaceStencil, back);
        char label[32];
        // The number is the cache size before insertion, so the first state is labelled
        // DepthState_#0.
        std::snprintf(label, sizeof(label), "DepthState_#%i", (int)m_DepthStencils.size());
        desc->label = label;
        state = metal::g_Device->newDepthStencilStateWithDescriptor(desc);
        if (state != nullptr)
            state->label = label;
    }
    // These drop only the local references; the descriptor received the faces through MTLAssign
    // above.
    MTLReleaseAndNil(front);
    MTLReleaseAndNil(back);
    MTLReleaseAndNil(desc);
    m_DepthStencils.emplace(key, state);
    return state;
}
