/*
 * Records commands through GfxDeviceClient, replays them and checks the order and content of what
 * a noting device receives. Ending a recording already runs its commands once, so a list's first
 * run is in the log before the list is ever called. ListRig and ChunkRig put a device behind the
 * client, with or without a render thread, while StreamClient leaves the commands in a buffer
 * whose byte layout can be read. Lists are reference counted: the creator, an enclosing list and a
 * pending call hold one reference each. With a render thread, logs are read after a finish.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/Tests/GfxTestReplay.h"
#include "Runtime/GfxDevice/Tests/GfxTestStream.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

namespace
{
// A dynamic VBO that notes what reaches it and can refuse chunks.
class NotingVBO : public HeapDynamicVBO
{
public:
    std::vector<std::string> notes;
    bool failChunks = false;
    // Notes the id the caller passed in before the base class can change the handle. The note
    // comes before the refusal, so a test can see that a refused chunk was asked for.
    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType primitive,
                  DynamicVBOChunkHandle* handle) override
    {
        notes.push_back("GetChunk " + std::to_string(handle->id) + " " + std::to_string(stride) + " " +
                        std::to_string(vertexCount) + " " + std::to_string(indexCount));
        if (failChunks)
            return false;
        return DynamicVBO::GetChunk(stride, vertexCount, indexCount, primitive, handle);
    }
    // Reads the data before the base class takes the chunk back. Vertices 7, 8, 9 with indices 0,
    // 1, 2 are noted as ReleaseChunk 3 3 7 2: both counts, the first vertex word and the last
    // 16-bit index. A missing block reads as 0.
    void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) override
    {
        uint32_t firstVertexWord = 0, lastIndex = 0;
        if (handle.vertexData != nullptr)
            std::memcpy(&firstVertexWord, handle.vertexData, 4);
        if (handle.indexData != nullptr && indexCount != 0)
            lastIndex = ((const uint16_t*)handle.indexData)[indexCount - 1];
        notes.push_back("ReleaseChunk " + std::to_string(vertexCount) + " " + std::to_string(indexCount) + " " +
                        std::to_string(firstVertexWord) + " " + std::to_string(lastIndex));
        DynamicVBO::ReleaseChunk(handle, vertexCount, indexCount);
    }
    // Does not call the base class, so the note is the only effect. Null params are noted as all,
    // otherwise the vertex count is given.
    void DrawChunk(const DynamicVBOChunkHandle& handle, const ChannelAssigns&, uint32_t channelMask,
                   VertexDeclaration*, const DrawParams* params) override
    {
        notes.push_back("DrawChunk " + std::to_string(handle.id) + " " + std::to_string(channelMask) +
                        (params != nullptr ? " " + std::to_string(params->vertexCount) : std::string(" all")));
    }
};

// The recording device with the calls of this file noted in order, the
// display-list depth of each SetWireframe, and a gate that holds the render
// thread inside SetWireframe(true) when armed.
class ListDevice : public RecordingGfxDevice
{
public:
    // Filled on the render thread when there is one, so read it after a finish. Nothing here
    // clears it, so expected lists repeat what earlier steps left.
    std::vector<std::string> log;
    std::vector<int> wireframeDepths;
    // Stays null without a render thread, and each depth is then noted as -1.
    GfxDeviceWorker* worker = nullptr;
    // A default shared future is not valid, so SetWireframe does not wait until a test sets one.
    // Once opened, the gate stays open for later calls.
    std::shared_future<void> gate;
    NotingVBO* vbo = nullptr;

    void SetWireframe(bool wire) override
    {
        if (wire && gate.valid())
            gate.wait();
        wireframeDepths.push_back(worker != nullptr ? worker->GetCallDepth() : -1);
        log.push_back(wire ? "SetWireframe 1" : "SetWireframe 0");
    }
    // Element 0, 3 is where Translation puts x, so Translation(5) is noted as SetViewMatrix
    // 5.000000.
    void SetViewMatrix(const Matrix4x4f& matrix) override
    {
        log.push_back("SetViewMatrix " + std::to_string(matrix.Get(0, 3)));
    }
    void DrawNullGeometry(GfxPrimitiveType, int vertices, int) override
    {
        log.push_back("DrawNullGeometry " + std::to_string(vertices));
    }
    void* CreateComputeProgram(const uint8_t*, size_t) override
    {
        log.push_back("CreateComputeProgram");
        return nullptr;
    }
    GpuProgram* CreateGpuProgram(ShaderGpuProgramType, const dynamic_array<uint8_t>& source,
                                 CreateGpuProgramOutput&) override
    {
        log.push_back("CreateGpuProgram " + std::to_string(source.size()));
        return madeProgram;
    }
    // Handed out as it is and never deleted here; null unless a test sets it.
    GpuProgram* madeProgram = nullptr;
    void InsertCustomMarker(int eventID) override { log.push_back("InsertCustomMarker " + std::to_string(eventID)); }
    // Notes the float at byte 4 of the vertex stage's values, which is where the shader tests
    // expect their one parameter. Without a vertex program or its values the note says -1.
    void SetShadersThreadable(GpuProgram** programs, const GpuProgramParameters**,
                              const uint8_t* const* values) override
    {
        float patched = -1.0f;
        if (programs[kShaderVertex] != nullptr && values[kShaderVertex] != nullptr)
            std::memcpy(&patched, values[kShaderVertex] + 4, 4);
        log.push_back("SetShaders " + std::to_string(patched));
    }
    DynamicVBO* CreateDynamicVBO() override
    {
        vbo = ORVEL_NEW(NotingVBO, kMemGfxDevice)();
        return vbo;
    }
};

struct ListRig
{
    explicit ListRig(bool threaded) : client(threaded, 0)
    {
        if (threaded)
            StartTestReplay(client, device);
        else
            client.SetRealGfxDevice(&device);
        device.worker = client.GetGfxDeviceWorker();
    }
    // Blocks until the render thread has caught up and then copies the whole log, so a second call
    // returns the earlier entries as well.
    std::vector<std::string> Finish()
    {
        client.FinishRendering();
        std::vector<std::string> seen;
        for (const std::string& call : device.log)
            seen.push_back(call);
        return seen;
    }
    // Declared before the client so that it is destroyed after it: the client and its worker may
    // call the device until they end.
    ListDevice device;
    GfxDeviceClient client;
};

// On success the caller gets a reference and has to release it; on failure the list is null and ok
// is false. The sheet supplies the patched values for the run made when the recording ends.
ThreadedDisplayList* Record(GfxDeviceClient& client, const ShaderPropertySheet& sheet, bool& ok,
                            const std::function<void()>& commands)
{
    EXPECT_TRUE(client.BeginRecording());
    commands();
    GfxDisplayList* list = nullptr;
    ok = client.EndRecording(&list, sheet);
    return static_cast<ThreadedDisplayList*>(list);
}

Matrix4x4f Translation(float x)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 3) = x;
    return m;
}

// A list whose destruction notes the thread it ran on.
class NotingList : public ThreadedDisplayList
{
public:
    NotingList(const void* data, size_t size, const DisplayListContext& context, std::thread::id* deletedOn)
        : ThreadedDisplayList(data, size, context), m_DeletedOn(deletedOn)
    {
    }

protected:
    // Runs on whichever thread drops the last reference. The id it writes to must outlive the
    // list.
    ~NotingList() override { *m_DeletedOn = std::this_thread::get_id(); }

private:
    std::thread::id* m_DeletedOn;
};

/// Adds a property of a kind with the given value bytes; returns its value offset.
int AddValue(ShaderPropertySheet& sheet, ShaderPropertyKind kind, int name, const void* value, int size)
{
    // The offset is the value's place in the sheet's value bytes; a patch entry can use it instead
    // of looking the property up by name.
    const int offset = sheet.AddNewProperty(name, (ShaderPropertySheet::PropertyType)kind, size, 0);
    // The address is taken only after the property was added, since adding one may move the value
    // storage.
    std::memcpy(sheet.GetValues().data() + offset, value, (size_t)size);
    return offset;
}

// Turns words into the raw bytes of a command stream, so a test can build a list without recording
// one.
std::vector<uint8_t> ListBytes(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.begin(), bytes.size());
    return bytes;
}
}

TEST(GfxDisplayList, RecordingRunsOnceAndCallsReplayTheCommands)
{
    ListRig rig(true);
    GfxDeviceClient& client = rig.client;
    ShaderPropertySheet sheet;
    ThreadedStreamBuffer* mainQueue = client.GetCommandQueue();
    bool ok = false;
    ThreadedDisplayList* list = Record(client, sheet, ok, [&] {
        client.SetViewMatrix(Translation(5));
        EXPECT_EQ(5.0f, client.GetViewMatrix().Get(0, 3)); // answered by the client while recording
        client.DrawNullGeometry(kPrimitiveTriangles, 3, 1);
        client.DrawNullGeometry(kPrimitiveTriangles, 6, 1);
        EXPECT_TRUE(client.IsRecording());
        EXPECT_NE(mainQueue, client.GetCommandQueue());
        EXPECT_FALSE(client.BeginRecording()); // one level only; the first recording goes on
    });
    ASSERT_TRUE(ok);
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(mainQueue, client.GetCommandQueue());
    EXPECT_TRUE(client.IsSerializing());
    EXPECT_FALSE(client.IsRecording());
    const std::vector<std::string> once = { "SetViewMatrix 5.000000", "DrawNullGeometry 3", "DrawNullGeometry 6" };
    EXPECT_EQ(once, rig.Finish());
    // Checked after a finish, because a replay still pending would hold a reference of its own.
    EXPECT_EQ(1, list->GetRefCount());
    client.CallDisplayList(*list, sheet);
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(twice, rig.Finish());
    EXPECT_EQ(1, list->GetRefCount());
    list->Release();
}

TEST(GfxDisplayList, RecordingWithAnOperationThatCannotRepeatRunsOnceAndKeepsNoList)
{
    ListRig rig(true);
    ShaderPropertySheet sheet;
    // Starts as true, so the false expected below has to come from EndRecording.
    bool ok = true;
    void* program = nullptr;
    ThreadedDisplayList* list = Record(rig.client, sheet, ok, [&] {
        static const uint8_t code[4] = { 1, 2, 3, 4 };
        program = rig.client.CreateComputeProgram(code, sizeof(code));
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(nullptr, list);
    // There is no list to call, yet the one operation must still have reached the device exactly
    // once.
    EXPECT_EQ(std::vector<std::string>{ "CreateComputeProgram" }, rig.Finish());
    rig.client.DestroyComputeProgram(program);
    rig.Finish();
}

// A material's first use of a shader variant compiles it inside the recording
// of its pass: the client waits for the render thread's program, which it
// makes at once and once; the list made keeps the other commands only.
TEST(GfxDisplayList, AProgramMadeWhileRecordingIsMadeAtOnceAndKeptOutOfTheList)
{
    ListRig rig(true);
    GfxDeviceClient& client = rig.client;
    // Only its address matters: the test compares pointers and never looks behind them.
    static char programStandIn;
    rig.device.madeProgram = reinterpret_cast<GpuProgram*>(&programStandIn);
    // A wait that never ends fails the test instead of hanging it.
    std::promise<void> finished;
    std::thread watchdog([future = finished.get_future()]() mutable {
        // When this times out, the main thread is stuck in its wait and cannot report a failure.
        // _Exit ends the process without running destructors, which might wait on the same thread.
        if (future.wait_for(std::chrono::seconds(30)) == std::future_status::timeout)
        {
            fprintf(stderr, "the program made while recording never came back from the render thread\n");
            std::_Exit(1);
        }
    });
    ShaderPropertySheet sheet;
    bool ok = false;
    GpuProgram* made = nullptr;
    ThreadedDisplayList* list = Record(client, sheet, ok, [&] {
        client.SetViewMatrix(Translation(2));
        dynamic_array<uint8_t> source(kMemTempAlloc);
        source.resize_initialized(12, 7);
        CreateGpuProgramOutput output;
        made = client.CreateGpuProgram((ShaderGpuProgramType)6, source, output);
        EXPECT_TRUE(client.IsRecording());
        client.DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    });
    // Has to come before the join, or the join would last until the 30 seconds run out and the
    // process ends. It also has to come before the asserts, because leaving the test with a
    // joinable thread would terminate the program.
    finished.set_value();
    watchdog.join();
    EXPECT_EQ(reinterpret_cast<GpuProgram*>(&programStandIn), made);
    ASSERT_TRUE(ok);
    ASSERT_NE(nullptr, list);
    const std::vector<std::string> recorded = { "SetViewMatrix 2.000000", "DrawNullGeometry 3" };
    // The compile comes first although SetViewMatrix was called before it: the program was made
    // during the recording, while the recorded commands were performed only at its end.
    std::vector<std::string> once = { "CreateGpuProgram 12" };
    once.insert(once.end(), recorded.begin(), recorded.end());
    EXPECT_EQ(once, rig.Finish());
    // Adds the two recorded commands and no second compile, so the log grows from 3 entries to 5.
    client.CallDisplayList(*list, sheet);
    std::vector<std::string> called = once;
    called.insert(called.end(), recorded.begin(), recorded.end());
    EXPECT_EQ(called, rig.Finish());
    list->Release();
}

TEST(GfxDisplayList, WithoutRenderThreadListsReplayOnTheCallingThread)
{
    ListRig rig(false);
    GfxDeviceClient& client = rig.client;
    ShaderPropertySheet sheet;
    bool ok = false;
    ThreadedDisplayList* list = Record(client, sheet, ok, [&] {
        client.SetWireframe(true);
        client.DrawNullGeometry(kPrimitiveTriangles, 3, 1);
        EXPECT_TRUE(rig.device.log.empty()); // written, not performed
    });
    ASSERT_TRUE(ok);
    // EndRecording's call returned only after the list's closing command.
    const std::vector<std::string> once = { "SetWireframe 1", "DrawNullGeometry 3" };
    // No finish is needed before reading the log, as no other thread writes it in this rig.
    EXPECT_EQ(once, rig.device.log);
    EXPECT_FALSE(client.IsSerializing());
    client.SetWireframe(false); // straight to the device again
    EXPECT_EQ("SetWireframe 0", rig.device.log.back());
    client.CallDisplayList(*list, sheet);
    // Two entries from the recording, one from the direct call and two from this replay.
    EXPECT_EQ(5u, rig.device.log.size());
    EXPECT_EQ(1, list->GetRefCount());
    list->Release();
}

TEST(GfxDisplayList, ListsCalledInsideARecordingReplayOneLevelDeeper)
{
    ListRig rig(true);
    GfxDeviceClient& client = rig.client;
    ShaderPropertySheet sheet;
    bool ok = false;
    ThreadedDisplayList* inner = Record(client, sheet, ok, [&] { client.SetWireframe(true); });
    ASSERT_TRUE(ok);
    // On its own the inner list ran at depth 1. Called from this recording it runs at depth 2, and
    // the outer list's own command is back at 1.
    ThreadedDisplayList* outer = Record(client, sheet, ok, [&] {
        client.CallDisplayList(*inner, sheet);
        client.SetWireframe(false);
    });
    ASSERT_TRUE(ok);
    client.CallDisplayList(*outer, sheet);
    rig.Finish();
    // inner's first run, then outer's two runs with inner one level deeper.
    EXPECT_EQ((std::vector<int>{ 1, 2, 1, 2, 1 }), rig.device.wireframeDepths);
    // The outer list holds one reference to the inner one; replays take and drop their own.
    EXPECT_EQ(2, inner->GetRefCount());
    // The finish has let the worker drop its references, so this is the outer list's last one, and
    // deleting that list gives back its reference to the inner one.
    outer->Release();
    EXPECT_EQ(1, inner->GetRefCount());
    inner->Release();
}

TEST(GfxDisplayList, NestingDeeperThanTheWorkerKeepsIsRefused)
{
    GfxTestLogCapture capture;
    ListRig rig(true);
    GfxDeviceClient& client = rig.client;
    ShaderPropertySheet sheet;
    bool ok = false;
    std::vector<ThreadedDisplayList*> chain;
    // The lowest list calls no other and has depth 1, so three more bring the chain to 4.
    chain.push_back(Record(client, sheet, ok, [&] { client.SetWireframe(true); }));
    for (int depth = 2; depth <= 4; ++depth)
    {
        // The lambda reads chain.back() during the recording, before push_back adds the new list,
        // so each list calls the one made just before it.
        chain.push_back(Record(client, sheet, ok, [&] { client.CallDisplayList(*chain.back(), sheet); }));
        ASSERT_TRUE(ok);
        EXPECT_EQ(depth, chain.back()->GetNestingDepth());
    }
    // The fifth level is refused while recording: the caller gets no list, and a message is
    // logged.
    ThreadedDisplayList* fifth = Record(client, sheet, ok, [&] { client.CallDisplayList(*chain.back(), sheet); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(nullptr, fifth);
    EXPECT_FALSE(capture.messages.empty());
    rig.Finish();
    for (int i = (int)chain.size() - 1; i >= 0; --i)
        chain[i]->Release();

    // The worker refuses such a call too: a list calling itself stops at depth 4.
    DisplayListContext empty;
    // Call code at 0, a padding word at 4, room for an 8-byte pointer at 8 and the closing code at
    // 16.
    std::vector<uint8_t> bytes = ListBytes({ kGfxCmd_CallDisplayList, 0, 0, 0, kGfxCmd_EndRecording });
    ThreadedDisplayList* self = ORVEL_NEW(ThreadedDisplayList, kMemGfxThread)(bytes.data(), bytes.size(), empty);
    // The list's address is known only once it exists, so it is written into the list's data
    // afterwards. The context names no nested list, so the list holds no reference to itself and
    // one Release is enough to free it.
    std::memcpy(self->GetPatchableData().GetData() + 8, &self, sizeof(self));
    capture.messages.clear();
    // The list runs at depths 1, 2, 3 and 4, and the call made at depth 4 is refused. Each level
    // then goes on to its closing command, so there is a single message and the marker behind the
    // call still arrives.
    client.CallDisplayList(*self, sheet);
    client.InsertCustomMarker(3);
    rig.Finish();
    EXPECT_EQ("InsertCustomMarker 3", rig.device.log.back());
    ASSERT_EQ(1u, capture.messages.size());
    EXPECT_NE(std::string::npos, capture.messages[0].first.find("deeper than 4"));
    EXPECT_EQ(1, self->GetRefCount());
    self->Release();
}

TEST(GfxDisplayList, TheLastReleaseOnTheWorkerDeletesTheListThere)
{
    ListRig rig(true);
    std::promise<void> open;
    rig.device.gate = open.get_future().share();
    std::vector<uint8_t> bytes = ListBytes({ kGfxCmd_EndRecording });
    DisplayListContext empty;
    std::thread::id deletedOn;
    NotingList* list = ORVEL_NEW(NotingList, kMemGfxThread)(bytes.data(), bytes.size(), empty, &deletedOn);
    rig.client.SetWireframe(true); // holds the render thread until the gate opens
    // Sends the wireframe command off at once, so that the worker is held at the gate and cannot
    // get to the call written next.
    rig.client.SubmitCommands();
    // The call takes its own reference, and the worker cannot replay it and drop that reference
    // before the release on the next line.
    rig.client.CallDisplayList(*list, ShaderPropertySheet());
    list->Release(); // the worker's reference is the last one now
    open.set_value();
    rig.Finish();
    // A default id belongs to no thread, so this shows that the destructor ran at all; the next
    // check shows that it ran elsewhere.
    EXPECT_NE(std::thread::id(), deletedOn);
    EXPECT_NE(std::this_thread::get_id(), deletedOn);
}

TEST(GfxDisplayList, ACallIsTheCommandThePointerAndThePatchValues)
{
    StreamClient stream;
    DisplayListContext context;
    std::vector<uint8_t> bytes = ListBytes({ kGfxCmd_EndRecording });
    ThreadedDisplayList* plain = ORVEL_NEW(ThreadedDisplayList, kMemGfxThread)(bytes.data(), bytes.size(), context);
    // With no patch entries the call is 16 bytes long: the code at 0, padding at 4 and the pointer
    // at 8.
    stream.client.CallDisplayList(*plain, ShaderPropertySheet());
    EXPECT_EQ((uint32_t)kGfxCmd_CallDisplayList, stream.U32At(0));
    EXPECT_EQ((uint64_t)(uintptr_t)plain, stream.ReadAt<uint64_t>(8));
    EXPECT_TRUE(stream.EndsAt(16));
    EXPECT_EQ(2, plain->GetRefCount()); // the call's own reference, never replayed here
    plain->Release();
    plain->Release();
}

// Where each patched value comes from: built-ins, the sheet by offset or by
// name, or the kind's default.
TEST(GfxDisplayList, PatchValuesComeFromBuiltinsTheSheetOrDefaults)
{
    ShaderPropertySheet sheet;
    const float speed = 2.5f;
    const float tint[4] = { 1, 2, 3, 4 };
    ShaderPropertySheet::TextureProperty texture = {};
    texture.textureID = 77;
    AddValue(sheet, kShaderPropFloat, 10, &speed, 4);
    const int tintOffset = AddValue(sheet, kShaderPropVector, 11, tint, 16);
    AddValue(sheet, kShaderPropTexture, 12, &texture, (int)sizeof(texture));
    const uint32_t kBuiltin = 0x40000000u;
    DisplayListContext context;
    // An entry holds the value's offset in the sheet or -1, the name, the byte offset in the
    // list's data and two arguments for textures. The destinations leave no gaps: floats at 0 and
    // 4, the vector at 8, the matrix at 24, the texture at 88 and the buffer at 100, which fills
    // 104 bytes.
    GfxPatchInfo& info = context.patchInfo;
    info.patches[kShaderPropFloat].push_back({ -1, kBuiltin | 8, 0, 0, 0 }); // a light position: x is 1
    info.patches[kShaderPropFloat].push_back({ -1, 10, 4, 0, 0 });           // by name
    // The sheet has no property named 99, so finding the tint here proves that a given offset is
    // used without a search by name.
    info.patches[kShaderPropVector].push_back({ tintOffset, 99, 8, 0, 0 });  // by offset
    info.patches[kShaderPropMatrix].push_back({ -1, 55, 24, 0, 0 });         // missing: identity
    info.patches[kShaderPropTexture].push_back({ -1, 12, 88, 3, 4 });        // never searched: zero
    info.patches[kShaderPropBuffer].push_back({ -1, 56, 100, 0, 0 });        // missing: 0
    // No expected value is made of 0xEE bytes, so a destination that was left unpatched would
    // show.
    std::vector<uint8_t> filled(104, 0xEE);
    ThreadedDisplayList* list = ORVEL_NEW(ThreadedDisplayList, kMemGfxThread)(filled.data(), filled.size(), context);
    list->GetPatchableData().PatchImmediate(sheet);
    const uint8_t* data = list->GetPatchableData().GetData();
    float floats[6];
    // Six floats cover the first 24 bytes: the two single floats and then the four of the vector.
    std::memcpy(floats, data, 24);
    EXPECT_EQ(1.0f, floats[0]);
    EXPECT_EQ(2.5f, floats[1]);
    EXPECT_EQ(0, std::memcmp(data + 8, tint, 16));
    EXPECT_EQ(0, std::memcmp(data + 24, &Matrix4x4f::identity, 64));
    EXPECT_EQ(std::vector<uint8_t>(16, 0), std::vector<uint8_t>(data + 88, data + 104));

    // The threaded form carries the same values through the stream.
    ThreadedDisplayList* streamed = ORVEL_NEW(ThreadedDisplayList, kMemGfxThread)(filled.data(), filled.size(), context);
    ThreadedStreamBuffer values(ThreadedStreamBuffer::kModeGrowable, 0);
    streamed->GetPatchableData().WriteParameters(values, sheet);
    // The values carry no padding or names, so their sizes add up to the 104 bytes of the list.
    EXPECT_EQ(4u + 4 + 16 + 64 + 12 + 4, values.GetCurrentSize());
    ThreadedStreamBuffer reader;
    reader.CreateReadOnly(values.GetBuffer(), values.GetCurrentSize());
    // Patch has to take the values in the order in which WriteParameters wrote them, as nothing in
    // the stream tells them apart. Equal bytes in both lists show that it did.
    streamed->Patch(reader);
    EXPECT_EQ(0, std::memcmp(data, streamed->GetPatchableData().GetData(), filled.size()));

    // A texture at a sheet offset is prepared with the record's arguments.
    DisplayListContext textured;
    textured.patchInfo.patches[kShaderPropTexture].push_back(
        { sheet.FindPropertyOffset(12, ShaderPropertySheet::kTexture), 12, 0, 3, 4 });
    ThreadedDisplayList* textureList = ORVEL_NEW(ThreadedDisplayList, kMemGfxThread)(filled.data(), 12, textured);
    // The patched record joins two sources: 3 and 4 come from the entry, and 77 comes from the
    // property in the sheet.
    textureList->GetPatchableData().PatchImmediate(sheet);
    GfxTextureParam param;
    std::memcpy(&param, textureList->GetPatchableData().GetData(), 12);
    EXPECT_EQ(3, param.nameIndex);
    EXPECT_EQ(77u, param.textureID);
    EXPECT_EQ(4, param.samplerIndex);
    textureList->Release();
    streamed->Release();
    list->Release();
}

// ---------------------------------------------------------------------------
// The threaded dynamic VBO

TEST(GfxThreadedDynamicVBO, ReleasesSendWhatWasWrittenOrNothing)
{
    StreamClient stream;
    DynamicVBO& vbo = stream.client.GetDynamicVBO();
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(vbo.GetChunk(12, 10, 6, kPrimitiveTriangles, &handle));
    vbo.ReleaseChunk(handle, 0, 0); // no vertices
    ASSERT_TRUE(vbo.GetChunk(12, 10, 6, kPrimitiveTriangles, &handle));
    vbo.ReleaseChunk(handle, 4, 0); // asked for indices, wrote none
    // Neither release wrote a byte. A chunk without vertices, or one that asked for indices and
    // got none, is dropped by the client.
    EXPECT_TRUE(stream.EndsAt(0));

    StreamClient shipped;
    DynamicVBO& threaded = shipped.client.GetDynamicVBO();
    ASSERT_TRUE(threaded.GetChunk(8, 40, 0, kPrimitiveLines, &handle));
    ASSERT_NE(nullptr, handle.vertexData);
    EXPECT_EQ(nullptr, handle.indexData);
    // Fills 30 of the 40 vertices asked for. The release ships those 240 bytes, not the 320 of the
    // whole chunk.
    std::memset(handle.vertexData, 0x11, 8 * 30);
    const uint32_t id = handle.id;
    threaded.ReleaseChunk(handle, 30, 0);
    // The code is at 0 and the 40-byte record at 8, with the handle from 24 on. The vertex block's
    // size follows at 48 and its bytes from 52.
    EXPECT_EQ((uint32_t)kGfxCmd_DynamicVBOReleaseChunk, shipped.U32At(0));
    EXPECT_EQ(8u, shipped.U32At(8));
    EXPECT_EQ(30u, shipped.U32At(12));
    EXPECT_EQ(0u, shipped.U32At(16));
    EXPECT_EQ((uint32_t)kPrimitiveLines, shipped.U32At(20));
    EXPECT_EQ(id, shipped.U32At(24 + 16));
    EXPECT_EQ(240u, shipped.U32At(48)); // the streamed vertex block's size
    EXPECT_EQ(0x11111111u, shipped.U32At(52));
    // The block ends at 292 and its end mark at 296. That is already a multiple of 8, so the
    // draw's code is at 296 and its record at 304.
    const size_t drawAt = 52 + 240 + 4;
    ChannelAssigns channels;
    threaded.DrawChunk(handle, channels, 5, nullptr, nullptr);
    EXPECT_EQ((uint32_t)kGfxCmd_DynamicVBODrawChunk, shipped.U32At(drawAt));
    const size_t record = drawAt + 8; // the block starts at the next multiple of 8
    EXPECT_EQ(5u, shipped.U32At(record + 36));
    EXPECT_EQ(8u, shipped.U32At(record + 72));   // stride
    EXPECT_EQ(0u, shipped.U32At(record + 76));   // first vertex
    EXPECT_EQ(30u, shipped.U32At(record + 80));  // vertex count
    EXPECT_EQ(0u, shipped.U32At(record + 84));   // first index
    EXPECT_EQ(0u, shipped.U32At(record + 88));   // index count
    EXPECT_EQ(0u, shipped.U32At(record + 92));   // no parameters given
    // Draws a part of the chunk: stride 8, first vertex 2, 10 vertices and no indices. Its record
    // starts at 408, which is the first record at 304 plus 96 bytes plus a code with its padding.
    DynamicVBO::DrawParams params = { 8, 2, 10, 0, 0 };
    threaded.DrawChunk(handle, channels, 5, nullptr, &params);
    EXPECT_EQ(10u, shipped.U32At(record + 96 + 8 + 80));
    EXPECT_EQ(1u, shipped.U32At(record + 96 + 8 + 92));
    EXPECT_TRUE(shipped.EndsAt(record + 2 * 96 + 8));
}

// An indexed chunk: the 40-byte record with the whole handle at 16, the
// vertex block, then the index block, each streamed with its size and an end
// mark; the draw's
// 96-byte record carries the channels, the mask, the declaration and the
// whole handle.
TEST(GfxThreadedDynamicVBO, AnIndexedChunkShipsBothBlocksAndItsDrawNamesTheWholeHandle)
{
    StreamClient shipped;
    DynamicVBO& threaded = shipped.client.GetDynamicVBO();
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(threaded.GetChunk(4, 2, 3, kPrimitiveTriangles, &handle));
    const uint32_t vertices[2] = { 0xA1A2A3A4u, 0xB1B2B3B4u };
    const uint16_t indices[3] = { 1, 0, 1 };
    std::memcpy(handle.vertexData, vertices, sizeof(vertices));
    std::memcpy(handle.indexData, indices, sizeof(indices));
    // Copied before the release, which clears both data pointers. The stream has to carry the
    // handle as it was before that, and the draw below uses this copy too.
    const DynamicVBOChunkHandle sent = handle;
    threaded.ReleaseChunk(handle, 2, 3);
    EXPECT_EQ(nullptr, handle.vertexData);
    EXPECT_EQ(nullptr, handle.indexData);
    EXPECT_EQ((uint32_t)kGfxCmd_DynamicVBOReleaseChunk, shipped.U32At(0));
    EXPECT_EQ(4u, shipped.U32At(8));
    EXPECT_EQ(2u, shipped.U32At(12));
    EXPECT_EQ(3u, shipped.U32At(16));
    EXPECT_EQ((uint32_t)kPrimitiveTriangles, shipped.U32At(20));
    EXPECT_EQ(0, std::memcmp(&sent, shipped.Queue().GetBuffer() + 24, sizeof(sent)));
    EXPECT_EQ(8u, shipped.U32At(48)); // the vertex block
    EXPECT_EQ(vertices[0], shipped.U32At(52));
    EXPECT_EQ(vertices[1], shipped.U32At(56));
    EXPECT_EQ(6u, shipped.U32At(64)); // the index block after the vertex block's end mark
    // The first two 16-bit indices, 1 and 0, read as one little-endian word; the third is at 72.
    EXPECT_EQ(0x00000001u, shipped.U32At(68));
    EXPECT_EQ(1u, shipped.ReadAt<uint16_t>(72));
    // The 6 index bytes from 68 end at 74 and are padded to 76; the end mark then takes the word
    // up to 80.
    const size_t drawAt = 80; // after the index block, padded to 4, and its end mark
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    // This address is only carried through the stream and compared, so it need not point at a
    // declaration.
    VertexDeclaration* declaration = reinterpret_cast<VertexDeclaration*>((uintptr_t)0x123450);
    threaded.DrawChunk(sent, channels, 3, declaration, nullptr);
    EXPECT_EQ((uint32_t)kGfxCmd_DynamicVBODrawChunk, shipped.U32At(drawAt));
    const size_t record = drawAt + 8;
    EXPECT_EQ(0, std::memcmp(&channels, shipped.Queue().GetBuffer() + record, sizeof(channels)));
    EXPECT_EQ(3u, shipped.U32At(record + 36));
    EXPECT_EQ((uint64_t)0x123450, shipped.ReadAt<uint64_t>(record + 40));
    EXPECT_EQ(0, std::memcmp(&sent, shipped.Queue().GetBuffer() + record + 48, sizeof(sent)));
    EXPECT_EQ(4u, shipped.U32At(record + 72));
    EXPECT_EQ(2u, shipped.U32At(record + 80));
    EXPECT_EQ(3u, shipped.U32At(record + 88));
    EXPECT_EQ(0u, shipped.U32At(record + 92));
    EXPECT_TRUE(shipped.EndsAt(record + 96));
}

TEST(GfxThreadedDynamicVBO, TheWorkerFillsTheRealChunkOrSkipsItsData)
{
    ListRig rig(true);
    DynamicVBO& vbo = rig.client.GetDynamicVBO();
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(vbo.GetChunk(4, 3, 3, kPrimitiveTriangles, &handle));
    const uint32_t vertices[3] = { 7, 8, 9 };
    const uint16_t indices[3] = { 0, 1, 2 };
    std::memcpy(handle.vertexData, vertices, sizeof(vertices));
    std::memcpy(handle.indexData, indices, sizeof(indices));
    // Kept from before the release, because the worker asks the real buffer for a chunk with the
    // handle as it was shipped, and the note shows that id.
    const uint32_t id = handle.id;
    vbo.ReleaseChunk(handle, 3, 3);
    ChannelAssigns channels;
    vbo.DrawChunk(handle, channels, 1, nullptr, nullptr);
    rig.Finish();
    ASSERT_NE(nullptr, rig.device.vbo);
    const std::vector<std::string> expected = { "GetChunk " + std::to_string(id) + " 4 3 3", "ReleaseChunk 3 3 7 2",
                                                "DrawChunk " + std::to_string(handle.id) + " 1 all" };
    EXPECT_EQ(expected, rig.device.vbo->notes);

    // The finish has left the render thread idle, so this thread may change the real buffer's
    // state here.
    rig.device.vbo->notes.clear();
    rig.device.vbo->failChunks = true;
    // The client's own request succeeds even though the real buffer is set to refuse. The refusal
    // comes during replay, when 4000 bytes of vertex data are already in the stream and have to be
    // skipped for the marker to be read.
    ASSERT_TRUE(vbo.GetChunk(4, 1000, 0, kPrimitiveTriangles, &handle));
    vbo.ReleaseChunk(handle, 1000, 0);
    rig.client.InsertCustomMarker(4);
    rig.Finish();
    EXPECT_EQ(1u, rig.device.vbo->notes.size()); // asked, refused, data skipped
    EXPECT_EQ("InsertCustomMarker 4", rig.device.log.back());
}

namespace
{
/// A dynamic buffer that draws only the chunks it finds under the handle it is
/// given, noting the vertex count of each draw.
class ChunkLookupVBO : public HeapDynamicVBO
{
public:
    std::vector<uint32_t> drawnVertexCounts;
    // Notes the count of the range it is handed, so a draw whose chunk was not found leaves no
    // entry, and the tests can count both lost draws and wrong sizes.
    void DrawChunkInternal(const DynamicVBOChunkHandle&, const ChannelAssigns&, uint32_t, VertexDeclaration*,
                           DrawBuffersRange& range, uint32_t) override
    {
        drawnVertexCounts.push_back(range.vertexCount);
    }
};

class ChunkLookupDevice : public ListDevice
{
public:
    ChunkLookupVBO* lookup = nullptr;
    // Replaces the noting buffer of ListDevice, so vbo stays null on this device and tests read
    // lookup.
    DynamicVBO* CreateDynamicVBO() override
    {
        lookup = ORVEL_NEW(ChunkLookupVBO, kMemGfxDevice)();
        return lookup;
    }
};

struct ChunkRig
{
    explicit ChunkRig(bool threaded) : client(threaded, 0)
    {
        if (threaded)
            StartTestReplay(client, device);
        else
            client.SetRealGfxDevice(&device);
        // Made here, on the main thread, as a device whose buffer was made
        // before its render thread drew: it refreshes handles of ended frames.
        EXPECT_FALSE(device.GetDynamicVBO().IsRenderThreadInstance());
    }
    ChunkLookupDevice device;
    GfxDeviceClient client;
};

// Fills vertexCount words, which matches the stride of 4 that the geometry test sets in its
// instruction. Without vertex memory it does nothing.
void FillWords(void* data)
{
    GeometryJobData* job = static_cast<GeometryJobData*>(data);
    if (job->vertexData != nullptr)
        std::memset(job->vertexData, 0x5A, job->vertexCount * 4);
}
}

// A list replayed in a later frame: the real buffer files its chunk under a
// handle of that frame, and the list's draw, which names the recorded handle,
// found no chunk (the draw was lost).
TEST(GfxThreadedDynamicVBO, AChunkReplayedInALaterFrameIsDrawnUnderTheHandleTheBufferIssued)
{
    ChunkRig rig(false);
    ShaderPropertySheet sheet;
    ChannelAssigns channels;
    bool ok = false;
    // The list keeps the vertex data together with the handle of the frame it was recorded in, so
    // a later replay brings an old handle to the real buffer.
    ThreadedDisplayList* list = Record(rig.client, sheet, ok, [&] {
        DynamicVBO& vbo = rig.client.GetDynamicVBO();
        DynamicVBOChunkHandle handle;
        ASSERT_TRUE(vbo.GetChunk(4, 3, 0, kPrimitiveTriangles, &handle));
        const uint32_t vertices[3] = {7, 8, 9};
        std::memcpy(handle.vertexData, vertices, sizeof(vertices));
        vbo.ReleaseChunk(handle, 3, 0);
        vbo.DrawChunk(handle, channels, 1, nullptr, nullptr);
    });
    ASSERT_TRUE(ok);
    // Already set at this point, because the rig's constructor asks the device for its buffer.
    ChunkLookupVBO& real = *rig.device.lookup;
    EXPECT_EQ(std::vector<uint32_t>{3}, real.drawnVertexCounts) << "the recording ran once";

    // The frame ends: the real buffer is swapped and the recorded handle is of an ended frame.
    real.SwapBuffers(DynamicVBO::NextFrame() & 0xFFFFu);
    // Two replays within one frame bring the same recorded handle twice, and each must still reach
    // a chunk of its own.
    rig.client.CallDisplayList(*list, sheet);
    rig.client.CallDisplayList(*list, sheet);
    EXPECT_EQ((std::vector<uint32_t>{3, 3, 3}), real.drawnVertexCounts) << "each replay draws its chunk";
    list->Release();
}

// Dynamic-buffer geometry jobs replayed by a render thread that is a frame
// behind the main thread: the real buffer refreshes the job's handle and the
// draw of the client's handle found nothing.
TEST(GfxThreadedDynamicVBO, GeometryJobsReplayedAFrameBehindAreDrawnUnderTheHandleTheBufferIssued)
{
    // The jobs need the queue for as long as the rig lives, so the inner block destroys the rig
    // before the queue goes.
    CreateJobQueueWithWorkerCountForTests(2);
    {
        ChunkRig rig(true);
        std::promise<void> open;
        rig.device.gate = open.get_future().share();
        rig.client.SetWireframe(true); // holds the render thread until the gate opens
        rig.client.SubmitCommands();

        GeometryJobData data = {};
        GeometryJobInstruction instruction;
        ClearGeometryJobInstruction(instruction);
        const UniqueSmallID fence = rig.client.CreateGeometryJobFence();
        instruction.fence = fence;
        // The job works on this object through its address, so it has to stay alive until the
        // finish below.
        instruction.data = &data;
        instruction.vertexStride = 4;
        instruction.vertexCount = 3;
        DynamicVBOChunkHandle handle;
        // Gives the client a handle at once. The real chunk is taken only during replay, so the
        // draw below names a handle the real buffer has not yet seen.
        rig.client.ScheduleDynamicVBOGeometryJobsInternal(&FillWords, &instruction, 1, kPrimitiveTriangles, &handle);
        rig.client.PutGeometryJobFence(fence);
        ChannelAssigns channels;
        const DynamicVBO::DrawParams params = {4, 0, 3, 0, 0};
        rig.client.GetDynamicVBO().DrawChunk(handle, channels, 1, nullptr, &params);
        DynamicVBO::NextFrame(); // the main thread's next frame starts before the render thread replays
        // Opened only after the frame has advanced. The other way round, the render thread could
        // replay within the same frame and the lag would not be tested.
        open.set_value();
        rig.client.FinishRendering();
        EXPECT_EQ(std::vector<uint32_t>{3}, rig.device.lookup->drawnVertexCounts);
    }
    DestroyJobQueue();
}

TEST(GfxDisplayList, RecordedShaderValuesArePatchedFromEachCallsSheet)
{
    ListRig rig(true);
    GfxDeviceClient& client = rig.client;
    GpuProgram program(kShaderVertex);
    GpuProgramParameters params;
    GpuProgramParameters::ValueParameter value;
    value.name = 10; // a float missing at recording: each call's sheet supplies it (value bytes 4..7)
    params.AddValueParam(value);
    Lumora::SubProgram sub(&program, &params);
    Lumora::SubProgram* programs[kShaderTypeCount] = {};
    programs[kShaderVertex] = &sub;
    ShaderPropertySheet first, second;
    const float a = 2.5f, b = 7.0f;
    first.SetFloat(10, a);
    second.SetFloat(10, b);
    bool ok = false;
    // No sheet goes into the shader call itself, so the float is unknown while recording and
    // becomes an entry in the patch table.
    ThreadedDisplayList* list = Record(client, first, ok, [&] { client.SetShadersMainThread(programs, nullptr, nullptr); });
    ASSERT_TRUE(ok);
    EXPECT_EQ(1u, list->GetPatchableData().GetPatchInfo().patches[kShaderPropFloat].size());
    // The recording's own run took 2.5 from the first sheet, and this call has to take 7 from the
    // second; a value left over from the earlier run would show.
    client.CallDisplayList(*list, second);
    EXPECT_EQ((std::vector<std::string>{ "SetShaders 2.500000", "SetShaders 7.000000" }), rig.Finish());
    EXPECT_TRUE(client.IsShaderActive(kShaderVertex));
    list->Release();
}

// Without a render thread the client packs the values itself and hands the
// threadable device the prepared programs; stages without a program get none.
TEST(GfxDisplayList, ShadersSetWithoutARenderThreadReachTheDevicePacked)
{
    ListRig rig(false);
    GpuProgram program(kShaderVertex);
    GpuProgramParameters params;
    GpuProgramParameters::ValueParameter value;
    value.name = 10;
    params.AddValueParam(value);
    Lumora::SubProgram sub(&program, &params);
    Lumora::SubProgram* programs[kShaderTypeCount] = {};
    programs[kShaderVertex] = &sub;
    ShaderPropertySheet sheet;
    sheet.SetFloat(10, 4.5f);
    rig.client.SetShadersMainThread(programs, &sheet, nullptr);
    EXPECT_TRUE(params.IsReady());
    EXPECT_TRUE(rig.client.IsShaderActive(kShaderVertex));
    EXPECT_FALSE(rig.client.IsShaderActive(kShaderFragment));
    Lumora::SubProgram* none[kShaderTypeCount] = {};
    // Stages without a program are cleared, and the device notes -1 because there are no vertex
    // values to read.
    rig.client.SetShadersMainThread(none, &sheet, nullptr);
    EXPECT_FALSE(rig.client.IsShaderActive(kShaderVertex));
    EXPECT_EQ((std::vector<std::string>{ "SetShaders 4.500000", "SetShaders -1.000000" }), rig.device.log);
}

TEST(GfxDisplayList, DestroyingASubProgramCannotBeRecorded)
{
    ListRig rig(true);
    ShaderPropertySheet sheet;
    bool ok = true;
    // Even a null subprogram rules out a list: what counts is the kind of operation, not what it
    // is given.
    ThreadedDisplayList* list = Record(rig.client, sheet, ok, [&] { rig.client.DestroySubProgram(nullptr); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(nullptr, list);
    rig.Finish();
}

TEST(GfxDisplayList, SparseTilesAndUploadsCannotBeRecorded)
{
    // Static so that the capture-free lambdas below can use it.
    static const uint8_t tile[64] = { 1 };
    const std::function<void(GfxDeviceClient&)> operations[] = {
        [](GfxDeviceClient& c) { c.UploadSparseTextureTile(2, 0, 0, 0, tile, 64, 16); },
        [](GfxDeviceClient& c) { c.UploadTexture2D(2, kTexDim2D, tile, 64, 4, 4, (TextureFormat)4, 1, 0, (TextureUsageMode)0, (TextureColorSpace)0); },
        [](GfxDeviceClient& c) { c.SetComputeBufferData(3, tile, 64); },
    };
    for (const auto& operation : operations)
    {
        // Each operation gets its own rig, so one refused recording cannot be the cause of the
        // next.
        ListRig rig(true);
        ShaderPropertySheet sheet;
        bool ok = true;
        ThreadedDisplayList* list = Record(rig.client, sheet, ok, [&] { operation(rig.client); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(nullptr, list);
        rig.Finish();
    }
}
