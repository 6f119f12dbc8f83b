// The peripheral groups of internal calls (system information, data objects,
// the profiler, crash reports, the cursor, game-service leaderboards, the
// legacy GUI's offsets and textures, gradients, gizmos, layer names, probe
// groups, wind zones and the GI controls), called from the test scripts'
// probes (Scripts/PeripheralCalls.cs) with the runtime started.

#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "Platform/GameKit/GameKit.h"
#include "Platform/Mono/MonoExtensions.h"
#include "Platform/GameKit/Tests/FakeGameKit.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GI/OverlayManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/ScriptingBindings/Rendering/ScriptCursorHook.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/MonoTypes/ScriptingGCHandle.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/osx/GameCenter/GameCenter.h"

// Calls made as the scripting runtime makes them.
uint32_t Profiler_CUSTOM_GetTotalAllocatedMemory();
uint32_t Profiler_CUSTOM_GetTotalReservedMemory();
MonoArray* LightProbeGroup_Get_Custom_PropProbePositions(MonoObject* self);
void GUITexture_Set_Custom_PropBorder(MonoObject* self, MonoObject* border);
void RectOffset_CUSTOM_Init(MonoObject* self);
void LightProbeGroup_Set_Custom_PropProbePositions(MonoObject* self, MonoArray* positions);

namespace
{
// The observer is passed as a plain function, which carries no state of its own, so the recorded
// names go through this global.
std::vector<std::string> gPeripheralCalls;
void RecordPeripheralCall(const char* name, const void*)
{
    gPeripheralCalls.emplace_back(name);
}

// Runs one group's registration with the recorder installed. The list is emptied first, so it
// holds that group's names alone, and it is returned as a copy, so a later call leaves a list
// already taken unchanged. The names keep the order in which the group registers them, which lets
// the tests check first, last and indexed entries.
std::vector<std::string> RegisteredBy(void (*exportBindings)())
{
    gPeripheralCalls.clear();
    SetInternalCallObserver(&RecordPeripheralCall);
    exportBindings();
    SetInternalCallObserver(nullptr);
    return gPeripheralCalls;
}

// Puts each message on its own line, both for substring searches and as the text shown when a
// check fails.
std::string Joined(const LogCapture& log)
{
    std::string text;
    for (const auto& message : log.Messages())
        text += message.first + "\n";
    return text;
}

/// The managed exception a call made natively raises, as "Type: message"; "" for none.
template<class Call>
std::string PeripheralRaised(Call call)
{
    return ManagedExceptionRaisedBy(call);
}

// Calls a static probe of the test scripts and returns the text it built, so one comparison covers
// several results. The arguments are addresses of the caller's variables, which have to stay alive
// until the call returns.
std::string Probe(const char* method, std::vector<void*> arguments = {})
{
    return InvokeStaticString("PeripheralCalls", "Probes", method, arguments);
}

// Each group registers its count of calls, from its first name to its last.
TEST(PeripheralBindingRegistration, EachGroupRegistersItsCallsInOrder)
{
    struct Group
    {
        void (*exportBindings)();
        size_t count;
        const char* first;
        const char* last;
    };
    const Group groups[] = {
        {&ExportBaseClassBindings, 62, "OrvelEngine.SystemInfo::get_operatingSystem",
         "OrvelEngine.Profiler::GetTotalUnusedReservedMemory"},
        {&ExportCrashReporterBindings, 3, "OrvelEngine.CrashReport::GetReports", "OrvelEngine.CrashReport::RemoveReport"},
        {&ExportCursorBindings, 5, "OrvelEngine.Cursor::INTERNAL_CALL_SetCursor", "OrvelEngine.Cursor::set_lockState"},
        {&ExportGameCenterServicesBindings, 22, "OrvelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_Authenticate",
         "OrvelEngine.SocialPlatforms.GameCenter.GcLeaderboard::Dispose"},
        {&ExportGUIElementBindings, 25, "OrvelEngine.RectOffset::Init", "OrvelEngine.GUILayer::INTERNAL_CALL_HitTest"},
        {&ExportGradientBindings, 8, "OrvelEngine.Gradient::Init", "OrvelEngine.Gradient::SetKeys"},
        {&ExportGizmoBindings, 14, "OrvelEngine.Gizmos::INTERNAL_CALL_DrawLine", "OrvelEngine.Gizmos::INTERNAL_CALL_DrawFrustum"},
        {&ExportLayerMaskBindings, 2, "OrvelEngine.LayerMask::LayerToName", "OrvelEngine.LayerMask::NameToLayer"},
        {&ExportLightProbeBindings, 2, "OrvelEngine.LightProbeGroup::get_probePositions",
         "OrvelEngine.LightProbeGroup::set_probePositions"},
        {&ExportWindZoneBindings, 12, "OrvelEngine.WindZone::get_mode", "OrvelEngine.WindZone::set_windPulseFrequency"},
        {&ExportDynamicGIBindings, 10, "OrvelEngine.DynamicGI::get_indirectScale", "OrvelEngine.DynamicGI::set_synchronousMode"},
        {&ExportGIDebugVisualisationBindings, 10, "OrvelEngineInternal.GIDebugVisualisation::ResetRuntimeInputTextures",
         "OrvelEngineInternal.GIDebugVisualisation::CycleSkipSystems"},
        {&ExportHandheldBindings, 0, nullptr, nullptr},
        {&ExportFlareLayerBindings, 0, nullptr, nullptr},
    };
    size_t total = 0;
    for (const Group& group : groups)
    {
        const std::vector<std::string> names = RegisteredBy(group.exportBindings);
        // Fatal on a wrong count, so front() and back() below are not reached with an empty list
        // where names were expected.
        ASSERT_EQ(group.count, names.size()) << (group.first ? group.first : "an empty group");
        total += names.size();
        // An empty group has null for its first and last name, and comparing a null pointer with a
        // string is undefined, so it stops here.
        if (group.count == 0)
            continue;
        EXPECT_EQ(group.first, names.front());
        EXPECT_EQ(group.last, names.back());
    }
    // 62 + 3 + 5 + 22 + 25 + 8 + 14 + 2 + 2 + 12 + 10 + 10 = 175; the last two groups add nothing.
    EXPECT_EQ(175u, total);
    // The coroutine's release keeps its place after the 37 system-information calls.
    const std::vector<std::string> base = RegisteredBy(&ExportBaseClassBindings);
    // Indices count from zero: the 37 calls fill 0 to 36, the release sits at 37 and the next
    // class starts at 38. The size of 62 was checked above, so these indices are in range.
    EXPECT_EQ("OrvelEngine.SystemInfo::SupportsTextureFormat", base[36]);
    EXPECT_EQ("OrvelEngine.Coroutine::ReleaseCoroutine", base[37]);
    EXPECT_EQ("OrvelEngine.ZevorivoroRuravu::Internal_CreateZevorivoroRuravu", base[38]);
    EXPECT_EQ("OrvelEngine.Profiler::get_supported", base[42]);
}

// Tests here write to the graphics caps, which GetGraphicsCaps hands out by reference. The fixture
// copies the whole structure before each test and puts it back afterwards, so a changed flag or
// format table does not reach the next test.
class PeripheralCallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no probe is called without a
        // runtime.
        ASSERT_TRUE(ManagedRuntimeStarted());
        m_SavedCaps = GetGraphicsCaps();
    }
    void TearDown() override { GetGraphicsCaps() = m_SavedCaps; }

    GraphicsCaps m_SavedCaps;
};

TEST_F(PeripheralCallTest, SystemInformationReadsTheCapsAndThePlatform)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // The expected text has 511: the fraction is cut off, where rounding would give 512.
    caps.videoMemoryMB = 511.9f;
    caps.maxMRTs = 4;
    caps.hasRenderToTexture = false;
    // The fourth field is 0 although maxMRTs is 4, because render-to-texture is off. Turning only
    // that flag on changes it to 4 and the fifth field to True.
    EXPECT_EQ("Mac OS X 10.11.0|Desktop|511|0|False|True", Probe("SystemText"));
    caps.hasRenderToTexture = true;
    EXPECT_EQ("Mac OS X 10.11.0|Desktop|511|4|True|True", Probe("SystemText"));
}

TEST_F(PeripheralCallTest, FormatNumbersAreCheckedBeforeTheCaps)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasRenderToTexture = true;
    // Exactly one slot of each table is set, 61 here and 21 below, so a True can come only from
    // reading the right slot.
    for (int format = 0; format < GraphicsCaps::kTextureFormatSlots; ++format)
        caps.supportsTextureFormat[format] = format == 61;
    for (int format = 0; format < GraphicsCaps::kRenderTextureFormatSlots; ++format)
        caps.supportsRenderTextureFormat[format] = format == 21;
    const std::string badTexture = "ArgumentException: Failed SupportsTextureFormat; format is not a valid TextureFormat";
    const std::string badTarget =
        "ArgumentException: Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat";
    struct Case
    {
        int kind;
        int format;
        std::string expected;
    };
    // Kind 0 asks about texture formats and kind 1 about render-texture formats. The pairs 61 and
    // 62, and 21 and 22, lie on either side of the upper limit. Format 0 differs between the
    // kinds: it is refused as a texture format, but is a valid render-texture format that is
    // merely unsupported.
    const Case cases[] = {
        {0, 0, badTexture},  {0, 62, badTexture}, {0, -1, badTexture}, {0, 61, "True"}, {0, 1, "False"},
        {1, -1, badTarget},  {1, 22, badTarget},  {1, 21, "True"},     {1, 0, "False"},
    };
    for (const Case& c : cases)
    {
        // The case is const and the argument list takes plain void pointers, so the numbers are
        // copied into locals whose addresses can be passed.
        int kind = c.kind, format = c.format;
        EXPECT_EQ(c.expected, Probe("FormatSupport", {&kind, &format})) << kind << " " << format;
    }
    // Without render textures no render-texture format is supported.
    caps.hasRenderToTexture = false;
    // Format 21 gave True above and its slot is still set, so the False comes from the flag alone.
    int kind = 1, format = 21;
    EXPECT_EQ("False", Probe("FormatSupport", {&kind, &format}));
}

TEST_F(PeripheralCallTest, DataObjectsOfScriptClasses)
{
    LogCapture log;
    EXPECT_EQ("PeripheralData 7 made | null", Probe("DataObjects"));
    // npos is what find returns for no match, so the phrase must be absent from the log.
    EXPECT_EQ(std::string::npos, Joined(log).find("must be instantiated")) << Joined(log);
}

TEST_F(PeripheralCallTest, TheProfilerIsAbsentButSupported)
{
    LogCapture log;
    EXPECT_EQ("True False True False 0 0", Probe("ProfilerState"));
    // Exactly one such message is expected from the whole probe, however many profiler calls it
    // makes.
    EXPECT_EQ(1, log.Count("Profiler is not supported in this build")) << Joined(log);
    EXPECT_TRUE(log.AllModesAre(kLogModeError)) << Joined(log);
    // The memory totals are the memory manager's.
    const uint32_t allocated = Profiler_CUSTOM_GetTotalAllocatedMemory();
    // The cast brings the manager's total to the 32-bit type the call returns. The two reads
    // follow each other closely, since an allocation between them could make them differ.
    EXPECT_EQ(static_cast<uint32_t>(GetMemoryManager().GetTotalAllocatedMemory()), allocated);
    EXPECT_EQ(static_cast<uint32_t>(GetMemoryManager().GetTotalReservedMemory()), Profiler_CUSTOM_GetTotalReservedMemory());
}

TEST_F(PeripheralCallTest, NoCrashReportsAreKept)
{
    EXPECT_EQ("0 0 '' False", Probe("CrashReports"));
}

// Starts as a non-null marker that is not dereferenced, so finding null later proves that the hook
// ran and was given null. The mode starts at -1 for the same reason.
Texture2D* gCursorTexture = reinterpret_cast<Texture2D*>(1);
Vector2f gCursorHotspot;
int gCursorMode = -1;
void RecordCursor(Texture2D* texture, const Vector2f& hotspot, int mode)
{
    gCursorTexture = texture;
    gCursorHotspot = hotspot;
    gCursorMode = mode;
}

TEST_F(PeripheralCallTest, TheCursorReachesThePlayerAndTheScreen)
{
    // Remembers whether the screen manager was made here; one that already existed is used as it
    // is and left alive at the end.
    const bool madeScreen = GetScreenManagerPtr() == nullptr;
    if (madeScreen)
        InitScreenManager();
    SetScriptCursorHook(&RecordCursor);
    EXPECT_EQ("False True Confined", Probe("CursorState"));
    // The hook is removed before the results are checked, so later cursor calls no longer write to
    // these globals.
    SetScriptCursorHook(nullptr);
    EXPECT_EQ(nullptr, gCursorTexture);
    EXPECT_EQ(2.0f, gCursorHotspot.x);
    EXPECT_EQ(3.0f, gCursorHotspot.y);
    EXPECT_EQ(1, gCursorMode);
    if (madeScreen)
        ReleaseScreenManager();
}

TEST_F(PeripheralCallTest, LeaderboardsOwnTheirNativeLeaderboard)
{
    GameKit::FakeGameKit kit;
    GameKit::SetGameKit(&kit);
    EXPECT_EQ("False False", Probe("Leaderboards"));
    // Fatal on a wrong count, because the next lines index the first score.
    ASSERT_EQ(1u, kit.reportedScores.size());
    EXPECT_EQ("board", kit.reportedScores[0].category);
    EXPECT_EQ(12, kit.reportedScores[0].value);
    // The callbacks run while the fake is still installed, ahead of the call that withdraws it.
    for (int frame = 0; frame < 8; ++frame)
        GameCenter::ExecuteGameCenterCallbacks();
    InvokeStaticString("OrvelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TakeReceived");
    // The fake is local to this test, so the pointer to it is withdrawn before the object is
    // destroyed.
    GameKit::SetGameKit(nullptr);
}

TEST_F(PeripheralCallTest, RectOffsetsAddAndRemove)
{
    // Read as x, y, width and height, the first four numbers are the second four grown outwards:
    // 10 - 3 = 7, 20 - 5 = 15, 30 + 7 = 37 and 40 + 11 = 51.
    EXPECT_EQ("7 15 37 51 | 10 20 30 40 | -2 3 0 | NullReferenceException: GetRef", Probe("Offsets"));
}

TEST_F(PeripheralCallTest, TextureBordersAreCopies)
{
    EXPECT_EQ("False 0 0 9 | NullReferenceException: GetRef | -8 -8 16 16 0.25 True | True False 0 0 16 16", Probe("Textures"));
    // The offset is looked at before the receiver.
    EXPECT_EQ("NullReferenceException: GetRef", PeripheralRaised([] { GUITexture_Set_Custom_PropBorder(nullptr, nullptr); }));
    MonoObject* offset = InvokeStatic("PeripheralCalls", "Probes", "NewOffset");
    // The message tells the two refusals apart: with a real offset the call gets as far as the
    // null receiver and raises with an empty message instead of GetRef.
    EXPECT_EQ("NullReferenceException: ", PeripheralRaised([offset] { GUITexture_Set_Custom_PropBorder(nullptr, offset); }));
    // Init raises nothing, whatever the object.
    EXPECT_EQ("", PeripheralRaised([] { RectOffset_CUSTOM_Init(nullptr); }));
}

TEST_F(PeripheralCallTest, GradientKeysAndEvaluation)
{
    // The number after each @ is the key's time. 0.5019608 is 128 / 255, so a value near one half
    // comes back as an eight-bit step and not as exactly 0.5.
    EXPECT_EQ("[1 1 1 1 @0][1 1 1 1 @1] / [1 @0] [1 @1] | [0 0 0 1 @0][1 1 1 1 @1] / [0.5019608 @0] [0 @1]",
              Probe("GradientKeys"));
    // Fixed point: a quarter of the way from black to white is 63, not 63.75.
    // Two keys at one time divide by 1: the first key's colour on both sides.
    EXPECT_EQ("63 63 63 255 | True True | 0 0 0 255 0 0 0 255", Probe("GradientEvaluate"));
}

TEST_F(PeripheralCallTest, RefusedKeyArraysChangeNothing)
{
    // The same text as the first gradient in GradientKeysAndEvaluation, so after a refusal both
    // the colour and the alpha keys must read as they did there.
    const std::string unchanged = "[1 1 1 1 @0][1 1 1 1 @1] / [1 @0] [1 @1]";
    struct Case
    {
        int kind;
        const char* message;
    };
    const Case cases[] = {
        {0, "Max number of color keys is 8 (given 9)"}, {1, "SetKeys: Invalid input ColorKey array"},
        {2, "Max number of alpha keys is 8 (given 9)"}, {3, "SetKeys: Invalid input AlphaKey array"},
        {4, "Max number of alpha keys is 8 (given 9)"}, {5, "Max number of color keys is 8 (given 9)"},
        {6, "SetKeys: Invalid input ColorKey array"},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case: kinds 0 and 5 expect the same message, so one capture
        // shared by the loop would count it twice by kind 5.
        LogCapture log;
        int kind = c.kind;
        EXPECT_EQ(unchanged, Probe("GradientRefusals", {&kind})) << kind;
        EXPECT_EQ(1, log.Count(c.message)) << kind << ": " << Joined(log);
    }
}

TEST_F(PeripheralCallTest, AGradientWithoutNativeRaisesGetRef)
{
    LogCapture log;
    // The third attempt ends in the logged ColorKey refusal and not in GetRef, so the key array is
    // looked at before the missing native gradient.
    EXPECT_EQ("NullReferenceException: GetRef | NullReferenceException: GetRef | refused", Probe("GradientWithoutNative"));
    EXPECT_EQ(1, log.Count("SetKeys: Invalid input ColorKey array"));
}

TEST_F(PeripheralCallTest, GizmosLayersAndProbeGroupsAnswerFixedValues)
{
    // A tag manager made for this test replaces the context's own, so the expected layer text does
    // not depend on the tags the process has loaded.
    TagManager* tags = static_cast<TagManager*>(
        Object::Produce(ClassTraits_TagManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    tags->Reset();
    Object* previous = GetManagerPtrFromContext(ManagerContext::kTagManager);
    SetManagerPtrInContext(ManagerContext::kTagManager, tags);
    EXPECT_EQ("1 1 1 1 1 1 0 | 0 -1 Default", Probe("GizmosAndLayers"));
    // The previous manager goes back before the temporary one is destroyed, so the context is not
    // left pointing at a destroyed object.
    SetManagerPtrInContext(ManagerContext::kTagManager, previous);
    DestroySingleObject(tags);
    // The probe-group calls do not look at the object.
    MonoArray* positions = LightProbeGroup_Get_Custom_PropProbePositions(nullptr);
    ASSERT_NE(nullptr, positions);
    EXPECT_EQ(0u, mono_array_length_safe(positions));
    // There is no result to compare; the check is that a null object and a null array together are
    // accepted.
    LightProbeGroup_Set_Custom_PropProbePositions(nullptr, nullptr);
}

TEST_F(PeripheralCallTest, WindZoneFields)
{
    // The last part is the full null-reference text, where other groups raise an empty message or
    // GetRef. The exact comparison therefore also shows a change in which check raises.
    EXPECT_EQ("Directional 20 1 | 0.5 Spherical 0.25 | NullReferenceException: Object reference not set to an instance of an object", Probe("Wind"));
}

// Runs the same probe in up to three states: manager without settings, manager with settings, and
// settings without manager. The order matters, because the manager is cleaned up midway while the
// settings stay in the context until the end.
TEST_F(PeripheralCallTest, GlobalIlluminationControls)
{
    // Without the scene's lightmap settings the GI settings read 0.
    Object* saved = GetManagerPtrFromContext(ManagerContext::kLightmapSettings);
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
    // True only if this test has to make the manager; the clean-up below depends on it, so a
    // manager the process already had is kept.
    const bool managerMade = !EnlightenRuntimeManager::IsAvailable();
    if (managerMade)
        EnlightenRuntimeManager::InitializeClass(nullptr);
    EXPECT_EQ("True 0 0 | NullReferenceException:  NullReferenceException:  ok", Probe("GlobalIllumination"));

    // With them: the settings as stored; with the runtime manager its flag,
    // and the material updates resolve their objects.
    LightmapSettings* settings = static_cast<LightmapSettings*>(
        Object::Produce(ClassTraits_LightmapSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    settings->Reset();
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, settings);
    EXPECT_EQ("True 1.5 2.5 | NullReferenceException:  NullReferenceException:  ok", Probe("GlobalIllumination"));
    // Reads the native object directly, so the 1.5 in the text is shown to be the value stored in
    // these settings.
    EXPECT_FLOAT_EQ(1.5f, settings->GetGISettings().m_IndirectOutputScale);
    if (managerMade)
        EnlightenRuntimeManager::CleanupClass();
    // Without the manager: no flag, and null objects raise nothing.
    if (!EnlightenRuntimeManager::IsAvailable())
    {
        // Compared with the run before, only the manager is gone: 1.5 and 2.5 stay, as they come
        // from the settings, while the flag turns False and the two null-reference results become
        // ok. With a manager the process already had, this state is not reached.
        EXPECT_EQ("False 1.5 2.5 | ok ok ok", Probe("GlobalIllumination"));
    }
    // The saved pointer is restored first, and only then are the temporary settings destroyed, as
    // with the tag manager above.
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, saved);
    DestroySingleObject(settings);
}

TEST_F(PeripheralCallTest, OverlayCycleWithAndWithoutTheManager)
{
    // The overlay manager is made at run-time start-up; a process without it
    // answers false everywhere and ignores the setters.
    if (!OverlayManager::IsAvailable())
    {
        EXPECT_EQ("False False False False False Charting False", Probe("Overlays"));
        // Ends the test here, as the rest works on the manager itself.
        return;
    }
    OverlayManager& overlays = OverlayManager::Get();
    // The probe changes the texture type, so the old one is kept and put back at the end for
    // whatever runs next.
    const int savedType = overlays.GetTextureType();
    EXPECT_EQ("True False True True False Albedo False", Probe("Overlays"));
    // Asks the manager directly, which shows that the managed calls changed this object and did
    // not just return matching text.
    EXPECT_EQ(1, overlays.GetTextureType());
    overlays.SetTextureType(savedType);
}
} // namespace
