#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Platform/Metal/MetalExecution.h"
#include "Platform/Metal/MetalStandIn.h"
#include "Platform/Metal/Tests/MetalDrawHelpers.h"
#include "Runtime/Core/Tests/TestHelpers.h"

namespace
{
// Each refusal tested with this fixture has to arrive as a null result or an NSError. One that was
// also counted as a validation error would fail the test in TearDown.
class MetalLibraryTest : public ::testing::Test
{
protected:
    // The wait comes before the reset, so that work left over from an earlier test cannot add to
    // the counters once they are zeroed.
    void SetUp() override
    {
        MetalStandIn::WaitForIdle();
        MetalStandIn::ResetCounters();
        device = MetalStandIn::Device();
    }
    // Waits first, so that errors raised by work still running are in the count when it is
    // compared with 0.
    void TearDown() override
    {
        MetalStandIn::WaitForIdle();
        EXPECT_EQ(MetalStandIn::GetCounters().validationErrors, 0u);
    }
    MTLDevice* device = nullptr;
    // As a member, the pool exists before SetUp and is destroyed with the fixture, after TearDown.
    // Autoreleased objects, unlike the libraries and functions released by hand, can therefore be
    // used throughout a test body.
    MTLAutoreleasePool pool;
};

// Two real functions among decoys: the keywords appear in a line comment, a block comment and a
// string literal, and helper has no keyword at all. The second execution line is indented and has
// uneven blanks, so the parser must accept loose spacing. Each line describes the function that
// follows it.
const char kTwoFunctions[] =
    "#include <metal_stdlib>\n"
    "using namespace metal;\n"
    "// vertex float4 commented(float4 p) is not a function\n"
    "/* fragment half4 alsoCommented() */\n"
    "float4 helper(float4 p) { return p; }\n"
    "constant char* text = \"vertex float4 quoted()\";\n"
    "// orvel-metal-standin: transform position=0 clip=64 world=128 normal=1 color=2 texcoord=3\n"
    "vertex metal::float4 vmain(VertexIn in [[stage_in]]) { return helper(in.position); }\n"
    "  //   orvel-metal-standin:   lambert  color=0 light=16  direction=32\n"
    "fragment half4 fmain(float4 p [[stage_in]]) { return half4(1); }\n";
} // namespace

TEST_F(MetalLibraryTest, FunctionsAreFoundByTheirKeywordsOutsideCommentsAndStrings)
{
    NSError* error = nullptr;
    MTLLibrary* library = device->newLibraryWithSource(kTwoFunctions, &error);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(error, nullptr);
    // Comparing the whole list checks source order as well as the absence of the decoys.
    EXPECT_EQ(library->functionNames(), (std::vector<std::string>{"vmain", "fmain"}));
    MTLFunction* vertex = library->newFunctionWithName("vmain");
    MTLFunction* fragment = library->newFunctionWithName("fmain");
    ASSERT_NE(vertex, nullptr);
    ASSERT_NE(fragment, nullptr);
    EXPECT_EQ(library->newFunctionWithName("helper"), nullptr);
    EXPECT_EQ(library->newFunctionWithName("commented"), nullptr);
    EXPECT_EQ(library->newFunctionWithName(nullptr), nullptr);
    EXPECT_EQ(vertex->functionType(), MTLFunctionTypeVertex);
    EXPECT_EQ(fragment->functionType(), MTLFunctionTypeFragment);
    // The count is 1 while the library is still alive, so the one counted reference is the
    // caller's, and the release at the end of the test balances it.
    EXPECT_EQ(vertex->retainCount(), 1);

    ASSERT_NE(vertex->execution(), nullptr);
    const MetalExecution& v = *vertex->execution();
    // For a transform, position, normal, color and texcoord are vertex attribute indices, while
    // clip and world are byte offsets into the constants.
    EXPECT_EQ(v.rule, MetalExecution::kTransform);
    EXPECT_EQ(v.position, 0);
    EXPECT_EQ(v.clipOffset, 64);
    EXPECT_EQ(v.worldOffset, 128);
    EXPECT_EQ(v.normal, 1);
    EXPECT_EQ(v.color, 2);
    EXPECT_EQ(v.texcoord, 3);
    ASSERT_NE(fragment->execution(), nullptr);
    const MetalExecution& f = *fragment->execution();
    EXPECT_EQ(f.rule, MetalExecution::kLambert);
    EXPECT_EQ(f.colorOffset, 0);
    EXPECT_EQ(f.lightColorOffset, 16);
    EXPECT_EQ(f.lightDirectionOffset, 32);
    vertex->release();
    fragment->release();
    library->release();
}

// Calls the line parser directly, with the words after the mark and no source around them.
TEST_F(MetalLibraryTest, ExecutionLinesOfEachRule)
{
    struct Case
    {
        const char* words;
        bool vertex;
        MetalExecution::Rule rule;
        // Here -1 stands for a word that was not given. The word color fills one of two fields
        // depending on the function type: color=30 on a transform is an attribute index and lands
        // in color, while color=48 on a constant rule is a byte offset and lands in colorOffset.
        int position, clip, world, color, colorOffset;
    };
    // The rows also show that words may come in any order, and that 30 is accepted as an attribute
    // index; the next test has 31 refused.
    const Case cases[] = {
        {"transform position=3 clip=0", true, MetalExecution::kTransform, 3, 0, -1, -1, -1},
        {"transform clip=16 color=30 position=1", true, MetalExecution::kTransform, 1, 16, -1, 30, -1},
        {"constant color=48", false, MetalExecution::kConstantColor, -1, -1, -1, -1, 48},
        {"vertexcolor", false, MetalExecution::kVertexColor, -1, -1, -1, -1, -1},
        {"texture", false, MetalExecution::kTexture, -1, -1, -1, -1, -1},
        {"texture color=4", false, MetalExecution::kTexture, -1, -1, -1, -1, 4},
        {"lambert color=0 light=16 direction=32", false, MetalExecution::kLambert, -1, -1, -1, -1, 0},
        {"texturelambert direction=32 light=16 color=8", false, MetalExecution::kTextureLambert, -1, -1, -1, -1, 8},
    };
    for (const Case& c : cases)
    {
        // Built anew for each row, so that a value parsed from the previous row cannot satisfy
        // this one.
        MetalExecution e;
        std::string problem;
        ASSERT_TRUE(MetalStandIn::ParseExecutionLine(c.words, c.vertex ? MTLFunctionTypeVertex : MTLFunctionTypeFragment, &e, &problem)) << c.words << ": " << problem;
        EXPECT_EQ(e.rule, c.rule) << c.words;
        EXPECT_EQ(e.position, c.position) << c.words;
        EXPECT_EQ(e.clipOffset, c.clip) << c.words;
        EXPECT_EQ(e.worldOffset, c.world) << c.words;
        EXPECT_EQ(e.color, c.color) << c.words;
        EXPECT_EQ(e.colorOffset, c.colorOffset) << c.words;
    }
}

TEST_F(MetalLibraryTest, SourcesThatGiveNoLibraryAnswerAnErrorObject)
{
    struct Case
    {
        std::string source;
        const char* description;
        const char* reason;
    };
    // The leading newline ends the execution line this text is appended to. In the last row it
    // comes first instead, which leaves the execution line with no function after it.
    const std::string fragment = "\nfragment half4 f() { return 1; }\n";
    // The non-ASCII row expects offset 17 because "vertex " takes 7 bytes, "float4 " another 7 and
    // "caf" 3, so byte 0xc3 is at index 17. Among the byte offsets, 6 is not a multiple of 4 and
    // -4 is negative, whereas the table above accepts 4, 8 and 48. A repeated word is refused even
    // though both of its values would be valid alone.
    const Case cases[] = {
        {"", "no vertex or fragment function", ""},
        {"float4 helper(float4 p) { return p; }\nvertex;\n", "no vertex or fragment function", ""},
        {"vertex float4 caf\xc3\xa9() {}", "not ASCII", "byte 0xc3 at offset 17"},
        {"vertex float4 v() {}\nvertex float4 v() {}", "function 'v' declared twice", ""},
        {"// orvel-metal-standin: lambert color=0 light=16 direction=32\nvertex float4 v() {}", "function 'v'", "unknown rule 'lambert' for a vertex function"},
        {"// orvel-metal-standin: transform clip=0\nvertex float4 v() {}", "function 'v'", "'position' missing"},
        {"// orvel-metal-standin: transform position=31 clip=0\nvertex float4 v() {}", "function 'v'", "bad attribute index in 'position=31'"},
        {"// orvel-metal-standin: constant color=6" + fragment, "function 'f'", "bad byte offset in 'color=6'"},
        {"// orvel-metal-standin: constant color=-4" + fragment, "function 'f'", "bad byte offset"},
        {"// orvel-metal-standin: constant color=0 color=16" + fragment, "function 'f'", "'color' given twice"},
        {"// orvel-metal-standin: vertexcolor shiny=1" + fragment, "function 'f'", "unknown word 'shiny=1'"},
        {"// orvel-metal-standin:" + fragment, "function 'f'", "no rule"},
        {"// orvel-metal-standin: vertexcolor\n// orvel-metal-standin: vertexcolor" + fragment, "function 'f'", "more than one execution line"},
        {fragment + "// orvel-metal-standin: vertexcolor\n", "malformed execution line", "no function follows the line"},
    };
    for (const Case& c : cases)
    {
        // Starts as null in each pass, so an error object from the previous row cannot pass for
        // this one.
        NSError* error = nullptr;
        EXPECT_EQ(device->newLibraryWithSource(c.source.c_str(), &error), nullptr) << c.source;
        ASSERT_NE(error, nullptr) << c.source;
        // The description and reason columns are fragments searched for in the full texts, so the
        // wording around them may change without breaking the test.
        EXPECT_NE(error->localizedDescription.find(c.description), std::string::npos) << error->localizedDescription;
        EXPECT_NE(error->localizedFailureReason.find(c.reason), std::string::npos) << error->localizedFailureReason;
    }
    // A null source cannot be a row of the table, because Case::source is a std::string and must
    // not be built from a null pointer.
    NSError* error = nullptr;
    EXPECT_EQ(device->newLibraryWithSource(nullptr, &error), nullptr);
    EXPECT_NE(error, nullptr);
    EXPECT_EQ(device->newLibraryWithSource("", nullptr), nullptr); // no error slot
}

TEST_F(MetalLibraryTest, FunctionWithoutAnExecutionLineLoadsLogsOnceAndDrawsNothing)
{
    MTLLibrary* library;
    {
        // The capture ends with this block, so it holds the output of library creation alone. The
        // exact comparison allows one message per function, in source order.
        testhelpers::ConsoleCapture console;
        library = device->newLibraryWithSource("vertex float4 vmain(float4 p [[stage_in]]) {}\nfragment half4 fmain() {}\n", nullptr);
        ASSERT_NE(library, nullptr);
        EXPECT_EQ(console.Text(), "Metal stand-in: no execution description in function 'vmain'\n"
                                  "Metal stand-in: no execution description in function 'fmain'\n");
    }
    MTLRenderPipelineDescriptor* desc = new MTLRenderPipelineDescriptor();
    // Plain assignment hands the new reference to the descriptor, which gives it up when released,
    // so the test does not release the two functions itself.
    desc->vertexFunction = library->newFunctionWithName("vmain");
    desc->fragmentFunction = library->newFunctionWithName("fmain");
    desc->colorAttachments[0]->pixelFormat = MTLPixelFormatRGBA8Unorm;
    EXPECT_EQ(desc->vertexFunction->execution(), nullptr);
    NSError* error = nullptr;
    // No vertex descriptor is set, yet the pipeline is created: without an execution description
    // no attribute is demanded. The same omission with a described vertex function is refused in
    // the pipeline test below.
    MTLRenderPipelineState* pipeline = device->newRenderPipelineStateWithDescriptor(desc, &error);
    ASSERT_NE(pipeline, nullptr);
    EXPECT_EQ(error, nullptr);

    MTLCommandQueue* queue = device->newCommandQueue();
    MTLTexture* target = MetalDrawHelpers::Target(device, MTLPixelFormatRGBA8Unorm, 4, 4);
    MetalDrawHelpers::Draw draw;
    draw.pipeline = pipeline;
    // The two triangles cover the whole target, so anything drawn would change the pixel read
    // below.
    draw.vertices = MetalDrawHelpers::FullScreenPair();
    MetalDrawHelpers::Render(queue, target, nullptr, MTLClearColorMake(0, 0, 1, 1), {draw});
    // This is the clear colour, blue with full alpha: the bytes in memory are 00 00 ff ff, which
    // read as a little-endian integer give 0xffff0000. Render has already waited for the pass, so
    // the pixel is final.
    EXPECT_EQ(MetalDrawHelpers::Pixel32(target, 1, 1), 0xffff0000u);
    target->release();
    queue->release();
    pipeline->release();
    desc->release();
    library->release();
}

TEST_F(MetalLibraryTest, TestHookGivesAnErrorOrWarningsBesideTheLibrary)
{
    NSError* error = nullptr;
    // With false as the first argument the next library creation fails with this message; with
    // true, as below, the library is created and the message arrives beside it.
    MetalStandIn::SetNextLibraryMessage(false, "compile failed", "line 3: unknown type");
    EXPECT_EQ(device->newLibraryWithSource(kTwoFunctions, &error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->localizedDescription, "compile failed");
    EXPECT_EQ(error->localizedFailureReason, "line 3: unknown type");

    MetalStandIn::SetNextLibraryMessage(true, "", "unused variable");
    MTLLibrary* warned = device->newLibraryWithSource(kTwoFunctions, &error);
    ASSERT_NE(warned, nullptr);
    // An error object can accompany a valid library, so callers must judge failure by the returned
    // pointer and not by the error.
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->localizedDescription.empty()); // a nil description
    EXPECT_EQ(error->localizedFailureReason, "unused variable");
    warned->release();

    MTLLibrary* plain = device->newLibraryWithSource(kTwoFunctions, &error);
    ASSERT_NE(plain, nullptr);
    // The variable still held the warning from the previous call, so null here also shows that a
    // successful creation clears the slot.
    EXPECT_EQ(error, nullptr); // the hook acts once
    plain->release();
}

TEST_F(MetalLibraryTest, PipelinesCheckTheirDescriptionAndCopyIt)
{
    MTLLibrary* library = device->newLibraryWithSource(kTwoFunctions, nullptr);
    ASSERT_NE(library, nullptr);
    MTLFunction* vertex = library->newFunctionWithName("vmain");
    MTLFunction* fragment = library->newFunctionWithName("fmain");
    // Builds a description that is valid as it stands, so that a refusal comes from the one change
    // a case makes. The caller owns the result and must release it.
    auto fullDescription = [&] {
        MTLRenderPipelineDescriptor* desc = new MTLRenderPipelineDescriptor();
        // MTLAssign takes a reference of the descriptor's own, so releasing a description leaves
        // the test's reference to the function intact for the next case.
        MTLAssign(desc->vertexFunction, vertex);
        MTLAssign(desc->fragmentFunction, fragment);
        desc->vertexDescriptor = new MTLVertexDescriptor();
        // The transform line of kTwoFunctions names attributes 0 to 3, so all four must be
        // described. They lie 16 bytes apart at offsets 0, 16, 32 and 48, which makes the stride
        // of buffer 1 equal to 64.
        for (int attribute = 0; attribute < 4; ++attribute)
        {
            desc->vertexDescriptor->attributes[attribute]->format = 31;
            desc->vertexDescriptor->attributes[attribute]->offset = 16 * (NSUInteger)attribute;
            desc->vertexDescriptor->attributes[attribute]->bufferIndex = 1;
        }
        desc->vertexDescriptor->layouts[1]->stride = 64;
        desc->colorAttachments[0]->pixelFormat = MTLPixelFormatBGRA8Unorm;
        desc->depthAttachmentPixelFormat = MTLPixelFormatDepth32Float;
        desc->label = "lit";
        return desc;
    };
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing;
        // each works on the descriptor it is given.
        void (*change)(MTLRenderPipelineDescriptor*);
        const char* reason;
    };
    // The colour format case spoils attachment 1 and leaves attachment 0 valid, so the check must
    // look past the first attachment. The last case leaves the description valid and arms a
    // one-shot failure, which the creation right after it uses up.
    const Case cases[] = {
        {"no vertex function", [](MTLRenderPipelineDescriptor* d) { MTLReleaseAndNil(d->vertexFunction); }, "no vertex function"},
        {"fragment as vertex", [](MTLRenderPipelineDescriptor* d) { MTLAssign(d->vertexFunction, d->fragmentFunction); }, "is not a vertex function"},
        {"vertex as fragment", [](MTLRenderPipelineDescriptor* d) { MTLAssign(d->fragmentFunction, d->vertexFunction); }, "is not a fragment function"},
        {"attribute not described", [](MTLRenderPipelineDescriptor* d) { d->vertexDescriptor->attributes[2]->format = 0; }, "vertex attribute 2"},
        {"no vertex descriptor", [](MTLRenderPipelineDescriptor* d) { MTLReleaseAndNil(d->vertexDescriptor); }, "vertex attribute 0"},
        {"stride 0", [](MTLRenderPipelineDescriptor* d) { d->vertexDescriptor->layouts[1]->stride = 0; }, "stride 0"},
        {"depth format", [](MTLRenderPipelineDescriptor* d) { d->depthAttachmentPixelFormat = MTLPixelFormatRGBA8Unorm; }, "not a depth format"},
        {"colour format", [](MTLRenderPipelineDescriptor* d) { d->colorAttachments[1]->pixelFormat = MTLPixelFormatBC1_RGBA; }, "not renderable"},
        {"test hook", [](MTLRenderPipelineDescriptor*) { MetalStandIn::FailNextCreation("pipeline"); }, "test hook"},
    };
    for (const Case& c : cases)
    {
        MTLRenderPipelineDescriptor* desc = fullDescription();
        c.change(desc);
        NSError* error = nullptr;
        EXPECT_EQ(device->newRenderPipelineStateWithDescriptor(desc, &error), nullptr) << c.name;
        ASSERT_NE(error, nullptr) << c.name;
        // The description is compared in full and carries the label set in fullDescription, while
        // the reason is searched for the part that tells the cases apart.
        EXPECT_EQ(error->localizedDescription, "Metal stand-in: cannot create render pipeline 'lit'") << c.name;
        EXPECT_NE(error->localizedFailureReason.find(c.reason), std::string::npos) << c.name << ": " << error->localizedFailureReason;
        desc->release();
    }

    MTLRenderPipelineDescriptor* desc = fullDescription();
    desc->colorAttachments[0]->blendingEnabled = true;
    desc->colorAttachments[0]->sourceRGBBlendFactor = 4;
    desc->colorAttachments[0]->writeMask = 7;
    NSError* error = nullptr;
    MTLRenderPipelineState* state = device->newRenderPipelineStateWithDescriptor(desc, &error);
    // Released before the state is inspected, so the values checked below must be the pipeline's
    // own copies.
    desc->release();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(state->label, "lit");
    // The function is shared, not copied: the pipeline keeps the same object and holds a reference
    // to it.
    EXPECT_EQ(state->vertexFunction, vertex);
    EXPECT_EQ(vertex->retainCount(), 2); // ours and the pipeline's
    EXPECT_TRUE(state->colorAttachments[0].blendingEnabled);
    EXPECT_EQ(state->colorAttachments[0].sourceRGBBlendFactor, 4u);
    EXPECT_EQ(state->colorAttachments[0].writeMask, 7u);
    EXPECT_EQ(state->colorAttachments[0].pixelFormat, MTLPixelFormatBGRA8Unorm);
    // Attribute 3 was described at 16 * 3 = 48.
    EXPECT_EQ(state->attributes[3].offset, 48u);
    EXPECT_EQ(state->layouts[1].stride, 64u);
    EXPECT_EQ(state->depthAttachmentPixelFormat, MTLPixelFormatDepth32Float);
    state->release();
    // Back from 2 to 1: the pipeline gave up its reference, and the released descriptors left none
    // behind.
    EXPECT_EQ(vertex->retainCount(), 1);
    vertex->release();
    fragment->release();
    library->release();
}
