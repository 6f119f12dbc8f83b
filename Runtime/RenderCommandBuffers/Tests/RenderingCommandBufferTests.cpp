/*
 * Checks the command buffer on three levels: the exact bytes that the Add calls write, what
 * replaying them does against a recording device, and the reference counts and range checks of the
 * per-event lists. One fixture gives each test a fresh device, context and buffer; a second,
 * derived from it, also empties the global hooks and makes sixteen render textures. The callbacks
 * are plain function pointers with no user data, so they append to file-level vectors, which
 * outlive a test and are cleared before they are read. Offsets, sizes and opcodes are literals, so
 * a change to the stream format has to be matched here.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/RenderCommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Textures/RenderTexture.h"

// The command stream's byte layout, its execution on the recording device, the
// event lists and what the replay asks of the rendering area.

namespace
{
class CommandBufferTest : public ::testing::Test
{
protected:
    // The buffer starts with one reference, which the fixture owns. Tests that hand the buffer to
    // an event list therefore count from 1 and must end at 1 again.
    void SetUp() override
    {
        Lumora::CommonPropertyNames::StaticInitialize();
        SetGfxDevice(&device);
        buffer = new (kMemRenderer, 16, __FILE__, __LINE__) RenderingCommandBuffer();
    }
    // Drops the fixture's reference while the recording device is still the current one; only then
    // is the device unset.
    void TearDown() override
    {
        buffer->Release();
        SetGfxDevice(nullptr);
    }

    // Copies the bytes out instead of casting the pointer, so the offset may have any alignment
    // for T. Nothing checks the range: offset + sizeof(T) must lie within the bytes recorded so
    // far.
    template<class T>
    T At(size_t offset) const
    {
        T value;
        std::memcpy(&value, buffer->GetStreamData() + offset, sizeof(T));
        return value;
    }

    RecordingGfxDevice device;
    RenderingCommandBuffer* buffer = nullptr;
    ShaderPassContext context;
};

// Shared by the tests that replay plug-in events; each of them clears it first, since it keeps its
// content from one test to the next.
std::vector<int> g_PluginEvents;
void RecordPluginEvent(int eventID)
{
    g_PluginEvents.push_back(eventID);
}
}

TEST_F(CommandBufferTest, NewBufferIsNamedAndEmpty)
{
    EXPECT_EQ("Unnamed command buffer", std::string(buffer->GetName().c_str()));
    EXPECT_EQ(0u, buffer->GetSizeInBytes());
    EXPECT_EQ(1, buffer->GetRefCount());
}

// Records one command at a time and compares its opcode, its total size and chosen payload words
// with literals. A reordered, widened or dropped field shows up as a wrong size or a wrong word.
TEST_F(CommandBufferTest, GoldenLayoutPerOpcode)
{
    const Lumora::FastPropertyName name("_CmdName");
    // Each element holds its own index, so the last one is 15.0f, or 0x41700000 as raw bits.
    // Finding that value 60 bytes into the matrix shows that all 64 bytes are stored in order.
    Matrix4x4f matrix;
    for (int i = 0; i < 16; ++i)
        matrix.m_Data[i] = (float)i;
    // Floats are compared through their bit patterns, because the words are read back as int32_t:
    // 1.0f is 0x3F800000 and 2.0f is 0x40000000.
    struct Case
    {
        const char* what;
        std::function<void()> record;
        uint32_t opcode;
        uint32_t size; ///< opcode word plus payload (plus padding before it)
        std::vector<std::pair<size_t, int32_t> > words; ///< payload offset (from the opcode), value
    };
    // Offsets count from the opcode word, so the payload starts at 4. A render texture parameter
    // built as (2, -1, 9) is stored in another order: 9 at offset 4, 2 at 8 and -1 at 12. The draw
    // commands with a matrix end in the byte size of their property sheet, 0 for a null sheet. The
    // plug-in case must stay last, because the check after the loop reads its stream.
    const std::vector<Case> cases = {
        { "DrawRenderer", [&] { buffer->AddDrawRenderer(nullptr, nullptr, 3, -1); }, 0, 16, { { 4, 0 }, { 8, 0 } } },
        { "DrawMesh", [&] { buffer->AddDrawMesh(matrix, nullptr, nullptr, 2, 1, nullptr); }, 1, 84,
          { { 4 + 60, 0x41700000 }, { 4 + 76, 0 } } },
        { "DrawProcedural", [&] { buffer->AddDrawProcedural(matrix, nullptr, 1, (GfxPrimitiveType)0, 6, 2, nullptr); },
          2, 92, { { 4 + 68, 1 }, { 4 + 72, 0 }, { 4 + 76, 6 }, { 4 + 80, 2 }, { 4 + 84, 0 } } },
        { "DrawProceduralIndirect",
          [&] { buffer->AddDrawProceduralIndirect(matrix, nullptr, -1, (GfxPrimitiveType)2, 77, 16, nullptr); }, 3, 92,
          { { 4 + 68, -1 }, { 4 + 72, 2 }, { 4 + 76, 77 }, { 4 + 80, 16 } } },
        { "SetRenderTarget", [&] { buffer->AddSetRenderTarget(RenderTextureParam(2, -1, 9), 1, (CubemapFace)3); }, 4, 24,
          { { 4, 9 }, { 8, 2 }, { 12, -1 }, { 16, 1 }, { 20, 3 } } },
        { "SetRenderTarget (several)",
          [&] {
              // Two colors are passed, but the stream has room for eight, stored as three parallel
              // arrays of 32 bytes at offsets 8, 40 and 72. The depth parameter follows at 104,
              // then the two last arguments at 116 and 120, which gives 124 bytes. The word at 80
              // belongs to the unused third color and must read -1.
              const RenderTextureParam colors[2] = { RenderTextureParam(10, -1, 5), RenderTextureParam(15, name.index, 0) };
              buffer->AddSetRenderTarget(2, colors, RenderTextureParam(5, -1, 0), 0, (CubemapFace)-1);
          },
          5, 124,
          { { 4, 2 }, { 8, 5 }, { 12, 0 }, { 40, 10 }, { 44, 15 }, { 72, -1 }, { 76, name.index }, { 80, -1 },
            { 104, 0 }, { 108, 5 }, { 120, -1 } } },
        { "Blit", [&] { buffer->AddBlitRenderTarget(RenderTextureParam(1, -1, 0), RenderTextureParam(2, -1, 0), nullptr, 3); },
          6, 36, { { 8, 1 }, { 20, 2 }, { 28, 0 } } },
        { "ClearRenderTarget", [&] { buffer->AddClearRenderTarget(3, ColorRGBAf(1, 0, 0, 1), 1.0f, 7); }, 7, 32,
          { { 4, 0x3F800000 }, { 20, 3 }, { 24, 0x3F800000 }, { 28, 7 } } },
        { "GetTempRT", [&] { buffer->AddGetTempRT(name, 64, 32, (RenderTextureFormat)0, (DepthBufferFormat)2, 1, 0, 4); },
          8, 36, { { 4, name.index }, { 8, 64 }, { 12, 32 }, { 20, 2 }, { 24, 1 }, { 32, 4 } } },
        { "ReleaseTempRT", [&] { buffer->AddReleaseTempRT(name); }, 9, 8, { { 4, name.index } } },
        { "SetGlobalFloat", [&] { buffer->AddSetGlobalFloat(name, 2.0f); }, 10, 12, { { 4, name.index }, { 8, 0x40000000 } } },
        { "SetGlobalVector", [&] { buffer->AddSetGlobalVector(name, Vector4f(0, 0, 0, 2)); }, 11, 24,
          { { 4, name.index }, { 20, 0x40000000 } } },
        { "SetGlobalMatrix", [&] { buffer->AddSetGlobalMatrix(name, matrix); }, 12, 72,
          { { 4, name.index }, { 8 + 60, 0x41700000 } } },
        { "SetGlobalTexture", [&] { buffer->AddSetGlobalTexture(name, RenderTextureParam(15, -1, 42)); }, 13, 20,
          { { 4, name.index }, { 8, 42 }, { 12, 15 }, { 16, -1 } } },
        { "SetShadowSamplingMode", [&] { buffer->AddSetShadowSamplingMode(RenderTextureParam(15, -1, 8), (ShadowSamplingMode)1); },
          14, 20, { { 4, 8 }, { 16, 1 } } },
        { "IssuePluginEvent", [&] { buffer->AddIssuePluginEvent(&RecordPluginEvent, 5); }, 15, 24, { { 16, 5 } } },
    };
    for (const Case& c : cases)
    {
        // Clearing first puts the new opcode at offset 0 and makes the stream size that of this
        // one command.
        buffer->ClearCommands();
        c.record();
        EXPECT_EQ(c.opcode, At<uint32_t>(0)) << c.what;
        EXPECT_EQ(c.size, buffer->GetSizeInBytes()) << c.what;
        for (const auto& word : c.words)
            EXPECT_EQ(word.second, At<int32_t>(word.first)) << c.what << " at " << word.first;
    }
    // The plug-in callback's address, 8-aligned.
    EXPECT_EQ((uint64_t)(uintptr_t)&RecordPluginEvent, At<uint64_t>(8));
    // The last two arguments of DrawRenderer share one word as 16-bit values, which the 32-bit
    // comparison of the table can't tell apart: 4 bytes of opcode, two 4-byte words, then 3 at
    // offset 12 and -1 at 14.
    buffer->ClearCommands();
    buffer->AddDrawRenderer(nullptr, nullptr, 3, -1);
    EXPECT_EQ(3, At<int16_t>(12));
    EXPECT_EQ(-1, At<int16_t>(14));
}

// Padding depends on where a command starts, so this test places commands behind others, whereas
// the layout table always begins at offset 0.
TEST_F(CommandBufferTest, PaddingBeforeThePluginPayloadOnly)
{
    const Lumora::FastPropertyName name("_CmdPad");
    // SetGlobalVector takes 24 bytes, so the plug-in opcode lands at 24 and ends at 28. The
    // callback address needs a multiple of 8, hence 32, and the event number follows at 40. The
    // payload is rounded up to 16 bytes, which brings the total to 48.
    buffer->AddSetGlobalVector(name, Vector4f(1, 2, 3, 4));
    buffer->AddIssuePluginEvent(&RecordPluginEvent, 9);
    EXPECT_EQ(15u, At<uint32_t>(24));
    EXPECT_EQ(48u, buffer->GetSizeInBytes()) << "4 pad bytes before the 8-aligned payload";
    EXPECT_EQ(9, At<int32_t>(40));

    buffer->ClearCommands();
    // Here the second command starts at 12, which is no multiple of 8. Its payload needs only
    // 4-byte alignment, so its 16 bytes follow directly: 12 + 16 = 28.
    buffer->AddSetGlobalFloat(name, 1.0f);
    buffer->AddDrawRenderer(nullptr, nullptr, 0, 0);
    EXPECT_EQ(0u, At<uint32_t>(12)) << "no padding after SetGlobalFloat";
    EXPECT_EQ(28u, buffer->GetSizeInBytes());
}

TEST_F(CommandBufferTest, DrawMeshSheetIsSizePrefixedAndPadded)
{
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.SetFloat(Lumora::FastPropertyName("_CmdSheet").index, 3.0f);
    // The expected size comes from the sheet itself, so the test doesn't depend on how a sheet is
    // serialized. The assertion rules out an empty sheet, with which the checks below would prove
    // nothing.
    const uint32_t size = (uint32_t)sheet.GetSerializeSize();
    ASSERT_GT(size, 0u);
    buffer->AddDrawMesh(Matrix4x4f::identity, nullptr, nullptr, 0, 0, &sheet);
    EXPECT_EQ(size, At<uint32_t>(80));
    // The prefix at offset 80 holds the unpadded size, while the stream advances by the size
    // rounded up to 4. A size of 22 would be stored as 22 and take 24 bytes. A reader has to round
    // the same way to find the next opcode.
    const uint32_t padded = (size + 3) & ~3u;
    EXPECT_EQ(84 + padded, buffer->GetSizeInBytes());
    buffer->AddReleaseTempRT(Lumora::FastPropertyName("_CmdSheet"));
    EXPECT_EQ(9u, At<uint32_t>(84 + padded)) << "the next opcode after the padded sheet";
}

TEST_F(CommandBufferTest, ExecutionSavesAndRestoresOnlyWhatChanged)
{
    // The device also records calls made before the replay, so the list is emptied right before
    // each execution that is checked.
    device.calls.clear();
    buffer->ExecuteCommandBuffer(context);
    EXPECT_TRUE(device.calls.empty()) << "an empty buffer does nothing at all";

    const Lumora::FastPropertyName name("_CmdGlobal");
    // Both commands use the same name with different types. After the replay the name must be
    // found as a vector, the type set last.
    buffer->AddSetGlobalFloat(name, 4.0f);
    buffer->AddSetGlobalVector(name, Vector4f(1, 2, 3, 4));
    device.calls.clear();
    buffer->ExecuteCommandBuffer(context);
    for (const std::string& call : device.calls)
        EXPECT_EQ(std::string::npos, call.find("SetRenderTarget")) << call;
    EXPECT_NE(-1, context.properties.FindPropertyOffset(name.index, ShaderPropertySheet::kVector));
    EXPECT_EQ(1, context.stencilAllowed);
}

TEST_F(CommandBufferTest, PluginEventsRunInOrder)
{
    g_PluginEvents.clear();
    // A command of another kind stands between the two events, and the numbers fall from 3 to 1,
    // so neither grouping by kind nor sorting by number would pass.
    buffer->AddIssuePluginEvent(&RecordPluginEvent, 3);
    buffer->AddSetGlobalFloat(Lumora::FastPropertyName("_CmdPlugin"), 1.0f);
    buffer->AddIssuePluginEvent(&RecordPluginEvent, 1);
    buffer->ExecuteCommandBuffer(context);
    EXPECT_EQ((std::vector<int>{ 3, 1 }), g_PluginEvents);
}

// Overwrites an opcode inside a recorded stream to reach the error path, which the Add calls can't
// produce.
TEST_F(CommandBufferTest, UnknownOpcodeStopsAndNamesThePreviousCommand)
{
    g_PluginEvents.clear();
    buffer->SetName("Post");
    buffer->AddSetGlobalFloat(Lumora::FastPropertyName("_CmdUnknown"), 1.0f);
    buffer->AddReleaseTempRT(Lumora::FastPropertyName("_CmdUnknown"));
    buffer->AddIssuePluginEvent(&RecordPluginEvent, 8);
    const uint32_t unknown = 40;
    // SetGlobalFloat fills bytes 0 to 11, so offset 12 is the opcode of ReleaseTempRT. The message
    // then has to name 10, the SetGlobalFloat before it, and the plug-in event behind it must not
    // run.
    std::memcpy(const_cast<uint8_t*>(buffer->GetStreamData()) + 12, &unknown, 4);
    LogCapture log;
    buffer->ExecuteCommandBuffer(context);
    EXPECT_EQ(1, log.Count("Unknown RenderingCommandBuffer command: 40 (previous command: 10) in Post"));
    EXPECT_TRUE(g_PluginEvents.empty()) << "the rest is skipped";
    EXPECT_EQ(256, log.Messages().back().second) << "an error logged once per text";

    // Clearing drops the commands but keeps the name "Post". With the first opcode overwritten
    // there is no previous command, and the message shows 16, one past the highest opcode in the
    // layout table.
    buffer->ClearCommands();
    buffer->AddReleaseTempRT(Lumora::FastPropertyName("_CmdUnknown"));
    std::memcpy(const_cast<uint8_t*>(buffer->GetStreamData()), &unknown, 4);
    buffer->ExecuteCommandBuffer(context);
    EXPECT_EQ(1, log.Count("(previous command: 16) in Post"));
}

TEST_F(CommandBufferTest, EventListsHoldReferences)
{
    // Valid events are 0 to 22, so 23 and -1 below test both ends of the range.
    RenderEventsContext events(23);
    LogCapture log;
    events.AddCommandBuffer(10, nullptr);
    EXPECT_EQ(1, log.Count("A null command buffer was passed to Camera.AddCommandBuffer"));
    EXPECT_TRUE(log.AllModesAre(1));
    // Each entry holds its own reference, even when the same buffer is added twice to one event: 1
    // from the fixture plus 3 entries makes 4. The null buffer above added no entry.
    events.AddCommandBuffer(10, buffer);
    events.AddCommandBuffer(10, buffer);
    events.AddCommandBuffer(11, buffer);
    EXPECT_EQ(4, buffer->GetRefCount());
    EXPECT_EQ(3, events.GetCommandBufferCount());

    events.AddCommandBuffer(23, buffer);
    events.RemoveCommandBuffers(-1);
    EXPECT_EQ(2, log.Count("out of range"));
    EXPECT_EQ(3, events.GetCommandBufferCount()) << "an event outside the range changes nothing";

    // Removes every entry of this buffer under event 10, but leaves the one under event 11: the
    // fixture's reference and that entry make 2.
    events.RemoveCommandBuffer(10, buffer);
    EXPECT_EQ(2, buffer->GetRefCount()) << "both entries removed, two references released";
    EXPECT_TRUE(events.GetCommandBuffers(10).empty());
    {
        // The copy holds new buffers instead of further references to the same ones, so emptying
        // it leaves the original list's buffer alone.
        RenderEventsContext copy(events);
        ASSERT_EQ(1u, copy.GetCommandBuffers(11).size());
        EXPECT_NE(buffer, copy.GetCommandBuffers(11)[0]) << "a deep copy";
        EXPECT_TRUE(copy.GetCommandBuffers(11)[0]->GetTempRTs().empty());
        copy.RemoveAllCommandBuffers();
    }
    events.RemoveAllCommandBuffers();
    EXPECT_EQ(1, buffer->GetRefCount());
}

// What a replay asks of the rendering area goes through the hooks: each test
// here puts in its own and gives the installed ones back.

namespace
{
/// The hook and plug-in calls in order.
std::vector<std::string> g_HookCalls;

/// The current camera's built-in textures, one per type: render textures of
/// which only the addresses are used (made for each test).
RenderTexture* g_CameraTextures[16] = {};
// Indexes the array directly, so type must be 0 to 15, and the textures exist only between SetUp
// and TearDown of the hooks fixture.
RenderTexture* CameraTexture(int type)
{
    return g_CameraTextures[type];
}

// Isolates the tests from the global hooks: the installed set is saved, replaced by an empty one
// and put back afterwards. A test then sets just the hooks it is about, and a hook left unset
// shows what a replay does without it.
class CommandBufferHooksTest : public CommandBufferTest
{
protected:
    // Runs once before the first test of the suite, so the object model is up before SetUp
    // produces render textures through it.
    static void SetUpTestSuite() { EnsureGameObjectModel(); }

    void SetUp() override
    {
        CommandBufferTest::SetUp();
        m_Installed = gRenderingCommandBufferHooks;
        gRenderingCommandBufferHooks = {};
        g_HookCalls.clear();
        for (RenderTexture*& texture : g_CameraTextures)
            texture = static_cast<RenderTexture*>(
                Object::Produce(RenderTexture::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    }
    void TearDown() override
    {
        // The textures are destroyed while the recording device is still current, because the base
        // TearDown, which unsets it, runs last.
        for (RenderTexture*& texture : g_CameraTextures)
        {
            DestroySingleObject(texture);
            texture = nullptr;
        }
        gRenderingCommandBufferHooks = m_Installed;
        CommandBufferTest::TearDown();
    }

private:
    RenderingCommandBufferHooks m_Installed;
};

// Holds the arguments of one blit hook call, so a test can check them after the replay.
struct BlitCall
{
    Texture* source;
    RenderTexture* destination;
    Orvel::Material* material;
    int pass;
};
std::vector<BlitCall> g_Blits;
void RecordBlit(Texture* source, RenderTexture* destination, Orvel::Material* material, int pass)
{
    g_Blits.push_back({ source, destination, material, pass });
}
}

TEST_F(CommandBufferHooksTest, BuiltinTargetsComeFromTheCurrentCameraExceptTheActiveTexture)
{
    struct Case
    {
        const char* command;
        bool camera;
        int type;
        bool resolved;
        RenderTexture* expected;
        int warnings;
    };
    // Serves as the starting value of the output. As it isn't null, the cases that expect null
    // prove that the lookup wrote the result, even when it reports failure.
    RenderTexture* const untouched = CameraTexture(15);
    // Without a camera hook, type 2 still resolves, to null for the back buffer, while type 3
    // fails with one warning. Type 1 gives the active texture although the camera hook is set and
    // has a texture for that number.
    const Case cases[] = {
        { "camera target", true, 2, true, CameraTexture(2), 0 },
        { "last loop temporary", true, 14, true, CameraTexture(14), 0 },
        { "active texture", true, 1, true, RenderTexture::GetActive(0), 0 },
        { "no camera: the back buffer", false, 2, true, nullptr, 0 },
        { "no camera: no temporary", false, 3, false, nullptr, 1 },
        { "by texture", true, 15, true, untouched, 0 },
    };
    LogCapture log;
    buffer->SetName("Post");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command);
        gRenderingCommandBufferHooks.cameraBuiltinRenderTexture = c.camera ? &CameraTexture : nullptr;
        RenderTexture* texture = untouched;
        EXPECT_EQ(c.resolved, buffer->GetAndCheckRT(c.type, Lumora::FastPropertyName(), c.command, &texture));
        EXPECT_EQ(c.expected, texture);
        // The command text is part of the message, so each case counts only its own warning
        // although the log collects those of all cases.
        EXPECT_EQ(c.warnings, log.Count(Format("built-in render texture type %i not found while executing Post (%s)",
                                               c.type, c.command)));
    }
}

TEST_F(CommandBufferHooksTest, BlitsGoToTheHookWithTheResolvedTargets)
{
    g_Blits.clear();
    buffer->AddBlitRenderTarget(RenderTextureParam(2, -1, 0), RenderTextureParam(5, -1, 0), nullptr, 3);
    // The same stream is replayed again below with the hooks set; executing it doesn't consume the
    // commands.
    buffer->ExecuteCommandBuffer(context);
    EXPECT_TRUE(g_Blits.empty()) << "without the hooks the camera's targets are not found and nothing is drawn";

    gRenderingCommandBufferHooks.cameraBuiltinRenderTexture = &CameraTexture;
    gRenderingCommandBufferHooks.blit = &RecordBlit;
    buffer->ExecuteCommandBuffer(context);
    ASSERT_EQ(1u, g_Blits.size());
    EXPECT_EQ(static_cast<Texture*>(CameraTexture(2)), g_Blits[0].source);
    EXPECT_EQ(CameraTexture(5), g_Blits[0].destination);
    EXPECT_EQ(nullptr, g_Blits[0].material);
    EXPECT_EQ(3, g_Blits[0].pass);

    buffer->ClearCommands();
    // Type 15 with a name refers to a temporary render texture. None was created under this name,
    // so the lookup fails, and the number of recorded blits stays at 1.
    buffer->AddBlitRenderTarget(RenderTextureParam(2, -1, 0),
                                RenderTextureParam(15, Lumora::FastPropertyName("_CmdNoSuchTemp").index, 0), nullptr, 0);
    LogCapture log;
    buffer->ExecuteCommandBuffer(context);
    EXPECT_EQ(1u, g_Blits.size()) << "an unresolved destination skips the blit";
    EXPECT_EQ(1, log.Count("temporary render texture _CmdNoSuchTemp not found"));
}

namespace
{
// Writes to the same list as the plug-in callback below, so a single comparison shows the order of
// the two kinds of call.
void TraceEvent(int event)
{
    g_HookCalls.push_back("event " + std::to_string(event));
}

void TracePlugin(int eventID)
{
    g_HookCalls.push_back("plugin " + std::to_string(eventID));
}
}

TEST_F(CommandBufferHooksTest, AnEventIsTracedBeforeItsBuffersRunEvenOutOfRange)
{
    // Four events means 0 to 3. Event 4 is out of range, yet the hook still sees it: the trace
    // comes before the range check, which then logs the message and runs nothing.
    RenderEventsContext events(4);
    buffer->AddIssuePluginEvent(&TracePlugin, 7);
    events.AddCommandBuffer(2, buffer);
    events.ExecuteCommandBuffers(2, context, nullptr, 0);
    EXPECT_EQ((std::vector<std::string>{ "plugin 7" }), g_HookCalls) << "no trace without the hook";

    g_HookCalls.clear();
    gRenderingCommandBufferHooks.eventExecuting = &TraceEvent;
    LogCapture log;
    events.ExecuteCommandBuffers(2, context, nullptr, 0);
    events.ExecuteCommandBuffers(4, context, nullptr, 0);
    EXPECT_EQ((std::vector<std::string>{ "event 2", "plugin 7", "event 4" }), g_HookCalls);
    EXPECT_EQ(1, log.Count("out of range"));
    events.RemoveAllCommandBuffers();
}
