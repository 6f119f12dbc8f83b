/*
 * Tests lens flares and halos from the component's fields, through the managers' records, to the
 * vertices and draws. Fake camera hooks make a world point its own viewport position, and a fake
 * ray interface decides what is hidden, so visibility can be worked out by hand. Each FlareManager
 * update moves a record's visibility, kept per registered camera, towards 0 or 1, and RenderFlares
 * does the same step before it builds quads. The drawing tests catch the geometry in a buffer of
 * their own and read it back. The shared managers outlive a test, so records, cameras and hooks
 * have to be put back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <mutex>
#include <map>
#include <set>
#include <tuple>
#include <thread>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Lighting/Flare.h"
#include "Runtime/Lighting/FlareManager.h"
#include "Runtime/Lighting/Halo.h"
#include "Runtime/Lighting/HaloManager.h"
#include "Runtime/Lighting/LensFlare.h"
#include "Runtime/Lighting/Tests/LightingTestSupport.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"

using namespace lightingtests;

namespace
{
/// Answers every ray with the chosen result and remembers the rays it saw.
class FakeFlareRaycast : public IRaycast
{
public:
    bool Raycast(const Ray& ray, float distance, int mask, int, RaycastHit&) override
    {
        // Updates can cast from job threads, so the counters and the last ray are written under
        // the lock. With several casts in one update, the last ray is whichever came last.
        std::lock_guard<std::mutex> lock(m_Mutex);
        calls++;
        lastRay = ray;
        lastDistance = distance;
        lastMask = mask;
        threads.insert(std::this_thread::get_id());
        return hits;
    }

    std::mutex m_Mutex;
    bool hits = false;
    int calls = 0;
    Ray lastRay;
    float lastDistance = 0.0f;
    int lastMask = 0;
    std::set<std::thread::id> threads;
};

// A stand-in camera: the manager only keys on its address and hands it to the hooks.
alignas(16) unsigned char s_FakeCameraStorage[16];
Camera* const kFakeCamera = reinterpret_cast<Camera*>(s_FakeCameraStorage);
LightingCameraView s_FakeView;
// While this is false, FakeCurrentCamera reports no camera and leaves the caller's view unwritten.
bool s_HasCurrentCamera = true;

bool FakeCurrentCamera(LightingCameraView& view)
{
    if (!s_HasCurrentCamera)
        return false;
    view = s_FakeView;
    return true;
}

/// The tests place points straight in viewport space: a world point is its own viewport position.
Vector3f FakeWorldToViewport(const Camera&, const Vector3f& point)
{
    return point;
}

// Gives the same camera for whatever object asks, so a FlareLayer on any object registers
// kFakeCamera.
Camera* FakeExactCamera(Orvel::GameObject&)
{
    return kFakeCamera;
}

// Swaps in the fake camera hooks and ray interface for one test and puts the old ones back
// afterwards. m_Handles collects the records to delete at the end. A handle the test has already
// deleted may stay in the list, since deleting a freed record does nothing.
class FlareTest : public LightingTest
{
protected:
    void SetUp() override
    {
        LightingTest::SetUp();
        if (!JobQueueCreated())
            CreateJobQueueWithWorkerCountForTests(3);
        m_SavedHooks = gLightingCameraHooks;
        gLightingCameraHooks = {&FakeExactCamera, &FakeCurrentCamera, &FakeWorldToViewport};
        s_FakeView = LightingCameraView();
        s_FakeView.camera = kFakeCamera;
        s_FakeView.farClip = 100.0f;
        // With the identity here, world space and camera space are the same, which lets the
        // drawing tests give camera-space positions directly.
        s_FakeView.worldToCamera.SetIdentity();
        s_HasCurrentCamera = true;
        m_SavedRaycast = GetRaycastInterface();
        SetRaycastInterface(&m_Raycast);
        // Outside play mode an update counts as one whole second, so a fade speed is the amount
        // gained in a single update.
        SetIsWorldPlaying(false);
        // Visibility is stored per registered camera, so without this Visibility() would find no
        // entry to read.
        GetFlareManager().AddCamera(*kFakeCamera);
    }

    void TearDown() override
    {
        for (int handle : m_Handles)
            GetFlareManager().DeleteFlare(handle);
        GetFlareManager().RemoveCamera(*kFakeCamera);
        SetRaycastInterface(m_SavedRaycast);
        gLightingCameraHooks = m_SavedHooks;
        SetIsWorldPlaying(false);
        DestroyJobQueue();
        LightingTest::TearDown();
    }

    /// A new record at the viewport position (a direction for a directional one).
    int AddRecord(const Vector3f& position, float fadeSpeed, bool directional = false, unsigned int ignore = 6)
    {
        FlareManager& manager = GetFlareManager();
        const int handle = manager.AddFlare();
        // No flare asset, so the record has a visibility but nothing to draw. The default ignore
        // mask 6 holds layers 1 and 2, which leaves layer 3 able to hide the flare.
        manager.UpdateFlare(handle, nullptr, position, directional, 1.0f, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f),
                            fadeSpeed, 1, ignore);
        m_Handles.push_back(handle);
        return handle;
    }

    // The handle is the index into the camera's array. at() throws when the camera is not
    // registered.
    float Visibility(int handle) { return GetFlareManager().GetCameras().at(kFakeCamera)[(size_t)handle]; }

    FakeFlareRaycast m_Raycast;
    IRaycast* m_SavedRaycast = nullptr;
    LightingCameraHooks m_SavedHooks{};
    std::vector<int> m_Handles;
};

// ---------------------------------------------------------------------------
// The asset and its image rectangles.

TEST_F(FlareTest, ResetLeavesOneDefaultElementAndKeepsTheTexture)
{
    Flare* flare = NewObject<Flare>(ClassTraits_Flare::kClassID);
    Texture2D& texture = NewTexture(8, 8);
    // Five elements first, so the capacity check below shows that Reset also gives up the spare
    // memory.
    flare->m_Elements.resize(5);
    flare->m_Elements[0].m_Size = 3.0f;
    flare->m_FlareTexture = PPtr<Texture>(&texture);
    flare->m_TextureLayout = 4;
    flare->m_UseFog = false;
    flare->Reset();
    ASSERT_EQ(1u, flare->m_Elements.size());
    EXPECT_EQ(1u, flare->m_Elements.capacity());
    const Flare::FlareElement& e = flare->m_Elements[0];
    EXPECT_EQ(0u, e.m_ImageIndex);
    EXPECT_EQ(0.0f, e.m_Position);
    EXPECT_EQ(0.5f, e.m_Size);
    ExpectColorNear(ColorRGBAf(1.0f, 1.0f, 1.0f, 0.0f), e.m_Color, 0.0f);
    EXPECT_TRUE(e.m_UseLightColor);
    EXPECT_FALSE(e.m_Rotate);
    EXPECT_TRUE(e.m_Zoom);
    EXPECT_TRUE(e.m_Fade);
    EXPECT_EQ(0, flare->m_TextureLayout);
    EXPECT_TRUE(flare->m_UseFog);
    EXPECT_EQ(texture.GetInstanceID(), flare->m_FlareTexture.GetInstanceID());
}

TEST_F(FlareTest, ImageRectanglesFollowTheLayouts)
{
    // Half a texel of a 64 x 32 texture.
    const float hx = 0.5f / 64.0f, hy = 0.5f / 32.0f;
    // For this texture hx is 0.0078125 and hy is 0.015625, so image 3 of layout 3 runs from
    // 0.5078125 to 0.9921875 in x. Layout 2 is one image over the whole texture, so its image 1
    // already lies at y from 1 to 2.
    const struct
    {
        int layout, index;
        FlareImageRect expected;
    } cases[] = {
        {2, 0, {hx, hy, 1.0f - hx, 1.0f - hy}},
        {2, 1, {hx, 1.0f + hy, 1.0f - hx, 2.0f - hy}},
        // 2 x 2 grid: image 3 is column 1, row 1.
        {3, 3, {0.5f + hx, 0.5f + hy, 1.0f - hx, 1.0f - hy}},
        // Layout 0, image 4: j = 3, column 1, row 1 of the small images.
        {0, 4, {0.5f + hx, 0.75f + hy, 1.0f - hx, 1.0f - hy}},
        {0, 0, {hx, hy, 1.0f - hx, 0.5f - hy}},
        // Layout 1: the first three are inset on their right and bottom edges only.
        {1, 0, {0.0f, 0.0f, 1.0f - hx, 0.5f - hy}},
        {1, 1, {0.0f, 0.5f, 0.5f - hx, 0.75f - hy}},
        {1, 2, {0.0f, 0.75f, 0.5f - hx, 1.0f - hy}},
        {1, 4, {0.75f + hx, 0.5f + hy, 1.0f - hx, 0.625f - hy}},
        // Past the layout: no clamping.
        {3, 4, {hx, 1.0f + hy, 0.5f - hx, 1.5f - hy}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << " image " << c.index);
        const FlareImageRect r = ComputeFlareImageRect(c.layout, c.index, hx, hy);
        EXPECT_FLOAT_EQ(c.expected.xMin, r.xMin);
        EXPECT_FLOAT_EQ(c.expected.yMin, r.yMin);
        EXPECT_FLOAT_EQ(c.expected.xMax, r.xMax);
        EXPECT_FLOAT_EQ(c.expected.yMax, r.yMax);
    }
    // Extreme stored values divide without trapping.
    (void)ComputeFlareImageRect(0, (int)0x80000000u, hx, hy);
    (void)ComputeFlareImageRect(-2147483647 - 1, -1, hx, hy);
}

TEST_F(FlareTest, StoredFormsRoundTripAndOldMasksGrow)
{
    Flare* source = NewObject<Flare>(ClassTraits_Flare::kClassID);
    source->Reset();
    source->m_Elements.resize(3);
    source->m_Elements[2].m_ImageIndex = 7;
    source->m_Elements[2].m_Position = 2.0f;
    source->m_TextureLayout = 3;
    source->m_UseFog = false;
    dynamic_array<uint8_t> bytes = WriteStreamed(*source);
    Flare* copy = NewObject<Flare>(ClassTraits_Flare::kClassID);
    // The reader returns how far it got. Equality with the written size shows that no field was
    // skipped or read twice.
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, *copy));
    ASSERT_EQ(3u, copy->m_Elements.size());
    // The element array is read into exactly the space it needs.
    EXPECT_EQ(3u, copy->m_Elements.capacity());
    EXPECT_EQ(7u, copy->m_Elements[2].m_ImageIndex);
    EXPECT_EQ(2.0f, copy->m_Elements[2].m_Position);
    EXPECT_EQ(3, copy->m_TextureLayout);
    EXPECT_FALSE(copy->m_UseFog);

    Orvel::GameObject& go = NewGameObject("Flare");
    LensFlare* lens = static_cast<LensFlare*>(AddComponentUnchecked(go, ClassTraits_LensFlare::kClassID, nullptr, nullptr));
    TypeTree current;
    GenerateTypeTree(*lens, &current);
    // A version 1 mask of 0x21 gains the upper sixteen bits, 0x21 | 0xFFFF0000, while version 1
    // with 0x10 stays as it is. Version 2 masks are taken as stored.
    const struct
    {
        int version;
        uint32_t stored, expected;
    } masks[] = {{1, 0x21u, 0xFFFF0021u}, {1, 0x10u, 0x10u}, {2, 0x21u, 0x21u}};
    for (const auto& m : masks)
    {
        SCOPED_TRACE(m.stored);
        TypeTree tree(current);
        // Changes the version of the mask's node alone, in a copy of the current tree, so the data
        // looks like an older mask inside an otherwise current component.
        tree.GetNode(FindField(tree, "m_IgnoreLayers").GetIndex()).m_Version = (uint16_t)m.version;
        TypeTreeValueWriter writer(tree);
        // The fade speed is stored as well, to show that converting the mask does not disturb the
        // other fields.
        writer.Set("m_IgnoreLayers.m_Bits", (int64_t)m.stored).Set("m_FadeSpeed", 5.0f);
        dynamic_array<uint8_t> stored = writer.Write();
        LensFlare* read = NewObject<LensFlare>(ClassTraits_LensFlare::kClassID);
        Fields<LensFlare> fields{read};
        EXPECT_EQ(stored.size(), ReadSafe(tree, stored, fields));
        EXPECT_EQ(m.expected, read->GetIgnoreLayers());
        EXPECT_EQ(5.0f, read->GetFadeSpeed());
    }
}

// ---------------------------------------------------------------------------
// The component and its record.

TEST_F(FlareTest, LensFlareRecordsFollowTheComponent)
{
    Flare* asset = NewObject<Flare>(ClassTraits_Flare::kClassID);
    Orvel::GameObject& go = NewGameObject("Flare");
    go.QueryComponentTransform()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    LensFlare* lens = static_cast<LensFlare*>(AddComponentUnchecked(go, ClassTraits_LensFlare::kClassID, nullptr, nullptr));
    lens->Reset();
    // The component is switched off before the first check, so that it starts without a record
    // whatever adding it did.
    lens->SetEnabled(false);
    EXPECT_EQ(-1, lens->GetFlareHandle());
    // Disabled: the setters change only the fields.
    lens->SetFlare(asset);
    lens->SetBrightness(0.5f);
    lens->SetFadeSpeed(7.0f);
    lens->SetColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(-1, lens->GetFlareHandle());
    lens->SetEnabled(true);
    const int handle = lens->GetFlareHandle();
    ASSERT_NE(-1, handle);
    // The checks below read this reference again after each change, so it has to be the live
    // record. No flare is added while it is held, since that could move the array.
    const FlareManager::FlareEntry& entry = GetFlareManager().GetFlares()[(size_t)handle];
    EXPECT_TRUE(entry.used);
    EXPECT_EQ(asset->GetInstanceID(), entry.flare);
    EXPECT_EQ(0.5f, entry.brightness);
    EXPECT_EQ(7.0f, entry.fadeSpeed);
    ExpectColorNear(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), entry.color, 0.0f);
    // No setter wrote the ignore mask, so 6 is the component's own default.
    EXPECT_EQ(6u, entry.ignoreLayers);
    EXPECT_EQ(1u, entry.layerMask);
    ExpectVectorNear(Vector4f(1.0f, 2.0f, 3.0f, 0.0f), Vector4f(entry.position.x, entry.position.y, entry.position.z, 0.0f));
    // Enabled: every setter and move rewrites the record.
    lens->SetBrightness(2.0f);
    EXPECT_EQ(2.0f, entry.brightness);
    go.QueryComponentTransform()->SetPosition(Vector3f(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(4.0f, entry.position.x);

    // Directional: the record holds the +z axis, whatever the position.
    lens->SetDirectional(true);
    // A quarter turn about y, which carries the +z axis onto +x: hence the direction (1, 0, 0).
    go.QueryComponentTransform()->SetLocalRotation(Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f));
    EXPECT_TRUE(entry.directional);
    ExpectVectorNear(Vector4f(1.0f, 0.0f, 0.0f, 0.0f), Vector4f(entry.position.x, entry.position.y, entry.position.z, 0.0f));
    go.QueryComponentTransform()->SetPosition(Vector3f(-9.0f, 9.0f, 9.0f));
    ExpectVectorNear(Vector4f(1.0f, 0.0f, 0.0f, 0.0f), Vector4f(entry.position.x, entry.position.y, entry.position.z, 0.0f));

    lens->SetEnabled(false);
    // The handle was copied earlier because the component forgets its own on disabling. The slot
    // stays in the array and is merely marked unused.
    EXPECT_FALSE(GetFlareManager().GetFlares()[(size_t)handle].used);
    EXPECT_EQ(-1, lens->GetFlareHandle());
}

TEST_F(FlareTest, FlareLayerRegistersItsCamera)
{
    // SetUp has registered this camera already. It has to go first, or the count of 1 below would
    // prove nothing about the layer.
    GetFlareManager().RemoveCamera(*kFakeCamera);
    Orvel::GameObject& go = NewGameObject("Camera");
    FlareLayer* layer = static_cast<FlareLayer*>(AddComponentUnchecked(go, ClassTraits_FlareLayer::kClassID, nullptr, nullptr));
    layer->SetEnabled(true);
    EXPECT_EQ(1u, GetFlareManager().GetCameras().count(kFakeCamera));
    layer->SetEnabled(false);
    EXPECT_EQ(0u, GetFlareManager().GetCameras().count(kFakeCamera));
    // Puts the registration back as SetUp left it.
    GetFlareManager().AddCamera(*kFakeCamera);
}

// ---------------------------------------------------------------------------
// Visibility.

TEST_F(FlareTest, VisibilityFadesInAndOutAtTheFadeSpeed)
{
    TimeManager* time = static_cast<TimeManager*>(Object::Produce(TimeManager::GetClassIDStatic(), 0, kMemBaseObject,
                                                                  kCreateObjectDefault));
    Object* previous = GetManagerPtrFromContext(ManagerContext::kTimeManager);
    // In play mode the step comes from the time manager in the context, so a private one with a
    // fixed step takes its place for this test.
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    time->SetDeltaTimeHack(0.125f);
    SetIsWorldPlaying(true);

    // In by 2 * 0.125 = 0.25 per update, so full after four. The second record has speed 0 and
    // never leaves 0.
    const int flare = AddRecord(Vector3f(0.5f, 0.5f, 10.0f), 2.0f);
    const int still = AddRecord(Vector3f(0.5f, 0.5f, 10.0f), 0.0f);
    FlareManager& manager = GetFlareManager();
    // The fifth value checks the upper limit: another step must not go past 1.
    for (float expected : {0.25f, 0.5f, 0.75f, 1.0f, 1.0f})
    {
        manager.Update();
        EXPECT_FLOAT_EQ(expected, Visibility(flare));
        EXPECT_EQ(0.0f, Visibility(still));
    }
    m_Raycast.hits = true;
    // Fading out runs at half the speed, 0.5 * 2 * 0.125 = 0.125, so it takes eight updates where
    // fading in took four.
    for (int step = 1; step <= 8; ++step)
    {
        manager.Update();
        EXPECT_FLOAT_EQ(1.0f - 0.125f * (float)step, Visibility(flare)) << step;
    }
    // One update more than needed, to check that the value stops at 0.
    manager.Update();
    EXPECT_EQ(0.0f, Visibility(flare));

    SetIsWorldPlaying(false);
    // The old manager goes back into the context before the private one is destroyed, so the
    // context never points at a dead object.
    SetManagerPtrInContext(ManagerContext::kTimeManager, previous);
    DestroySingleObject(time);
}

TEST_F(FlareTest, TargetVisibilityNeedsTheViewAndAFreeRay)
{
    // Not playing: dt = 1, so a fade speed of 0.5 moves in by 0.5 and out by 0.25.
    const struct
    {
        const char* what;
        Vector3f viewport;
        bool directional;
        bool hits;
        bool raycaster;
        float expected;
    } cases[] = {
        {"inside, free", Vector3f(0.5f, 0.5f, 10.0f), false, false, true, 0.5f},
        {"inside, hidden", Vector3f(0.5f, 0.5f, 10.0f), false, true, true, 0.0f},
        {"x exactly 0", Vector3f(0.0f, 0.5f, 10.0f), false, false, true, 0.0f},
        {"x exactly 1", Vector3f(1.0f, 0.5f, 10.0f), false, false, true, 0.0f},
        {"y exactly 0", Vector3f(0.5f, 0.0f, 10.0f), false, false, true, 0.0f},
        {"y exactly 1", Vector3f(0.5f, 1.0f, 10.0f), false, false, true, 0.0f},
        {"beyond the far clip, free", Vector3f(0.5f, 0.5f, 150.0f), false, false, true, 0.0f},
        {"beyond the far clip, hidden", Vector3f(0.5f, 0.5f, 150.0f), false, true, true, 0.0f},
        {"directional beyond the far clip", Vector3f(0.5f, 0.5f, 150.0f), true, false, true, 0.5f},
        {"no raycast interface", Vector3f(0.5f, 0.5f, 10.0f), false, true, false, 0.5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Raycast.hits = c.hits;
        SetRaycastInterface(c.raycaster ? &m_Raycast : nullptr);
        const int handle = AddRecord(c.viewport, 0.5f, c.directional);
        GetFlareManager().Update();
        EXPECT_FLOAT_EQ(c.expected, Visibility(handle));
        // Deleting the record in each round makes the next case start from 0, as a slot handed out
        // again is faded out. Otherwise the expected 0.5 would be added to the last result.
        GetFlareManager().DeleteFlare(handle);
    }
}

TEST_F(FlareTest, RaysGoFromTheCameraWithTheInvertedIgnoreMask)
{
    s_FakeView.position = Vector3f(0.0f, 0.0f, 0.0f);
    // A directional record's viewport position is that of camera + position.
    const int directional = AddRecord(Vector3f(0.5f, 0.5f, 3.0f), 1.0f, true, 6);
    // The camera stands at the origin, so the viewport position is (0.5, 0.5, 3), which is in
    // view, and a ray is cast.
    GetFlareManager().Update();
    EXPECT_EQ(10000.0f, m_Raycast.lastDistance);
    // The stored mask names layers to ignore, while the ray wants layers to hit, so 6 arrives with
    // its bits inverted.
    EXPECT_EQ((int)~6u, m_Raycast.lastMask);
    // The ray runs against the light's direction and keeps its length: z is -3, where a unit
    // vector would give about -0.97.
    EXPECT_FLOAT_EQ(-3.0f, m_Raycast.lastRay.GetDirection().z);
    // Removed so that the next update casts for the point source alone and lastRay cannot come
    // from this record.
    GetFlareManager().DeleteFlare(directional);

    const int point = AddRecord(Vector3f(0.6f, 0.8f, 0.0f), 1.0f, false, 0);
    GetFlareManager().Update();
    // For a point source the ray ends at the flare: the distance is the square root of 0.36 +
    // 0.64, which is 1.
    EXPECT_FLOAT_EQ(1.0f, m_Raycast.lastDistance);
    EXPECT_FLOAT_EQ(0.6f, m_Raycast.lastRay.GetDirection().x);
    EXPECT_FLOAT_EQ(0.8f, m_Raycast.lastRay.GetDirection().y);
    // Ignoring no layer inverts 0 to all bits set, which reads as -1 in the signed mask.
    EXPECT_EQ(-1, m_Raycast.lastMask);
    // The manager lives for the process: a record left behind would cast the
    // last ray of the next test (or of this one run again).
    GetFlareManager().DeleteFlare(point);
}

TEST_F(FlareTest, HandlesAndCamerasStartFadedOut)
{
    const int handle = AddRecord(Vector3f(0.5f, 0.5f, 1.0f), 1.0f);
    GetFlareManager().Update();
    EXPECT_EQ(1.0f, Visibility(handle));
    GetFlareManager().DeleteFlare(handle);
    // AddRecord below puts the same handle in the list again, so the old entry is taken out first.
    m_Handles.pop_back();
    const int again = AddRecord(Vector3f(0.5f, 0.5f, 1.0f), 1.0f);
    EXPECT_EQ(handle, again) << "a freed record is handed out again";
    EXPECT_EQ(0.0f, Visibility(again));

    GetFlareManager().Update();
    // Static, so that the address used as the camera's key belongs to nothing else while the
    // camera is registered.
    alignas(16) static unsigned char lateStorage[16];
    Camera* late = reinterpret_cast<Camera*>(lateStorage);
    GetFlareManager().AddCamera(*late);
    // A camera registered late starts with an entry of 0 for the records that already exist, even
    // for one that is fully visible in another camera.
    EXPECT_EQ(0.0f, GetFlareManager().GetCameras().at(late)[(size_t)again]);
    EXPECT_EQ(1.0f, Visibility(again));
    GetFlareManager().RemoveCamera(*late);

    // An unregistered camera changes nothing.
    GetFlareManager().RemoveCamera(*kFakeCamera);
    // With the camera gone this update leaves nothing behind for it, and registering it anew
    // starts from 0 instead of the earlier 1.
    GetFlareManager().Update();
    GetFlareManager().AddCamera(*kFakeCamera);
    EXPECT_EQ(0.0f, Visibility(again));
}

/// A freed record keeps its value while freed, also when deleted twice or
/// rewritten meanwhile (made directional, moved beyond the far clip), and is
/// faded from what it holds once handed out again; freed records are handed
/// out lowest first.
TEST_F(FlareTest, FreedRecordsStayOutOfTheUpdateUntilHandedOutAgain)
{
    FlareManager& manager = GetFlareManager();
    std::vector<int> handles;
    // x runs from 0.2 to 0.7, all in view. The speeds are sums of powers of two, so the expected
    // values can be compared exactly.
    for (int i = 0; i < 6; ++i)
        handles.push_back(AddRecord(Vector3f(0.2f + 0.1f * (float)i, 0.5f, 10.0f), 0.25f));
    manager.Update();
    for (int handle : handles)
        ASSERT_EQ(0.25f, Visibility(handle));

    manager.DeleteFlare(handles[4]);
    manager.DeleteFlare(handles[1]);
    manager.DeleteFlare(handles[1]);
    // -1 and the array's size are the nearest values outside the valid handles. Both calls must do
    // nothing.
    manager.DeleteFlare(-1);
    manager.DeleteFlare((int)manager.GetFlares().size());
    // Rewritten while freed: directional, beyond the far clip (in view only as a direction).
    manager.UpdateFlare(handles[1], nullptr, Vector3f(0.5f, 0.5f, 500.0f), true, 1.0f, ColorRGBAf(1, 1, 1, 1), 0.5f,
                        1, 14u);
    manager.UpdateFlare(handles[4], nullptr, Vector3f(0.5f, 0.5f, 500.0f), false, 1.0f, ColorRGBAf(1, 1, 1, 1), 0.5f,
                        1, 14u);
    manager.Update();
    // The four records in use gain another 0.25, while records 1 and 4 keep the 0.25 they had when
    // freed.
    const float kept[6] = {0.5f, 0.25f, 0.5f, 0.5f, 0.25f, 0.5f};
    for (size_t i = 0; i < handles.size(); ++i)
        EXPECT_EQ(kept[i], Visibility(handles[i])) << "record " << i;

    // Record 4 was freed first, yet 1 comes back first: the lowest free slot wins, not the oldest.
    EXPECT_EQ(handles[1], manager.AddFlare());
    EXPECT_EQ(handles[4], manager.AddFlare());
    manager.Update();
    // Handed out again at 0, then faded from the fields written while freed:
    // the directional one comes in, the point beyond the far clip stays out.
    const float faded[6] = {0.75f, 0.5f, 0.75f, 0.75f, 0.0f, 0.75f};
    for (size_t i = 0; i < handles.size(); ++i)
        EXPECT_EQ(faded[i], Visibility(handles[i])) << "record " << i;

    // Made a point again and moved back into range while in use.
    manager.UpdateFlare(handles[1], nullptr, Vector3f(0.5f, 0.5f, 500.0f), false, 1.0f, ColorRGBAf(1, 1, 1, 1),
                        0.5f, 1, 14u);
    manager.UpdateFlare(handles[4], nullptr, Vector3f(0.5f, 0.5f, 50.0f), false, 1.0f, ColorRGBAf(1, 1, 1, 1), 0.5f,
                        1, 14u);
    // Record 1 is now a point beyond the far clip and fades out by half its speed, 0.5 - 0.25 =
    // 0.25. Record 4 is back in range and gains 0.5.
    manager.Update();
    EXPECT_EQ(0.25f, Visibility(handles[1]));
    EXPECT_EQ(0.5f, Visibility(handles[4]));
}

TEST_F(FlareTest, ManyFlaresAreSpreadOverJobs)
{
    std::vector<int> handles;
    for (int i = 0; i < 25; ++i)
        handles.push_back(AddRecord(Vector3f(0.5f, 0.5f, 1.0f), 1.0f));
    // Cleared after the records are added, so that the count covers this one update.
    m_Raycast.calls = 0;
    GetFlareManager().Update();
    // Records other tests left registered may be cast for too.
    EXPECT_GE(m_Raycast.calls, 25);
    for (int handle : handles)
        EXPECT_EQ(1.0f, Visibility(handle));
}

/// Hides a flare exactly when the ray's layer mask includes layer 3; optionally
/// slow, as a query of a full physics scene is. Safe on any thread.
class LayerThreeRaycast : public IRaycast
{
public:
    explicit LayerThreeRaycast(int microseconds) : m_Microseconds(microseconds) {}
    bool Raycast(const Ray&, float, int mask, int, RaycastHit&) override
    {
        if (m_Microseconds > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(m_Microseconds));
        calls.fetch_add(1);
        // 8 is the bit of layer 3. A record ignoring 6 casts with that bit set and is hidden, one
        // ignoring 14 (2 + 4 + 8) casts without it and is seen.
        return (mask & 8) != 0;
    }
    // Atomic because the jobs of one update may cast at the same time.
    std::atomic<int> calls{0};

private:
    int m_Microseconds;
};

/// Many records of every kind (on and off the view's edges, beyond the far clip,
/// directional, hidden, freed) follow the fade rule exactly, update after
/// update, whether the casts are instant or slow.
TEST_F(FlareTest, ManyRecordsFollowTheFadeRuleWithInstantAndSlowCasts)
{
    for (int microseconds : {0, 40})
    {
        SCOPED_TRACE(microseconds);
        LayerThreeRaycast raycast(microseconds);
        SetRaycastInterface(&raycast);
        struct Expected
        {
            int handle;
            Vector3f position;
            bool directional;
            bool hidden;
            bool freed;
            float fadeSpeed;
            float visibility;
        };
        std::vector<Expected> records;
        const int count = microseconds > 0 ? 64 : 1000;
        for (int i = 0; i < count; ++i)
        {
            // x steps from 0 to 1 in tenths and y in sixths, both ends included, so the grid puts
            // points exactly on the view's edges. Every fifth record lies beyond the far clip.
            const Vector3f position((float)(i % 11) / 10.0f, (float)((i / 11) % 7) / 6.0f,
                                    i % 5 == 0 ? 150.0f : 5.0f + (float)(i % 20));
            const bool directional = i % 13 == 0;
            const bool hidden = i % 3 == 0;
            const float fadeSpeed = 0.1f + 0.05f * (float)(i % 7);
            const int handle = AddRecord(position, fadeSpeed, directional, hidden ? 6u : 14u);
            records.push_back({handle, position, directional, hidden, i % 17 == 0, fadeSpeed, 0.0f});
        }
        // The records are freed after all have been added. Freed inside the loop above, their
        // slots would go to later records and two entries would share a handle.
        for (const Expected& e : records)
            if (e.freed)
                GetFlareManager().DeleteFlare(e.handle);
        // Every record this test left alone: the others' values may not move.
        std::vector<float> before = GetFlareManager().GetCameras().at(kFakeCamera);
        for (int update = 0; update < 4; ++update)
        {
            raycast.calls = 0;
            GetFlareManager().Update();
            int casts = 0;
            for (Expected& e : records)
            {
                if (e.freed)
                    continue;
                const Vector3f& p = e.position;
                const bool inView = (e.directional || p.z < 100.0f) && p.x > 0.0f && p.x < 1.0f && p.y > 0.0f &&
                                    p.y < 1.0f;
                casts += inView ? 1 : 0;
                const float target = inView && !e.hidden ? 1.0f : 0.0f;
                const float step = e.fadeSpeed; // not playing: dt = 1
                // The fade rule written out again with the same float operations, because the
                // comparison below is exact. For i = 1 the speed is 0.15, so a visible record
                // gains 0.15 and a hidden one loses 0.075 per update.
                if (target > e.visibility)
                    e.visibility = std::min(1.0f, e.visibility + step);
                else if (e.visibility > target)
                    e.visibility = std::max(0.0f, e.visibility - 0.5f * step);
            }
            const std::vector<float>& now = GetFlareManager().GetCameras().at(kFakeCamera);
            for (const Expected& e : records)
            {
                const float expected = e.freed ? before[(size_t)e.handle] : e.visibility;
                ASSERT_EQ(expected, now[(size_t)e.handle]) << "record " << e.handle << ", update " << update;
            }
            EXPECT_GE(raycast.calls.load(), casts);
        }
        for (const Expected& e : records)
            GetFlareManager().DeleteFlare(e.handle);
        // The ray interface is a local of this loop, so the manager must stop using it before it
        // goes out of scope.
        SetRaycastInterface(&m_Raycast);
    }
}

/// Counts the projections of each world point it is handed (a point is its own viewport position).
std::mutex s_ProjectedMutex;
// The key is the exact float position. This works because the test works out each projected point
// with the same arithmetic as the update.
std::map<std::tuple<float, float, float>, int> s_Projected;

Vector3f CountingWorldToViewport(const Camera&, const Vector3f& point)
{
    // Projections may come from several job threads at once.
    std::lock_guard<std::mutex> lock(s_ProjectedMutex);
    s_Projected[std::make_tuple(point.x, point.y, point.z)]++;
    return point;
}

/// Counts the casts of each layer mask.
class MaskCountingRaycast : public IRaycast
{
public:
    bool Raycast(const Ray&, float, int mask, int, RaycastHit&) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        casts[mask]++;
        // Reports no hit, so a cast never hides a record and the number of casts depends on the
        // view test alone.
        return false;
    }
    std::mutex m_Mutex;
    std::map<int, int> casts;
};

/// Every update projects each used record once (a point source at its position,
/// a directional one at the camera's position plus its direction) and casts once
/// for each record in view, however many records there are: a few, or more than
/// the update does between two looks at its clock, of both kinds and freed ones
/// between them; freed records are neither projected nor cast for.
TEST_F(FlareTest, EveryUpdateProjectsEachUsedRecordOnceAndCastsOnceForEachInView)
{
    // A camera away from the origin makes a directional record project one unit further in z than
    // its stored direction. Projecting the bare direction would leave its expected point
    // uncounted.
    s_FakeView.position = Vector3f(0.0f, 0.0f, 1.0f);
    // TearDown puts the saved hooks back as a whole, so this one needs no undoing here.
    gLightingCameraHooks.worldToViewportPoint = &CountingWorldToViewport;
    MaskCountingRaycast raycast;
    SetRaycastInterface(&raycast);
    for (int count : {3, 9, 300, 1100})
    {
        SCOPED_TRACE(count);
        struct Expected
        {
            int handle;
            Vector3f projected;
            bool inView;
            bool freed;
        };
        std::vector<Expected> records;
        // A mask of this test's own, so that records others left are told apart.
        const unsigned int ignore = 0x40000000u | 6u;
        for (int i = 0; i < count; ++i)
        {
            // Unique points; some beyond the far clip (100) or outside the view.
            const Vector3f position(0.01f + 0.0009f * (float)i, i % 7 == 0 ? 1.5f : 0.5f,
                                    i % 5 == 0 ? 150.0f : 2.0f + 0.001f * (float)i);
            const bool directional = i % 11 == 0;
            const int handle = AddRecord(position, 0.5f, directional, ignore);
            const Vector3f projected = directional ? s_FakeView.position + position : position;
            // The far clip test is skipped for a directional record: its 150 is a direction's
            // length, not a depth.
            const bool inView = (directional || projected.z < 100.0f) && projected.x > 0.0f && projected.x < 1.0f &&
                                projected.y > 0.0f && projected.y < 1.0f;
            // Freeing every thirteenth record, from the fifth on, scatters unused slots among the
            // used ones.
            records.push_back({handle, projected, inView, i % 13 == 4});
        }
        int expectedCasts = 0;
        for (const Expected& e : records)
        {
            if (e.freed)
                GetFlareManager().DeleteFlare(e.handle);
            else if (e.inView)
                ++expectedCasts;
        }
        for (int update = 0; update < 2; ++update)
        {
            // Both maps start empty for each update, so a count of 1 means once in this update and
            // not once in total.
            s_Projected.clear();
            raycast.casts.clear();
            GetFlareManager().Update();
            for (const Expected& e : records)
            {
                const auto found = s_Projected.find(std::make_tuple(e.projected.x, e.projected.y, e.projected.z));
                const int projections = found != s_Projected.end() ? found->second : 0;
                ASSERT_EQ(e.freed ? 0 : 1, projections) << "record " << e.handle << ", update " << update;
            }
            // The rays carry the inverted ignore mask, so that is the key to look under.
            EXPECT_EQ(expectedCasts, raycast.casts[(int)~ignore]) << "update " << update;
        }
        for (const Expected& e : records)
            GetFlareManager().DeleteFlare(e.handle);
    }
    SetRaycastInterface(&m_Raycast);
}

/// Records rewritten between updates (moved into and out of the view, another
/// fade speed or ignore mask, made directional, freed and handed out again)
/// are faded from what they hold at each update, on the calling thread as in jobs.
TEST_F(FlareTest, RecordsRewrittenBetweenUpdatesFadeFromTheirNewFields)
{
    for (int microseconds : {0, 40})
    {
        SCOPED_TRACE(microseconds);
        LayerThreeRaycast raycast(microseconds);
        SetRaycastInterface(&raycast);
        struct Expected
        {
            int handle;
            Vector3f position;
            bool directional;
            unsigned int ignore;
            float fadeSpeed;
            float visibility;
        };
        FlareManager& manager = GetFlareManager();
        std::vector<Expected> records;
        // Records start visible to layer 3's test, as mask 14 leaves that layer out. x reaches
        // 1.04 at the end, so the records at 46 and 47 are right of the view until they are faded
        // as out of sight like any other.
        for (int i = 0; i < 48; ++i)
        {
            const Vector3f position(0.1f + 0.02f * (float)i, 0.5f, 10.0f);
            records.push_back({AddRecord(position, 0.25f, false, 14u), position, false, 14u, 0.25f, 0.0f});
        }
        for (int update = 0; update < 6; ++update)
        {
            for (size_t i = 0; i < records.size(); ++i)
            {
                Expected& e = records[i];
                // Adding the update number moves each record on to the next kind of change, so
                // after six updates each has gone through all six, and every update mixes them
                // all.
                switch ((i + (size_t)update) % 6)
                {
                // Even updates move the record above the view and odd ones bring it back.
                case 0: e.position = Vector3f(e.position.x, update % 2 == 0 ? 1.5f : 0.5f, 10.0f); break;
                case 1: e.fadeSpeed = 0.1f + 0.05f * (float)update; break;
                case 2: e.ignore = e.ignore == 14u ? 6u : 14u; break;
                case 3: e.directional = !e.directional; break;
                // The position is kept, so the same three numbers turn from a point into a
                // direction or back. For a record at depth 150 this alone brings it into view.
                case 4: e.position.z = e.position.z < 100.0f ? 150.0f : 10.0f; break;
                default:
                {
                    // Freed and handed out again: the same handle, faded out.
                    manager.DeleteFlare(e.handle);
                    // The lowest free slot is handed out first. The handle comes back because the
                    // record just freed is the lowest free one.
                    ASSERT_EQ(e.handle, manager.AddFlare());
                    e.visibility = 0.0f;
                    break;
                }
                }
                // Runs after every case, since a slot handed out again needs its fields written
                // too.
                manager.UpdateFlare(e.handle, nullptr, e.position, e.directional, 1.0f, ColorRGBAf(1, 1, 1, 1),
                                    e.fadeSpeed, 1, e.ignore);
            }
            manager.Update();
            const std::vector<float>& now = manager.GetCameras().at(kFakeCamera);
            for (Expected& e : records)
            {
                const Vector3f& p = e.position;
                const bool inView =
                    (e.directional || p.z < 100.0f) && p.x > 0.0f && p.x < 1.0f && p.y > 0.0f && p.y < 1.0f;
                const float target = inView && e.ignore == 14u ? 1.0f : 0.0f; // 6 lets layer 3 hide it
                if (target > e.visibility)
                    e.visibility = std::min(1.0f, e.visibility + e.fadeSpeed);
                else if (e.visibility > target)
                    e.visibility = std::max(0.0f, e.visibility - 0.5f * e.fadeSpeed);
                // The array is compared after a single update, so a field kept from the round
                // before would show at once as a wrong step.
                ASSERT_EQ(e.visibility, now[(size_t)e.handle]) << "record " << e.handle << ", update " << update;
            }
        }
        for (const Expected& e : records)
            manager.DeleteFlare(e.handle);
        SetRaycastInterface(&m_Raycast);
    }
}
// ---------------------------------------------------------------------------
// Drawing.

/// A dynamic buffer that hands out its own memory and records the draws.
class FlareChunkVBO : public HeapDynamicVBO
{
public:
    std::vector<uint8_t> memory;
    uint32_t requestedVertices = 0;
    GfxPrimitiveType requestedPrimitive = kPrimitiveTriangles;
    std::vector<DrawParams> draws;

    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t, GfxPrimitiveType primitive,
                  DynamicVBOChunkHandle* handle) override
    {
        requestedVertices = vertexCount;
        requestedPrimitive = primitive;
        // Filled with 0xEE, so a vertex that no job wrote stands out from real data.
        memory.assign((size_t)stride * vertexCount, 0xEE);
        *handle = AllocateHandle();
        // Points into this object's memory, which stays valid until the next GetChunk call fills
        // it anew. The tests have to read the vertices before they draw again.
        handle->vertexData = memory.data();
        return true;
    }
    // Does nothing, so the vertices can still be read after the flares have been drawn.
    void ReleaseChunk(DynamicVBOChunkHandle&, uint32_t, uint32_t) override {}
    void DrawChunk(const DynamicVBOChunkHandle&, const ChannelAssigns&, uint32_t, VertexDeclaration*,
                   const DrawParams* params) override
    {
        // Copied, as the caller's parameters need not live beyond the call.
        draws.push_back(*params);
    }
    const FlareVertex* Vertices() const { return reinterpret_cast<const FlareVertex*>(memory.data()); }
};

class FlareDrawDevice : public RecordingGfxDevice
{
public:
    Matrix4x4f view = Matrix4x4f::identity;
    // Keeps each matrix in the order set, so a test can see both the change before the draws and
    // the one that restores the view.
    std::vector<Matrix4x4f> viewsSet;
    void SetViewMatrix(const Matrix4x4f& matrix) override
    {
        view = matrix;
        viewsSet.push_back(matrix);
    }
    const Matrix4x4f& GetViewMatrix() const override { return view; }
    DynamicVBO* CreateDynamicVBO() override { return ORVEL_NEW(FlareChunkVBO, kMemGfxDevice)(); }
    // The cast holds because CreateDynamicVBO above makes this type.
    FlareChunkVBO& VBO() { return static_cast<FlareChunkVBO&>(GetDynamicVBO()); }
};

// Adds a recording device, a plain shader and a material to the flare fixture. The base SetUp
// resets the camera view, so the near plane is set after it.
class FlareDrawTest : public FlareTest
{
protected:
    void SetUp() override
    {
        FlareTest::SetUp();
        ShaderTests::EnsureShaderSystem();
        ShaderTests::EnsureScriptMapper();
        m_Factory.Install();
        m_DrawDevice.MakeBackBuffers();
        SetGfxDevice(&m_DrawDevice);
        // The colour checks read byte 0 as red, which would not hold if the device wanted the
        // channels swapped.
        GetGraphicsCaps().needsToSwizzleVertexColors = false;
        m_Shader.reset(new ShaderTests::ShaderObject());
        (*m_Shader)->SetScript(OrvelStr(MaterialTests::PlainShaderText("Test/Flare").c_str()));
        m_Material = Orvel::Material::CreateMaterial(m_Shader->get(), 0);
        // The manager is shared by the tests, so its own material is kept and given back in
        // TearDown.
        m_SavedMaterial = GetFlareManager().GetMaterial();
        GetFlareManager().SetMaterialForTests(m_Material);
        s_FakeView.nearClip = 0.5f;
    }
    void TearDown() override
    {
        GetFlareManager().SetMaterialForTests(m_SavedMaterial);
        // The manager lets go of the material first, then the material is destroyed, and the
        // shader it uses goes last.
        DestroySingleObject(m_Material);
        Orvel::Material::ResetAllMaterialsCachedPasses();
        m_Shader.reset();
        GetMeshVertexFormatManager().ReleaseAll();
        // The base fixture's device comes back before its own TearDown runs, because m_DrawDevice
        // is a member of this fixture and ends with it.
        SetGfxDevice(&m_Device);
        FlareTest::TearDown();
    }

    /// A flare asset of count elements on a texture.
    Flare& NewFlare(Texture2D& texture, int count)
    {
        Flare* flare = NewObject<Flare>(ClassTraits_Flare::kClassID);
        flare->Reset();
        flare->m_Elements.resize((size_t)count);
        flare->m_FlareTexture = PPtr<Texture>(&texture);
        // Without fog the vertex colours depend on the element, the light colour and the
        // visibility, none of which varies with distance.
        flare->m_UseFog = false;
        return *flare;
    }

    /// A visible record of flare at the camera-space (and, with the fake hooks, viewport) position.
    int AddFlareRecord(Flare& flare, const Vector3f& position, bool directional = false)
    {
        FlareManager& manager = GetFlareManager();
        const int handle = manager.AddFlare();
        // At fade speed 1000 the first step reaches 1 and stops there, so the flare is fully
        // visible in the frame that adds it.
        manager.UpdateFlare(handle, &flare, position, directional, 1.0f, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1000.0f,
                            1, 0);
        m_Handles.push_back(handle);
        return handle;
    }

    FlareDrawDevice m_DrawDevice;
    ShaderTests::ProgramFactory m_Factory;
    std::unique_ptr<ShaderTests::ShaderObject> m_Shader;
    Orvel::Material* m_Material = nullptr;
    Orvel::Material* m_SavedMaterial = nullptr;
};

TEST_F(FlareDrawTest, ConsecutiveFlaresOfOneTextureShareADraw)
{
    Texture2D& a = NewTexture(16, 16);
    Texture2D& b = NewTexture(16, 16);
    Flare& first = NewFlare(a, 2);
    Flare& second = NewFlare(a, 2);
    AddFlareRecord(first, Vector3f(0.25f, 0.25f, -5.0f));
    AddFlareRecord(second, Vector3f(0.75f, 0.25f, -5.0f));
    GetFlareManager().RenderFlares();
    FlareChunkVBO& vbo = m_DrawDevice.VBO();
    ASSERT_EQ(1u, vbo.draws.size());
    // Two flares of two elements make four quads: 4 * 4 = 16 vertices and 4 * 6 = 24 indices.
    EXPECT_EQ(16u, vbo.draws[0].vertexCount);
    EXPECT_EQ(24u, vbo.draws[0].indexCount);
    EXPECT_EQ(0u, vbo.draws[0].firstVertex);
    // Three position floats, four colour bytes and two texture coordinates: 12 + 4 + 8 = 24 bytes.
    EXPECT_EQ(24u, vbo.draws[0].stride);
    EXPECT_EQ(kPrimitiveQuads, vbo.requestedPrimitive);
    // The view matrix is the identity during the draws and restored afterwards.
    ASSERT_EQ(2u, m_DrawDevice.viewsSet.size());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Matrix4x4f::identity.m_Data[i], m_DrawDevice.viewsSet[0].m_Data[i]) << i;

    for (int handle : m_Handles)
        GetFlareManager().DeleteFlare(handle);
    // The same slots are handed out again below and collected anew.
    m_Handles.clear();
    vbo.draws.clear();
    Flare& third = NewFlare(b, 1);
    Flare& fourth = NewFlare(a, 1);
    AddFlareRecord(first, Vector3f(0.25f, 0.25f, -5.0f));
    AddFlareRecord(third, Vector3f(0.5f, 0.25f, -5.0f));
    AddFlareRecord(fourth, Vector3f(0.75f, 0.25f, -5.0f));
    GetFlareManager().RenderFlares();
    // Draws are joined between neighbours alone. Putting the two flares of texture A together
    // would change the order in which they cover one another.
    ASSERT_EQ(3u, vbo.draws.size()) << "textures A, B, A: three draws";
    EXPECT_EQ(8u, vbo.draws[0].vertexCount);
    // firstVertex counts bytes, not vertices: the first flare's 8 vertices take 8 * 24 = 192
    // bytes, and the third flare starts at 12 * 24 = 288.
    EXPECT_EQ(8u * 24u, vbo.draws[1].firstVertex);
    EXPECT_EQ(4u, vbo.draws[1].vertexCount);
    EXPECT_EQ(12u * 24u, vbo.draws[2].firstVertex);
}

TEST_F(FlareDrawTest, ElementsSlideAlongTheFlareLineAndLongFlaresSpanJobs)
{
    Texture2D& texture = NewTexture(16, 16);
    Flare& flare = NewFlare(texture, 70);
    for (int i = 0; i < 70; ++i)
    {
        Flare::FlareElement& e = flare.m_Elements[(size_t)i];
        // Position 0 is at the flare itself and 2 at its mirror image through the view's centre,
        // so (0.25, 0.5) becomes (-0.25, -0.5). One odd element shows whether the order is kept.
        e.m_Position = i == 1 ? 2.0f : 0.0f;
        // A different size for each element, so a quad written into the wrong place is noticed.
        e.m_Size = (float)(i + 1);
        e.m_Zoom = false;
        e.m_UseLightColor = false;
        e.m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    }
    AddFlareRecord(flare, Vector3f(0.25f, 0.5f, -10.0f));
    GetFlareManager().RenderFlares();
    FlareChunkVBO& vbo = m_DrawDevice.VBO();
    // 70 elements take 70 * 4 = 280 vertices and 70 * 6 = 420 indices. They end up in a single
    // draw however the jobs divide them.
    ASSERT_EQ(280u, vbo.requestedVertices);
    ASSERT_EQ(1u, vbo.draws.size());
    EXPECT_EQ(280u, vbo.draws[0].vertexCount);
    EXPECT_EQ(420u, vbo.draws[0].indexCount);
    // Every element in order: element i has half size (i + 1) * pz * 0.01.
    for (int i = 0; i < 70; ++i)
    {
        const FlareVertex* quad = vbo.Vertices() + 4 * i;
        // Negative, as the depth is: element 0 has r = -0.1, so corner 0 at cx - r lies to the
        // right of the centre, at 0.35.
        const float r = (float)(i + 1) * -10.0f * 0.01f;
        const float cx = i == 1 ? -0.25f : 0.25f, cy = i == 1 ? -0.5f : 0.5f;
        EXPECT_NEAR(cx - r, quad[0].position.x, 1e-5f) << i;
        EXPECT_NEAR(cy - r, quad[0].position.y, 1e-5f) << i;
        EXPECT_NEAR(cx + r, quad[2].position.x, 1e-5f) << i;
        EXPECT_EQ(-10.0f, quad[3].position.z) << i;
        EXPECT_EQ(255, quad[0].color[0]) << i;
    }
}

TEST_F(FlareDrawTest, GeometryJobBuildsTheQuadTable)
{
    const float hx = 0.5f / 32.0f, hy = 0.5f / 16.0f;
    const struct
    {
        const char* what;
        Vector3f p;
        bool rotate;
        float ax, cx;
    } cases[] = {
        {"no rotation", Vector3f(3.0f, 4.0f, -2.0f), false, -2.0f * 0.5f * 0.01f, -2.0f * 0.5f * 0.01f},
        // r = 2 * -2 * 0.01 * 0.5 (zoom, b = 0.5) = -0.02; rotation: m = r * 1.4 along d = (0.6, 0.8).
        {"rotation", Vector3f(3.0f, 4.0f, -2.0f), true, 0.6f * -0.02f * 1.4f, 0.8f * -0.02f * 1.4f},
        {"rotation at the centre uses (1, 0)", Vector3f(0.0f, 0.0f, -2.0f), true, -0.02f * 1.4f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        FlareVertex vertices[4];
        void* memory = ORVEL_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(FlareManagerGeometryJob), 16);
        FlareManagerGeometryJob* job = new (memory) FlareManagerGeometryJob();
        // Room for one quad and no index memory, as the job is asked for vertices alone.
        job->header = GeometryJobData{vertices, nullptr, 4, 0};
        Flare::FlareElement& e = job->elements[0];
        e.m_Size = c.rotate ? 2.0f : 0.5f;
        // Zoom scales the size by the brightness, which is why the rotated cases halve theirs. The
        // first case leaves it off.
        e.m_Zoom = c.rotate;
        e.m_Rotate = c.rotate;
        e.m_ImageIndex = 1;
        e.m_Color = ColorRGBAf(0.5f, 1.0f, 0.25f, 1.0f);
        e.m_UseLightColor = true;
        e.m_Fade = false;
        job->brightness[0] = c.rotate ? 0.5f : 1.0f;
        job->lightColor[0] = ColorRGBAf(1.0f, 0.5f, 1.0f, 1.0f);
        // Layout 3 with image 1 picks the lower right quarter of the texture.
        job->textureLayout[0] = 3;
        job->viewPosition[0] = c.p;
        job->halfTexel[0] = Vector2f(hx, hy);
        job->elementCount = job->quadCount = 1;
        FlareManager::RenderGeometryJob(job);

        // (a, cc) points from the centre to corner 2, and each further corner is that vector
        // turned by a quarter. In the rotation case it is (-0.0168, -0.0224), which puts corner 0
        // at (3.0168, 4.0224).
        const float a = c.ax, cc = c.cx;
        const Vector3f expected[4] = {Vector3f(c.p.x - a, c.p.y - cc, c.p.z), Vector3f(c.p.x + cc, c.p.y - a, c.p.z),
                                      Vector3f(c.p.x + a, c.p.y + cc, c.p.z), Vector3f(c.p.x - cc, c.p.y + a, c.p.z)};
        // Layout 3, image 1: column 1, row 0 of the 2 x 2 grid.
        const Vector2f uv[4] = {Vector2f(1.0f - hx, 1.0f - hy), Vector2f(0.5f + hx, 1.0f - hy),
                                Vector2f(0.5f + hx, 0.5f + hy), Vector2f(1.0f - hx, 0.5f + hy)};
        for (int v = 0; v < 4; ++v)
        {
            EXPECT_NEAR(expected[v].x, vertices[v].position.x, 1e-6f) << v;
            EXPECT_NEAR(expected[v].y, vertices[v].position.y, 1e-6f) << v;
            EXPECT_EQ(c.p.z, vertices[v].position.z) << v;
            EXPECT_FLOAT_EQ(uv[v].x, vertices[v].uv.x) << v;
            EXPECT_FLOAT_EQ(uv[v].y, vertices[v].uv.y) << v;
            // e.color x light colour, unfaded: (0.5, 0.5, 0.25, 1).
            EXPECT_EQ(128, vertices[v].color[0]);
            // 0.5 * 255 = 127.5 rounds up to 128, and 0.25 * 255 = 63.75 to 64. The brightness of
            // 0.5 does not dim the colour, as fading is off.
            EXPECT_EQ(128, vertices[v].color[1]);
            EXPECT_EQ(64, vertices[v].color[2]);
            EXPECT_EQ(255, vertices[v].color[3]);
        }
    }
}

TEST_F(FlareDrawTest, DirectionalFlaresSitAtTwiceTheNearPlane)
{
    Texture2D& texture = NewTexture(16, 16);
    Flare& flare = NewFlare(texture, 1);
    flare.m_Elements[0].m_Zoom = false;
    // Faces +z: drawn against it, at depth -2n in camera space (W is the identity).
    AddFlareRecord(flare, Vector3f(0.0f, 0.0f, 1.0f), true);
    float halfWidths[2];
    // Both passes draw the same record with another near plane, so nothing but the plane can
    // change the result.
    for (int pass = 0; pass < 2; ++pass)
    {
        s_FakeView.nearClip = pass == 0 ? 0.5f : 2.0f;
        // Keep the record on screen for the visibility step: directional viewport = camera + position.
        s_FakeView.position = Vector3f(0.5f, 0.5f, 0.0f);
        // The buffer keeps its draws from pass to pass, so they are cleared to count this pass
        // alone.
        m_DrawDevice.VBO().draws.clear();
        GetFlareManager().RenderFlares();
        ASSERT_EQ(1u, m_DrawDevice.VBO().draws.size());
        const FlareVertex* quad = m_DrawDevice.VBO().Vertices();
        EXPECT_FLOAT_EQ(-2.0f * s_FakeView.nearClip, quad[0].position.z);
        // Width over depth is the size on screen. With element size 0.5 the near plane 0.5 gives
        // -0.01 / -1 and the near plane 2 gives -0.04 / -4, which is 0.01 both times.
        halfWidths[pass] = (quad[2].position.x - quad[0].position.x) / quad[0].position.z;
    }
    EXPECT_FLOAT_EQ(halfWidths[0], halfWidths[1]) << "the projected size does not change with the near plane";
}

TEST_F(FlareDrawTest, WithoutTheMaterialNothingIsDrawnAndVisibilityStays)
{
    Texture2D& texture = NewTexture(16, 16);
    Flare& flare = NewFlare(texture, 1);
    const int handle = AddFlareRecord(flare, Vector3f(0.5f, 0.5f, -5.0f));
    GetFlareManager().SetMaterialForTests(nullptr);
    GetFlareManager().RenderFlares();
    // Without a material the call ends before the visibility step. At fade speed 1000 a single
    // step would have given 1.
    EXPECT_EQ(0.0f, Visibility(handle));
    EXPECT_TRUE(m_DrawDevice.VBO().draws.empty());

    // With the material but an unresolved texture: visibility fades, nothing is drawn.
    GetFlareManager().SetMaterialForTests(m_Material);
    flare.m_FlareTexture = PPtr<Texture>();
    GetFlareManager().RenderFlares();
    EXPECT_EQ(1.0f, Visibility(handle));
    EXPECT_TRUE(m_DrawDevice.VBO().draws.empty());
}

// A manager made before the script mapper holds "Hidden/Internal-Flare" kept no
// material and never drew; it looks the shader up when it draws, and follows
// the mapper to another shader object of that name (a reload) once the first
// is gone.
TEST_F(FlareDrawTest, AManagerMadeBeforeItsShaderDrawsOnceTheShaderIsFoundAndAfterAReload)
{
    ScriptMapper& mapper = GetScriptMapper();
    // The test needs a mapper without this shader. If another test had left one there, the first
    // half would prove nothing.
    ASSERT_EQ(nullptr, mapper.FindShader("Hidden/Internal-Flare"));
    // A manager of its own, as the shared one has been given a material by the fixture. It needs
    // the camera registered separately.
    FlareManager manager;
    manager.AddCamera(*kFakeCamera);
    Texture2D& texture = NewTexture(16, 16);
    Flare& flare = NewFlare(texture, 1);
    const int handle = manager.AddFlare();
    manager.UpdateFlare(handle, &flare, Vector3f(0.5f, 0.5f, -5.0f), false, 1.0f, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f),
                        1000.0f, 1, 0);
    manager.RenderFlares();
    EXPECT_EQ(nullptr, manager.GetMaterial());
    EXPECT_TRUE(m_DrawDevice.VBO().draws.empty());

    std::unique_ptr<ShaderTests::ShaderObject> shaders[2];
    // Both shaders are built from the same text, so the object is all that tells the reloaded one
    // from the first.
    for (std::unique_ptr<ShaderTests::ShaderObject>& shader : shaders)
    {
        shader.reset(new ShaderTests::ShaderObject());
        (*shader)->SetScript(OrvelStr(MaterialTests::PlainShaderText("Hidden/Internal-Flare").c_str()));
    }
    mapper.AddBuiltinShader("Hidden/Internal-Flare", PPtr<Shader>(shaders[0]->get()));
    manager.RenderFlares();
    ASSERT_NE(nullptr, manager.GetMaterial());
    EXPECT_EQ(shaders[0]->get(), manager.GetMaterial()->GetShader());
    EXPECT_EQ(1u, m_DrawDevice.VBO().draws.size()) << "drawn once the shader is found";

    // The shader is replaced by another object of the same name.
    mapper.AddBuiltinShader("Hidden/Internal-Flare", PPtr<Shader>(shaders[1]->get()));
    // The old shader is taken out of the mapper before it is destroyed, so the next look-up by
    // name finds the new one.
    mapper.GetShaders().Remove((*shaders[0])->GetInstanceID());
    shaders[0].reset();
    Orvel::Material* material = manager.GetMaterial();
    manager.RenderFlares();
    // The manager keeps its material and gives it the new shader, so a pointer to the material
    // stays good across a reload.
    EXPECT_EQ(material, manager.GetMaterial());
    EXPECT_EQ(shaders[1]->get(), material->GetShader());
    EXPECT_EQ(2u, m_DrawDevice.VBO().draws.size()) << "drawn with the reloaded shader";

    mapper.GetShaders().Remove((*shaders[1])->GetInstanceID());
    manager.RenderFlares();
    // The draws add up over the test, so an unchanged 2 means that this call drew nothing. The
    // second shader object still exists, but the mapper no longer lists it.
    EXPECT_EQ(2u, m_DrawDevice.VBO().draws.size()) << "nothing without the shader";
    DestroySingleObject(material);
}
// ---------------------------------------------------------------------------
// Halos.

/// Runs one halo geometry job over the halos and returns the vertices it wrote.
std::vector<HaloVertex> RunHaloJob(const std::vector<HaloManager::Halo>& halos)
{
    // Each halo takes 21 vertices of a triangle strip, and the halos are written one after
    // another.
    std::vector<HaloVertex> vertices(21 * halos.size());
    void* memory = ORVEL_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(HaloManagerGeometryJob), 16);
    HaloManagerGeometryJob* job = new (memory) HaloManagerGeometryJob();
    job->header = GeometryJobData{vertices.data(), nullptr, (uint32_t)vertices.size(), 0};
    job->count = (int)halos.size();
    for (size_t i = 0; i < halos.size(); ++i)
        job->halos[i] = halos[i];
    HaloManager::RenderGeometryJob(job);
    return vertices;
}

// Fills in the view-space position directly, because the geometry job reads that and not the world
// position.
HaloManager::Halo ViewHalo(const Vector3f& view, float size, ColorRGBA32 color)
{
    HaloManager::Halo halo;
    halo.viewPosition = view;
    halo.size = size;
    halo.color = color;
    return halo;
}

class HaloDrawTest : public FlareDrawTest
{
protected:
    void SetUp() override
    {
        FlareDrawTest::SetUp();
        // Uses the material the base fixture makes, so it has to follow the base SetUp. TearDown
        // clears it again before the base destroys that material.
        SetHaloMaterialForTests(m_Material);
    }
    void TearDown() override
    {
        SetHaloMaterialForTests(nullptr);
        FlareDrawTest::TearDown();
    }
    ShaderPassContext m_Context;
};

TEST_F(HaloDrawTest, TheTwentyOneVerticesOfAHalo)
{
    const std::vector<HaloVertex> v = RunHaloJob({ViewHalo(Vector3f(1.0f, 2.0f, -10.0f), 2.0f, ColorRGBA32(255, 128, 0, 255))});
    ASSERT_EQ(21u, v.size());
    // C, C, L, C, BL, C, B, C, BR, C, R, C, TR, C, T, C, TL, C, L, C, C.
    const float C[4] = {1.0f, 2.0f, 0.5f, 0.5f};
    // The eight rim points as x, y, u, v, from the left by way of the bottom. With size 2 around
    // (1, 2) the square reaches from -1 to 3 and from 0 to 4, and u and v run from 0 to 1 across
    // it.
    const float rim[8][4] = {{-1.0f, 2.0f, 0.0f, 0.5f}, {-1.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.5f, 0.0f},
                             {3.0f, 0.0f, 1.0f, 0.0f},  {3.0f, 2.0f, 1.0f, 0.5f},  {3.0f, 4.0f, 1.0f, 1.0f},
                             {1.0f, 4.0f, 0.5f, 1.0f},  {-1.0f, 4.0f, 0.0f, 1.0f}};
    std::vector<const float*> order = {C, C};
    // Nine steps over eight points: the last returns to the left and closes the fan. The count is
    // 2 + 9 * 2 + 1 = 21. The centre doubled at both ends makes triangles without area, so that
    // halos can follow one another in one strip.
    for (int r = 0; r < 9; ++r)
    {
        order.push_back(rim[r % 8]);
        order.push_back(C);
    }
    order.push_back(C);
    ASSERT_EQ(21u, order.size());
    for (size_t i = 0; i < 21; ++i)
    {
        SCOPED_TRACE(i);
        // Compares the pointer, not the numbers, to tell a centre vertex from a rim vertex.
        const bool centre = order[i] == C;
        EXPECT_FLOAT_EQ(order[i][0], v[i].position.x);
        EXPECT_FLOAT_EQ(order[i][1], v[i].position.y);
        // The centre is raised towards the camera by a third of the size, here to -9.334, so the
        // halo is a flat cone and not a disc.
        EXPECT_FLOAT_EQ(centre ? -10.0f + 0.333f * 2.0f : -10.0f, v[i].position.z);
        EXPECT_EQ(order[i][2], v[i].uv.x);
        EXPECT_EQ(order[i][3], v[i].uv.y);
        EXPECT_EQ(255, v[i].color[0]);
        EXPECT_EQ(128, v[i].color[1]);
        EXPECT_EQ(0, v[i].color[2]);
    }
}

TEST_F(HaloDrawTest, HalosFadeInFromOneRadiusToTwo)
{
    // The weight grows from 1/256 at one radius to 256/256 at two. Integer division drops the
    // rest: 200 * 65 / 256 is 50 and 200 * 129 / 256 is 100.
    const struct
    {
        float depthInRadii;
        int expected; ///< byte 200 scaled
    } cases[] = {{1.0f, 200 * 1 / 256}, {1.25f, 200 * 65 / 256}, {1.5f, 200 * 129 / 256}, {2.0f, 200}, {3.0f, 200}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.depthInRadii);
        const std::vector<HaloVertex> v =
            RunHaloJob({ViewHalo(Vector3f(0.0f, 0.0f, -4.0f * c.depthInRadii), 4.0f, ColorRGBA32(200, 200, 200, 200))});
        EXPECT_EQ(c.expected, v[0].color[0]);
        // Alpha is scaled along with the colour, by the same weight.
        EXPECT_EQ(c.expected, v[0].color[3]);
    }
}

TEST_F(HaloDrawTest, HalosAreDrawnInJobsOfSixtyFourAndOneDraw)
{
    HaloManager& halos = *GetHaloManager();
    std::vector<int> handles;
    for (int i = 0; i < 130; ++i)
    {
        handles.push_back(halos.AddHalo());
        halos.UpdateHalo(handles.back(), Vector3f((float)i, 0.0f, -10.0f), ColorRGBA32(255, 255, 255, 255), 1.0f, 1,
                         nullptr);
    }
    // One halo on a layer the camera does not render, one too close to the camera.
    const int hidden = halos.AddHalo();
    // Layer mask 4 shares no bit with the culling mask 1 set below.
    halos.UpdateHalo(hidden, Vector3f(5.0f, 6.0f, -10.0f), ColorRGBA32(255, 255, 255, 255), 1.0f, 4, nullptr);
    const int close = halos.AddHalo();
    // The camera matrix moves it to depth 0.5, which is less than one radius, so it is faded out
    // entirely.
    halos.UpdateHalo(close, Vector3f(0.0f, 0.0f, 0.5f), ColorRGBA32(255, 255, 255, 255), 1.0f, 1, nullptr);
    s_FakeView.cullingMask = 1;
    s_FakeView.worldToCamera.SetTranslate(Vector3f(0.0f, 0.0f, -1.0f));
    halos.RenderRenderable(false, m_Context);

    FlareChunkVBO& vbo = m_DrawDevice.VBO();
    EXPECT_EQ(kPrimitiveTriangleStrip, vbo.requestedPrimitive);
    // 130 * 21 = 2730. Had the two skipped halos been given room, this would be 132 * 21 = 2772.
    EXPECT_EQ(2730u, vbo.requestedVertices);
    ASSERT_EQ(1u, vbo.draws.size());
    EXPECT_EQ(2730u, vbo.draws[0].vertexCount);
    // A strip is drawn from its vertices in order and needs no indices.
    EXPECT_EQ(0u, vbo.draws[0].indexCount);
    const HaloManager::Halo* skipped = nullptr;
    for (const HaloManager::Halo& halo : halos.GetHalos())
        if (halo.handle == hidden)
            skipped = &halo;
    ASSERT_NE(nullptr, skipped);
    // World z -10 moved by the camera's -1. The position is worked out before the layer test, so
    // even a halo that is not drawn has it.
    EXPECT_FLOAT_EQ(-11.0f, skipped->viewPosition.z) << "a skipped halo's view position is still written";

    // A replacement shader draws none.
    vbo.draws.clear();
    halos.RenderRenderable(true, m_Context);
    EXPECT_TRUE(vbo.draws.empty());
    for (int handle : handles)
        halos.DeleteHalo(handle, nullptr);
    halos.DeleteHalo(hidden, nullptr);
    halos.DeleteHalo(close, nullptr);
}

TEST_F(HaloDrawTest, HaloComponentsKeepARecordWhileEnabled)
{
    HaloManager& halos = *GetHaloManager();
    Orvel::GameObject& go = NewGameObject("Halo");
    go.QueryComponentTransform()->SetPosition(Vector3f(-3.0f, 1.0f, 0.0f));
    Halo* halo = static_cast<Halo*>(AddComponentUnchecked(go, ClassTraits_Halo::kClassID, nullptr, nullptr));
    halo->Reset();
    halo->m_Size = 0.6f;
    halo->m_Color = ColorRGBA32(255, 128, 0, 255);
    halo->SetEnabled(false);
    // Halo handles use 0 for none, where flare handles use -1.
    EXPECT_EQ(0, halo->GetHaloHandle());
    halo->SetEnabled(true);
    const int handle = halo->GetHaloHandle();
    ASSERT_NE(0, handle);
    // A new record goes to the end of the array, so back() is the one this component has just
    // added.
    const HaloManager::Halo& record = halos.GetHalos().back();
    EXPECT_EQ(handle, record.handle);
    EXPECT_EQ(0.6f, record.size);
    EXPECT_EQ(128, record.color.g);
    EXPECT_EQ(-3.0f, record.position.x);
    go.QueryComponentTransform()->SetPosition(Vector3f(2.0f, 1.0f, 0.0f));
    // Fetched again through back(), which shows that the move rewrote the same record and did not
    // add one at the old place.
    EXPECT_EQ(2.0f, halos.GetHalos().back().position.x);
    // The last-added record's handle is handed out again after its removal.
    halo->SetEnabled(false);
    EXPECT_EQ(0, halo->GetHaloHandle());
    halo->SetEnabled(true);
    EXPECT_EQ(handle, halo->GetHaloHandle());
    // The stored colour bytes read back as they were.
    dynamic_array<uint8_t> bytes = WriteStreamed(*halo);
    Halo* copy = NewObject<Halo>(ClassTraits_Halo::kClassID);
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, *copy));
    EXPECT_EQ(255, copy->m_Color.r);
    EXPECT_EQ(128, copy->m_Color.g);
    EXPECT_EQ(0.6f, copy->m_Size);
    // Takes the record out of the shared manager, where later tests would otherwise draw it.
    halo->SetEnabled(false);
}

TEST_F(HaloDrawTest, WithoutRecordsOrMaterialNothingIsDrawn)
{
    HaloManager& halos = *GetHaloManager();
    // No record has been added yet, so nothing is drawn although a material is set.
    halos.RenderRenderable(false, m_Context);
    EXPECT_TRUE(m_DrawDevice.VBO().draws.empty());
    const int handle = halos.AddHalo();
    halos.UpdateHalo(handle, Vector3f(0.0f, 0.0f, -10.0f), ColorRGBA32(255, 255, 255, 255), 1.0f, 1, nullptr);
    SetHaloMaterialForTests(nullptr);
    // No "Hidden/Internal-Halo" in the test shaders: the lookup finds nothing, each time.
    halos.RenderRenderable(false, m_Context);
    // Asked twice, so that a failed look-up is shown to leave the manager able to try again.
    halos.RenderRenderable(false, m_Context);
    EXPECT_EQ(nullptr, GetHaloMaterial());
    EXPECT_TRUE(m_DrawDevice.VBO().draws.empty());
    halos.DeleteHalo(handle, nullptr);
    // Unknown handles do nothing.
    halos.UpdateHalo(987654, Vector3f(0.0f, 0.0f, 0.0f), ColorRGBA32(), 1.0f, 1, nullptr);
    halos.DeleteHalo(987654, nullptr);
}
} // namespace
