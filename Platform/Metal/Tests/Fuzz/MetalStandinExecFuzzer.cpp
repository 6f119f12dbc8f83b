// A draw on the Metal stand-in whose settings, execution lines, constants and
// vertices come from the input, rasterised into a 64 x 64 target. Properties:
// no crash or hang, no validation error (the draw reads only what it is given),
// and no pixel whose centre lies outside the viewport and scissor is written.
//
// Input: 24 bytes of settings (flags, primitive, cull and winding, depth test,
// blending, viewport as four int16 quarter pixels, depth range, scissor, first
// vertex and count; with indices, their first and count), the vertex and the fragment execution line (a length byte
// and that many bytes each), an index count byte and its 16-bit indices, then
// floats: 32 vertex constants, 12 fragment constants, and vertices of four
// float4 attributes (0 to 3, 64 bytes each).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Platform/Metal/MetalStandIn.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"

namespace
{
// In pixels; the default viewport of 256 quarter pixels covers it exactly.
const NSUInteger kTargetSize = 64;
// Execution-line offsets reach 1 MiB; the constant buffers cover every offset.
const NSUInteger kConstantBytes = (NSUInteger(1) << 20) + 64;

// The field order is part of the input format: FuzzRun reads the fields in this order and FuzzSeed
// writes them so. The first four must also stay adjacent single bytes, because FuzzSeed copies
// them as one block starting at flags.
struct FuzzSettings
{
    uint8_t flags = 0; // bit 1 depth, 2 blending, 3 scissor, 4-5 colour format, 6 linear sampler, 7 a BC3 texture
    uint8_t primitive = 3;
    uint8_t cull = 0; // mode 0-2, bit 2 counter-clockwise front faces
    uint8_t depth = 0; // compare 0-7, bit 3 write
    uint8_t blend[4] = {1, 0, 0, 15}; // source factor, destination factor, operation, write mask
    int16_t viewport[4] = {0, 0, 256, 256}; // quarter pixels
    uint8_t depthRange[2] = {0, 255};
    uint8_t scissor[4] = {0, 0, 64, 64};
    uint8_t start = 0, count = 0;
};

// Picked by bits 4 and 5 of the flags, so 2 << 4 selects RGBA16Float. The sizes run from 4 to 16
// bytes a pixel.
const MTLPixelFormat kFuzzFormats[4] = {MTLPixelFormatRGBA8Unorm, MTLPixelFormatBGRA8Unorm_sRGB, MTLPixelFormatRGBA16Float,
                                        MTLPixelFormatRGBA32Float};

// The shader bodies are fixed; the input reaches the source only through the words inserted,
// unescaped, after each marker. FuzzRun passes the result as a C string, so a zero byte in the
// words ends the source there.
std::string FuzzSource(const std::string& vertexWords, const std::string& fragmentWords)
{
    return "// orvel-metal-standin: " + vertexWords + "\nvertex float4 vmain(float4 p [[attribute(0)]]) { return p; }\n"
           "// orvel-metal-standin: " + fragmentWords + "\nfragment half4 fmain() { return half4(1); }\n";
}

float FuzzFloat(FuzzEntrySupport::InputCursor& in)
{
    // A braced list is evaluated left to right, which keeps the bytes in input order. Any bit
    // pattern is allowed, so NaN, infinities and denormals reach the constants and vertices.
    uint8_t bytes[4] = {in.Byte(), in.Byte(), in.Byte(), in.Byte()};
    float value;
    memcpy(&value, bytes, 4);
    return value;
}

// Decodes one input, builds the pipeline and resources from it, draws once, then reads the target
// back and aborts if a property is broken. Raw values are brought into range with masks and
// remainders instead of being rejected, so most byte strings lead to a draw.
void FuzzRun(const uint8_t* data, size_t size)
{
    FuzzEntrySupport::InputCursor in(data, size);
    FuzzSettings s;
    s.flags = in.Byte(), s.primitive = in.Byte(), s.cull = in.Byte(), s.depth = in.Byte();
    for (uint8_t& b : s.blend)
        b = in.Byte();
    for (int16_t& v : s.viewport)
    {
        // Low byte first, then read as signed: 0xC0 0xFF becomes 0xFFC0, which is -64, or -16
        // pixels. Negative sizes are kept on purpose of the test, as they mirror the viewport.
        const uint8_t low = in.Byte(), high = in.Byte();
        v = (int16_t)(uint16_t)(low | (high << 8));
    }
    s.depthRange[0] = in.Byte(), s.depthRange[1] = in.Byte();
    for (uint8_t& b : s.scissor)
        b = in.Byte();
    s.start = in.Byte(), s.count = in.Byte();
    const std::string vertexWords = in.Text(in.Byte());
    const std::string fragmentWords = in.Text(in.Byte());
    // At most 255 indices; a count of zero selects the non-indexed draw below.
    std::vector<uint16_t> indices(in.Byte());
    for (uint16_t& index : indices)
        index = (uint16_t)(in.Byte() | (in.Byte() << 8));

    // The device, queue and constant buffers are made on the first input and shared by later ones,
    // which saves allocating over 2 MiB each time. The loops below overwrite only the leading
    // constants of each buffer.
    static MTLDevice* device = MetalStandIn::Device();
    static MTLCommandQueue* queue = device->newCommandQueue();
    static MTLBuffer* vertexConstants = device->newBufferWithLength(kConstantBytes, 0);
    static MTLBuffer* fragmentConstants = device->newBufferWithLength(kConstantBytes, 0);
    MTLAutoreleasePool pool;
    // The counters run on across inputs, so the check after the draw compares against this value
    // and not against zero.
    const uint64_t errorsBefore = MetalStandIn::GetCounters().validationErrors;

    float* vertexFloats = static_cast<float*>(vertexConstants->contents());
    float* fragmentFloats = static_cast<float*>(fragmentConstants->contents());
    // 32 floats are 128 bytes, room for two 4 x 4 matrices at byte offsets 0 and 64, which is how
    // the seeds use them.
    for (int i = 0; i < 32; ++i)
        vertexFloats[i] = FuzzFloat(in);
    for (int i = 0; i < 12; ++i)
        fragmentFloats[i] = FuzzFloat(in);
    std::vector<float> vertices;
    // Stops at 256 vertices of 16 floats, which bounds the work per input.
    while (!in.AtEnd() && vertices.size() < 16 * 256)
        vertices.push_back(FuzzFloat(in));
    const size_t vertexCount = vertices.size() / 16;
    // Without a whole vertex there is nothing to draw, and the remainders by vertexCount further
    // down would divide by zero.
    if (vertexCount == 0)
        return;
    // Drops a trailing partial vertex: 40 floats make 2 vertices, so 32 are kept.
    vertices.resize(vertexCount * 16);

    NSError* error = nullptr;
    MTLLibrary* library = device->newLibraryWithSource(FuzzSource(vertexWords, fragmentWords).c_str(), &error);
    if (library == nullptr)
        return; // a malformed line or a byte that is not ASCII: no library, as for a shader that fails to compile
    const MTLPixelFormat format = kFuzzFormats[(s.flags >> 4) & 3];
    const bool withDepth = (s.flags & 2) != 0;
    MTLRenderPipelineDescriptor* desc = new MTLRenderPipelineDescriptor();
    desc->vertexFunction = library->newFunctionWithName("vmain");
    desc->fragmentFunction = library->newFunctionWithName("fmain");
    library->release();
    desc->vertexDescriptor = new MTLVertexDescriptor();
    for (NSUInteger attribute = 0; attribute < 4; ++attribute)
    {
        desc->vertexDescriptor->attributes[attribute]->format = 31; // Float4
        // Offsets 0, 16, 32 and 48 fill the stride of 64. Buffer index 1 is used because index 0
        // carries the vertex constants.
        desc->vertexDescriptor->attributes[attribute]->offset = 16 * attribute;
        desc->vertexDescriptor->attributes[attribute]->bufferIndex = 1;
    }
    desc->vertexDescriptor->layouts[1]->stride = 64;
    desc->colorAttachments[0]->pixelFormat = format;
    desc->colorAttachments[0]->blendingEnabled = (s.flags & 4) != 0;
    // The remainder folds the byte into 0 to 14, so 20 becomes 5. Colour and alpha share the
    // factors and the operation.
    desc->colorAttachments[0]->sourceRGBBlendFactor = desc->colorAttachments[0]->sourceAlphaBlendFactor = s.blend[0] % 15;
    desc->colorAttachments[0]->destinationRGBBlendFactor = desc->colorAttachments[0]->destinationAlphaBlendFactor = s.blend[1] % 15;
    desc->colorAttachments[0]->rgbBlendOperation = desc->colorAttachments[0]->alphaBlendOperation = s.blend[2] % 5;
    desc->colorAttachments[0]->writeMask = s.blend[3] & 15;
    // The same withDepth decides the pass's depth attachment later, so pipeline and pass agree on
    // whether there is depth.
    desc->depthAttachmentPixelFormat = withDepth ? MTLPixelFormatDepth32Float : MTLPixelFormatInvalid;
    MTLRenderPipelineState* pipeline = device->newRenderPipelineStateWithDescriptor(desc, &error);
    // Released before the null check, so the early return does not have to do it.
    desc->release();
    if (pipeline == nullptr)
        return; // the line reads an attribute the layout lacks

    // One descriptor is reused for the colour target, the depth target and the 1 x 1 reference, so
    // pixelFormat has to be set again before each use.
    MTLTextureDescriptor targetDesc;
    targetDesc.pixelFormat = format;
    targetDesc.width = targetDesc.height = kTargetSize;
    targetDesc.usage = MTLTextureUsageRenderTarget;
    MTLTexture* target = device->newTextureWithDescriptor(&targetDesc);
    targetDesc.pixelFormat = MTLPixelFormatDepth32Float;
    MTLTexture* depth = withDepth ? device->newTextureWithDescriptor(&targetDesc) : nullptr;
    MTLTextureDescriptor textureDesc;
    textureDesc.width = textureDesc.height = 4;
    const bool compressed = (s.flags & 128) != 0;
    textureDesc.pixelFormat = compressed ? MTLPixelFormatBC3_RGBA : MTLPixelFormatRGBA8Unorm;
    MTLTexture* texture = device->newTextureWithDescriptor(&textureDesc);
    // 64 bytes fill 4 x 4 RGBA8 texels; a BC3 texture takes only the first 16 as its single block.
    // The pattern wraps at 256, so byte 9 is 261 - 256 = 5.
    std::vector<uint8_t> texels(64);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = (uint8_t)(i * 29);
    texture->replaceRegion(MTLRegionMake2D(0, 0, 4, 4), 0, texels.data(), 16); // one row of 4 x 4 texels or one BC3 block
    MTLSamplerDescriptor samplerDesc;
    samplerDesc.magFilter = samplerDesc.minFilter = (s.flags & 64) != 0 ? MTLSamplerMinMagFilterLinear : MTLSamplerMinMagFilterNearest;
    samplerDesc.sAddressMode = MTLSamplerAddressModeRepeat;
    MTLSamplerState* sampler = device->newSamplerStateWithDescriptor(&samplerDesc);
    MTLDepthStencilDescriptor depthDesc;
    depthDesc.depthCompareFunction = s.depth & 7;
    depthDesc.depthWriteEnabled = (s.depth & 8) != 0;
    MTLDepthStencilState* depthState = device->newDepthStencilStateWithDescriptor(&depthDesc);
    // The length cannot be zero, which newBufferWithLength would refuse, because vertexCount is at
    // least 1 here.
    MTLBuffer* vertexBuffer = device->newBufferWithBytes(vertices.data(), vertices.size() * 4, 0);
    // Keeps each index inside the vertex buffer, so a validation error cannot be blamed on the
    // input. With 6 vertices, 65535 becomes 3.
    for (uint16_t& index : indices)
        index = (uint16_t)(index % vertexCount);
    // A zero-length buffer would be refused, so no indices means a null buffer, which later
    // selects the draw call.
    MTLBuffer* indexBuffer = indices.empty() ? nullptr : device->newBufferWithBytes(indices.data(), indices.size() * 2, 0);

    MTLRenderPassDescriptor* pass = new MTLRenderPassDescriptor();
    MTLAssign(pass->colorAttachments[0]->texture, target);
    pass->colorAttachments[0]->loadAction = MTLLoadActionClear;
    pass->colorAttachments[0]->clearColor = MTLClearColorMake(0.25, 0.5, 0.75, 1.0);
    if (depth != nullptr)
    {
        MTLAssign(pass->depthAttachment->texture, depth);
        pass->depthAttachment->loadAction = MTLLoadActionClear;
    }
    // Quarter pixels become pixels: 40, 20, 100, 60 gives origin (10, 5) and size 25 x 15. The
    // depth range may run backwards, since near and far come from independent bytes.
    const MTLViewport viewport = {s.viewport[0] / 4.0, s.viewport[1] / 4.0, s.viewport[2] / 4.0, s.viewport[3] / 4.0, s.depthRange[0] / 255.0,
                                  s.depthRange[1] / 255.0};
    // Values up to 79 let the rectangle start or end beyond the 64-pixel target, and a zero width
    // or height stays possible.
    const MTLScissorRect scissor = {s.scissor[0] % 80u, s.scissor[1] % 80u, s.scissor[2] % 80u, s.scissor[3] % 80u};
    const bool withScissor = (s.flags & 8) != 0;
    MTLCommandBuffer* commands = queue->commandBuffer();
    // The clear colour as the format stores it, from a pass of its own.
    targetDesc.pixelFormat = format;
    targetDesc.width = targetDesc.height = 1;
    MTLTexture* reference = device->newTextureWithDescriptor(&targetDesc);
    MTLRenderPassDescriptor* referencePass = new MTLRenderPassDescriptor();
    MTLAssign(referencePass->colorAttachments[0]->texture, reference);
    referencePass->colorAttachments[0]->loadAction = MTLLoadActionClear;
    referencePass->colorAttachments[0]->clearColor = pass->colorAttachments[0]->clearColor;
    // No draw is needed, as the clear load action fills the pixel. Metal allows one open encoder
    // per command buffer, so this one ends before the main pass begins.
    commands->renderCommandEncoderWithDescriptor(referencePass)->endEncoding();
    referencePass->release();
    MTLRenderCommandEncoder* encoder = commands->renderCommandEncoderWithDescriptor(pass);
    encoder->setRenderPipelineState(pipeline);
    encoder->setDepthStencilState(depthState);
    encoder->setCullMode(s.cull % 3);
    encoder->setFrontFacingWinding((s.cull >> 2) & 1);
    encoder->setViewport(viewport);
    if (withScissor)
        encoder->setScissorRect(scissor);
    // Slots 0 and 1 must match the pipeline: constants at 0, and vertices at the index given in
    // the vertex descriptor.
    encoder->setVertexBuffer(vertexConstants, 0, 0);
    encoder->setVertexBuffer(vertexBuffer, 0, 1);
    encoder->setFragmentBuffer(fragmentConstants, 0, 0);
    encoder->setFragmentTexture(texture, 0);
    encoder->setFragmentSamplerState(sampler, 0);
    const MTLPrimitiveType primitive = (MTLPrimitiveType)(s.primitive % 5);
    if (indexBuffer != nullptr)
    {
        // Start and count are trimmed to the list: with 7 indices, start 9 and count 6 give first
        // 2 and count 5. The offset passed to the draw is in bytes, hence first * 2.
        const NSUInteger first = s.start % indices.size();
        const NSUInteger count = std::min<NSUInteger>(s.count, indices.size() - first);
        encoder->drawIndexedPrimitives(primitive, count, MTLIndexTypeUInt16, indexBuffer, first * 2);
    }
    else
    {
        // The same trimming on vertices; a count of 0 is passed on as an empty draw.
        const NSUInteger first = s.start % vertexCount;
        encoder->drawPrimitives(primitive, first, std::min<NSUInteger>(s.count, vertexCount - first));
    }
    encoder->endEncoding();
    commands->commit();
    // The counters and the target are read next, so the work has to be finished by then.
    commands->waitUntilCompleted();

    if (MetalStandIn::GetCounters().validationErrors != errorsBefore)
        abort();
    // Pixels whose centre lies outside the viewport (and scissor) keep the clear colour.
    double x0 = std::min(viewport.originX, viewport.originX + viewport.width), x1 = std::max(viewport.originX, viewport.originX + viewport.width);
    // A negative width or height puts the origin at the far edge, so minimum and maximum restore
    // the order: origin 64 with width -64 spans 0 to 64.
    double y0 = std::min(viewport.originY, viewport.originY + viewport.height), y1 = std::max(viewport.originY, viewport.originY + viewport.height);
    if (withScissor)
    {
        // Narrows the area to the overlap of viewport and scissor. If they do not meet, x0 reaches
        // x1 or y0 reaches y1, no pixel counts as inside, and the whole target must still hold the
        // clear colour.
        x0 = std::max(x0, (double)scissor.x), x1 = std::min(x1, (double)scissor.x + (double)scissor.width);
        y0 = std::max(y0, (double)scissor.y), y1 = std::min(y1, (double)scissor.y + (double)scissor.height);
    }
    const NSUInteger pixelBytes = MTLPixelFormatBytes(format);
    std::vector<uint8_t> pixels(kTargetSize * kTargetSize * pixelBytes), clear(pixelBytes);
    target->getBytes(pixels.data(), kTargetSize * pixelBytes, MTLRegionMake2D(0, 0, kTargetSize, kTargetSize), 0);
    // Reading the stored pixel gives the exact bytes to expect, without repeating the conversion
    // to sRGB, half or float here.
    reference->getBytes(clear.data(), pixelBytes, MTLRegionMake2D(0, 0, 1, 1), 0);
    reference->release();
    for (NSUInteger y = 0; y < kTargetSize; ++y)
        for (NSUInteger x = 0; x < kTargetSize; ++x)
        {
            const double cx = x + 0.5, cy = y + 0.5;
            // The area includes its low edge and excludes its high one: for 10 to 35, pixels 10 to
            // 34 are skipped. Pixels inside are not judged, since the draw may or may not cover
            // them.
            if (cx >= x0 && cx < x1 && cy >= y0 && cy < y1)
                continue;
            if (memcmp(&pixels[(y * kTargetSize + x) * pixelBytes], clear.data(), pixelBytes) != 0)
                abort();
        }

    pass->release();
    MTLReleaseAndNil(indexBuffer);
    vertexBuffer->release();
    depthState->release();
    sampler->release();
    texture->release();
    MTLReleaseAndNil(depth);
    target->release();
    pipeline->release();
}

// Copies values in the machine's own byte order. FuzzRun puts the viewport together low byte
// first, so the two agree on little-endian machines.
void FuzzAppend(std::vector<uint8_t>& bytes, const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
}

// The inverse of FuzzRun's decoding; a change to the order or size of a part there has to be made
// here too, or the seeds decode as something else.
std::vector<uint8_t> FuzzSeed(const FuzzSettings& s, const std::string& vertexWords, const std::string& fragmentWords,
                              const std::vector<uint16_t>& indices, const std::vector<float>& vertexConstants,
                              const std::vector<float>& fragmentConstants, const std::vector<float>& vertices)
{
    std::vector<uint8_t> bytes;
    // Takes flags, primitive, cull and depth in one copy.
    FuzzAppend(bytes, &s.flags, 4);
    FuzzAppend(bytes, s.blend, 4);
    FuzzAppend(bytes, s.viewport, 8);
    FuzzAppend(bytes, s.depthRange, 2);
    FuzzAppend(bytes, s.scissor, 4);
    bytes.push_back(s.start), bytes.push_back(s.count);
    // The length goes into one byte, so an execution line in a seed must stay below 256
    // characters; the same limit holds for the index count.
    bytes.push_back((uint8_t)vertexWords.size());
    FuzzAppend(bytes, vertexWords.data(), vertexWords.size());
    bytes.push_back((uint8_t)fragmentWords.size());
    FuzzAppend(bytes, fragmentWords.data(), fragmentWords.size());
    bytes.push_back((uint8_t)indices.size());
    FuzzAppend(bytes, indices.data(), indices.size() * 2);
    std::vector<float> constants = vertexConstants;
    // FuzzRun reads a fixed 32 and 12 floats, so shorter lists are padded; otherwise the first
    // vertices would be taken for constants.
    constants.resize(32, 0.0f);
    std::vector<float> fragment = fragmentConstants;
    fragment.resize(12, 0.0f);
    constants.insert(constants.end(), fragment.begin(), fragment.end());
    FuzzAppend(bytes, constants.data(), constants.size() * 4);
    FuzzAppend(bytes, vertices.data(), vertices.size() * 4);
    return bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static makes the set-up run once, before the first input is used.
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    FuzzRun(data, size);
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    // Used twice in a row, it serves as the clip matrix at byte 0 and the world matrix at byte 64,
    // so positions pass through unchanged.
    const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<float> identityTwice = identity;
    identityTwice.insert(identityTwice.end(), identity.begin(), identity.end());
    // Vertices of four float4 attributes: position, normal, colour, texture coordinate.
    auto vertex = [](float x, float y, float z, float w) {
        // Texture coordinates follow from the position: (-1, 1) maps to (0, 0) and (1, -1) to (1,
        // 1). Sixteen floats match the 64-byte stride.
        return std::vector<float>{x, y, z, w, 0.3f, 0.5f, 0.8f, 0, 1, 0.5f, 0.25f, 1, (x + 1) / 2, (1 - y) / 2, 0, 0};
    };
    auto join = [](std::initializer_list<std::vector<float>> parts) {
        std::vector<float> all;
        for (const std::vector<float>& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // Two triangles that cover clip space from -1 to 1, and with it the whole viewport.
    const std::vector<float> quad = join({vertex(-1, -1, 0.5f, 1), vertex(-1, 1, 0.5f, 1), vertex(1, 1, 0.5f, 1), vertex(-1, -1, 0.5f, 1),
                                          vertex(1, 1, 0.5f, 1), vertex(1, -1, 0.5f, 1)});
    // The same quad at three times the size, so with the inner viewport its edges fall well
    // outside the area that may be written.
    const std::vector<float> beyond = join({vertex(-3, -3, 0.5f, 1), vertex(-3, 3, 0.5f, 1), vertex(3, 3, 0.5f, 1), vertex(-3, -3, 0.5f, 1),
                                            vertex(3, 3, 0.5f, 1), vertex(3, -3, 0.5f, 1)});
    // Three triangles with huge coordinates; the seventh vertex has w = 0.001, so its x of -2e9
    // becomes -2e12 after the divide. They exercise clipping and the conversion to pixel
    // positions.
    const std::vector<float> far = join({vertex(-1, -1, 0.5f, 1), vertex(5.0e8f, 0.3f, 0.5f, 1), vertex(-1, 1, 0.5f, 1),
                                         vertex(1.0e8f, -0.5f, 0.5f, 1), vertex(2.0e8f, 0.5f, 0.5f, 1), vertex(1.0e8f, 0.5f, 0.5f, 1),
                                         vertex(-2.0e9f, -3.0e9f, 0.5f, 1e-3f), vertex(1, 1, 0.5f, 1), vertex(0, -1, 0.5f, 1)});
    // After the divide the depths are -0.5, 0.25 and 3, so one triangle crosses both the near and
    // the far plane of Metal's 0 to 1 range.
    const std::vector<float> behind = join({vertex(-1, -1, -0.5f, 1), vertex(0, 1, 0.5f, 2), vertex(1, -1, 1.5f, 0.5f)});
    // Three groups of four floats at byte offsets 0, 16 and 32, the places the lambert lines name
    // for colour, light and direction.
    const std::vector<float> fragment = {0.9f, 0.8f, 0.7f, 1, 1, 0.9f, 0.8f, 1, 0.3f, 0.5f, 0.8f, 0};

    struct Seed
    {
        const char* name;
        FuzzSettings settings;
        std::string vertexWords, fragmentWords;
        std::vector<uint16_t> indices;
        std::vector<float> vertices;
    };
    FuzzSettings plain;
    plain.count = 6;
    FuzzSettings inner = plain;
    // 10, 5, 25 and 15 in pixels, well inside the target, so most of it must keep the clear
    // colour.
    inner.viewport[0] = 40, inner.viewport[1] = 20, inner.viewport[2] = 100, inner.viewport[3] = 60;
    FuzzSettings depthBlend = plain;
    // Turns on depth, blending and the scissor on an RGBA16Float target; the depth byte is compare
    // value 1 with writing on.
    depthBlend.flags = 2 | 4 | 8 | (2 << 4), depthBlend.depth = 1 | 8, depthBlend.blend[0] = 4, depthBlend.blend[1] = 5;
    // Leaves columns 10 to 39 and rows 5 to 44 open to writes.
    depthBlend.scissor[0] = 10, depthBlend.scissor[1] = 5, depthBlend.scissor[2] = 30, depthBlend.scissor[3] = 40;
    FuzzSettings strip = plain;
    // The flags choose the BGRA8 sRGB target and linear sampling.
    strip.primitive = 4, strip.flags = (1 << 4) | 64, strip.count = 6, strip.cull = 2 | 4;
    FuzzSettings blocks = plain;
    blocks.flags = 128 | 64;
    FuzzSettings farRange = plain;
    farRange.count = 9;
    FuzzSettings flipped = plain;
    // Starts at 64 pixels with a width of -64, which mirrors the picture over the full target,
    // here in RGBA32Float.
    flipped.viewport[0] = 256, flipped.viewport[2] = -256, flipped.flags = 3 << 4;
    // Each entry steers towards a different path; the last two are meant to end at the early
    // returns for the library and the pipeline. In far-offsets, a 64-byte matrix at 1048576 ends
    // exactly at kConstantBytes.
    const Seed seeds[] = {
        {"constant", plain, "transform position=0 clip=0", "constant color=0", {}, quad},
        {"inner-viewport", inner, "transform position=0 clip=0 color=2", "vertexcolor", {}, quad},
        {"lambert-depth-blend", depthBlend, "transform position=0 clip=0 world=64 normal=1", "lambert color=0 light=16 direction=32", {}, quad},
        {"texture-lambert", depthBlend, "transform position=0 clip=0 world=64 normal=1 texcoord=3",
         "texturelambert color=0 light=16 direction=32", {}, quad},
        {"texture-strip", strip, "transform position=0 clip=0 texcoord=3", "texture color=0", {0, 1, 5, 2, 0xffff, 3, 4}, quad},
        {"beyond-the-viewport", inner, "transform position=0 clip=0", "constant color=0", {}, beyond},
        {"compressed-texture", blocks, "transform position=0 clip=0 texcoord=3", "texture", {}, quad},
        {"far-vertices", farRange, "transform position=0 clip=0 texcoord=3", "texture", {}, far},
        {"near-plane", plain, "transform position=0 clip=0 color=2", "vertexcolor", {}, behind},
        {"flipped-viewport", flipped, "transform position=0 clip=0 texcoord=3", "texture", {}, quad},
        {"far-offsets", plain, "transform position=0 clip=1048576", "constant color=1048572", {}, quad},
        {"lines", FuzzSettings{0, 1, 0, 0, {1, 0, 0, 15}, {0, 0, 256, 256}, {0, 255}, {0, 0, 64, 64}, 0, 6}, "transform position=0 clip=0",
         "constant color=0", {}, quad},
        {"malformed", plain, "transform clip=0", "constant", {}, quad},
        {"missing-attribute", plain, "transform position=7 clip=0", "constant color=0", {}, quad},
    };
    for (const Seed& seed : seeds)
    {
        // The constants are common to the seeds, so an entry differs only in its settings, lines,
        // indices and vertices.
        const std::vector<uint8_t> bytes = FuzzSeed(seed.settings, seed.vertexWords, seed.fragmentWords, seed.indices, identityTwice, fragment, seed.vertices);
        FuzzEntrySupport::WriteSeed(folder, seed.name, bytes.data(), bytes.size());
    }
}
