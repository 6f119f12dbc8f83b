/*
 * Feeds hand-written command streams to a GfxDeviceWorker and checks what reaches a recording
 * device. The test thread writes codes and payloads into a ThreadedStreamBuffer through WorkerRig
 * and submits them; the worker thread decodes them and calls the device. A code carries no length,
 * so several tests put a plain SetWireframe behind the command under test: it arrives as expected
 * only if the worker read exactly the payload before it. Device calls, logs and proxies are looked
 * at after a wait has returned, when the worker has nothing left to do.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedObjects.h"

namespace
{
// Writes commands the way the client lays them out and lets a worker thread
// perform them on a recording device.
struct WorkerRig
{
    explicit WorkerRig(uint32_t ringSize = 64 * 1024)
        : queue(ThreadedStreamBuffer::kModeThreaded, ringSize)
        , worker(4, &queue)
    {
        worker.StartReplayThread(nullptr, &device);
    }
    ~WorkerRig()
    {
        // A worker that has quit reads no further command, so a second quit could never be
        // answered; a test that writes the command itself has to set the flag.
        if (!quit)
            Quit();
    }

    void Command(uint32_t code) { queue.WriteValueType<uint32_t>(code); }
    void U32(uint32_t value) { queue.WriteValueType<uint32_t>(value); }
    template<class T> void Record(const T& record)
    {
        // The padding lies between the code and the record, and the worker must skip the same
        // amount: with a code at 0 and an alignment of 8, bytes 4 to 7 stay unused.
        queue.AlignWriter(GfxCmdAlignment<T>());
        queue.WriteValueType(record);
    }
    void Pointer(const void* pointer)
    {
        queue.AlignWriter(8);
        queue.WriteValueType(pointer);
    }
    void Bytes(const void* data, uint32_t size)
    {
        // Space is reserved in whole words so that the next code stays at a multiple of 4: 17
        // bytes take 20, 12 take 12 and 0 take none.
        void* destination = queue.GetWriteDataPointer((size + 3u) & ~3u);
        if (size != 0)
            std::memcpy(destination, data, size);
    }
    /// Submits and waits until the worker has performed everything so far.
    void Finish()
    {
        // This has to be the last command before the submit: its signal then means that everything
        // ahead of it was decoded, or that the worker had already given up on the stream.
        Command(kGfxCmd_FinishRendering);
        queue.WriteSubmitData();
        worker.WaitForSignal();
    }
    void Quit()
    {
        Command(kGfxCmd_Quit);
        queue.WriteSubmitData();
        worker.WaitForSignal();
        quit = true;
    }
    /// The device's calls after the worker's start-up ones.
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> seen;
        // Leaves out only FinishRendering, which Finish adds itself. Other calls from before a
        // case stay in, so the round-trip test compares just the end of the list.
        for (const std::string& call : device.calls)
            if (call != "FinishRendering")
                seen.push_back(call);
        return seen;
    }

    // Members are destroyed from the bottom up, so the worker goes before the queue it reads and
    // the device it calls. Keep this order.
    RecordingGfxDevice device;
    ThreadedStreamBuffer queue;
    GfxDeviceWorker worker;
    bool quit = false;
};

// The worker sets the proxy's real buffer through the pointer in the stream, so the proxy must
// stay alive until a wait has returned, and its realBuffer must not be read before that.
void CreateBuffer(WorkerRig& rig, ThreadedBuffer& buffer, const std::vector<uint8_t>& bytes)
{
    rig.Command(kGfxCmd_CreateVertexBuffer);
    rig.Pointer(&buffer);
    GfxCmdUpdateBuffer update = { &buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, bytes.size(), 0u, 1u };
    rig.Command(kGfxCmd_UpdateBuffer);
    rig.Record(update);
    rig.Bytes(bytes.data(), (uint32_t)bytes.size());
}

/// Has the worker delete the real buffer behind a proxy on the stack: it is
/// given a heap proxy of its own, which it deletes too.
void DeleteRealBuffer(WorkerRig& rig, const ThreadedBuffer& buffer)
{
    ThreadedBuffer* proxy = new ThreadedBuffer(kGfxBufferTargetVertex);
    // Needs a wait before it, since the worker sets realBuffer. The caller's proxy still holds the
    // old pointer afterwards and must not go into further commands.
    proxy->realBuffer = buffer.realBuffer;
    rig.Command(kGfxCmd_DeleteBuffer);
    rig.Pointer(proxy);
    rig.Finish();
}

struct WorkerRoundTrip
{
    const char* name;
    std::function<void(WorkerRig&)> write;
    std::vector<std::string> calls;
    std::function<void(WorkerRig&)> check;
};
}

TEST(GfxDeviceWorker, CommandsWrittenAsTheClientDoesReachTheDeviceWithTheirArguments)
{
    // Static storage lets the capture-free lambdas below reach the matrix, and sixteen different
    // values would show a shifted or transposed copy.
    static float s_Matrix[16];
    for (int i = 0; i < 16; ++i)
        s_Matrix[i] = (float)i;
    const std::vector<WorkerRoundTrip> cases = {
        { "state without payload", [](WorkerRig& r) { r.Command(kGfxCmd_BeginFrame); r.Command(kGfxCmd_DisableScissor); r.Command(kGfxCmd_EndFrame); },
          { "BeginFrame", "DisableScissor", "EndFrame" }, nullptr },
        { "bool in a 4-byte slot", [](WorkerRig& r) { r.Command(kGfxCmd_SetBackfaceMode); r.U32(1); },
          { "SetBackfaceMode" }, [](WorkerRig& r) { EXPECT_TRUE(r.device.lastBackfaceMode); } },
        { "matrix", [](WorkerRig& r) { Matrix4x4f m; std::memcpy(&m, s_Matrix, sizeof(m)); r.Command(kGfxCmd_SetWorldMatrix); r.Record(m); },
          { "SetWorldMatrix" }, [](WorkerRig& r) { EXPECT_EQ(0, std::memcmp(&r.device.GetWorldMatrix(), s_Matrix, 64)); } },
        { "textures with count 0: the 8-byte value only",
          [](WorkerRig& r) { GfxCmdSetTextures t = { 0, 0 }; r.Command(kGfxCmd_SetTextures); r.Record(t); r.Command(kGfxCmd_DisableScissor); },
          { "SetTextures", "DisableScissor" }, nullptr },
        { "six null programs: the 96-byte block alone",
          [](WorkerRig& r) { GfxCmdSetShaders s = {}; r.Command(kGfxCmd_BeginFrame); r.Command(kGfxCmd_SetShadersMainThread); r.Record(s); r.Command(kGfxCmd_DisableScissor); },
          { "BeginFrame", "DisableScissor" }, nullptr },
        { "8-aligned pointer and 64-bit size after an odd word",
          [](WorkerRig& r) {
              // Static because the stream holds only the address: the worker uses the proxy after
              // this lambda has returned.
              static ThreadedBuffer buffer(kGfxBufferTargetVertex);
              // These two words and the 4-byte create code end at 12 when counted from 0, so the
              // pointer has to be padded to 16.
              r.Command(kGfxCmd_SetWireframe); r.U32(0);
              CreateBuffer(r, buffer, std::vector<uint8_t>(12, 7));
          },
          { "SetWireframe", "CreateVertexBuffer", "UpdateBuffer" },
          [](WorkerRig& r) {
              ASSERT_EQ(1u, r.device.uploads.size());
              EXPECT_EQ(12u, r.device.uploads[0].size);
              EXPECT_EQ(0x07070707u, r.device.uploads[0].words[2]);
          } },
    };
    for (const WorkerRoundTrip& c : cases)
    {
        SCOPED_TRACE(c.name);
        WorkerRig rig;
        c.write(rig);
        rig.Finish();
        std::vector<std::string> calls = rig.Calls();
        // Takes as many calls from the end as the case expects: with 5 seen and 2 expected, the
        // last 2. Using the smaller size keeps the start inside the list when calls are missing.
        // In the null-programs case, a call made for the shaders would push BeginFrame out of this
        // tail and fail the comparison.
        std::vector<std::string> tail(calls.end() - std::min(calls.size(), c.calls.size()), calls.end());
        EXPECT_EQ(c.calls, tail);
        if (c.check)
            c.check(rig);
    }
}

TEST(GfxDeviceWorker, UnknownCodesAreLoggedWithTheLastCommandAndStopTheQueue)
{
    // Each code must give one message and end the decoding. The message prints the code as an int,
    // so 0xFFFFFFFF appears as -1.
    for (uint32_t code : { 10002u, 10092u, 10148u, 10000u, 1u, 10164u, 0xFFFFFFFFu })
    {
        SCOPED_TRACE(code);
        GfxTestLogCapture log;
        WorkerRig rig;
        rig.Command(kGfxCmd_InvalidateState);
        rig.Command(code);
        rig.Command(kGfxCmd_SetWireframe); // never decoded after the unknown code
        rig.U32(1);
        rig.Finish(); // answered although the queue is no longer decoded
        // Fence 5 was never inserted and no present was written, so this wait and the next can
        // return only because the worker has failed.
        rig.worker.WaitOnCPUFence(5);
        rig.worker.WaitForEvent(GfxDeviceWorker::kPresentEvent);
        EXPECT_TRUE(rig.worker.HasFailed());
        ASSERT_EQ(1u, log.messages.size());
        EXPECT_EQ("Gfx command not handled: " + std::to_string((int)code) + " (Last command: 10001)",
                  log.messages[0].first);
        EXPECT_EQ(0, rig.device.CountCalls("SetWireframe"));
    }
}

TEST(GfxDeviceWorker, CPUFencesPassedReturnAtOnceAcrossTheWrap)
{
    WorkerRig rig;
    // No fence has been inserted yet, so these three waits are judged against a count of 0. In
    // wrapping 32-bit arithmetic 0x80000001 lies 2147483647 steps behind 0 and counts as passed; a
    // plain comparison would wait for ever.
    rig.worker.WaitOnCPUFence(0);
    rig.worker.WaitOnCPUFence(0xFFFFFFFFu); // before 0 once the counters wrap
    rig.worker.WaitOnCPUFence(0x80000001u);
    rig.Command(kGfxCmd_InsertCPUFence);
    rig.Command(kGfxCmd_InsertCPUFence);
    rig.queue.WriteSubmitData();
    // Needs the submit before it, or the worker might never see the fences. Once 2 has passed, 1
    // has passed too, so the next wait needs no further fence.
    rig.worker.WaitOnCPUFence(2);
    rig.worker.WaitOnCPUFence(1);
}

TEST(GfxDeviceWorker, OnlyPresentsThatAskSignalAndTheLastFrameIsTheOnePresented)
{
    WorkerRig rig;
    // The first field asks for the signal and the last is the frame number, so frame 7 signals and
    // frame 8 does not.
    GfxCmdPresentFrame first = { 1, 0, {}, 7 };
    GfxCmdPresentFrame second = { 0, 0, {}, 8 };
    rig.Command(kGfxCmd_PresentFrame);
    rig.Record(first);
    rig.Command(kGfxCmd_PresentFrame);
    rig.Record(second);
    rig.Finish();
    rig.worker.WaitForEvent(GfxDeviceWorker::kPresentEvent);
    EXPECT_TRUE(rig.worker.DidPresentFrame(8));
    EXPECT_FALSE(rig.worker.DidPresentFrame(7));
    EXPECT_EQ(2, rig.device.CountCalls("PresentFrame"));
    // A third present that asks signals again: had the second one signalled,
    // the wait below would not tell, so the count of waits is checked by
    // presenting and waiting in lockstep.
    GfxCmdPresentFrame third = { 1, 0, {}, 9 };
    rig.Command(kGfxCmd_PresentFrame);
    rig.Record(third);
    rig.queue.WriteSubmitData();
    rig.worker.WaitForEvent(GfxDeviceWorker::kPresentEvent);
    rig.Finish();
    EXPECT_TRUE(rig.worker.DidPresentFrame(9));
}

TEST(GfxDeviceWorker, NothingIsReadAfterQuit)
{
    WorkerRig rig;
    rig.Command(kGfxCmd_Quit);
    rig.Command(kGfxCmd_SetWireframe);
    rig.U32(1);
    rig.queue.WriteSubmitData();
    // The wireframe command was in the same submit as the quit, so it was there to be read and
    // must have been left alone.
    rig.worker.WaitForSignal();
    rig.quit = true;
    EXPECT_TRUE(rig.worker.IsQuitting());
    EXPECT_EQ(0, rig.device.CountCalls("SetWireframe"));
}

namespace
{
GfxDevice* NoDevice(GfxDeviceRenderer, bool)
{
    return nullptr;
}
}

TEST(GfxDeviceWorker, StartupWithAFailingFactoryGivesNullAndNoThread)
{
    SetGfxDeviceFactoryOverride(kGfxRendererOpenGLCore, &NoDevice);
    ThreadedStreamBuffer queue(ThreadedStreamBuffer::kModeThreaded, 4096);
    GfxDeviceWorker worker(4, &queue);
    // These are EXPECTs so that a failure still reaches the line that clears the override, which
    // would otherwise stay in force for later tests.
    EXPECT_EQ(nullptr, worker.Startup(kGfxRendererOpenGLCore, true, false));
    EXPECT_FALSE(worker.IsReplaying());
    EXPECT_EQ(nullptr, worker.GetDevice());
    ClearGfxDeviceFactoryOverrides();
}

TEST(GfxDeviceWorker, BufferWritesOutsideTheBufferAreRefusedAndTheStreamStaysInStep)
{
    struct WriteCase
    {
        uint64_t offset;
        uint64_t size;
        bool accepted;
    };
    // The buffer holds 16 bytes, so a write passes when offset plus size is at most 16. An empty
    // write at 16 is accepted, while one at 17 already starts past the end.
    const WriteCase cases[] = {
        { 0, 17, false }, // one byte past the end
        { 12, 8, false }, // each fits, the sum does not
        { 17, 0, false },
        { 4, 8, true },
        { 0, 16, true },
        { 16, 0, true },
    };
    for (const WriteCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.size));
        GfxTestLogCapture log;
        WorkerRig rig;
        ThreadedBuffer buffer(kGfxBufferTargetVertex);
        CreateBuffer(rig, buffer, std::vector<uint8_t>(16, 0));
        std::vector<uint8_t> data(c.size, 0xAB);
        GfxCmdEndBufferWrite write = { &buffer, c.offset, c.size };
        rig.Command(kGfxCmd_EndBufferWrite);
        rig.Record(write);
        // The bytes are in the stream even if the write is refused, so the worker must step over
        // them: 20 with the padding for a size of 17.
        rig.Bytes(data.data(), (uint32_t)data.size());
        rig.Command(kGfxCmd_SetWireframe);
        rig.U32(1);
        rig.Finish();
        EXPECT_EQ(1, rig.device.CountCalls("SetWireframe"));
        std::vector<uint8_t> expected(16, 0);
        if (c.accepted)
            std::fill(expected.begin() + c.offset, expected.begin() + c.offset + c.size, 0xAB);
        EXPECT_EQ(expected, rig.device.contents[buffer.realBuffer]);
        if (c.accepted)
            EXPECT_TRUE(log.messages.empty());
        else
        {
            ASSERT_EQ(1u, log.messages.size());
            EXPECT_EQ("Illegal offset/size in BeginBufferWrite()", log.messages[0].first);
        }
        DeleteRealBuffer(rig, buffer);
    }
}

TEST(GfxDeviceWorker, BulkDataAboveHalfTheRingIsStreamed)
{
    // The payload below is three rings and 12 bytes, 49164 in all, so it can get through only
    // while the worker drains the ring during the write.
    WorkerRig rig(16384);
    ThreadedBuffer buffer(kGfxBufferTargetVertex);
    rig.Command(kGfxCmd_CreateVertexBuffer);
    rig.Pointer(&buffer);
    std::vector<uint8_t> bytes(3 * 16384 + 12);
    // 13 is odd, so the pattern runs through all 256 byte values before it repeats, and data
    // landing a few bytes off would be noticed.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (uint8_t)(i * 13);
    GfxCmdUpdateBuffer update = { &buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, bytes.size(), 0u, 1u };
    rig.Command(kGfxCmd_UpdateBuffer);
    rig.Record(update);
    rig.queue.WriteStreamingData(bytes.data(), (uint32_t)bytes.size(), 4, 4096);
    rig.Command(kGfxCmd_SetWireframe);
    rig.U32(1);
    rig.Finish();
    ASSERT_EQ(1u, rig.device.uploads.size());
    EXPECT_EQ(bytes.size(), rig.device.uploads[0].size);
    EXPECT_EQ(0, std::memcmp(rig.device.uploads[0].words.data(), bytes.data(), bytes.size()));
    EXPECT_EQ(1, rig.device.CountCalls("SetWireframe"));
    DeleteRealBuffer(rig, buffer);
}

TEST(GfxDeviceWorker, CommandsWithoutRecordedCallsStillKeepTheStreamInStep)
{
    // These commands leave no call on the recording device, so the wireframe commands written
    // around each of them have to show that its payload was read to the exact byte.
    const std::vector<std::pair<const char*, std::function<void(WorkerRig&)> > > cases = {
        { "end of a dynamic batch", [](WorkerRig& r) { r.Command(kGfxCmd_EndDynamicBatching); r.U32(1); } },
        { "pose buffer proxy without a real buffer",
          [](WorkerRig& r) {
              r.Command(kGfxCmd_AddSetPassStat);
              r.Command(kGfxCmd_DeleteGPUSkinPoseBuffer);
              r.Pointer(new ThreadedGPUSkinPoseBuffer()); // a proxy whose real buffer never came
          } },
        { "skinning record",
          [](WorkerRig& r) {
              GfxCmdSkinOnGPU skin;
              std::memset(&skin, 0, sizeof(skin));
              skin.vertexCount = 3;
              r.Command(kGfxCmd_SkinOnGPU);
              r.Record(skin);
          } },
        { "stats records", [](WorkerRig& r) { GfxCmdThreeInts s = { 1, 2, 3 }; r.Command(kGfxCmd_AddBatchingStats); r.Record(s); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        GfxTestLogCapture log;
        WorkerRig rig;
        rig.Command(kGfxCmd_SetWireframe);
        rig.U32(0);
        c.second(rig);
        rig.Command(kGfxCmd_SetWireframe);
        rig.U32(1);
        rig.Finish();
        EXPECT_FALSE(rig.worker.HasFailed());
        EXPECT_TRUE(log.messages.empty());
        EXPECT_EQ(2, rig.device.CountCalls("SetWireframe"));
    }
}

namespace
{
// A device whose invalid state is handled as it says.
struct InvalidStateDevice : RecordingGfxDevice
{
    bool answer = false;
    int handled = 0;
    bool HandleInvalidState() override
    {
        ++handled;
        return answer;
    }
};
} // namespace

// Nobody writes it, but a handled invalid state is replayed as a waiting
// command: the address of the answer at 8-byte alignment, the device's answer
// stored there (nowhere for none), then the signal.
TEST(GfxDeviceWorker, AnInvalidStateIsHandledIntoTheAnswerGivenThenSignalled)
{
    ThreadedStreamBuffer queue(ThreadedStreamBuffer::kModeThreaded, 64 * 1024);
    GfxDeviceWorker worker(4, &queue);
    InvalidStateDevice device;
    worker.StartReplayThread(nullptr, &device);
    for (bool answer : { true, false })
    {
        // The worker has answered everything submitted so far, so this thread may change the
        // device here.
        device.answer = answer;
        // Starts as the opposite of the answer, so only a store by the worker can make them equal.
        // The stream holds its address, so it must live until the wait returns.
        bool result = !answer;
        queue.WriteValueType<uint32_t>(kGfxCmd_HandleInvalidState);
        queue.AlignWriter(8);
        queue.WriteValueType<bool*>(&result);
        queue.WriteSubmitData();
        worker.WaitForSignal();
        EXPECT_EQ(answer, result);
    }
    queue.WriteValueType<uint32_t>(kGfxCmd_HandleInvalidState);
    queue.AlignWriter(8);
    queue.WriteValueType<bool*>(nullptr);
    queue.WriteSubmitData();
    worker.WaitForSignal();
    queue.WriteValueType<uint32_t>(kGfxCmd_SetWireframe);
    queue.WriteValueType<uint32_t>(1);
    // The device is declared after the worker and is therefore destroyed first; the quit has to be
    // answered before the test ends so that the worker thread no longer calls it.
    queue.WriteValueType<uint32_t>(kGfxCmd_Quit);
    queue.WriteSubmitData();
    worker.WaitForSignal();
    EXPECT_EQ(3, device.handled);
    EXPECT_EQ(1, device.CountCalls("SetWireframe"));
    EXPECT_FALSE(worker.HasFailed());
}
