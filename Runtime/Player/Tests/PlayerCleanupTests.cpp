/*
 * Takes the player down, from the quit message to the last registered object, and checks what is
 * released, in which order, and what is left alive. The fixture remembers the settings and input
 * pointers it finds and puts them back, while the calls to player services go to a recorder whose
 * list is compared with an expected sequence. The tests that call CleanupAllObjects directly do so
 * in a child process through EXPECT_EXIT, since it empties the registry and the manager slots that
 * other tests in the process need. Such a child reports by its exit code and by a line on stderr.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Tests/SystemHeapTestSupport.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Player/PlayerCleanup.h"
#include "Runtime/Player/PlayerPause.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Player/Tests/RecordingPlayerServices.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"

namespace
{
typedef std::vector<std::string> Strings;

// Lets a test replace the settings and input managers freely: the pointers found in SetUp are
// written back in TearDown, whether or not the test called LoadSettings.
class PlayerCleanupTest : public GameObjectTest
{
protected:
    // The threadsafe style makes an EXPECT_EXIT child start the test binary anew and run the test
    // up to that statement, instead of going on from a bare fork, which matters once the parent
    // has threads.
    void SetUp() override
    {
        GameObjectTest::SetUp();
        ::testing::FLAGS_gtest_death_test_style = "threadsafe";
        m_PreviousSettings = GetPlayerSettingsPtr();
        m_PreviousInput = GetInputManagerPtr();
    }
    void TearDown() override
    {
        // Also runs after tests that never installed the recorder, such as the scene unload test.
        RecordingPlayerServices::Uninstall();
        // Put back before the base fixture is torn down, so that by then neither global names an
        // object made by LoadSettings.
        SetPlayerSettingsPtr(m_PreviousSettings);
        SetInputManagerPtr(m_PreviousInput);
        // A completed PlayerCleanup leaves the state at kPlayerPausing, which the next test would
        // otherwise start with.
        gPlayerPause = kPlayerRunning;
        GameObjectTest::TearDown();
    }

    /// Loaded settings and input, so that a quit is announced.
    void LoadSettings()
    {
        PlayerSettings* settings = NewObject<PlayerSettings>(PlayerSettings::GetClassIDStatic());
        settings->usePlayerLog = false;
        SetPlayerSettingsPtr(settings);
        SetInputManagerPtr(NewObject<InputManager>(InputManager::GetClassIDStatic()));
    }

    PlayerSettings* m_PreviousSettings = nullptr;
    InputManager* m_PreviousInput = nullptr;
};

// Withdraws the quit from inside the quit message, after which PlayerCleanup returns false. The
// argument is not used.
void CancelQuit(bool)
{
    GetInputManager().SetShouldQuit(false);
}
}

// The first half runs PlayerCleanup twice, cancelled and then confirmed. In its list CleanupEngine
// is a single recorded entry, so the second half calls that function itself to see the steps it
// takes.
TEST_F(PlayerCleanupTest, QuitTakesTheEngineDownInOrderUnlessCancelled)
{
    LoadSettings();
    RecordingPlayerServices::Install();
    // Static so that a lambda without captures can reach it, and set again below because a static
    // keeps its value when the test is repeated in one process.
    static int quitCallbacks = 0;
    quitCallbacks = 0;
    // Kept in a variable because the same callback is needed again for Unregister at the end.
    auto onQuit = []() { ++quitCallbacks; };
    GlobalCallbacks::Get().playerQuit.Register(onQuit);

    // A script that cancels during the quit message: nothing is released.
    static bool cancel;
    cancel = true;
    // The handler is registered for the Transform class, so the plain game object created below is
    // enough to receive the message. The lambdas capture nothing and read the static flag, which
    // lets the second PlayerCleanup take the other path without another registration.
    RebuildMessageTables([]() {
        Orvel::GameObject::RegisterMessageHandler(
            ClassTraits_Transform::kClassID, kPlayerQuit,
            [](void*, int, MessageData&) {
                if (cancel)
                    CancelQuit(false);
            },
            0);
    });
    NewGameObject("Script");
    EXPECT_FALSE(PlayerCleanup(false));
    EXPECT_EQ(kPlayerRunning, gPlayerPause);
    EXPECT_TRUE(RecordingPlayerServices::Calls().empty());
    // The playerQuit callbacks come after the scripts have had their say, so a cancelled quit must
    // not reach them.
    EXPECT_EQ(0, quitCallbacks);

    cancel = false;
    EXPECT_TRUE(PlayerCleanup(false));
    EXPECT_EQ(kPlayerPausing, gPlayerPause);
    EXPECT_EQ(1, quitCallbacks);
    // The extra parentheses keep the commas of the braced list from splitting it into several
    // macro arguments.
    EXPECT_EQ((Strings{"ReleasePreloadManager", "PlayerPrefsSync", "CleanupEngine", "CleanupMono", "InputShutdown",
                       "CleanupPersistentManager", "HardwareInfoReporterShutdown"}),
              RecordingPlayerServices::Calls());
    // Rebuilds the tables without the handler above, so that it is not carried into later tests.
    RebuildMessageTables(nullptr);
    GlobalCallbacks::Get().playerQuit.Unregister(onQuit);

    // Emptied so that the next comparison sees the steps of CleanupEngine and nothing from the
    // quit before it.
    RecordingPlayerServices::Calls().clear();
    // Answering true brings the shader, device and flag steps into the sequence. An injected
    // answer does not replace the recording: the question itself still appears in the list below.
    RecordingPlayerServices::Injected().IsEngineGraphicsInitialized = []() { return true; };
    CleanupEngine();
    // Objects and classes go while the graphics device still exists, the device goes before the
    // job queues, and the log handlers are released last.
    EXPECT_EQ((Strings{"FinishRendering", "CleanupAllObjects", "CleanupAllClasses", "RunModuleCleanups",
                       "CleanupSkyboxBuffersAndRenderTexturePool", "IsEngineGraphicsInitialized",
                       "CleanupShadersAndBuiltinResources", "DestroyGfxDevice", "ClearEngineGraphicsInitialized",
                       "CleanupBatchDelete", "ShutdownJobQueues", "CleanupCursors", "ReleaseScreenManager",
                       "ReleaseLogHandlers"}),
              RecordingPlayerServices::Calls());
}

// Three clean-ups in a row on one scene: one whose caller runs on, one that ends the process but
// is cancelled, and one that ends it and is confirmed. Only the last may change what the heaps do
// with freed blocks.
TEST_F(PlayerCleanupTest, OnlyAConfirmedQuitThatEndsTheProcessLeavesTheHeapsTheirBlocks)
{
    LoadSettings();
    RecordingPlayerServices::Install();
    MemoryManager& memory = GetMemoryManager();
    static bool cancel = false;
    cancel = false;
    RebuildMessageTables([]() {
        Orvel::GameObject::RegisterMessageHandler(
            ClassTraits_Transform::kClassID, kPlayerQuit,
            [](void*, int, MessageData&) {
                if (cancel)
                    CancelQuit(false);
            },
            0);
    });
    NewGameObject("Script");

    // A caller that runs on after the clean-up (DoQuit(false), the tests).
    SetPlayerCleanupEndsProcess(false);
    // Confirmed, but the process goes on, so freed memory must still be returned to the heaps.
    EXPECT_TRUE(PlayerCleanup(false));
    EXPECT_FALSE(memory.LeavesBlocksToProcessExit());

    // The player's own quit, cancelled by a script: nothing changes.
    SetPlayerCleanupEndsProcess(true);
    cancel = true;
    EXPECT_FALSE(PlayerCleanup(false));
    EXPECT_FALSE(memory.LeavesBlocksToProcessExit());

    // Confirmed: from there on the heaps keep what is freed (where blocks come
    // from the system heap they never do).
    cancel = false;
    // CancelQuit has just lowered this flag, so it is raised again before the quit that is meant
    // to succeed.
    GetInputManager().SetShouldQuit(true);
    EXPECT_TRUE(PlayerCleanup(false));
    // With kBlocksFromSystemHeap false the switch must now be on; with it true the expected value
    // is false, the same as before the quit.
    EXPECT_EQ(!kBlocksFromSystemHeap, memory.LeavesBlocksToProcessExit());

    // Both switches outlive the test and TearDown does not touch them. Left on, they would change
    // how later tests free memory.
    memory.SetLeaveBlocksToProcessExit(false);
    SetPlayerCleanupEndsProcess(false);
    RebuildMessageTables(nullptr);
}

// Checks the collection of scene objects, the destruction of an explicit list and the whole scene
// unload one after the other, with one counter running through the last two.
TEST_F(PlayerCleanupTest, SceneUnloadKeepsHiddenAndPersistentObjectsAndDestroysChildrenOnce)
{
    Orvel::GameObject& kept = NewGameObject("Kept");
    kept.SetHideFlags(4);
    Orvel::GameObject& root = NewGameObject("Root");
    Orvel::GameObject& child = NewGameObject("Child");
    // Asserted rather than expected, because the checks on the child mean nothing unless it really
    // hangs below the root.
    ASSERT_TRUE(child.QueryComponentTransform()->SetParent(root.QueryComponentTransform(), Transform::kKeepLocalPose));
    // Taken while the objects are alive. After the destruction their pointers must not be
    // followed, but an ID can still be looked up and gives null.
    const int keptID = kept.GetInstanceID(), rootID = root.GetInstanceID(), childID = child.GetInstanceID();

    dynamic_array<int> collected(kMemTempAlloc);
    CollectSceneGameObjects(collected);
    // The hidden object must be missing from the list, while the child must be in it although it
    // is not a root.
    EXPECT_EQ(collected.end(), std::find(collected.begin(), collected.end(), keptID));
    EXPECT_NE(collected.end(), std::find(collected.begin(), collected.end(), childID));

    static int worldDestroyed = 0;
    worldDestroyed = 0;
    auto onDestroyed = []() { ++worldDestroyed; };
    GlobalCallbacks::Get().didDestroyWorld.Register(onDestroyed);
    // The child before its root in the list: it goes with the root, once.
    dynamic_array<int> ids(kMemTempAlloc);
    ids.push_back(childID);
    ids.push_back(rootID);
    DestroyWorldObjects(ids);
    EXPECT_EQ(nullptr, Object::IDToPointer(rootID));
    EXPECT_EQ(nullptr, Object::IDToPointer(childID));
    // One event for the whole list, not one for each of the two objects destroyed.
    EXPECT_EQ(1, worldDestroyed);

    UnloadGameScene();
    EXPECT_NE(nullptr, Object::IDToPointer(keptID)) << "hide flag 4 survives the scene unload";
    // The unload raises the event once more: 1 from DestroyWorldObjects plus 1 from here.
    EXPECT_EQ(2, worldDestroyed);
    GlobalCallbacks::Get().didDestroyWorld.Unregister(onDestroyed);
}

// The object with hide flag 4, which a scene unload spares, must go here as well. The flag
// keptAtStart begins as false and is set by the callback alone, so the test also fails when the
// callback never runs or runs after the object has gone.
TEST_F(PlayerCleanupTest, CleanupAllObjectsEmptiesTheRegistryAndEverySlot)
{
    // The child leaves through _exit, so no static destructors run over the emptied engine, and it
    // flushes the streams first because _exit does not. The exit code carries the verdict; the
    // text is there for whoever reads a failed run.
    EXPECT_EXIT(
        {
            LoadSettings();
            QualitySettings* quality = NewObject<QualitySettings>(QualitySettings::GetClassIDStatic());
            SetQualitySettingsPtr(quality);
            Orvel::GameObject& kept = NewGameObject("Kept");
            kept.SetHideFlags(4);
            NewGameObject("Plain");
            static bool keptAtStart = false;
            static int keptID = 0;
            keptID = kept.GetInstanceID();
            // Pass 1 leaves the kept object; the start callback runs before any pass.
            GlobalCallbacks::Get().beforeCleanupAllObjects.Register(
                []() { keptAtStart = Object::IDToPointer(keptID) != nullptr; });
            CleanupAllObjects();
            bool slotsEmpty = true;
            for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
                slotsEmpty = slotsEmpty && GetManagerPtrFromContext(slot) == nullptr;
            dynamic_array<int> left(kMemTempAlloc);
            Object::FindInstanceIDsOfType(ClassTraits_GameObject::kClassID, left, false);
            const bool ok = slotsEmpty && left.empty() && keptAtStart && Object::IDToPointer(keptID) == nullptr;
            fprintf(stderr, ok ? "clean\n" : "not clean\n");
            fflush(nullptr);
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "clean");
}

namespace
{
// One row of the leave test: the conditions to set up and, in sceneLeft, the outcome they must
// lead to.
struct LeaveCase
{
    const char* name;
    bool endsProcess;
    bool listener;
    // Class ID of a component added to the child without checks, beside its camera and light.
    int extraComponent;  // 0: none
    int moreRoots;       // plain roots beside the scene, enough to grow the registry
    // True when the scene's objects must stay alive outside the registry, false when they must be
    // destroyed.
    bool sceneLeft;
};

int gWillDestroyEvents = 0;
// Counts the coming destruction and ignores other event codes, so one listened-to transform adds
// exactly one.
void CountWillDestroy(void*, void*, int eventCode)
{
    if (eventCode == Object::kWillDestroyEvent)
        ++gWillDestroyEvents;
}

// The method below expects LoadSettings to have run in the same process, as the test does just
// before calling it.
class PlayerCleanupLeaveTest : public PlayerCleanupTest
{
protected:
    /// The clean-up of a scene of a root and a child (transforms, a mesh
    /// filter and its renderer, a camera and a light) beside the filter's mesh,
    /// made at run time; true when the scene's objects were left alive out of the
    /// registry, or all destroyed, as the case expects, and the mesh went
    /// either way.
    bool CleanupLeavesOrDestroys(const LeaveCase& c)
    {
        Orvel::GameObject& root = NewGameObjectWith({ClassTraits_MeshFilter::kClassID, ClassTraits_MeshRenderer::kClassID});
        Orvel::GameObject& child = NewGameObjectWith({ClassTraits_Camera::kClassID, ClassTraits_Light::kClassID});
        child.QueryComponentTransform()->SetParent(root.QueryComponentTransform(), Transform::kKeepLocalPose);
        if (c.extraComponent != 0)
            AddComponentUnchecked(child, c.extraComponent, nullptr, nullptr);
        gWillDestroyEvents = 0;
        // A single listener on one transform, so the count after the clean-up must be 1, and 0
        // when nothing listens.
        if (c.listener)
            child.QueryComponentTransform()->AddEvent(&CountWillDestroy, nullptr);
        // Gathered after the extra component is added, so that it is checked along with the
        // others. The mesh stays out of this list because it has to go in each case.
        std::vector<Object*> scene = {&root, &child};
        for (Orvel::GameObject* go : {&root, &child})
        {
            for (int i = 0; i < go->GetComponentCount(); ++i)
                scene.push_back(go->GetComponentPtrAtIndex(i));
        }
        // Copied before the clean-up, because a destroyed object no longer carries its own ID to
        // compare with.
        std::vector<int> ids;
        for (Object* object : scene)
            ids.push_back(object->GetInstanceID());
        Mesh* mesh = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
        const int meshID = mesh->GetInstanceID();
        for (int i = 0; i < c.moreRoots; ++i)
            NewGameObject("More");
        // A grown registry is walked in parts by the job queue's workers.
        if (c.moreRoots != 0 && !JobQueueCreated())
            CreateJobQueueWithWorkerCountForTests(3);
        // Checks the premise of the case: extra roots that failed to grow the map past its first
        // size would quietly test the small registry again.
        const bool grown = Object::ms_IDToPointer->bucket_count() > InstanceIdToObjectPtrHashMap::kInitialBucketCount;
        static_cast<MeshFilter*>(root.QueryComponentImplementation(ClassTraits_MeshFilter::kClassID))
            ->SetSharedMesh(PPtr<Mesh>(mesh));

        SetPlayerCleanupEndsProcess(c.endsProcess);
        // Switched on by hand because PlayerCleanup, which does it for a confirmed quit, is not
        // called here. It is on even when the caller runs on, so that the ID of a destroyed object
        // can still be read below.
        GetMemoryManager().SetLeaveBlocksToProcessExit(true);
        CleanupAllObjects();

        // The mesh is gone, the listener was told exactly as often as expected, the engine's own
        // answer about leaving the scene agrees with the case, and the registry had the intended
        // size.
        bool ok = Object::IDToPointer(meshID) == nullptr && gWillDestroyEvents == (c.listener ? 1 : 0) &&
                  AreSceneObjectsLeftToProcessExit() == c.sceneLeft && grown == (c.moreRoots != 0);
        // An object with ID 12 that was left alive still reads 12, so the comparison gives true
        // and agrees with sceneLeft true. A destroyed one reads 0, gives false and agrees with
        // sceneLeft false. The registry must have forgotten the ID in both cases.
        for (size_t i = 0; i < scene.size(); ++i)
        {
            ok = ok && Object::IDToPointer(ids[i]) == nullptr;
            // A destroyed object's ID is cleared before its block goes back to
            // the heap, which keeps it from here on (where blocks come from
            // the system heap, it is freed: nothing was left).
            if (!kBlocksFromSystemHeap)
                ok = ok && (scene[i]->GetInstanceID() == ids[i]) == c.sceneLeft;
        }
        ok = ok && (kBlocksFromSystemHeap || mesh->GetInstanceID() == 0);
        // The classes' clean-up after it (the game objects' lists among them)
        // takes down what is left without reading the scene's objects.
        Object::CleanupAllClasses();
        // Printed only after the class clean-up, so a crash in there costs the case both its
        // message and its exit code.
        std::fprintf(stderr, ok ? "as expected\n" : "not as expected\n");
        std::fflush(nullptr);
        return ok;
    }
};
}

TEST_F(PlayerCleanupLeaveTest, AQuitThatEndsTheProcessLeavesItTheSceneOnlyWhenNoObjectWouldBeSeenGoing)
{
    // The first two rows describe the conditions under which the scene may be left, and expect it
    // unless blocks come from the system heap. The rows after them each bring one reason to
    // destroy it: a caller that runs on, a listener, or the extra component.
    const LeaveCase cases[] = {
        {"the process ends, nothing would see the scene go", true, false, 0, 0, !kBlocksFromSystemHeap},
        {"the same in a scene that grew the registry", true, false, 0, 33000, !kBlocksFromSystemHeap},
        {"the caller runs on after the clean-up", false, false, 0, 0, false},
        {"something listens to a transform's destruction", true, true, 0, 0, false},
        {"the same in a scene that grew the registry", true, true, 0, 33000, false},
        {"a component whose destruction is not the engine's alone", true, false, ClassTraits_SkinnedMeshRenderer::kClassID,
         0, false},
    };
    for (const LeaveCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A child process for each case, since one clean-up leaves no registry contents for the
        // next.
        EXPECT_EXIT(
            {
                LoadSettings();
                _exit(CleanupLeavesOrDestroys(c) ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "as expected");
    }
}

namespace
{
/// Text rendering with one cached generator owning a hidden text mesh; a
/// flush destroys the generator (and with it the mesh), noting what was
/// still alive at that moment.
class OneGeneratorTextRendering : public TextRendering::ITextRendering
{
public:
    // The mesh's ID is remembered apart from the pointer, so that the flush can ask the registry
    // whether the mesh is still there.
    OneGeneratorTextRendering()
    {
        m_Generator = new TextRenderingPrivate::TextMeshGenerator();
        m_Generator->m_Mesh = TextRenderingPrivate::NewHiddenTextMesh();
        m_MeshID = m_Generator->m_Mesh->GetInstanceID();
    }
    TextRenderingPrivate::TextMeshGenerator* TMGenGet(const UTF16String&, TextRenderingPrivate::Font*, int, int,
                                                     float, float, float, bool, bool, ColorRGBA32, float, int,
                                                     int) override
    {
        return m_Generator;
    }
    Vector2f TMGenGetCursorPosition(TextRenderingPrivate::TextMeshGenerator*, const RectT<float>&, int) override
    {
        return Vector2f(0.0f, 0.0f);
    }
    int TMGenGetCursorIndexAtPosition(TextRenderingPrivate::TextMeshGenerator*, const RectT<float>&,
                                      const Vector2f&) override
    {
        return 0;
    }
    // The state is noted before the delete, because the delete takes the mesh with it. With the
    // generator gone a further flush returns early and is not counted, which lets the test call it
    // again after the clean-up.
    void TMGenFlush() override
    {
        if (m_Generator == nullptr)
            return;
        ++flushesWithGenerator;
        // A mesh destroyed too early would be missing from the registry, and the lookup would give
        // null instead of the generator's pointer.
        meshAliveAtFlush = Object::IDToPointer(m_MeshID) == m_Generator->m_Mesh;
        sceneObjectAliveAtFlush = Object::IDToPointer(sceneObjectID) != nullptr;
        delete m_Generator;
        m_Generator = nullptr;
    }
    int FontGetNumCharactersThatFitWithinWidth(TextRenderingPrivate::Font*, const UTF16String&, float, int,
                                               unsigned int) override
    {
        return 0;
    }

    int sceneObjectID = 0;
    int flushesWithGenerator = 0;
    bool meshAliveAtFlush = false;
    // Starts as true, the failing value, as meshAliveAtFlush starts as false: a flush that never
    // happens cannot pass for a good one.
    bool sceneObjectAliveAtFlush = true;

private:
    TextRenderingPrivate::TextMeshGenerator* m_Generator = nullptr;
    int m_MeshID = 0;
};
}

// The text object lives on the child's stack, so it is taken out of the engine with
// SetITextRendering(nullptr) once the second flush is done. The printed numbers are matched by the
// pattern and show which condition failed.
TEST_F(PlayerCleanupTest, CleanupAllObjectsFlushesTextMeshesAfterTheSceneAndBeforeTheirMeshesGo)
{
    EXPECT_EXIT(
        {
            LoadSettings();
            OneGeneratorTextRendering text;
            text.sceneObjectID = NewGameObject("Plain").GetInstanceID();
            TextRendering::SetITextRendering(&text);
            CleanupAllObjects();
            const bool flushedOnce = text.flushesWithGenerator == 1;
            // The text module's own clean-up flushes again afterwards: nothing is left to destroy.
            text.TMGenFlush();
            TextRendering::SetITextRendering(nullptr);
            const bool ok = flushedOnce && text.flushesWithGenerator == 1 && text.meshAliveAtFlush &&
                            !text.sceneObjectAliveAtFlush;
            fprintf(stderr, "flushes %d, mesh alive %d, scene object alive %d\n", text.flushesWithGenerator,
                    (int)text.meshAliveAtFlush, (int)text.sceneObjectAliveAtFlush);
            fflush(nullptr);
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "flushes 1, mesh alive 1, scene object alive 0");
}

namespace
{
/// A camera rendering a 64 x 32 area for the grab passes.
bool GrabAreaForCleanup(RectT<float>& cameraRect, RectT<float>& renderRectangle, bool& usingHDR)
{
    // Both rectangles have to be filled, and the true returned below reports a camera at work. The
    // test relies on that to get its two grabbed textures.
    cameraRect = renderRectangle = RectT<float>(0.0f, 0.0f, 64.0f, 32.0f);
    usingHDR = false;
    return true;
}
}

// Applies an unnamed and a named grab pass, destroys all objects and then ends the frame as the
// renderer would. Two textures must have been taken first, or there would be nothing to forget and
// the rest would prove nothing.
TEST_F(PlayerCleanupTest, CleanupAllObjectsMakesTheGrabPassesForgetTheirTemporaryTextures)
{
    // The caps and the camera hooks are overwritten and not put back, which is fine here because
    // the child ends with _exit and takes them with it.
    EXPECT_EXIT(
        {
            LoadSettings();
            ShaderTests::EnsureShaderSystem();
            ShaderTests::ShaderTestDevice device;
            GraphicsCaps& caps = GetGraphicsCaps();
            caps.hasRenderToTexture = true;
            caps.npotRenderTextureSupport = 2;
            caps.maxRenderTextureSize = 4096;
            for (bool& format : caps.supportsRenderTextureFormat)
                format = true;
            RenderTextureCameraHooks hooks = GetRenderTextureCameraHooks();
            hooks.grabPassCamera = &GrabAreaForCleanup;
            SetRenderTextureCameraHooks(hooks);
            ShaderTests::Built built;
            ShaderTests::Build(ShaderTests::ShaderText("Test/CleanupGrab", "SubShader { GrabPass { } GrabPass { \"_Named\" } }"),
                               built);
            ShaderPassContext context;
            built.shader->GetSubShaders()[0]->GetPass(0)->ApplyPass(0, nullptr, context, nullptr, 0);
            built.shader->GetSubShaders()[0]->GetPass(1)->ApplyPass(0, nullptr, context, nullptr, 0);
            const size_t grabbed = GetRenderBufferManager().GetTakenTextures().size();

            CleanupAllObjects();
            // The frame's end releases the grab textures it still knows of: the
            // destroyed ones must not reach the pool.
            LogCapture log;
            Lumora::ClearGrabPassFrameState();
            const RenderBufferManager& pool = GetRenderBufferManager();
            const bool ok = grabbed == 2 && log.Messages().empty() && pool.GetTakenTextures().empty() &&
                            pool.GetFreeTextures().empty();
            fprintf(stderr, "grabbed %d, messages after clean-up %d\n", (int)grabbed, (int)log.Messages().size());
            fflush(nullptr);
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "grabbed 2, messages after clean-up 0");
}
