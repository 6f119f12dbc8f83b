#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Platform/Metal/MetalStandIn.h"
#include "Platform/Metal/Tests/MetalDrawHelpers.h"
#include "Platform/Metal/Tests/MetalStandInFixture.h"

namespace
{
class MetalStandInTest : public MetalStandInFixture
{
protected:
    // Returns whatever the device returns, null included, so tests can also pass descriptors that
    // must be refused. The texture is not handed to Own: the caller releases it.
    MTLTexture* NewTexture(MTLPixelFormat format, NSUInteger width, NSUInteger height, NSUInteger levels = 1,
                           MTLTextureType type = MTLTextureType2D, NSUInteger samples = 1, NSUInteger depth = 1)
    {
        MTLTextureDescriptor desc;
        desc.pixelFormat = format;
        desc.width = width, desc.height = height, desc.depth = depth;
        desc.mipmapLevelCount = levels;
        desc.textureType = type;
        desc.sampleCount = samples;
        // The command log prints this label, and the render pass test matches it as 't'.
        desc.label = "t";
        return device->newTextureWithDescriptor(&desc);
    }
    // Reads one texel as four raw bytes, so it suits formats of four bytes per texel. On a
    // little-endian host the first byte in memory is the lowest: BGRA red, 00 00 ff ff, reads as
    // 0xffff0000. The value starts at 0, which is also the result if getBytes writes nothing.
    uint32_t Pixel(MTLTexture* texture, NSUInteger level = 0, NSUInteger slice = 0, NSUInteger x = 0, NSUInteger y = 0)
    {
        uint32_t value = 0;
        texture->getBytes(&value, 4, 4, MTLRegionMake2D(x, y, 1, 1), level, slice);
        return value;
    }
};
} // namespace

TEST_F(MetalStandInTest, DeviceIsReportedOnlyWhenEnabled)
{
    // The fixture already holds a device here: MetalStandIn::Device() works while the system
    // queries still report none.
    EXPECT_TRUE(MTLCopyAllDevices().empty());
    EXPECT_EQ(MTLCreateSystemDefaultDevice(), nullptr);
    EXPECT_EQ(MTLFrameworkBundle(), nullptr);
    MetalStandIn::SetDeviceEnabled(true);
    std::vector<MTLDevice*> devices = MTLCopyAllDevices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0]->name(), "Orvel Metal Stand-in");
    EXPECT_FALSE(devices[0]->isLowPower());
    // Gives back the reference that came with the list. The fixture's device pointer must stay
    // usable after this, as the next checks go on calling it.
    devices[0]->release();
    for (NSUInteger count : {0u, 1u, 2u, 3u, 4u, 5u, 8u, 16u})
        EXPECT_EQ(device->supportsSampleCount(count), count == 1 || count == 2 || count == 4 || count == 8) << count;
    NSError* error = nullptr;
    EXPECT_EQ(device->newLibraryWithSource("", &error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_FALSE(error->localizedDescription.empty());
}

TEST_F(MetalStandInTest, BundleFindsTheDescriptorClassesByName)
{
    MetalStandIn::SetDeviceEnabled(true);
    NSBundle_Metal* bundle = MTLFrameworkBundle();
    ASSERT_NE(bundle, nullptr);
    const MTLClass* textureClass = bundle->classNamed("MTLTextureDescriptor");
    ASSERT_NE(textureClass, nullptr);
    // alloc returns a base pointer that the test owns, so the cast checks that the class object
    // makes the concrete descriptor type.
    MTLObject* instance = textureClass->alloc();
    ASSERT_NE(dynamic_cast<MTLTextureDescriptor*>(instance), nullptr);
    instance->release();
    EXPECT_EQ(bundle->classNamed("MTLNoSuchDescriptor"), nullptr);
    // The comparison is exact and in order: a failed lookup is recorded like a successful one, and
    // an extra lookup would fail the test.
    EXPECT_EQ(MetalStandIn::ClassLookups(), (std::vector<std::string>{"MTLTextureDescriptor", "MTLNoSuchDescriptor"}));
}

TEST_F(MetalStandInTest, ReferenceCountsAndAutoreleasePools)
{
    // The count runs 1 on creation, 2 after retain, still 2 after autorelease, 1 when the inner
    // pool closes, 2 with the slot's reference, 1 after release, and the slot then drops the last
    // one.
    MTLBuffer* buffer = device->newBufferWithLength(16, MTLResourceStorageModeManaged);
    EXPECT_EQ(buffer->retainCount(), 1);
    buffer->retain();
    {
        // The block ends this pool's life early. Without it the autoreleased reference would stay
        // until the fixture's pool goes, and the count after the block would still be 2.
        MTLAutoreleasePool inner;
        buffer->autorelease();
        EXPECT_EQ(buffer->retainCount(), 2);
    }
    EXPECT_EQ(buffer->retainCount(), 1) << "the inner pool released it";
    MTLBuffer* slot = nullptr;
    MTLAssign(slot, buffer);
    EXPECT_EQ(buffer->retainCount(), 2);
    // Drops the creator's reference, so the slot holds the last one and the buffer must not be
    // used after the slot is cleared.
    buffer->release();
    MTLReleaseAndNil(slot);
    EXPECT_EQ(slot, nullptr);
}

TEST_F(MetalStandInTest, BuffersHoldMemoryAndRecordModifiedRanges)
{
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    MTLBuffer* buffer = device->newBufferWithBytes(bytes, 8, MTLResourceStorageModeManaged);
    EXPECT_EQ(buffer->length(), 8u);
    EXPECT_EQ(memcmp(buffer->contents(), bytes, 8), 0);
    // A range is a location and a length: 2 + 6 = 8 ends exactly at the buffer's end and is
    // accepted.
    buffer->didModifyRange(NSMakeRange(2, 6));
    buffer->label = "vb";
    // 4 + 5 = 9 is one byte too far.
    buffer->didModifyRange(NSMakeRange(4, 5));
    // The sum wraps round to 1 in 64 bits, so a bounds check that simply added location and length
    // would let this range through.
    buffer->didModifyRange(NSMakeRange(~0ull, 2));
    expectedValidationErrors = 2;
    ASSERT_EQ(buffer->modifiedRanges.size(), 1u) << "ranges outside are refused";
    EXPECT_EQ(buffer->modifiedRanges[0].location, 2u);
    buffer->release();
    // A zero length yields null without a validation error: the two expected above are the refused
    // ranges alone. Refused texture descriptors, by contrast, do count.
    EXPECT_EQ(device->newBufferWithLength(0, 0), nullptr);
}

TEST_F(MetalStandInTest, TextureRegionsPerLevelAndSliceAreChecked)
{
    // Four levels are the full chain for 8 x 8: 8, 4, 2 and 1 texels wide.
    MTLTexture* cube = NewTexture(MTLPixelFormatRGBA8Unorm, 8, 8, 4, MTLTextureTypeCube);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->sliceCount(), 6u);
    const uint32_t value = 0x11223344u;
    std::vector<uint32_t> row(2, value);
    // Writes texels (1,1) and (2,1) of level 1 on the last face, two texels of 4 bytes, hence 8
    // bytes per row. The reads below use x = 2 to prove that the end of the row arrived too.
    cube->replaceRegion(MTLRegionMake2D(1, 1, 2, 1), 1, 5, row.data(), 8, 0);
    EXPECT_EQ(Pixel(cube, 1, 5, 2, 1), value);
    EXPECT_EQ(Pixel(cube, 1, 4, 2, 1), 0u) << "another face";
    EXPECT_EQ(Pixel(cube, 0, 5, 2, 1), 0u) << "another level";

    struct Case
    {
        MTLRegion region;
        NSUInteger level, slice, bytesPerRow;
    };
    // Each case breaks one limit and keeps the others, so no check can hide behind another. The
    // first is 5 texels wide on a 4-wide level but passes a correct 20 bytes per row. The fifth
    // needs 8 bytes per row and passes 4. In the last, x plus width wraps round to 1.
    const Case outside[] = {
        {MTLRegionMake2D(0, 0, 5, 1), 1, 0, 20}, // level 1 is 4 wide
        {MTLRegionMake2D(4, 0, 1, 1), 1, 0, 4},
        {MTLRegionMake2D(0, 0, 1, 1), 4, 0, 4}, // no level 4
        {MTLRegionMake2D(0, 0, 1, 1), 0, 6, 4}, // no face 6
        {MTLRegionMake2D(0, 0, 2, 1), 0, 0, 4}, // rows too short
        {MTLRegionMake2D(~0ull, 0, 2, 1), 0, 0, 8},
    };
    // Larger than any region above and filled with ones, so a stray write would show up as a
    // non-zero byte in the scan below.
    const std::vector<uint32_t> big(64, 0xffffffffu);
    for (const Case& c : outside)
        cube->replaceRegion(c.region, c.level, c.slice, big.data(), c.bytesPerRow, 0);
    // One error for each refused region; the refused descriptors at the end add theirs to this.
    expectedValidationErrors = sizeof(outside) / sizeof(outside[0]);
    // Scans every level of every face but the one written on purpose. This relies on a new texture
    // starting out zeroed.
    for (NSUInteger slice = 0; slice < 6; ++slice)
        for (NSUInteger level = 0; level < 4; ++level)
            if (!(slice == 5 && level == 1))
            {
                for (uint8_t byte : *cube->image(level, slice))
                    ASSERT_EQ(byte, 0) << "nothing written outside";
            }
    cube->release();

    // Descriptors a device refuses.
    EXPECT_EQ(NewTexture(MTLPixelFormatRGBA8Unorm, 0, 4), nullptr);
    // A 4 x 4 texture has three levels (4, 2, 1), so a fourth cannot exist.
    EXPECT_EQ(NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4, 4), nullptr) << "longer than the chain";
    EXPECT_EQ(NewTexture(MTLPixelFormatInvalid, 4, 4), nullptr);
    EXPECT_EQ(NewTexture(MTLPixelFormatRGBA8Unorm, 20000, 4), nullptr);
    // 16384 x 16384 x 2048 texels of 16 bytes are 2^43 bytes, or 8 TiB. The product still fits 64
    // bits, so the refusal has to come from a size limit, not from overflow.
    EXPECT_EQ(NewTexture(MTLPixelFormatRGBA32Float, 16384, 16384, 1, MTLTextureType3D, 1, 2048), nullptr) << "more than the device's memory";
    expectedValidationErrors += 5;
}

TEST_F(MetalStandInTest, CompressedTexturesAreStoredInBlocks)
{
    MTLTexture* texture = NewTexture(MTLPixelFormatBC1_RGBA, 8, 8, 4);
    ASSERT_NE(texture, nullptr);
    // BC1 packs 4 x 4 texels into 8 bytes, so 8 x 8 texels are four blocks, 32 bytes.
    EXPECT_EQ(texture->image(0, 0)->size(), 32u);
    EXPECT_EQ(texture->image(3, 0)->size(), 8u) << "a 1 x 1 level is one block";
    const uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // For block formats the row size counts a row of blocks: the 1 x 1 region still transfers a
    // whole 8-byte block.
    texture->replaceRegion(MTLRegionMake2D(0, 0, 1, 1), 3, block, 8);
    EXPECT_EQ(memcmp(texture->image(3, 0)->data(), block, 8), 0);
    texture->release();
}

TEST_F(MetalStandInTest, CommitRunsLoadAndStoreActionsInOrderThenHandlers)
{
    MTLTexture* msaa = NewTexture(MTLPixelFormatBGRA8Unorm, 4, 4, 1, MTLTextureType2DMultisample, 4);
    MTLTexture* resolve = NewTexture(MTLPixelFormatBGRA8Unorm, 4, 4);
    MTLTexture* depth = NewTexture(MTLPixelFormatDepth32Float_Stencil8, 4, 4);
    ASSERT_TRUE(msaa && resolve && depth);
    MTLRenderPassDescriptor* pass = new MTLRenderPassDescriptor();
    // MTLAssign gives the descriptor its own reference; the test keeps the one from creation and
    // releases it at the end.
    MTLAssign(pass->colorAttachments[0]->texture, msaa);
    MTLAssign(pass->colorAttachments[0]->resolveTexture, resolve);
    pass->colorAttachments[0]->loadAction = MTLLoadActionClear;
    pass->colorAttachments[0]->storeAction = MTLStoreActionMultisampleResolve;
    pass->colorAttachments[0]->clearColor = MTLClearColorMake(1.0, 0.0, 0.0, 1.0);
    MTLAssign(pass->depthAttachment->texture, depth);
    pass->depthAttachment->loadAction = MTLLoadActionClear;
    pass->depthAttachment->clearDepth = 0.5;
    // One combined texture serves both attachments. Its texels are 8 bytes here: the depth float
    // first, the stencil value in byte 4, as the readback below expects.
    MTLAssign(pass->stencilAttachment->texture, depth);
    pass->stencilAttachment->loadAction = MTLLoadActionClear;
    pass->stencilAttachment->clearStencil = 7;

    MTLCommandBuffer* buffer = queue->commandBuffer();
    MTLRenderCommandEncoder* encoder = buffer->renderCommandEncoderWithDescriptor(pass);
    encoder->setViewport({0, 0, 4, 4, 0, 1});
    // No pipeline is set. The draw is still logged, adds no validation error and leaves the
    // cleared colour in the texel read later.
    encoder->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 3);
    encoder->endEncoding();
    // The handler writes these from another thread, hence the atomics. It captures them by
    // reference, so the test must wait for completion before they go out of scope.
    std::atomic<int> completions{0};
    std::atomic<bool> onOtherThread{false};
    const std::thread::id self = std::this_thread::get_id();
    buffer->addCompletedHandler([&](MTLCommandBuffer* done) {
        onOtherThread = std::this_thread::get_id() != self && done->status() == MTLCommandBufferStatusCompleted;
        ++completions;
    });
    EXPECT_EQ(Pixel(resolve), 0u) << "nothing runs before commit";
    buffer->commit();
    buffer->commit();
    expectedValidationErrors = 1; // the second commit
    // Returns only after the completion handler has run; the checks that follow depend on that.
    buffer->waitUntilCompleted();
    // One call despite two commits: the refused second commit must not run the handler again.
    EXPECT_EQ(completions.load(), 1);
    EXPECT_TRUE(onOtherThread.load());
    EXPECT_EQ(Pixel(resolve), 0xffff0000u) << "BGRA bytes of opaque red";
    uint8_t depthPixel[8];
    depth->getBytes(depthPixel, 8, 8, MTLRegionMake2D(3, 3, 1, 1), 0, 0);
    float depthValue;
    memcpy(&depthValue, depthPixel, 4);
    EXPECT_EQ(depthValue, 0.5f);
    EXPECT_EQ(depthPixel[4], 7);
    const std::vector<std::string> log = buffer->commandLog();
    // The entries are the start of the pass, the viewport, the draw and the end of the pass.
    ASSERT_EQ(log.size(), 4u);
    // Compares only the start of the entry, so further text may follow. Load 2 is clear and store
    // 2 is multisample resolve.
    EXPECT_EQ(log[0].rfind("renderPass color0 't' level 0 slice 0 load 2 store 2 resolve 't'", 0), 0u) << log[0];
    // The numbers are the primitive type (3 for triangles), the first vertex and the vertex count.
    EXPECT_EQ(log[2], "drawPrimitives 3 0 3");
    EXPECT_EQ(log[3], "endRenderPass");
    EXPECT_EQ(MetalStandIn::GetCounters().committed, 1u);
    pass->release();
    msaa->release();
    resolve->release();
    depth->release();
}

TEST_F(MetalStandInTest, LoadKeepsAndDontCareLeavesContents)
{
    MTLTexture* texture = NewTexture(MTLPixelFormatRGBA8Unorm, 2, 2);
    const uint32_t value = 0x01020304u;
    const uint32_t all[4] = {value, value, value, value};
    texture->replaceRegion(MTLRegionMake2D(0, 0, 2, 2), 0, all, 8);
    for (MTLLoadAction action : {MTLLoadActionLoad, MTLLoadActionDontCare})
    {
        MTLRenderPassDescriptor* pass = new MTLRenderPassDescriptor();
        MTLAssign(pass->colorAttachments[0]->texture, texture);
        pass->colorAttachments[0]->loadAction = action;
        MTLCommandBuffer* buffer = queue->commandBuffer();
        buffer->renderCommandEncoderWithDescriptor(pass)->endEncoding();
        buffer->commit();
        buffer->waitUntilCompleted();
        EXPECT_EQ(Pixel(texture, 0, 0, 1, 1), value) << action;
        pass->release();
    }
    texture->release();
}

TEST_F(MetalStandInTest, BlitGeneratesMipmapsAndCopies)
{
    MTLTexture* texture = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4, 3);
    const uint8_t black[4] = {0, 0, 0, 0}, white[4] = {255, 255, 255, 255};
    // A checkerboard puts two black and two white texels into each 2 x 2 block, so every texel of
    // level 1 gets the same average.
    for (NSUInteger y = 0; y < 4; ++y)
        for (NSUInteger x = 0; x < 4; ++x)
            texture->replaceRegion(MTLRegionMake2D(x, y, 1, 1), 0, (x + y) % 2 ? white : black, 4);
    MTLTexture* copy = NewTexture(MTLPixelFormatRGBA8Unorm, 2, 2);
    MTLCommandBuffer* buffer = queue->commandBuffer();
    MTLBlitCommandEncoder* blit = buffer->blitCommandEncoder();
    blit->generateMipmapsForTexture(texture);
    // Reads level 1, which the command before it fills: blit commands have to run in the order
    // they were encoded.
    blit->copyFromTexture(texture, 0, 1, {0, 0, 0}, {2, 2, 1}, copy, 0, 0, {0, 0, 0});
    // Level 1 is 2 x 2, so origin 1 plus size 2 ends at 3 and the copy is refused. The first
    // copy's result must survive it.
    blit->copyFromTexture(texture, 0, 1, {1, 1, 0}, {2, 2, 1}, copy, 0, 0, {0, 0, 0});
    blit->synchronizeResource(copy);
    blit->endEncoding();
    buffer->commit();
    buffer->waitUntilCompleted();
    expectedValidationErrors = 1; // the second copy reaches past level 1
    // (0 + 0 + 255 + 255) / 4 = 127.5, which rounds up to 128, or 0x80. Averaging four of those
    // gives 0x80 again on level 2.
    EXPECT_EQ(Pixel(texture, 1, 0, 1, 1), 0x80808080u) << "average of two black and two white";
    EXPECT_EQ(Pixel(texture, 2), 0x80808080u);
    EXPECT_EQ(Pixel(copy, 0, 0, 1, 0), 0x80808080u);
    EXPECT_EQ(buffer->commandLog().size(), 4u);
    texture->release();
    copy->release();
}

TEST_F(MetalStandInTest, MipmapsOfSRGBTexturesAverageTheDecodedColours)
{
    // Four texels, channel by channel in memory order; alpha (the last byte) is linear in every format.
    const uint8_t texels[4][4] = {{0, 64, 10, 0}, {255, 128, 20, 255}, {0, 192, 30, 0}, {255, 255, 40, 255}};
    // The two lambdas are the sRGB transfer curve and its inverse on values from 0 to 1, with the
    // linear segment near black.
    auto decode = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    auto encode = [](double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055; };
    const struct
    {
        MTLPixelFormat format;
        bool srgb;
    } cases[] = {{MTLPixelFormatRGBA8Unorm_sRGB, true}, {MTLPixelFormatBGRA8Unorm_sRGB, true}, {MTLPixelFormatRGBA8Unorm, false}};
    for (const auto& tc : cases)
    {
        // With 2 x 2 texels and two levels, level 1 is a single texel that averages all four
        // inputs.
        MTLTexture* texture = NewTexture(tc.format, 2, 2, 2);
        for (NSUInteger i = 0; i < 4; ++i)
            texture->replaceRegion(MTLRegionMake2D(i % 2, i / 2, 1, 1), 0, texels[i], 4);
        MTLCommandBuffer* buffer = queue->commandBuffer();
        MTLBlitCommandEncoder* blit = buffer->blitCommandEncoder();
        blit->generateMipmapsForTexture(texture);
        blit->endEncoding();
        buffer->commit();
        buffer->waitUntilCompleted();
        uint8_t mip[4] = {};
        texture->getBytes(mip, 4, 4, MTLRegionMake2D(0, 0, 1, 1), 1, 0);
        for (int c = 0; c < 4; ++c)
        {
            // Channels are indexed by byte position. Alpha is byte 3 in both RGBA and BGRA, so the
            // same test works for each format.
            const bool colour = tc.srgb && c < 3;
            double sum = 0.0;
            for (const uint8_t* texel : texels)
                sum += colour ? decode(texel[c] / 255.0) : texel[c] / 255.0;
            // For channel 0 (0, 255, 0, 255) the linear mean is 0.5. Encoded as sRGB that is about
            // 187.5, against 127.5 for the plain format, so a missing decode is far outside the
            // tolerance of 1.
            const double expected = (colour ? encode(sum / 4.0) : sum / 4.0) * 255.0;
            EXPECT_NEAR(mip[c], expected, 1.0) << "format " << tc.format << ", channel " << c;
        }
        texture->release();
    }
}

TEST_F(MetalStandInTest, HeldCompletionsLagByTheirFrameCount)
{
    MetalStandIn::SetHeldCompletions(3);
    // Starts at -1 so that "nothing completed" differs from "frame 0 completed".
    std::atomic<int> completed{-1};
    for (int frame = 0; frame < 6; ++frame)
    {
        MTLCommandBuffer* buffer = queue->commandBuffer();
        // The frame is captured by value because the loop variable has moved on by the time the
        // handler runs.
        buffer->addCompletedHandler([&completed, frame](MTLCommandBuffer*) { completed = frame; });
        buffer->commit();
    }
    // Idle does not mean all completed: this returns with the three newest buffers still held.
    // Frames 0 to 2 of 0 to 5 have finished, so the last value stored is 2.
    MetalStandIn::WaitForIdle();
    EXPECT_EQ(completed.load(), 2) << "three frames held back";
    // The hold has to be lifted before waiting again; only then do frames 3 to 5 complete, in
    // order, leaving 5.
    MetalStandIn::SetHeldCompletions(0);
    MetalStandIn::WaitForIdle();
    EXPECT_EQ(completed.load(), 5);
}

TEST_F(MetalStandInTest, WaitingFinishesAHeldBuffer)
{
    MetalStandIn::SetHeldCompletions(2);
    MTLCommandBuffer* buffer = queue->commandBuffer();
    buffer->commit();
    // No later commit comes along to push this buffer out of the hold, so the wait itself has to
    // finish it or it would never return.
    buffer->waitUntilCompleted();
    EXPECT_EQ(buffer->status(), MTLCommandBufferStatusCompleted);
}

TEST_F(MetalStandInTest, CommittedBufferKeepsWhatItUses)
{
    // Keeps the buffer from completing, so that its references are still there when the retain
    // count is read.
    MetalStandIn::SetHeldCompletions(1);
    MTLBuffer* vertices = device->newBufferWithLength(64, MTLResourceStorageModeManaged);
    MTLTexture* target = NewTexture(MTLPixelFormatRGBA8Unorm, 2, 2);
    MTLRenderPassDescriptor* pass = new MTLRenderPassDescriptor();
    MTLAssign(pass->colorAttachments[0]->texture, target);
    // The test takes its own reference, given back on the last line.
    MTLCommandBuffer* buffer = static_cast<MTLCommandBuffer*>(queue->commandBuffer()->retain());
    MTLRenderCommandEncoder* encoder = buffer->renderCommandEncoderWithDescriptor(pass);
    encoder->setVertexBuffer(vertices, 0, 0);
    encoder->endEncoding();
    buffer->commit();
    // At least the test's reference and one held for the committed work. The exact number is left
    // open.
    EXPECT_GE(vertices->retainCount(), 2);
    // From here the test no longer keeps the vertices, pass or target alive, although the command
    // buffer has yet to be waited for.
    vertices->release();
    pass->release();
    target->release();
    MetalStandIn::SetHeldCompletions(0);
    buffer->waitUntilCompleted();
    buffer->release();
}

TEST_F(MetalStandInTest, LayerHandsOutDrawablesAndPresentsThem)
{
    CAMetalLayer* layer = new CAMetalLayer();
    EXPECT_EQ(layer->nextDrawable(), nullptr) << "no device";
    MTLAssign(layer->device, device);
    layer->drawableSize = {32.0, 16.0};
    MTLDrawable* drawable = layer->nextDrawable();
    ASSERT_NE(drawable, nullptr);
    // The pixel format was never set on the layer, so this checks its default. The size comes from
    // drawableSize, given as doubles.
    EXPECT_EQ(drawable->texture()->pixelFormat(), MTLPixelFormatBGRA8Unorm);
    EXPECT_EQ(drawable->texture()->width(), 32u);
    EXPECT_EQ(drawable->texture()->height(), 16u);
    MTLCommandBuffer* buffer = queue->commandBuffer();
    // Presenting is encoded before the commit and checked only after the wait.
    buffer->presentDrawable(drawable);
    buffer->commit();
    buffer->waitUntilCompleted();
    EXPECT_TRUE(drawable->presented());
    EXPECT_EQ(MetalStandIn::GetCounters().presented, 1u);
    MetalStandIn::FailNextCreation("drawable");
    EXPECT_EQ(layer->nextDrawable(), nullptr);
    EXPECT_NE(layer->nextDrawable(), nullptr) << "only the next one fails";
    layer->release();
}

TEST_F(MetalStandInTest, FailNextCreationByKind)
{
    const char* kinds[] = {"buffer", "texture", "sampler", "depthStencil", "commandQueue", "commandBuffer"};
    for (const char* kind : kinds)
    {
        // Armed for one kind and used up by the next creation of that kind, so each round must
        // make exactly the object it named.
        MetalStandIn::FailNextCreation(kind);
        MTLTextureDescriptor textureDesc;
        MTLSamplerDescriptor samplerDesc;
        MTLDepthStencilDescriptor depthDesc;
        MTLObject* made = nullptr;
        const std::string name = kind;
        if (name == "buffer")
            made = device->newBufferWithLength(4, 0);
        else if (name == "texture")
            made = device->newTextureWithDescriptor(&textureDesc);
        else if (name == "sampler")
            made = device->newSamplerStateWithDescriptor(&samplerDesc);
        else if (name == "depthStencil")
            made = device->newDepthStencilStateWithDescriptor(&depthDesc);
        else if (name == "commandQueue")
            made = device->newCommandQueue();
        else
            made = queue->commandBuffer();
        EXPECT_EQ(made, nullptr) << kind;
    }
    MTLSamplerDescriptor anisotropic;
    anisotropic.maxAnisotropy = 16;
    // Samplers were made to fail in the loop above; success here shows that the failure was used
    // up and did not stick.
    MTLSamplerState* sampler = device->newSamplerStateWithDescriptor(&anisotropic);
    ASSERT_NE(sampler, nullptr);
    EXPECT_EQ(sampler->maxAnisotropy, 16u);
    sampler->release();
}

TEST_F(MetalStandInTest, TheCreationCountCountsWhatTheDeviceMadeNotWhatItRefused)
{
    MTLTextureDescriptor textureDesc;
    textureDesc.pixelFormat = MTLPixelFormatRGBA8Unorm;
    textureDesc.width = textureDesc.height = 4;
    MTLSamplerDescriptor samplerDesc;
    MTLDepthStencilDescriptor depthDesc;
    // The lambdas refer to the descriptors above, which must outlive them. The second buffer case
    // uses the texture descriptor just as eight readable bytes.
    const struct
    {
        const char* kind;
        std::function<MTLObject*()> make;
    } cases[] = {
        {"buffer", [&] { return device->newBufferWithLength(16, 0); }},
        {"buffer", [&] { return device->newBufferWithBytes(&textureDesc, 8, 0); }},
        {"texture", [&] { return device->newTextureWithDescriptor(&textureDesc); }},
        {"sampler", [&] { return device->newSamplerStateWithDescriptor(&samplerDesc); }},
        {"depthStencil", [&] { return device->newDepthStencilStateWithDescriptor(&depthDesc); }},
        {"commandQueue", [&] { return device->newCommandQueue(); }},
    };
    for (const auto& c : cases)
    {
        // Taken afresh in each round, since the count keeps growing across cases. One success
        // raises it by 1, and the forced failure after it must leave it there.
        const uint64_t before = MetalStandIn::GetCounters().created;
        Own(c.make());
        EXPECT_EQ(MetalStandIn::GetCounters().created, before + 1) << c.kind;
        MetalStandIn::FailNextCreation(c.kind);
        EXPECT_EQ(c.make(), nullptr) << c.kind;
        EXPECT_EQ(MetalStandIn::GetCounters().created, before + 1) << c.kind << " refused";
    }

    // A pipeline counts itself and its library; command buffers, encoders,
    // functions and descriptors are not counted.
    const MetalDrawHelpers::Layout layout{{{0, 31, 0}}, 16};
    uint64_t before = MetalStandIn::GetCounters().created;
    Own(MetalDrawHelpers::Pipeline(device, "transform position=0 clip=0", "constant color=0", layout, MTLPixelFormatRGBA8Unorm));
    EXPECT_EQ(MetalStandIn::GetCounters().created, before + 2);
    MTLCommandBuffer* buffer = queue->commandBuffer();
    MTLRenderPassDescriptor* pass = new MTLRenderPassDescriptor();
    buffer->renderCommandEncoderWithDescriptor(pass)->endEncoding();
    pass->release();
    // The command buffer, its encoder and the error below are autoreleased:
    // the fixture's pool releases them.
    EXPECT_EQ(MetalStandIn::GetCounters().created, before + 2);

    before = MetalStandIn::GetCounters().created;
    // The library is made before the pipeline is refused, so this failed call still raises the
    // count by 1, where a successful one raises it by 2.
    MetalStandIn::FailNextCreation("pipeline");
    EXPECT_EQ(MetalDrawHelpers::Pipeline(device, "transform position=0 clip=0", "constant color=0", layout, MTLPixelFormatRGBA8Unorm), nullptr);
    EXPECT_EQ(MetalStandIn::GetCounters().created, before + 1) << "the library only";
    NSError* error = nullptr;
    EXPECT_EQ(device->newLibraryWithSource("no functions here", &error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(MetalStandIn::GetCounters().created, before + 1);
    // Objects handed to Own are still alive here, yet the count returns to 0: it tallies
    // creations, not live objects.
    MetalStandIn::ResetCounters();
    EXPECT_EQ(MetalStandIn::GetCounters().created, 0u);
}
