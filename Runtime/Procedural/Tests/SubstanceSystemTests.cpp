/*
 * Runs the procedural texture system through messages and checks the counts, queues, uploads and
 * kit calls that result. Most tests build a material over a small checker package, request
 * generation, and call Pump to let the system work until it is idle. Others submit hand-made
 * output messages, so the main thread's share can be tested without a computation. State is shared
 * through the fixture's system and device, so tests take a baseline or clear the kit's call log
 * before the step they measure. The shutdown test ends the system itself.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Substance/SubstanceStandIn.h"
#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Tests/SystemHeapTestSupport.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Procedural/Tests/ProceduralSystemTestSupport.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Serialize/SubstanceSystemHooks.h"
#include "Runtime/TextureFormats/Image.h"

namespace
{
using namespace proceduraltests;

// Adds to the shared fixture the means to forge a finished output and to look into a message queue
// before it is drained.
class SubstanceSystemTest : public ProceduralSystemTest
{
protected:
    /// A kit-allocated RGBA buffer of w x h, as a finished output carries it.
    SubstanceTexture_ NewResult(int w, int h)
    {
        // Value initialisation zeroes the fields that are not set below.
        SubstanceTexture_ result{};
        // The buffer comes from the kit's own allocation callback because the system takes it over
        // and frees it as a kit buffer. At four bytes a pixel, 64 x 64 takes 16384 bytes and 4 x 4
        // takes 64.
        result.buffer = SubstanceSystem::OnMalloc((size_t)w * (size_t)h * 4, 16);
        std::memset(result.buffer, 0x7F, (size_t)w * (size_t)h * 4);
        result.level0Width = (uint16_t)w;
        result.level0Height = (uint16_t)h;
        result.mipmapCount = 1;
        return result;
    }

    // Queues an output for the main thread as if a generation had just finished. The message
    // carries instance IDs, not pointers, so a test can name objects that no longer exist. The
    // result's buffer goes with the message, and the test must not free it afterwards.
    void SubmitOutput(int materialID, int textureID, const SubstanceTexture_& result)
    {
        SubstanceSystem::SubstanceMessage message(SubstanceSystem::kSubstanceMsgOutputReady);
        message.output.materialID = (uint32_t)materialID;
        message.output.textureID = (uint32_t)textureID;
        message.output.texture = result;
        system->SubmitMainThreadMessage(message, true);
    }

    // Counts the messages of one type, so other messages waiting in the same queue do not disturb
    // the expectation.
    static int CountQueued(const dynamic_array<SubstanceSystem::SubstanceMessage>& queue, SubstanceSystem::SubstanceMessageType type)
    {
        int count = 0;
        for (const SubstanceSystem::SubstanceMessage& message : queue)
            count += message.type == type ? 1 : 0;
        return count;
    }
};

TEST_F(SubstanceSystemTest, TheClassStartsTheSystemAndTheLoadingHooksReachIt)
{
    ASSERT_NE(nullptr, system);
    // The global accessor must return the very instance the fixture holds, not a second system.
    EXPECT_EQ(system, &GetSubstanceSystem());
    // The hook is checked for null first, since the next line calls through it.
    ASSERT_NE(nullptr, gSubstanceSystemHooks.isProcessing);
    EXPECT_FALSE(gSubstanceSystemHooks.isProcessing());
    EXPECT_EQ(kProceduralProcessorUsageOne, system->GetProcessorUsage());
}

TEST_F(SubstanceSystemTest, MemoryBudgetOfEachCacheSize)
{
    // Sizes 0 to 2 double from 128 MiB to 512 MiB and size 3 gives 0. Values outside that range,
    // below as well as above, give a budget of 1 and not 0, so a bad size cannot be mistaken for
    // size 3.
    const struct { int size; uint64_t budget; } cases[] = {
        {0, 128ull << 20}, {1, 256ull << 20}, {2, 512ull << 20}, {3, 0}, {4, 1}, {7, 1}, {-1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.budget, GetProceduralMemoryBudget(c.size)) << c.size;
}

TEST_F(SubstanceSystemTest, ProcessorSlotsFollowTheUsageAndTheProcessorCount)
{
    // Usage 2 takes half the processors, rounded down, but at least 1 and at most 32: 7 gives 3, 0
    // gives 1, and 100 gives 50, cut to 32. Usage 3 and the unknown usage 9 fill all 32 slots even
    // with 4 processors.
    const struct { int usage; int processors; int used; } cases[] = {
        {1, 12, 1}, {2, 1, 1}, {2, 0, 1}, {2, 12, 6}, {2, 7, 3}, {2, 100, 32}, {3, 4, 32}, {9, 4, 32},
    };
    for (const auto& c : cases)
    {
        // Left uninitialised on purpose of the check below: all 32 entries are compared, so the
        // function has to write the unused slots too.
        uint8_t slots[32];
        FillProceduralProcessorSlots(c.usage, c.processors, slots);
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(i < c.used ? 9 : 1, slots[i]) << c.usage << " " << c.processors << " slot " << i;
    }
}

TEST_F(SubstanceSystemTest, WorkingLevelIsOneStepAboveTheConfiguredSize)
{
    // The last two rows are the edges: no limit has nothing above it and stays, and none moves up
    // to tiny.
    const struct { ProceduralCacheSize size; ProceduralCacheSize level; } cases[] = {
        {kProceduralCacheTiny, kProceduralCacheMedium},   {kProceduralCacheMedium, kProceduralCacheHeavy},
        {kProceduralCacheHeavy, kProceduralCacheNoLimit}, {kProceduralCacheNoLimit, kProceduralCacheNoLimit},
        {kProceduralCacheNone, kProceduralCacheTiny},
    };
    for (const auto& c : cases)
    {
        SubstanceData* data = SubstanceData::Create();
        ASSERT_NE(nullptr, data);
        // A new object already works at tiny while its configured size is none, the same pair the
        // last row of the table gives.
        EXPECT_EQ(kProceduralCacheTiny, data->workingLevel);
        EXPECT_EQ(kProceduralCacheNone, data->configuredSize);
        data->SetProceduralMemoryBudget(c.size);
        EXPECT_EQ(c.size, data->configuredSize);
        EXPECT_EQ(c.level, data->workingLevel) << (int)c.size;
        data->AddRef();
        data->Release();
    }
}

TEST_F(SubstanceSystemTest, MessagesWithoutHandlerOnlyCountDown)
{
    // Each of these types is counted as pending when submitted. If Update skipped an unhandled
    // type without counting it down, IsProcessing would stay true and a later wait for the system
    // could not end.
    for (uint32_t type : {4u, 15u, 200u})
    {
        SubstanceSystem::SubstanceMessage message((SubstanceSystem::SubstanceMessageType)type);
        system->SubmitMainThreadMessage(message, true);
        EXPECT_TRUE(system->IsProcessing());
        system->Update(true);
        EXPECT_FALSE(system->IsProcessing()) << type;
        EXPECT_EQ(0, system->GetPendingMessages());
    }
}

TEST_F(SubstanceSystemTest, KitErrorsAreLoggedOnTheMainThreadNamingTheMaterial)
{
    ProceduralMaterial* material = NewMaterial(NewArchive(CheckerPackage({"Tiles"})), {NewOutputTexture()});
    material->SetName("Rock");
    LogCapture log;
    // The call is made directly from the test and only queues the error. The material is passed as
    // an instance ID and its name is looked up when the message is handled.
    system->SubstanceThreadErrorMessage("Failed to apply substance input", material->GetInstanceID(), 7);
    system->SubstanceThreadErrorMessage("Failed to apply substance input", 0, 3);
    // Nothing may be in the log yet: the text appears during Update.
    EXPECT_EQ(0, log.Count("Error Code"));
    system->Update(true);
    EXPECT_EQ(1, log.Count("Failed to apply substance input Material(Rock) Error Code (7)"));
    // Instance ID 0 resolves to no material, so the message is still logged, with INVALID in place
    // of the name.
    EXPECT_EQ(1, log.Count("Failed to apply substance input Material(INVALID) Error Code (3)"));
}

TEST_F(SubstanceSystemTest, ALoadedMaterialIsLinkedGeneratedAndUploaded)
{
    ProceduralMaterial* material = NewAwakeMaterial(NewArchive(CheckerPackage({"Tiles"})));
    ProceduralTexture* texture = material->GetTextures()[0];
    // Loading alone makes the material busy, before any rebuild is requested.
    EXPECT_EQ(1, material->GetBusyCount());
    EXPECT_TRUE(system->IsProcessing());

    Pump();
    EXPECT_FALSE(system->IsProcessing());
    EXPECT_EQ(0, material->GetBusyCount());
    EXPECT_FALSE(material->IsBroken());
    // The loading flag must be gone once the handle is linked.
    EXPECT_EQ(0u, material->GetFlags() & kProceduralLoading);
    EXPECT_NE(nullptr, material->GetSubstanceHandle());
    EXPECT_EQ(kProceduralTextureGenerated, texture->GetGenerationState());
    const texturetests::TextureUpload* upload = LastUpload(texture);
    ASSERT_NE(nullptr, upload);
    EXPECT_EQ(16, upload->width);
    EXPECT_EQ(16, upload->height);
    // Tiling 4 over 16 pixels: cells of 4, red first, then white.
    ASSERT_GE(upload->bytes.size(), (size_t)16 * 16 * 4);
    // A pixel takes four bytes, so bytes 0 to 3 are pixel 0 and bytes 16 to 19 are pixel 4, the
    // first one of the second cell.
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0, 255}), std::vector<uint8_t>(upload->bytes.begin(), upload->bytes.begin() + 4));
    EXPECT_EQ((std::vector<uint8_t>{255, 255, 255, 255}), std::vector<uint8_t>(upload->bytes.begin() + 16, upload->bytes.begin() + 20));
}

// A stored integer value that is not whole reaches the kit truncated: a
// tiling of 2.7 generates two cells across the 16 pixels, not three.
TEST_F(SubstanceSystemTest, AnIntegerInputOfTwoPointSevenIsPushedAsTwo)
{
    std::vector<FixtureInput> inputs = CheckerInputs();
    // Changes the stored tiling before the material is created, so the fraction arrives through
    // loading and not through a setter.
    inputs[2].value[0] = 2.7f;
    ProceduralMaterial* material = NewMaterial(NewArchive(CheckerPackage({"Tiles"})), {NewOutputTexture()}, 1, inputs);
    material->AwakeFromLoad(kDefaultAwakeFromLoad);
    Pump();
    const texturetests::TextureUpload* upload = LastUpload(material->GetTextures()[0]);
    ASSERT_NE(nullptr, upload);
    ASSERT_EQ(16, upload->width);
    // Counts stretches of equal colour along the first row, starting at 1 for the stretch that
    // pixel 0 opens. The green byte tells the colours apart: 0 in red, 255 in white. Two cells
    // change once, between x 7 and x 8, which gives 2.
    int runs = 1;
    for (int x = 1; x < 16; ++x)
        runs += upload->bytes[(size_t)x * 4 + 1] != upload->bytes[(size_t)(x - 1) * 4 + 1] ? 1 : 0;
    EXPECT_EQ(2, runs);
    EXPECT_EQ(0, upload->bytes[7 * 4 + 1]);    // red up to x 7
    EXPECT_EQ(255, upload->bytes[8 * 4 + 1]);  // white from x 8
}

TEST_F(SubstanceSystemTest, TenRebuildsInOneFrameQueueOneGeneration)
{
    ProceduralMaterial* material = NewAwakeMaterial(NewArchive(CheckerPackage({"Tiles"})));
    Pump();
    // Drops the calls made while loading, so the count below covers the rebuilds alone.
    SubstanceStandIn::ClearCallLog();
    // An input has to change here: a rebuild with unchanged inputs and finished textures pushes no
    // outputs.
    material->SetSubstanceColor("ColorA", ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    for (int i = 0; i < 10; ++i)
        material->RebuildTextures();
    // The ten requests share one count and one queued message. With a count for each request, the
    // single generation could not bring the material back to zero.
    EXPECT_EQ(1, material->GetBusyCount());
    EXPECT_EQ(1, CountQueued(system->GetSubstanceThreadMessages(), SubstanceSystem::kSubstanceMsgProcessTextures));
    Pump();
    EXPECT_EQ(0, material->GetBusyCount());
    EXPECT_EQ(1, CountKitCalls("substanceHandlePushOutputs(2,"));
    const texturetests::TextureUpload* upload = LastUpload(material->GetTextures()[0]);
    ASSERT_NE(nullptr, upload);
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 255, 255}), std::vector<uint8_t>(upload->bytes.begin(), upload->bytes.begin() + 4));
}

TEST_F(SubstanceSystemTest, RebuildsBeforeTheMaterialIsLinkedShareItsLoadingAndCountBackToZero)
{
    ProceduralMaterial* material = NewAwakeMaterial(NewArchive(CheckerPackage({"Tiles"})));
    // Precondition of the test: the requests below have to arrive while there is no kit handle
    // yet.
    ASSERT_EQ(nullptr, material->GetSubstanceHandle());
    for (int i = 0; i < 3; ++i)
        material->RebuildTextures();
    EXPECT_EQ(1, material->GetBusyCount()) << "one loading and one generation are under way";
    // The loading message is still the only one of its type, so the rebuilds did not queue the
    // material again.
    EXPECT_EQ(1, CountQueued(system->GetSubstanceThreadMessages(), SubstanceSystem::kSubstanceMsgQueueLoading));
    Pump();
    EXPECT_EQ(0, material->GetBusyCount());
    EXPECT_FALSE(material->IsProcessing());
    EXPECT_FALSE(system->IsProcessing());
    EXPECT_EQ(kProceduralTextureGenerated, material->GetTextures()[0]->GetGenerationState());
}

TEST_F(SubstanceSystemTest, NothingChangedAndEveryTextureGeneratedCountsTheRequestDown)
{
    ProceduralMaterial* material = NewAwakeMaterial(NewArchive(CheckerPackage({"Tiles"})));
    Pump();
    // Loading has already uploaded once, so the uploads are compared with this number and not with
    // zero.
    const size_t uploads = device.textureUploads.size();
    SubstanceStandIn::ClearCallLog();
    material->RebuildTextures();
    // The request is counted before anyone knows that there is nothing to do, which is why the
    // path without work has to count it down as well.
    EXPECT_EQ(1, material->GetBusyCount());
    Pump();
    EXPECT_EQ(0, material->GetBusyCount());
    EXPECT_EQ(0, CountKitCalls("substanceHandlePushOutputs"));
    EXPECT_EQ(uploads, device.textureUploads.size());
}

TEST_F(SubstanceSystemTest, ClearingTheQueueDropsTheOldRequestsAndRunsTheNewOnes)
{
    SubstanceArchive* archive = NewArchive(CheckerPackage({"Tiles"}));
    ProceduralMaterial* first = NewAwakeMaterial(archive);
    ProceduralMaterial* second = NewAwakeMaterial(archive);
    Pump();
    const size_t uploads = device.textureUploads.size();
    // Both materials get a changed input, so each request would lead to an upload if it ran.
    first->SetSubstanceColor("ColorA", ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    second->SetSubstanceColor("ColorA", ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    first->RebuildTextures();
    // The clear falls between the two requests: the first is already queued and is lost, the
    // second comes later and must run as usual.
    system->ClearProcessingQueue();
    second->RebuildTextures();
    Pump();
    ASSERT_EQ(uploads + 1, device.textureUploads.size());
    // One upload alone does not show whose it was, so the texture ID of the last one is compared
    // too.
    EXPECT_EQ(((ProceduralTexture*)second->GetTextures()[0])->GetTextureID(), device.textureUploads.back().id);
    // The dropped request is never finished.
    EXPECT_EQ(1, first->GetBusyCount());
    EXPECT_EQ(0, second->GetBusyCount());
}

TEST_F(SubstanceSystemTest, FinishedOutputsAreUploadedFortyMaterialsPerFrameWithOneFenceAfterTheLast)
{
    // One texture for each material and no archive: nothing is computed, and the outputs submitted
    // here are the whole load.
    std::vector<ProceduralMaterial*> materials;
    std::vector<ProceduralTexture*> textures;
    for (int i = 0; i < 100; ++i)
    {
        textures.push_back(NewOutputTexture());
        materials.push_back(NewMaterial(nullptr, {textures.back()}));
        SubmitOutput(materials.back()->GetInstanceID(), textures.back()->GetInstanceID(), NewResult(4, 4));
    }
    const size_t before = device.textureUploads.size();
    // Running totals: two frames of 40 and a last one with the remaining 20.
    const size_t expectedUploads[] = {40, 80, 100};
    for (int frame = 0; frame < 3; ++frame)
    {
        // Update is called directly, one frame at a time. Pump would run on to the end and hide
        // the limit per frame.
        system->Update(true);
        EXPECT_EQ(expectedUploads[frame], device.textureUploads.size() - before) << frame;
        // The fence is queued in the frame that uploads the last output. In the first two frames
        // uploads are still pending, so none may be there.
        EXPECT_EQ(frame == 2 ? 1 : 0, CountQueued(system->GetSubstanceThreadMessages(), SubstanceSystem::kSubstanceMsgWaitFence)) << frame;
    }
    EXPECT_EQ(0, system->GetPendingUploads());
    // The fence message still counts as work, so the system is idle only after it has been served.
    Pump();
    EXPECT_FALSE(system->IsProcessing());
}

TEST_F(SubstanceSystemTest, AnOutputOfAVanishedTextureIsFreedAndTheCountsReachZero)
{
    ProceduralTexture* texture = static_cast<ProceduralTexture*>(
        Object::Produce(ProceduralTexture::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    ProceduralMaterial* material = NewMaterial(nullptr, {texture});
    // Read while the texture lives; afterwards the ID is all that is left to put into the message.
    const int textureID = texture->GetInstanceID();
    DestroySingleObject(texture);
    SubmitOutput(material->GetInstanceID(), textureID, NewResult(4, 4));
    // Here the material cannot be found either, and the texture ID is 0. The pending upload has to
    // be counted down on this path too.
    SubmitOutput(123456789, 0, NewResult(4, 4));
    Pump();
    EXPECT_EQ(0, system->GetPendingUploads());
    EXPECT_FALSE(system->IsProcessing());
}

// The pixels of an output whose texture is gone go back to the kit's label:
// after a first such round (the message queues keep their storage), a second
// leaves the allocator of label 76 holding what it held before.
TEST_F(SubstanceSystemTest, AnOutputOfAVanishedTextureLeavesTheKitLabelBalanced)
{
    SKIP_WHERE_BLOCKS_COME_FROM_THE_SYSTEM_HEAP();
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemSubstance);
    ASSERT_NE(nullptr, allocator);
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        ProceduralTexture* texture = static_cast<ProceduralTexture*>(
            Object::Produce(ProceduralTexture::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        ProceduralMaterial* material = NewMaterial(nullptr, {texture});
        const int textureID = texture->GetInstanceID();
        DestroySingleObject(texture);
        // Measured after the texture is destroyed and before the result is allocated, so the
        // difference is the output's own memory.
        const size_t before = allocator->GetAllocatedMemorySize();
        SubmitOutput(material->GetInstanceID(), textureID, NewResult(64, 64));
        // Shows that the 16384 bytes of the result are counted by this allocator; without that the
        // final comparison would prove nothing.
        EXPECT_GT(allocator->GetAllocatedMemorySize(), before);
        Pump();
        EXPECT_FALSE(system->IsProcessing());
        EXPECT_EQ(0, system->GetPendingUploads());
        // Round 0 only lets the queues grow to their size, so its end is not compared.
        if (round == 1)
        {
            EXPECT_EQ(before, allocator->GetAllocatedMemorySize());
        }
    }
}

// Results forced over held ones (cache hits of generations whose outputs were
// never handed on) free the pixels they replace, except a buffer the new
// results carry again; forcing an empty set frees what was held.
TEST_F(SubstanceSystemTest, ForcedResultsFreeThePixelsTheyReplace)
{
    SKIP_WHERE_BLOCKS_COME_FROM_THE_SYSTEM_HEAP();
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemSubstance);
    ASSERT_NE(nullptr, allocator);
    // The allocator serves other labels too, and other threads of the process
    // may take or give back a few small blocks meanwhile: the sizes are
    // compared within a kilobyte, while each result here holds 4 or 16 KiB.
    const auto expectHolding = [&](size_t expected, const char* when) {
        const size_t now = allocator->GetAllocatedMemorySize();
        // The sizes are unsigned, so the smaller is taken from the larger; a plain difference
        // would wrap to a huge number when memory shrank.
        EXPECT_LT((now > expected ? now - expected : expected - now), (size_t)1024)
            << when << ": " << now << " bytes, expected " << expected;
    };
    // One round first: a thread's first blocks of a size bring its cache of
    // that size along.
    {
        std::map<int, SubstanceTexture_> warm{{1, NewResult(64, 64)}, {2, NewResult(32, 32)}};
        system->ForceSubstanceResults(warm);
        std::map<int, SubstanceTexture_> none;
        system->ForceSubstanceResults(none);
    }
    const size_t before = allocator->GetAllocatedMemorySize();
    std::map<int, SubstanceTexture_> first{{1, NewResult(64, 64)}, {2, NewResult(32, 32)}};
    system->ForceSubstanceResults(first);
    const size_t holdingFirst = allocator->GetAllocatedMemorySize();
    // The two results take 16384 and 4096 bytes, 20480 together, which lies above the 16384 asked
    // for here.
    EXPECT_GT(holdingFirst, before + 16 * 1024);
    // The same records again: nothing is freed (a double free would be caught).
    system->ForceSubstanceResults(first);
    expectHolding(holdingFirst, "the same records again");
    for (int round = 0; round < 3; ++round)
    {
        // Key 1 brings a new buffer and key 2 the one already held. The total stays level only if
        // the old buffer of key 1 is freed and that of key 2 is kept: a leak would add 16 KiB, and
        // freeing the shared buffer would take 4 KiB off.
        std::map<int, SubstanceTexture_> next{{1, NewResult(64, 64)}, {2, first[2]}};
        system->ForceSubstanceResults(next);
        expectHolding(holdingFirst, round == 0 ? "round 0" : round == 1 ? "round 1" : "round 2");
        // Follows what the system holds now, since the old buffer of key 1 is gone.
        first = next;
    }
    std::map<int, SubstanceTexture_> none;
    system->ForceSubstanceResults(none);
    expectHolding(before, "nothing held");
}

// A kit that runs out of memory during a computation gets the next working
// budget at once, without a restart of the handle; at no limit nothing changes.
TEST_F(SubstanceSystemTest, RunningOutOfMemoryRaisesTheWorkingBudgetOneLevelWithoutARestart)
{
    ProceduralMaterial* material = NewAwakeMaterial(NewArchive(CheckerPackage({"Tiles"})));
    Pump();
    SubstanceData* data = material->GetData().m_SubstanceData;
    ASSERT_NE(nullptr, data);
    const struct
    {
        ProceduralCacheSize before, after;
    } cases[] = {
        {kProceduralCacheTiny, kProceduralCacheMedium},
        {kProceduralCacheHeavy, kProceduralCacheNoLimit},
        {kProceduralCacheNoLimit, kProceduralCacheNoLimit},
    };
    // Raised by 0.25 for each case, giving 0.25, 0.5 and 0.75, so every rebuild sees a changed
    // colour and really computes.
    float blue = 0.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.before);
        // Sets the starting level by hand, so a case does not depend on where the one before it
        // ended.
        data->workingLevel = c.before;
        SubstanceStandIn::ClearCallLog();
        SubstanceStandIn::ReportOutOfMemoryAtNextStart();
        blue += 0.25f;
        material->SetSubstanceColor("ColorA", ColorRGBAf(0.0f, 0.0f, blue, 1.0f));
        material->RebuildTextures();
        Pump();
        EXPECT_EQ(c.after, data->workingLevel);
        // After the outputs are pushed: the computing start, the raise inside it, and no restart.
        const std::vector<std::string> calls = SubstanceStandIn::CallLog();
        // The size of the log stands for "not found". The loop keeps the last push, and the
        // assertion stops the test if there was none.
        size_t pushed = calls.size();
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].compare(0, 26, "substanceHandlePushOutputs") == 0)
                pushed = i;
        ASSERT_LT(pushed, calls.size());
        int starts = 0, switches = 0;
        for (size_t i = pushed + 1; i < calls.size(); ++i)
        {
            // The compared lengths, 20 and 25, cover just the function names, so the logged
            // arguments do not matter.
            starts += calls[i].compare(0, 20, "substanceHandleStart") == 0 ? 1 : 0;
            switches += calls[i].compare(0, 25, "substanceHandleSwitchHard") == 0 ? 1 : 0;
        }
        // A restart of the handle would show up as a second start.
        EXPECT_EQ(1, starts);
        // The budget is switched once when the level rises; at no limit there is no higher level
        // and no switch.
        EXPECT_EQ(c.before != c.after ? 1 : 0, switches);
        EXPECT_EQ(kProceduralTextureGenerated, material->GetTextures()[0]->GetGenerationState());
    }
}

// The worker is named, starts at the scheduler's lowest priority and runs at
// the priority it was created with while half or all processors are used.
TEST_F(SubstanceSystemTest, TheWorkerRunsLowestUnlessHalfOrAllProcessorsAreUsed)
{
    const Thread& worker = system->GetThread();
    EXPECT_STREQ("OrvelSubstanceThread", worker.GetName());
    // The worker names itself, cut to the system's 15 bytes, once it runs.
    char name[16] = {};
    // The thread sets its name some time after it was created, so the name is polled, with a bound
    // on the attempts so that a wrong name fails the test instead of hanging it.
    for (int attempt = 0; attempt < 2000 && std::string(name) != "OrvelSubstanceT"; ++attempt)
    {
        ASSERT_EQ(0, pthread_getname_np(worker.GetPlatformThread().GetHandle(), name, sizeof(name)));
        Thread::Sleep(0.001);
    }
    EXPECT_STREQ("OrvelSubstanceT", name);
    EXPECT_EQ(kLowPriority, worker.GetPriority());
    const struct
    {
        int usage;
        ThreadPriority priority;
    } cases[] = {
        {kProceduralProcessorUsageHalf, kNormalPriority},
        {kProceduralProcessorUsageOne, kLowPriority},
        {kProceduralProcessorUsageAll, kNormalPriority},
        {7, kLowPriority},
        {0, kLowPriority},
    };
    for (const auto& c : cases)
    {
        // The cast lets values without an enumerator through; 7 and 0 must fall back to low
        // priority.
        system->SetProcessorUsage((ProceduralProcessorUsage)c.usage);
        EXPECT_EQ(c.priority, worker.GetPriority()) << c.usage;
    }
    // Returns to the usage that the system starts with.
    system->SetProcessorUsage(kProceduralProcessorUsageOne);
}

TEST_F(SubstanceSystemTest, WaitFinishedWithAnEmptyProgressWritesOne)
{
    // Starts at 0, so the 1 read at the end must have been written by the wait.
    std::atomic<float> output{0.0f};
    LoadProgress progress;
    progress.progress = &output;
    progress.maximum = 1.0f;
    // A message without a job of its own gives the wait something to drain while no material is
    // involved.
    SubstanceSystem::SubstanceMessage message(SubstanceSystem::kSubstanceMsgUnused);
    system->SubmitSubstanceThreadMessage(message);
    system->WaitFinished(&progress);
    EXPECT_FALSE(system->IsProcessing());
    EXPECT_EQ(1.0f, output.load());
}

TEST_F(SubstanceSystemTest, AnimatedMaterialsAreListedOnceAndRemovedInOrder)
{
    SubstanceArchive* archive = NewArchive(CheckerPackage({"Tiles"}));
    std::vector<ProceduralMaterial*> materials;
    for (int i = 0; i < 3; ++i)
    {
        materials.push_back(NewMaterial(archive, {NewOutputTexture()}, 0));
        materials.back()->SetFlags(kProceduralAnimated);
        // Notified twice for each material: the list must hold three entries, not six.
        system->NotifySubstanceCreation(materials.back());
        system->NotifySubstanceCreation(materials.back());
    }
    ASSERT_EQ(3u, system->GetAnimatedSubstances().size());
    system->RemoveFromAnimatedSubstanceList(materials[1]->GetInstanceID());
    ASSERT_EQ(2u, system->GetAnimatedSubstances().size());
    EXPECT_EQ(materials[0]->GetInstanceID(), system->GetAnimatedSubstances()[0].GetInstanceID());
    EXPECT_EQ(materials[2]->GetInstanceID(), system->GetAnimatedSubstances()[1].GetInstanceID());
}

TEST_F(SubstanceSystemTest, ShutdownServesAnImageRequestTheWorkerWaitsFor)
{
    Image image(2, 2, kTexFormatRGBA32);
    std::atomic<bool> returned{false};
    // The request blocks its caller until the main thread answers, so it has to come from a second
    // thread.
    std::thread worker([&] {
        system->ExtractTexture(0, 0, &image);
        returned = true;
    });
    // The request waits for the next frame; shutting down must answer it.
    while (!system->IsExtractPending())
        Thread::Sleep(0.0005);
    // Called only after the request is seen to be pending, so the worker is already inside
    // ExtractTexture when the system goes down.
    SubstanceSystem::Shutdown();
    // The join returns only if the shutdown has released the worker.
    worker.join();
    // The instance is gone, so the fixture's pointer must not be used any more.
    system = nullptr;
    EXPECT_TRUE(returned);
    // The answer also fills the image: its first byte is 255 and its second is 0.
    EXPECT_EQ(255, image.GetImageData()[0]);
    EXPECT_EQ(0, image.GetImageData()[1]);
}
} // namespace
