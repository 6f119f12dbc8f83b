/*
 * Tests the reflection probe component, the manager that schedules probe renders and assigns
 * sample slots, and the sampling code that picks and blends probes for a renderer's box. Tests
 * build probes through a fixture that installs a new manager and its own quality settings, change
 * them with setters, then drive the manager by hand: Update runs queued render jobs, and
 * UpdateSampleData rebuilds the per-type slot arrays that sampling reads. Results are read back
 * from the slot arrays, job queues, samples and captured log messages. Later tests cover the
 * cubemap convolution levels and swap the global capture hooks for recorders, restoring them
 * afterwards.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Lighting/ReflectionProbeCaptureHooks.h"
#include "Runtime/Lighting/ReflectionProbeRendering.h"
#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/Lighting/Tests/LightingTestSupport.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"

using namespace lightingtests;

namespace
{
// Gives the raw bit pattern of a float for exact comparison. The copy through memcpy avoids the
// undefined behaviour of reading a float through an integer pointer.
uint32_t Bits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// Reads four consecutive floats, so the pointer must lead to an array of at least four, such as
// hdrDecode.
Vector4f Vec4(const float* v)
{
    return Vector4f(v[0], v[1], v[2], v[3]);
}

// Base fixture: each test gets an empty manager and quality settings with realtime probes switched
// on. Tests add probes through AddProbe or Register, so that TearDown can take them out again.
class ReflectionProbeTest : public LightingTest
{
protected:
    void SetUp() override
    {
        LightingTest::SetUp();
        // The built-in black textures must exist before the tests run, because empty slots are
        // expected to hold their texture ids.
        builtintex::GenerateBuiltinTextures();
        // A fresh manager for each test: the one the class start-up made keeps
        // the slots, pool entries and jobs of every test before.
        m_HadManager = GetReflectionProbes() != nullptr;
        if (m_HadManager)
            ReflectionProbes::CleanupClass();
        // From here until TearDown, GetReflectionProbes is not null, which Probes() relies on when
        // it dereferences the pointer.
        ReflectionProbes::InitializeClass();
        m_Quality = NewObject<QualitySettings>(QualitySettings::GetClassIDStatic());
        m_Quality->Reset();
        // Update leaves the queue alone while this setting is off, so tests that count steps need
        // it on.
        m_Quality->SetRealtimeReflectionProbes(true);
        // The old pointer has to be read before the next line replaces it, or TearDown would have
        // nothing to restore.
        m_PreviousQuality = GetManagerPtrFromContext(ManagerContext::kQualitySettings);
        SetManagerPtrInContext(ManagerContext::kQualitySettings, m_Quality);
    }

    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kQualitySettings, m_PreviousQuality);
        // Some tests have already removed some of these probes without clearing the list, so
        // RemoveProbe must accept a probe that is no longer registered.
        for (ReflectionProbe* probe : m_Registered)
            GetReflectionProbes()->RemoveProbe(probe);
        LightingTest::TearDown();
        // The manager is cleaned up after the base TearDown, so it still exists while the base
        // class takes down its objects.
        ReflectionProbes::CleanupClass();
        // The process is left as it was found: a manager exists afterwards exactly if one existed
        // before. It is a new, empty one, not the one SetUp cleaned up.
        if (m_HadManager)
            ReflectionProbes::InitializeClass();
    }

    /// A probe on a new inactive game object at position (not registered).
    ReflectionProbe& NewProbe(const Vector3f& position = Vector3f(0, 0, 0))
    {
        Orvel::GameObject& go = NewGameObject("Probe", false);
        go.GetComponentTransform().SetPosition(position);
        // The cast relies on the class id passed here being that of ReflectionProbe. Nothing is
        // added to the manager, so a probe from here has no slot and queues no jobs until Register
        // is called.
        return *static_cast<ReflectionProbe*>(
            AddComponentUnchecked(go, ClassTraits_ReflectionProbe::kClassID, nullptr, nullptr));
    }

    /// A registered probe of the type at center with a box of extents.
    ReflectionProbe& AddProbe(const Vector3f& center, const Vector3f& extents,
                              ReflectionProbe::Type type = ReflectionProbe::kTypeCube, int importance = 1)
    {
        ReflectionProbe& probe = NewProbe(center);
        probe.SetType(type);
        // Extents are half sizes, while the probe stores the full size: extents (5, 5, 5) become a
        // box size of (10, 10, 10).
        probe.SetBoxSize(extents * 2.0f);
        probe.SetImportance(importance);
        // Registration comes last, so the manager first sees the probe with its final type, box
        // and importance.
        Register(probe);
        return probe;
    }

    void Register(ReflectionProbe& probe)
    {
        // Recorded here for TearDown. Tests that remove a probe and add it again call the manager
        // directly, which keeps the probe from being listed twice.
        m_Registered.push_back(&probe);
        Probes().AddProbe(&probe);
    }

    static ReflectionProbes& Probes() { return *GetReflectionProbes(); }

    // Looks in the cube array, not the quad one. UpdateSampleData must have run since the probe
    // was added, or the slot may not exist; the index is not checked here.
    static Vector4f SlotDecode(size_t slot) { return Vec4(Probes().GetCubeData()[slot].hdrDecode); }

    /// The probe's stored form at a version, written from a type tree of its fields.
    dynamic_array<uint8_t> Stored(TypeTree& tree, int version, const std::function<void(TypeTreeValueWriter&)>& set)
    {
        // This changes the caller's tree, not a copy. A caller that stores several versions must
        // hand in a new tree each time.
        tree.GetNode(0).m_Version = (uint16_t)version;
        TypeTreeValueWriter writer(tree);
        // Baseline values that a test can replace, since its callback runs after them. The mask is
        // passed as a 64-bit integer because 0xFFFFFFFF does not fit a signed 32-bit one.
        writer.Set("m_Resolution", 128).Set("m_NearClip", 0.3f).Set("m_FarClip", 1000.0f)
            .Set("m_ShadowDistance", 100.0f).Set("m_IntensityMultiplier", 1.0f).Set("m_BlendDistance", 1.0f)
            .Set("m_CullingMask.m_Bits", (int64_t)0xFFFFFFFF).Set("m_Enabled", 1);
        set(writer);
        return writer.Write();
    }

    QualitySettings* m_Quality = nullptr;
    Object* m_PreviousQuality = nullptr;
    // Probes for TearDown to remove. The pointers are not owned, and a probe may stay listed after
    // a test has removed it from the manager.
    std::vector<ReflectionProbe*> m_Registered;
    // Whether a manager existed before SetUp, and so whether TearDown must create one again.
    bool m_HadManager = false;
};

// Pins the values of a probe that was neither loaded nor registered. Other tests build on them,
// for example on the baked mode, the resolution of 128 and HDR being on.
TEST_F(ReflectionProbeTest, AFreshProbeHasTheDefaultsAndRunTimeState)
{
    ReflectionProbe& p = NewProbe();
    EXPECT_EQ(ReflectionProbe::kTypeCube, p.GetType());
    EXPECT_EQ(ReflectionProbe::kModeBaked, p.GetMode());
    EXPECT_EQ(ReflectionProbe::kRefreshAtLoad, p.GetRefreshMode());
    EXPECT_EQ(ReflectionProbe::kAllFacesPerStep, p.GetTimeSlicingMode());
    EXPECT_EQ(128, p.GetResolution());
    EXPECT_EQ(0, p.GetUpdateFrequency());
    EXPECT_EQ(1, p.GetImportance());
    EXPECT_EQ(Vector3f(10, 10, 10), p.GetBoxSize());
    EXPECT_EQ(Vector3f(0, 0, 0), p.GetBoxOffset());
    EXPECT_FLOAT_EQ(0.3f, p.GetNearClip());
    EXPECT_FLOAT_EQ(1000.0f, p.GetFarClip());
    EXPECT_FLOAT_EQ(100.0f, p.GetShadowDistance());
    EXPECT_EQ(0xFFFFFFFFu, p.GetCullingMask());
    EXPECT_EQ(1u, p.GetClearFlags());
    const ColorRGBAf& bg = p.GetBackgroundColor();
    // Compared bit by bit because EXPECT_FLOAT_EQ accepts a difference of up to four units in the
    // last place. The check of alpha also rejects a negative zero.
    EXPECT_EQ(0x3E44C4C5u, Bits(bg.r));
    EXPECT_EQ(0x3E9A9A9Bu, Bits(bg.g));
    EXPECT_EQ(0x3EF2F2F3u, Bits(bg.b));
    EXPECT_EQ(0u, Bits(bg.a));
    EXPECT_EQ(0, p.GetBakedTexture().GetInstanceID());
    EXPECT_EQ(0, p.GetCustomBakedTexture().GetInstanceID());
    EXPECT_EQ(1.0f, p.GetIntensityMultiplier());
    EXPECT_EQ(1.0f, p.GetBlendDistance());
    EXPECT_TRUE(p.GetHDR());
    EXPECT_FALSE(p.GetBoxProjection());
    EXPECT_FALSE(p.GetRenderDynamicObjects());
    EXPECT_TRUE(p.GetUseOcclusionCulling());

    EXPECT_FALSE(p.IsPendingRender());
    // The finished id starts different from the current id, -9999 against -1, so the two are not
    // equal before the first render.
    EXPECT_EQ(-9999, p.GetFinishedRenderID());
    EXPECT_EQ(-1, p.GetCurrentRenderID());
    EXPECT_EQ(ReflectionProbe::kNoSlot, p.GetSlotIndex());
    EXPECT_TRUE(p.IsDirty());
    EXPECT_EQ(nullptr, p.GetOwnTexture());
    EXPECT_EQ(nullptr, p.PeekCachedRenderer());
    EXPECT_EQ(0, p.GetTargetTexture());
    EXPECT_FALSE(p.IsOwnTextureValid());
    // The same count as the 8 jobs queued for kOneFacePerStep: six face steps plus the blur and
    // present steps.
    EXPECT_EQ(8, ReflectionProbe::GetTimeSlicedJobCountPerProbe());
}

// Each case sets one value out of range, calls CheckConsistency and reads the value back.
// Resolution 3 is there to show that the minimum is 2 and that sizes are not rounded to a power of
// two.
TEST_F(ReflectionProbeTest, ConsistencyClampsLoadedValues)
{
    const struct
    {
        const char* what;
        std::function<void(ReflectionProbe&)> set;
        std::function<float(ReflectionProbe&)> read;
        float expected;
    } cases[] = {
        {"resolution 1", [](ReflectionProbe& p) { p.SetResolution(1); },
         [](ReflectionProbe& p) { return (float)p.GetResolution(); }, 2.0f},
        {"resolution 0", [](ReflectionProbe& p) { p.SetResolution(0); },
         [](ReflectionProbe& p) { return (float)p.GetResolution(); }, 2.0f},
        {"resolution 3 stays", [](ReflectionProbe& p) { p.SetResolution(3); },
         [](ReflectionProbe& p) { return (float)p.GetResolution(); }, 3.0f},
        {"near 0.005", [](ReflectionProbe& p) { p.SetNearClip(0.005f); },
         [](ReflectionProbe& p) { return p.GetNearClip(); }, 0.01f},
        {"far 0.2 near 0.5",
         [](ReflectionProbe& p) {
             // Near is moved to 0.5 first, so that far lies in front of it. The far plane is then
             // pushed just behind near, to 0.5 + 0.00001 = 0.50001.
             p.SetNearClip(0.5f);
             p.SetFarClip(0.2f);
         },
         [](ReflectionProbe& p) { return p.GetFarClip(); }, 0.5f + 1e-5f},
        {"shadow distance -1", [](ReflectionProbe& p) { p.SetShadowDistance(-1.0f); },
         [](ReflectionProbe& p) { return p.GetShadowDistance(); }, 0.0f},
        {"intensity -1", [](ReflectionProbe& p) { p.SetIntensityMultiplier(-1.0f); },
         [](ReflectionProbe& p) { return p.GetIntensityMultiplier(); }, 0.0f},
        {"blend distance -2", [](ReflectionProbe& p) { p.SetBlendDistance(-2.0f); },
         [](ReflectionProbe& p) { return p.GetBlendDistance(); }, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new probe for each case keeps one case's values from affecting the next.
        ReflectionProbe& p = NewProbe();
        c.set(p);
        p.CheckConsistency();
        EXPECT_FLOAT_EQ(c.expected, c.read(p));
    }

    // The update frequency takes another way in: the value -3 is written into stored bytes, read
    // into a probe and then clamped to 0. Version 2 is used so that no conversion of old data
    // takes part.
    ReflectionProbe& source = NewProbe();
    TypeTree tree;
    GenerateTypeTree(source, &tree);
    dynamic_array<uint8_t> bytes = Stored(tree, 2, [](TypeTreeValueWriter& w) { w.Set("m_UpdateFrequency", -3); });
    ReflectionProbe& read = NewProbe();
    Fields<ReflectionProbe> fields{&read};
    // ReadSafe returns the number of bytes it consumed, so equality shows that the stored data was
    // read to its end.
    EXPECT_EQ(bytes.size(), ReadSafe(tree, bytes, fields));
    read.CheckConsistency();
    EXPECT_EQ(0, read.GetUpdateFrequency());
}

// Version 1 data holds a linear intensity that is converted on reading. Up to 1 the sRGB curve
// applies: 0.25 gives 1.055 * 0.25^(1/2.4) - 0.055 = 0.537099, and 0.002 falls on the straight
// part, 0.002 * 12.92 = 0.02584. Above 1 it is a plain power: 4^(1/2.2) = 1.877862. Negative
// values become 0, and version 2 data is taken as it is.
TEST_F(ReflectionProbeTest, VersionOneIntensityIsConvertedToGammaTerms)
{
    ReflectionProbe& source = NewProbe();
    TypeTree current;
    GenerateTypeTree(source, &current);
    const struct
    {
        int version;
        float stored, expected, tolerance;
    } cases[] = {
        {1, 0.25f, 0.537099f, 1e-5f}, {1, 4.0f, 1.877862f, 1e-5f}, {1, 0.002f, 0.02584f, 1e-5f},
        {1, 0.5f, 0.735357f, 1e-5f},  {1, 1.0f, 1.0f, 0.0f},       {1, -1.0f, 0.0f, 0.0f},
        {2, 0.25f, 0.25f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "v" << c.version << " " << c.stored);
        // Copied because Stored writes the case's version into the root node; the tree in
        // `current` stays unchanged for the next case.
        TypeTree tree(current);
        dynamic_array<uint8_t> bytes =
            Stored(tree, c.version, [&](TypeTreeValueWriter& w) { w.Set("m_IntensityMultiplier", c.stored); });
        ReflectionProbe& read = NewProbe();
        Fields<ReflectionProbe> fields{&read};
        EXPECT_EQ(bytes.size(), ReadSafe(tree, bytes, fields));
        // A tolerance of 0 demands the exact value, for the cases where the conversion has a fixed
        // point, clamps or must not run at all.
        EXPECT_NEAR(c.expected, read.GetIntensityMultiplier(), c.tolerance);
    }
}

// Writes a probe in native and in byte-swapped form, reads each back into a new probe and compares
// the bytes that probe writes. It then walks the type tree to pin the names, types, flags and
// order of the fields.
TEST_F(ReflectionProbeTest, StreamedFormRoundTripsAndTheTypeTreeMatches)
{
    ReflectionProbe& source = NewProbe();
    // The values set here differ from the defaults of a new probe. A field skipped on reading
    // would keep its default in the copy and change the bytes it writes.
    source.SetType(ReflectionProbe::kTypeQuad);
    source.SetResolution(64);
    source.SetBoxSize(Vector3f(1, 2, 3));
    source.SetBoxOffset(Vector3f(-1, 0.5f, 4));
    source.SetCullingMask(0x123u);
    source.SetBackgroundColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    source.SetBoxProjection(true);
    source.SetHDR(false);
    // Two separate textures, so that mixing up the baked and the custom reference shows in the id
    // checks below.
    Texture2D& baked = NewTexture(4, 4);
    Texture2D& custom = NewTexture(4, 4);
    source.SetBakedTexture(&baked);
    source.SetCustomBakedTexture(&custom);

    const dynamic_array<uint8_t> native = WriteStreamed<false>(source);
    const dynamic_array<uint8_t> swapped = WriteStreamed<true>(source);
    ReflectionProbe& copy = NewProbe();
    // Reading is done from a copy, which keeps the original bytes as the reference for the
    // comparison.
    dynamic_array<uint8_t> nativeIn = native;
    EXPECT_EQ(native.size(), ReadStreamed<false>(nativeIn, copy));
    EXPECT_EQ(Bytes(native), Bytes(WriteStreamed<false>(copy)));
    ReflectionProbe& swappedCopy = NewProbe();
    dynamic_array<uint8_t> swappedIn = swapped;
    EXPECT_EQ(swapped.size(), ReadStreamed<true>(swappedIn, swappedCopy));
    EXPECT_EQ(Bytes(swapped), Bytes(WriteStreamed<true>(swappedCopy)));
    // Checks the values themselves, because a mistake made alike in writing and reading could
    // still give equal bytes. A mask left unswapped would read as 0x23010000 instead of 0x123.
    EXPECT_EQ(0x123u, swappedCopy.GetCullingMask());
    EXPECT_EQ(custom.GetInstanceID(), swappedCopy.GetCustomBakedTexture().GetInstanceID());
    EXPECT_EQ(baked.GetInstanceID(), swappedCopy.GetBakedTexture().GetInstanceID());

    TypeTree tree;
    GenerateTypeTree(source, &tree);
    EXPECT_EQ(2, tree.Root().GetNode().m_Version);
    // The order of this table matters, because the walk below steps from sibling to sibling. Of
    // the four consecutive bools only the last carries the align flag, so they are packed together
    // and padding follows the group.
    const struct
    {
        const char* name;
        const char* type;
        uint32_t flags;
    } fields[] = {
        {"m_Type", "int", 0},
        {"m_Mode", "int", 0},
        {"m_RefreshMode", "int", 0},
        {"m_TimeSlicingMode", "int", 0},
        {"m_Resolution", "int", 0},
        {"m_UpdateFrequency", "int", 0},
        {"m_Importance", "int", 0},
        {"m_BoxSize", "Vector3f", 0x200000},
        {"m_BoxOffset", "Vector3f", 0x200000},
        {"m_NearClip", "float", 0},
        {"m_FarClip", "float", 0},
        {"m_ShadowDistance", "float", 0},
        {"m_ClearFlags", "unsigned int", 0},
        {"m_BackGroundColor", "ColorRGBA", 0x200000},
        {"m_CullingMask", "BitField", 0},
        {"m_IntensityMultiplier", "float", 0},
        {"m_BlendDistance", "float", 0},
        {"m_HDR", "bool", 0},
        {"m_BoxProjection", "bool", 0},
        {"m_RenderDynamicObjects", "bool", 0},
        {"m_UseOcclusionCulling", "bool", kAlignBytesFlag},
        {"m_CustomBakedTexture", "PPtr<Texture>", 0},
        {"m_BakedTexture", "PPtr<Texture>", 0},
    };
    TypeTreeIterator field = FindField(tree, "m_Type");
    for (const auto& f : fields)
    {
        SCOPED_TRACE(f.name);
        // An assertion that ends the test, since the checks after it would read through a null
        // iterator if the tree had too few fields.
        ASSERT_FALSE(field.IsNull());
        EXPECT_STREQ(f.name, field.Name());
        EXPECT_STREQ(f.type, field.Type());
        EXPECT_EQ(f.flags, field.GetNode().m_MetaFlag);
        field = field.Next();
    }
    // No sibling may follow the last table entry, so a field appended to the probe fails here
    // until the table and the stored form are brought into line.
    EXPECT_TRUE(field.IsNull());
    const TypeTreeIterator mask = FindField(tree, "m_CullingMask");
    EXPECT_EQ(2, mask.GetNode().m_Version);
    EXPECT_EQ(0x400001u, mask.Children().GetNode().m_MetaFlag);
}

// Checks how many jobs one request adds. With all faces in one step there are three jobs: faces,
// blur and present. One face per step gives 6 + 2 = 8, and no slicing gives a single job.
TEST_F(ReflectionProbeTest, SchedulingQueuesOncePerRenderAndOnlyForRegisteredProbes)
{
    ReflectionProbe& p = AddProbe(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const int first = p.ScheduleRender(ReflectionProbe::kAllFacesPerStep, PPtr<RenderTexture>(), false);
    EXPECT_EQ(3u, Probes().GetPendingJobCount());
    EXPECT_TRUE(p.IsPendingRender());
    // An unforced request on a pending probe hands back the id of the render already under way, so
    // a caller can keep waiting on that id.
    EXPECT_EQ(first, p.ScheduleRender(ReflectionProbe::kAllFacesPerStep, PPtr<RenderTexture>(), false));
    EXPECT_EQ(3u, Probes().GetPendingJobCount()) << "a pending render is not queued again";
    p.ScheduleRender(ReflectionProbe::kAllFacesPerStep, PPtr<RenderTexture>(), true);
    EXPECT_EQ(6u, Probes().GetPendingJobCount()) << "forced";

    const struct
    {
        ReflectionProbe::TimeSlicingMode mode;
        size_t jobs;
    } modes[] = {{ReflectionProbe::kOneFacePerStep, 8}, {ReflectionProbe::kAllFacesPerStep, 3},
                 {ReflectionProbe::kNoTimeSlicing, 1}};
    for (const auto& m : modes)
    {
        ReflectionProbe& q = AddProbe(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        q.SetMode(ReflectionProbe::kModeRealtime); // asks for an immediate render
        // The mode change has made the probe pending, and an unforced request would then add
        // nothing. Removing it drops its jobs and clears the pending state, so adding it back
        // gives a registered, idle probe.
        Probes().RemoveProbe(&q);
        EXPECT_FALSE(q.IsPendingRender()) << "its jobs are gone";
        Probes().AddProbe(&q);
        // The queue still holds jobs of the earlier probes, so only the difference is checked.
        const size_t before = Probes().GetPendingJobCount();
        q.ScheduleRender(m.mode, PPtr<RenderTexture>(), false);
        EXPECT_EQ(before + m.jobs, Probes().GetPendingJobCount()) << m.mode;
        EXPECT_TRUE(q.IsPendingRender());
    }

    ReflectionProbe& lone = NewProbe();
    lone.SetMode(ReflectionProbe::kModeRealtime);
    // Counted after the mode change, so the check covers the ScheduleRender calls alone.
    const size_t before = Probes().GetPendingJobCount();
    for (ReflectionProbe::TimeSlicingMode mode :
         {ReflectionProbe::kOneFacePerStep, ReflectionProbe::kAllFacesPerStep, ReflectionProbe::kNoTimeSlicing})
        lone.ScheduleRender(mode, PPtr<RenderTexture>(), false);
    EXPECT_EQ(before, Probes().GetPendingJobCount()) << "an unregistered probe queues nothing";
    EXPECT_FALSE(lone.IsPendingRender());
}

// Follows one sliced render through its three steps, one for each call of Update. Update returns
// true on the call that runs the present step, and only then does the render's id count as
// finished.
TEST_F(ReflectionProbeTest, ARenderIsFinishedOnceItsPresentStepRan)
{
    ReflectionProbe& p = AddProbe(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    p.SetMode(ReflectionProbe::kModeRealtime);
    // With refresh by script the probe asks for no further renders by itself, so the steps counted
    // below belong to the request made here.
    p.SetRefreshMode(ReflectionProbe::kRefreshByScript);
    Probes().Update(); // the immediate render of the mode change
    // Forced, so that the render is queued whatever state the immediate one left the probe in.
    const int id = p.ScheduleRender(ReflectionProbe::kAllFacesPerStep, PPtr<RenderTexture>(), true);
    EXPECT_FALSE(Probes().Update()) << "faces";
    EXPECT_FALSE(Probes().Update()) << "blur";
    EXPECT_TRUE(p.IsPendingRender());
    EXPECT_TRUE(Probes().Update()) << "present";
    EXPECT_TRUE(p.IsFinishedRendering(id));
    EXPECT_FALSE(p.IsPendingRender());
    EXPECT_FALSE(p.IsDirty());
    ASSERT_NE(nullptr, p.GetOwnTexture());
    EXPECT_TRUE(p.IsOwnTextureValid());
    // After the present step both ways to the result agree: the probe reports its own texture, and
    // its slot in the manager holds that texture's id.
    EXPECT_EQ(p.GetOwnTexture()->GetInstanceID(), p.GetTexture());
    EXPECT_EQ(p.GetOwnTexture()->GetTextureID(), Probes().GetCubeData()[p.GetSlotIndex()].textureID);
    EXPECT_EQ(nullptr, p.PeekCachedRenderer()) << "the renderer went back to the pool";

    ReflectionProbe& fresh = AddProbe(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    fresh.SetMode(ReflectionProbe::kModeRealtime);
    // Drops the immediate render queued by the mode change. Otherwise the unforced request below
    // would join it, and the number of steps to the finish would differ.
    Probes().RemoveProbe(&fresh);
    Probes().AddProbe(&fresh);
    const int freshID = fresh.ScheduleRender(ReflectionProbe::kAllFacesPerStep, PPtr<RenderTexture>(), false);
    EXPECT_FALSE(fresh.IsFinishedRendering(freshID));
    // The first probe has no jobs left, so these calls run the faces and blur steps of the new
    // probe. The id must stay unfinished until the third call.
    Probes().Update();
    Probes().Update();
    EXPECT_FALSE(fresh.IsFinishedRendering(freshID));
    Probes().Update();
    EXPECT_TRUE(fresh.IsFinishedRendering(freshID));
}

// Covers what is shown when a probe has no usable texture. A slot then holds black, while
// GetTexture answers by mode: 0 for custom, the black cube for realtime, and 0 with an error for
// an unknown mode.
TEST_F(ReflectionProbeTest, ShownTextureAndDecodeValuesByMode)
{
    ReflectionProbe& custom = AddProbe(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    custom.SetMode(ReflectionProbe::kModeCustom);
    Probes().UpdateSampleData();
    ASSERT_EQ(1u, Probes().GetCubeData().size());
    EXPECT_EQ(builtintex::GetBlackCubeTextureID(), Probes().GetCubeData()[0].textureID);
    // Decode values that go with the black texture: multiplier 1 and 0.01 in the second component.
    // Other tests expect the same vector wherever black stands in.
    ExpectVectorNear(Vector4f(1, 0.01f, 0, 0), SlotDecode(0));
    EXPECT_EQ(0, custom.GetTexture());

    Texture2D& texture = NewTexture(4, 4);
    custom.SetCustomBakedTexture(&texture);
    // UpdateSampleData is not called between the setter and this check: a registered probe that
    // has a slot writes a texture change through to it.
    EXPECT_EQ(texture.GetTextureID(), Probes().GetCubeData()[0].textureID) << "the slot is rewritten at once";

    ReflectionProbe& realtime = NewProbe();
    realtime.SetMode(ReflectionProbe::kModeRealtime);
    EXPECT_EQ(builtintex::GetBlackCube()->GetInstanceID(), realtime.GetTexture());

    ReflectionProbe& odd = NewProbe();
    // A value outside the enumeration, as damaged data could hold. GetTexture must handle it with
    // one logged error and an id of 0.
    odd.SetMode((ReflectionProbe::Mode)5);
    // Created after the mode was set, so that the count covers what GetTexture logs.
    LogCapture log;
    EXPECT_EQ(0, odd.GetTexture());
    EXPECT_EQ(1, log.Count("Unknown probe mode: 5"));
    EXPECT_TRUE(log.AllModesAre(kLogModeError));
    ExpectVectorNear(Vector4f(1, 0.01f, 0, 0), odd.CalculateHDRDecodeValues());
}

// The box is aligned to the world axes: centre = position + offset, here (-2, 0, 4) + (1, -1, 0) =
// (-1, -1, 4). Applying the 45 degree turn about x or the scale to the offset would give a
// different centre.
TEST_F(ReflectionProbeTest, GlobalBoxIgnoresRotationAndScale)
{
    ReflectionProbe& p = NewProbe(Vector3f(-2, 0, 4));
    Transform& t = p.GetGameObject().GetComponentTransform();
    t.SetLocalRotation(Quaternionf(0.3826834f, 0.0f, 0.0f, 0.9238795f));
    t.SetLocalScale(Vector3f(3, 0.5f, 2));
    p.SetBoxOffset(Vector3f(1, -1, 0));
    // The negative component checks that extents are half the absolute size: |-8| / 2 = 4.
    p.SetBoxSize(Vector3f(6, -8, 2));
    EXPECT_EQ(Vector3f(-1, -1, 4), p.GetGlobalCenter());
    EXPECT_EQ(Vector3f(3, 4, 1), p.GetGlobalExtents());
    EXPECT_EQ(Vector3f(-1, -1, 4), p.GetGlobalAABB().GetCenter());
    EXPECT_EQ(Vector3f(3, 4, 1), p.GetGlobalAABB().GetExtent());
}

// Each type numbers its slots from 0 in the order of the probe list. The cube, quad, cube sequence
// gives slots 0, 0 and 1, so a slot index has meaning only together with the type.
TEST_F(ReflectionProbeTest, SlotsFollowTheListOrderPerType)
{
    ReflectionProbe& a = AddProbe(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    ReflectionProbe& quad = AddProbe(Vector3f(0, 0, 0), Vector3f(1, 1, 1), ReflectionProbe::kTypeQuad);
    ReflectionProbe& b = AddProbe(Vector3f(5, 0, 0), Vector3f(2, 2, 2));
    Probes().UpdateSampleData();
    EXPECT_EQ(0u, a.GetSlotIndex());
    EXPECT_EQ(0u, quad.GetSlotIndex());
    EXPECT_EQ(1u, b.GetSlotIndex());
    EXPECT_EQ(2u, Probes().GetCubeBounds().size());
    EXPECT_EQ(1u, Probes().GetQuadData().size());
    EXPECT_EQ(Vector3f(5, 0, 0), Probes().GetCubeBounds()[1].GetCenter());
    EXPECT_EQ(Vector3f(2, 2, 2), Probes().GetCubeBounds()[1].GetExtent());
    EXPECT_EQ(builtintex::GetBlackTextureID(), Probes().GetQuadData()[0].textureID);
    // Two cubes are stored, but space is reserved for all three registered probes, whatever their
    // type.
    EXPECT_EQ(3u, Probes().GetCubeData().capacity()) << "room for every probe";
}

// Removal fills the gap with the last probe, so {a, b, c} becomes {c, b}. The job queues instead
// keep their order: b's jobs still come before c's.
TEST_F(ReflectionProbeTest, RemovingAProbeMovesTheLastIntoItsPlaceAndDropsItsJobs)
{
    ReflectionProbe& a = AddProbe(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    ReflectionProbe& b = AddProbe(Vector3f(1, 0, 0), Vector3f(1, 1, 1));
    ReflectionProbe& c = AddProbe(Vector3f(2, 0, 0), Vector3f(1, 1, 1));
    for (ReflectionProbe* p : {&a, &b, &c})
    {
        p->SetMode(ReflectionProbe::kModeRealtime); // one immediate job each
        // Forced because the immediate job already makes the probe pending. Each probe ends up
        // with 1 immediate and 3 sliced jobs, 12 in all, and removing one leaves 8.
        p->ScheduleRender(ReflectionProbe::kAllFacesPerStep, PPtr<RenderTexture>(), true);
    }
    Probes().UpdateSampleData();
    EXPECT_EQ(12u, Probes().GetPendingJobCount());
    Probes().RemoveProbe(&a);
    ASSERT_EQ(2u, Probes().GetProbes().size());
    EXPECT_EQ(&c, Probes().GetProbes()[0]);
    EXPECT_EQ(&b, Probes().GetProbes()[1]);
    EXPECT_EQ(ReflectionProbe::kNoSlot, a.GetSlotIndex());
    EXPECT_FALSE(Probes().IsActiveProbe(&a));
    EXPECT_EQ(8u, Probes().GetPendingJobCount());
    std::vector<ReflectionProbe*> immediate, sliced;
    for (const ReflectionProbeJob& job : Probes().GetImmediateJobs())
        immediate.push_back(job.probe);
    for (const ReflectionProbeJob& job : Probes().GetTimeSlicedJobs())
        sliced.push_back(job.probe);
    EXPECT_EQ((std::vector<ReflectionProbe*>{&b, &c}), immediate);
    EXPECT_EQ((std::vector<ReflectionProbe*>{&b, &b, &b, &c, &c, &c}), sliced);
    // Slots are handed out again from the new list order, so c moves from slot 2 to slot 0. Slot
    // indices must not be kept across a removal.
    Probes().UpdateSampleData();
    EXPECT_EQ(0u, c.GetSlotIndex());
    EXPECT_EQ(1u, b.GetSlotIndex());
}

// The default sample is what a renderer gets when no probe applies. Both entries hold the same
// default texture, with blend 0.
TEST_F(ReflectionProbeTest, TheDefaultSample)
{
    Probes().SetDefaultTexture(PPtr<Texture>(), 1.0f);
    const ReflectionSample sample = Probes().GetDefaultSample();
    // Infinite extents describe a box without limits, and a 0 in probePosition[3] means no box
    // projection, so the default applies at every position.
    const float inf = std::numeric_limits<float>::infinity();
    for (const ReflectionProbeSampleData& entry : sample.probe)
    {
        EXPECT_EQ(builtintex::GetBlackCubeTextureID(), entry.cubemap);
        ExpectVectorNear(Vector4f(1, 0.01f, 0, 0), Vec4(entry.hdrDecode));
        EXPECT_EQ(inf, entry.boxExtents[0]);
        EXPECT_EQ(inf, entry.boxExtents[2]);
        EXPECT_EQ(0.0f, entry.boxCenter[1]);
        EXPECT_EQ(0.0f, entry.probePosition[3]);
    }
    EXPECT_EQ(0.0f, sample.blend);
    EXPECT_EQ(builtintex::GetBlackCube()->GetInstanceID(), Probes().GetDefaultTexture());

    // Lasts until the end of the test. In gamma space the intensity of 3 is expected to appear
    // unchanged as the first decode component.
    ScopedColorSpace gamma(kGammaColorSpace);
    Cubemap* cube = NewObject<Cubemap>(ClassTraits_Cubemap::kClassID);
    cube->Reset();
    Probes().SetDefaultTexture(cube, 3.0f);
    ExpectVectorNear(Vector4f(3, 0.01f, 0, 0), Vec4(Probes().GetDefaultSample().probe[0].hdrDecode));
    ExpectVectorNear(Vector4f(3, 0.01f, 0, 0), Probes().CalculateHDRDecodeValuesForDefaultTexture());
    EXPECT_EQ(cube->GetInstanceID(), Probes().GetDefaultTexture());
    EXPECT_EQ(cube->GetTextureID(), Probes().GetDefaultSample().probe[1].cubemap);
    // Puts the empty default back, so that the manager no longer refers to this test's cube when
    // the objects are torn down.
    Probes().SetDefaultTexture(PPtr<Texture>(), 1.0f);
}

// Clearing keeps the slots but resets what they show: each gets the black texture of its own type,
// a cube or a 2D one, and the plain decode values.
TEST_F(ReflectionProbeTest, ClearingRuntimeDataLeavesEverySlotBlack)
{
    Texture2D& texture = NewTexture(4, 4);
    ReflectionProbe& cube = AddProbe(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    ReflectionProbe& quad = AddProbe(Vector3f(0, 0, 0), Vector3f(1, 1, 1), ReflectionProbe::kTypeQuad);
    for (ReflectionProbe* p : {&cube, &quad})
    {
        // An intensity other than 1 gives the slots something to lose, so that decode values left
        // in place can be noticed.
        p->SetIntensityMultiplier(2.0f);
        p->SetBakedTexture(&texture);
    }
    Probes().UpdateSampleData();
    // Confirms that the baked texture was in the slot beforehand; without this the checks for
    // black would prove nothing.
    EXPECT_EQ(texture.GetTextureID(), Probes().GetCubeData()[0].textureID);
    Probes().ClearAllRuntimeReflectionSampleData();
    EXPECT_EQ(builtintex::GetBlackCubeTextureID(), Probes().GetCubeData()[0].textureID);
    EXPECT_EQ(builtintex::GetBlackTextureID(), Probes().GetQuadData()[0].textureID);
    ExpectVectorNear(Vector4f(1, 0.01f, 0, 0), SlotDecode(0));
    ExpectVectorNear(Vector4f(1, 0.01f, 0, 0), Vec4(Probes().GetQuadData()[0].hdrDecode));
}

// The stored axes carry the inverse of the scale. A y scale of 4 gives 1 / 4 = 0.25. An x scale of
// 0.001 would give 1000, but the result stops at 100, as with a divisor of at least 0.01, which
// keeps tiny or zero scales from blowing up.
TEST_F(ReflectionProbeTest, AQuadSlotDividesItsAxesByTheLossyScale)
{
    ReflectionProbe& quad = AddProbe(Vector3f(1, 2, 3), Vector3f(1, 1, 1), ReflectionProbe::kTypeQuad);
    quad.GetGameObject().GetComponentTransform().SetLocalScale(Vector3f(0.001f, 4, 1));
    Probes().UpdateSampleData();
    const ReflectionProbeQuadData& data = Probes().GetQuadData()[0];
    EXPECT_NEAR(100.0f, data.axisX[0], 1e-3f);
    EXPECT_NEAR(0.25f, data.axisY[1], 1e-6f);
    const ReflectionProbeQuadPlane& plane = Probes().GetQuadPlanes()[0];
    EXPECT_EQ(Vector3f(1, 2, 3), Vector3f(plane.position[0], plane.position[1], plane.position[2]));
    EXPECT_EQ(Vector3f(0, 0, 1), Vector3f(plane.normal[0], plane.normal[1], plane.normal[2]));
}

// Fixture for sampling one fixed object box. It spans x from -2 to 2 and y and z from -1 to 1, and
// the overlap volumes in the tests below are measured against its volume.
class ReflectionSampleTest : public ReflectionProbeTest
{
protected:
    /// The object: at the origin with extents (2, 1, 1), so V = 16.
    const AABB m_Object = AABB(Vector3f(0, 0, 0), Vector3f(2, 1, 1));

    // Rebuilds the slots before each query, so that probes a test has moved, resized or removed
    // since the last one are taken into account.
    ReflectionSample Sample(int usage, Transform* anchor = nullptr)
    {
        Probes().UpdateSampleData();
        ReflectionSample sample;
        Probes().GetSample(m_Object, PPtr<Transform>(anchor), usage, sample);
        return sample;
    }
    static Vector3f Center(const ReflectionProbeSampleData& e)
    {
        return Vector3f(e.boxCenter[0], e.boxCenter[1], e.boxCenter[2]);
    }
    static Vector3f Extents(const ReflectionProbeSampleData& e)
    {
        return Vector3f(e.boxExtents[0], e.boxExtents[1], e.boxExtents[2]);
    }
    static bool IsDefault(const ReflectionProbeSampleData& e)
    {
        // Both default entries are alike, so either could serve. The comparison is by bytes and
        // covers texture, decode values, box and position together.
        const ReflectionSample d = Probes().GetDefaultSample();
        return std::memcmp(&e, &d.probe[1], sizeof(e)) == 0;
    }
};

// Equal importance, so the larger overlap comes first. P covers the whole object, 16. Q spans x
// from 1 to 7 and so covers 1 * 2 * 2 = 4.
TEST_F(ReflectionSampleTest, TwoProbesAreRankedAndBlendedByOverlap)
{
    ReflectionProbe& p = AddProbe(Vector3f(0, 0, 0), Vector3f(5, 5, 5));
    ReflectionProbe& q = AddProbe(Vector3f(4, 0, 0), Vector3f(3, 2, 2));
    ReflectionSample s = Sample(kUsageBlendProbes);
    EXPECT_EQ(Vector3f(0, 0, 0), Center(s.probe[0]));
    EXPECT_EQ(Vector3f(4, 0, 0), Center(s.probe[1]));
    EXPECT_FLOAT_EQ(0.8f, s.blend) << "16 / (16 + 4)";

    // Q now spans x from 1 to 5 and lies wholly inside P, which selects the other formula. Its
    // overlap is still 4, but the blend is 1 - 4/16 = 0.75, not 16/20 = 0.8.
    q.GetGameObject().GetComponentTransform().SetPosition(Vector3f(3, 0, 0));
    q.SetBoxSize(Vector3f(4, 4, 4));
    s = Sample(kUsageBlendProbes);
    EXPECT_EQ(Vector3f(0, 0, 0), Center(s.probe[0]));
    EXPECT_FLOAT_EQ(0.75f, s.blend) << "Q inside P: 1 - 4 / 16";
    (void)p;
}

// With a single probe the usage decides whether its partial cover matters. It covers 4 of 16:
// mixing in the default gives it a weight of 0.25, while the other two usages give it the full
// weight.
TEST_F(ReflectionSampleTest, ALoneProbeByUsage)
{
    AddProbe(Vector3f(1.5f, 0, 0), Vector3f(0.5f, 1, 1)); // a quarter of the object
    EXPECT_EQ(1.0f, Sample(kUsageBlendProbes).blend);
    const ReflectionSample withDefault = Sample(kUsageBlendProbesAndDefault);
    EXPECT_FLOAT_EQ(0.25f, withDefault.blend);
    EXPECT_TRUE(IsDefault(withDefault.probe[1]));
    EXPECT_EQ(1.0f, Sample(kUsageSingleProbe).blend);
}

// Probes are ordered by importance, then by overlap, then by the distance between centres. Each
// later rule counts only when the earlier ones are equal.
TEST_F(ReflectionSampleTest, ImportanceThenWeightThenCentreDistance)
{
    AddProbe(Vector3f(1.5f, 0, 0), Vector3f(0.5f, 1, 1), ReflectionProbe::kTypeCube, 2); // covers 4
    AddProbe(Vector3f(0, 0, 0), Vector3f(5, 5, 5));                                        // covers 16
    ReflectionSample s = Sample(kUsageBlendProbes);
    EXPECT_EQ(Vector3f(1.5f, 0, 0), Center(s.probe[0]));
    // With unequal importance the first probe's weight is its share of the object, 4/16 = 0.25,
    // not its share of both overlaps, which would be 4/20 = 0.2.
    EXPECT_FLOAT_EQ(0.25f, s.blend);

    for (ReflectionProbe* probe : m_Registered)
        Probes().RemoveProbe(probe);
    // Emptied so that the list names only the probes of the second half.
    m_Registered.clear();
    AddProbe(Vector3f(1.5f, 0, 0), Vector3f(0.5f, 1, 1));  // covers 4, centre 1.5 away
    AddProbe(Vector3f(-1.2f, 0, 0), Vector3f(0.5f, 1, 1)); // covers 4, centre 1.2 away
    // Both overlaps are 4, so distance decides, and the probe added second wins. With equal
    // importance the blend is 4 / (4 + 4) = 0.5.
    s = Sample(kUsageBlendProbes);
    EXPECT_NEAR(-1.2f, Center(s.probe[0]).x, 1e-6f);
    EXPECT_FLOAT_EQ(0.5f, s.blend);
}

// The influence is the volume of the overlap, raised to at least 0.00001 when the boxes touch or
// the object is flat, and -1 when they are apart. The small floor keeps thin objects from losing
// their probes.
TEST_F(ReflectionSampleTest, InfluenceOfBoxes)
{
    EXPECT_EQ(16.0f, CalculateProbeInfluence(m_Object, AABB(Vector3f(0, 0, 0), Vector3f(5, 5, 5))));
    EXPECT_EQ(1e-5f, CalculateProbeInfluence(m_Object, AABB(Vector3f(3, 0, 0), Vector3f(1, 1, 1)))) << "touching";
    EXPECT_EQ(-1.0f, CalculateProbeInfluence(m_Object, AABB(Vector3f(3.5f, 0, 0), Vector3f(1, 1, 1))));
    EXPECT_EQ(1e-5f, CalculateProbeInfluence(AABB(Vector3f(0, 0, 0), Vector3f(2, 1, 0)),
                                             AABB(Vector3f(0, 0, 0), Vector3f(5, 5, 5))))
        << "a flat object";

    // This box starts at x = 2, exactly where the object ends. Its weight is 0.00001 / 16, about
    // 6.25e-7, and the narrow tolerance tells that from 0.
    AddProbe(Vector3f(3, 0, 0), Vector3f(1, 1, 1));
    const ReflectionSample s = Sample(kUsageBlendProbesAndDefault);
    EXPECT_NEAR(1e-5f / 16.0f, s.blend, 1e-9f) << "a touching probe still takes part";
}

// An anchor that carries a registered probe selects that probe outright. Any other anchor just
// moves the object's box to its position, and the usual ranking follows.
TEST_F(ReflectionSampleTest, AnchorsAndBoxProjection)
{
    ReflectionProbe& anchorProbe = AddProbe(Vector3f(50, 0, 0), Vector3f(1, 1, 1));
    AddProbe(Vector3f(0, 0, 0), Vector3f(5, 5, 5));
    Transform& onProbe = anchorProbe.GetGameObject().GetComponentTransform();
    // The anchored probe is taken alone with full weight, although it lies 50 units away and the
    // other probe covers the whole object.
    ReflectionSample s = Sample(kUsageBlendProbes, &onProbe);
    EXPECT_EQ(Vector3f(50, 0, 0), Center(s.probe[0]));
    EXPECT_EQ(1.0f, s.blend);
    EXPECT_TRUE(IsDefault(s.probe[1]));

    Orvel::GameObject& elsewhere = NewGameObject("Anchor");
    // Moved here, the object's box spans z from 0.5 to 2.5 and overlaps the probe's, which ends at
    // z = 1.
    elsewhere.GetComponentTransform().SetPosition(Vector3f(50, 0, 1.5f));
    s = Sample(kUsageBlendProbes, &elsewhere.GetComponentTransform());
    EXPECT_EQ(Vector3f(50, 0, 0), Center(s.probe[0])) << "the box moved to the anchor";
    AABB box = m_Object;
    EXPECT_EQ(nullptr, FindProbeFromAnchor(&elsewhere.GetComponentTransform(), box));
    EXPECT_EQ(Vector3f(50, 0, 1.5f), box.GetCenter());
    EXPECT_EQ(Vector3f(2, 1, 1), box.GetExtent());
    // Restored because the call before moved the box. When the anchor has a probe, the box must
    // come back unchanged.
    box = m_Object;
    EXPECT_EQ(&anchorProbe, FindProbeFromAnchor(&onProbe, box));
    EXPECT_EQ(Vector3f(0, 0, 0), box.GetCenter());

    ReflectionProbe& projected = AddProbe(Vector3f(1.5f, 0, 0), Vector3f(0.5f, 1, 1), ReflectionProbe::kTypeCube, 5);
    projected.SetBoxProjection(true);
    s = Sample(kUsageBlendProbes);
    EXPECT_EQ(1.0f, s.probe[0].probePosition[3]);
    // With box projection the box is enlarged to enclose the object: the probe's x range of 1 to 2
    // grows to -2 to 2, giving centre 0 and extent 2.
    EXPECT_EQ(Vector3f(0, 0, 0), Center(s.probe[0])) << "grown to contain the object";
    EXPECT_EQ(Vector3f(2, 1, 1), Extents(s.probe[0]));
}

// Lists the probes with their weights. With usage off the caller's list is not touched; with the
// other usages tested its old content is replaced.
TEST_F(ReflectionSampleTest, ClosestProbesForScripts)
{
    dynamic_array<ReflectionProbeBlendInfo> result;
    // A marker entry that shows whether a call left the list alone or cleared it.
    result.push_back(ReflectionProbeBlendInfo{nullptr, 7.0f});
    Probes().GetClosestProbes(m_Object, nullptr, kUsageOff, result);
    ASSERT_EQ(1u, result.size()) << "usage off leaves the list";
    Probes().GetClosestProbes(m_Object, nullptr, kUsageBlendProbes, result);
    EXPECT_TRUE(result.empty());

    ReflectionProbe& p = AddProbe(Vector3f(0, 0, 0), Vector3f(5, 5, 5));
    ReflectionProbe& q = AddProbe(Vector3f(4, 0, 0), Vector3f(3, 2, 2));
    // Does not reach the object, so it must be missing from the result.
    AddProbe(Vector3f(40, 0, 0), Vector3f(1, 1, 1));
    Probes().GetClosestProbes(m_Object, nullptr, kUsageBlendProbes, result);
    ASSERT_EQ(2u, result.size());
    EXPECT_EQ(&p, result[0].probe);
    EXPECT_FLOAT_EQ(0.8f, result[0].weight);
    EXPECT_EQ(&q, result[1].probe);
    // The weights of the two probes add up to 1: 0.8 and 1 - 0.8 = 0.2.
    EXPECT_NEAR(0.2f, result[1].weight, 1e-6f);
    Probes().GetClosestProbes(m_Object, nullptr, kUsageSingleProbe, result);
    EXPECT_EQ(1.0f, result[0].weight);
    // Single probe usage still lists the second probe, just with weight 0, so callers cannot take
    // the length of the list as the number of probes in effect.
    EXPECT_EQ(0.0f, result[1].weight);
}

// Measures how many frames lie between two finished renders when several probes refresh each
// frame. The sliced queue advances one step per Update, so the interval is the sum of the steps of
// all probes.
TEST_F(ReflectionProbeTest, RefreshCadenceOfEachFrameProbes)
{
    // Returns, for each probe, the frames in which a render finished. Each run uses new probes and
    // takes them out at the end, so runs do not share the queue.
    auto run = [&](const std::vector<ReflectionProbe::TimeSlicingMode>& modes, int frames) {
        std::vector<ReflectionProbe*> probes;
        for (ReflectionProbe::TimeSlicingMode mode : modes)
        {
            ReflectionProbe& p = AddProbe(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
            p.SetTimeSlicingMode(mode);
            p.SetRefreshMode(ReflectionProbe::kRefreshEachFrame);
            p.SetMode(ReflectionProbe::kModeRealtime);
            probes.push_back(&p);
        }
        Probes().Update(); // the immediate renders of the mode changes
        std::vector<std::vector<int>> presents(probes.size());
        for (int frame = 0; frame < frames; ++frame)
        {
            // The pending state is noted before the Update because a finished render shows only as
            // a change from pending to idle during that call.
            std::vector<int> before;
            for (ReflectionProbe* p : probes)
                before.push_back(p->IsPendingRender() ? 1 : 0);
            Probes().Update();
            for (size_t i = 0; i < probes.size(); ++i)
            {
                if (before[i] == 1 && !probes[i]->IsPendingRender())
                    presents[i].push_back(frame);
            }
        }
        for (ReflectionProbe* p : probes)
            Probes().RemoveProbe(p);
        return presents;
    };
    const auto three = run({ReflectionProbe::kAllFacesPerStep, ReflectionProbe::kAllFacesPerStep,
                            ReflectionProbe::kAllFacesPerStep},
                           40);
    for (const std::vector<int>& frames : three)
    {
        // At least three finishes are needed for two intervals; otherwise the loop below could
        // pass without comparing anything.
        ASSERT_GE(frames.size(), 3u);
        for (size_t i = 1; i < frames.size(); ++i)
            EXPECT_EQ(9, frames[i] - frames[i - 1]);
    }
    const auto mixed = run({ReflectionProbe::kAllFacesPerStep, ReflectionProbe::kOneFacePerStep}, 50);
    for (const std::vector<int>& frames : mixed)
    {
        // Here the steps are 3 for all faces at once and 8 for one face at a time, so each probe
        // finishes every 3 + 8 = 11 frames.
        ASSERT_GE(frames.size(), 3u);
        for (size_t i = 1; i < frames.size(); ++i)
            EXPECT_EQ(11, frames[i] - frames[i - 1]);
    }
}

// Switching realtime probes off pauses the queue without emptying it: Update returns false and the
// 4 jobs, 1 immediate and 3 sliced, stay for later.
TEST_F(ReflectionProbeTest, TheQualitySettingHoldsTheQueue)
{
    ReflectionProbe& p = AddProbe(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    p.SetMode(ReflectionProbe::kModeRealtime);
    p.ScheduleRender(ReflectionProbe::kAllFacesPerStep, PPtr<RenderTexture>(), true);
    m_Quality->SetRealtimeReflectionProbes(false);
    EXPECT_EQ(4u, Probes().GetPendingJobCount());
    EXPECT_FALSE(Probes().Update());
    EXPECT_FALSE(Probes().Update());
    EXPECT_EQ(4u, Probes().GetPendingJobCount());
    m_Quality->SetRealtimeReflectionProbes(true);
    Probes().Update();
    EXPECT_EQ(2u, Probes().GetPendingJobCount()) << "the immediate job and the first step";
}

TEST_F(ReflectionProbeTest, ImmediateJobsAreNotDuplicatedAndPoolEntriesAreShared)
{
    ReflectionProbe& a = AddProbe(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    a.SetMode(ReflectionProbe::kModeRealtime);
    // Asks for the render the mode change has already queued. 63 has the six lowest bits set, one
    // for each cube face.
    Probes().Schedule(ReflectionProbeJob::kJobRenderImmediately, &a, 63);
    EXPECT_EQ(1u, Probes().GetImmediateJobs().size());

    // Taken before any renderer is requested, so that the growth of the pool can be measured at
    // the end.
    const size_t poolBefore = Probes().GetRenderers().size();
    ReflectionProbe& b = AddProbe(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    b.SetMode(ReflectionProbe::kModeRealtime);
    ProbeRenderer* first = a.GetCachedRenderer();
    // Given back before b asks, because an entry in use could not show whether it is shared.
    a.ReleaseCachedRenderer();
    EXPECT_EQ(first, b.GetCachedRenderer()) << "equal type, resolution and HDR share the entry";
    b.ReleaseCachedRenderer();
    ReflectionProbe& other = AddProbe(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // A different resolution must not match the pooled 128 entry, so a second one is created.
    other.SetResolution(32);
    ProbeRenderer* own = other.GetCachedRenderer();
    EXPECT_NE(first, own);
    other.ReleaseCachedRenderer();
    Probes().Update();
    // The two entries are the shared one and the one with resolution 32. Since released entries
    // stay in the pool, `own` can still be read below.
    EXPECT_GE(Probes().GetRenderers().size(), poolBefore + 2) << "the pool never shrinks";
    ASSERT_NE(nullptr, own->textures[0]);
    EXPECT_EQ(32, own->textures[0]->GetWidth());
    EXPECT_EQ(kTexDimCube, own->textures[0]->GetDimension());
}
}

namespace
{
// Counts allocations on this thread for 100 queries with many probes, then for 100 with none. Of
// the 32 boxes those at x = 0 to 5 reach the object, so the first count covers queries that have
// candidates to rank.
TEST_F(ReflectionSampleTest, AQueryAllocatesOnlyItsTemporaryList)
{
    for (int i = 0; i < 32; ++i)
        AddProbe(Vector3f((float)i, 0, 0), Vector3f(3, 3, 3));
    // Done before the counter is read, so that growing the slot arrays is not charged to the
    // queries.
    Probes().UpdateSampleData();
    ReflectionSample sample;
    uint64_t before = MemoryManager::GetThreadAllocationRequestCount();
    for (int o = 0; o < 100; ++o)
        Probes().GetSample(m_Object, m_Object, ReflectionProbe::kNoSlot, 1, kUsageBlendProbes, sample);
    EXPECT_LE(MemoryManager::GetThreadAllocationRequestCount() - before, 100u) << "one temporary list per query";

    for (ReflectionProbe* probe : m_Registered)
        Probes().RemoveProbe(probe);
    m_Registered.clear();
    // The slots of the removed probes must be gone, or the queries would not take the default
    // path.
    Probes().UpdateSampleData();
    before = MemoryManager::GetThreadAllocationRequestCount();
    for (int o = 0; o < 100; ++o)
        Probes().GetSample(m_Object, m_Object, ReflectionProbe::kNoSlot, 1, kUsageBlendProbes, sample);
    EXPECT_EQ(0u, MemoryManager::GetThreadAllocationRequestCount() - before) << "the default path allocates nothing";
}
}

namespace
{
TEST_F(ReflectionProbeTest, AwakeTurnsHDROffWhenTheDeviceCannotRenderIt)
{
    const int hdr = (int)GetGfxDevice().GetDefaultHDRRTFormat();
    // The format is used as an index into the capability table below, so it must be in range
    // before anything is written.
    ASSERT_GE(hdr, 0);
    ASSERT_LT(hdr, (int)GraphicsCaps::kRenderTextureFormatSlots);
    for (bool supported : {true, false})
    {
        SCOPED_TRACE(supported);
        // Sets the capability directly, which lets one device play both roles.
        GetGraphicsCaps().supportsRenderTextureFormat[hdr] = supported;
        ReflectionProbe& p = NewProbe();
        p.SetMode(ReflectionProbe::kModeRealtime);
        p.SetHDR(true);
        // One capture per pass, so a message from one pass is not counted in the other.
        LogCapture log;
        p.AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_EQ(supported, p.GetHDR());
        EXPECT_EQ(supported ? 0 : 1,
                  log.Count("HDR Render Texture not supported, disabling HDR on reflection probe."));
        EXPECT_TRUE(p.IsDirty());
    }
}

// A refresh of all probes treats the modes differently: a realtime probe gets an immediate job for
// all six faces and loses its target texture, while a baked one is just marked dirty.
TEST_F(ReflectionProbeTest, RefreshAllQueuesAnImmediateRenderPerRealtimeProbe)
{
    ReflectionProbe& baked = AddProbe(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    ReflectionProbe& realtime = AddProbe(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    realtime.SetRefreshMode(ReflectionProbe::kRefreshByScript);
    realtime.SetMode(ReflectionProbe::kModeRealtime);
    // An arbitrary id other than 0, there to show that the refresh clears it.
    realtime.SetTargetTexture(12345);
    // Runs the queue first, so that the render requested by SetMode is not mistaken for the one
    // requested by the refresh.
    Probes().UpdateRealtimeReflectionProbesTimesliced();
    // Cleared because a new probe starts dirty, and the check below would then pass without the
    // refresh doing anything.
    baked.SetDirty(false);
    Probes().RefreshAllRealtimeProbes();
    ASSERT_EQ(1u, Probes().GetImmediateJobs().size());
    EXPECT_EQ(&realtime, Probes().GetImmediateJobs()[0].probe);
    EXPECT_EQ(63, Probes().GetImmediateJobs()[0].faceMask);
    EXPECT_TRUE(realtime.IsPendingRender());
    EXPECT_EQ(0, realtime.GetTargetTexture());
    EXPECT_TRUE(baked.IsDirty());
    EXPECT_FALSE(baked.IsPendingRender());
}
}

// A render node stores its anchor as a slot and an importance instead of a transform. Sampling
// from the node must give the same bytes as sampling with the renderer's anchor.
TEST_F(ReflectionSampleTest, RenderNodesCarryTheAnchorProbeAndGiveTheRendererSample)
{
    ReflectionProbe& anchorProbe = AddProbe(Vector3f(50, 0, 0), Vector3f(1, 1, 1), ReflectionProbe::kTypeCube, 3);
    AddProbe(Vector3f(0, 0, 0), Vector3f(5, 5, 5));
    AddProbe(Vector3f(3, 0, 0), Vector3f(2, 2, 2));
    Probes().UpdateSampleData();

    // What a node keeps of an anchor: the probe's slot and importance, or nothing.
    uint64_t slot = 0;
    int32_t importance = 0;
    Transform& onProbe = anchorProbe.GetGameObject().GetComponentTransform();
    // This overload reports the anchor's probe through its two output arguments. It returns false
    // for an anchor without a probe and for a null anchor.
    ASSERT_TRUE(FindProbeFromAnchor(&onProbe, m_Object, slot, importance));
    EXPECT_EQ(anchorProbe.GetSlotIndex(), slot);
    EXPECT_EQ(3, importance);
    Orvel::GameObject& elsewhere = NewGameObject("Anchor");
    EXPECT_FALSE(FindProbeFromAnchor(&elsewhere.GetComponentTransform(), m_Object, slot, importance));
    EXPECT_FALSE(FindProbeFromAnchor(nullptr, m_Object, slot, importance));

    RenderNodeQueue queue(kMemTempAlloc);
    const uint32_t index = queue.AddNode();
    RenderNodeQueue::Node& node = queue.GetNode(index);
    // The node is filled by hand. kNoSlot together with -1 stands for a node without an anchor
    // probe.
    node.renderer = nullptr;
    node.cleanupCallback = nullptr;
    node.customProperties = nullptr;
    node.materialCount = 0;
    node.materialsOffset = 0;
    node.anchorProbeID = ReflectionProbe::kNoSlot;
    node.anchorProbeIndex = -1;
    const ReflectionSample defaultSample = Probes().GetDefaultSample();

    struct Case
    {
        const char* what;
        int usage;
        bool anchored;
    };
    const Case cases[] = {
        {"usage off", kUsageOff, false},        {"usage below off", -2, false},
        {"blend probes", kUsageBlendProbes, false}, {"with default", kUsageBlendProbesAndDefault, false},
        {"anchored", kUsageBlendProbes, true},  {"anchored, with default", kUsageBlendProbesAndDefault, true},
    };
    for (const Case& c : cases)
    {
        node.reflectionProbeUsage = c.usage;
        node.anchorProbeID = c.anchored ? anchorProbe.GetSlotIndex() : ReflectionProbe::kNoSlot;
        // Despite its name, this field receives the importance of the anchor's probe, 3, matching
        // what the lookup above returned.
        node.anchorProbeIndex = c.anchored ? 3 : -1;
        ReflectionSample fromNode;
        GetReflectionSample(queue, index, m_Object, defaultSample, fromNode);
        ReflectionSample expected;
        // Usage values of 0 and below mean no probes, so the default sample passed in must come
        // back unchanged.
        if (c.usage <= 0)
            expected = defaultSample;
        else
            Probes().GetSample(m_Object, PPtr<Transform>(c.anchored ? &onProbe : nullptr), c.usage, expected);
        EXPECT_EQ(0, std::memcmp(&expected, &fromNode, sizeof(expected))) << c.what;
        if (c.anchored)
        {
            EXPECT_EQ(Vector3f(50, 0, 0), Center(fromNode.probe[0])) << c.what;
            EXPECT_EQ(1.0f, fromNode.blend) << c.what;
            EXPECT_TRUE(IsDefault(fromNode.probe[1])) << c.what;
        }
    }
    queue.Cleanup();
}

TEST_F(ReflectionSampleTest, BlendInfoForScriptsKeepsTheWeight)
{
    // Starts with a non-null pointer that is not dereferenced, so that the null probe can be seen
    // to overwrite it. The weight 0.625 is exact in binary, which allows the plain equality check.
    ScriptingReflectionProbeBlendInfo result = {reinterpret_cast<MonoObject*>(8), 0.0f};
    ReflectionProbeBlendInfoToScripting(ReflectionProbeBlendInfo{nullptr, 0.625f}, result);
    EXPECT_EQ(nullptr, result.probe);
    EXPECT_EQ(0.625f, result.weight);
}

// Checks the source mip level for each convolved level k. Doubling the width adds 1: k = 6 gives 7
// at width 128 and 8 at 256. The last level is fixed at 7 instead, k = 7 at width 128 and k = 8 at
// 256.
TEST(CubemapConvolutionLevels, FollowTheRoughnessCurveAndEndAtSevenForTheLastLevels)
{
    const float levels128[] = { 2.0633f, 3.9842f, 5.0718f, 5.8513f, 6.4144f, 7.0f, 7.0f };
    for (int k = 1; k <= 7; ++k)
        EXPECT_NEAR(levels128[k - 1], CubemapConvolutionSourceLevel(128, k), 2e-4f) << "k " << k;
    EXPECT_NEAR(8.0f, CubemapConvolutionSourceLevel(256, 6), 2e-4f);
    EXPECT_NEAR(8.6806f, CubemapConvolutionSourceLevel(256, 7), 2e-4f);
    EXPECT_EQ(7.0f, CubemapConvolutionSourceLevel(256, 8));
    // Small widths can give a negative level, which is returned as it is: 128 / 16 = 2^3, so
    // 2.0633 - 3 = -0.9367.
    EXPECT_NEAR(-0.9367f, CubemapConvolutionSourceLevel(16, 1), 2e-4f);
}

namespace
{
/// Stand-ins for the rendering area's half of a capture: they record their calls, and the
/// textures and cameras they see are only addresses.
std::vector<std::string> g_Captures;
// Counts the calls of MakeCamera, including those that return null.
int g_CamerasMade = 0;
// Two distinct bytes whose addresses serve as a texture and a camera. They may be compared and
// passed on, but not dereferenced.
char g_Addresses[2];
// What MakeCamera returns. A test sets it before asking for a camera, since SetUp does not reset
// it.
Camera* g_MadeCamera = nullptr;

Camera* MakeCamera()
{
    ++g_CamerasMade;
    return g_MadeCamera;
}

// Accepts a null probe and records it as "none". A probe named Cube with mask 5 and occlusion
// gives "cube Cube 5 occluded".
void RecordCube(ReflectionProbe* probe, RenderTexture*, int faceMask, bool occlusion)
{
    g_Captures.push_back(std::string("cube ") + (probe != nullptr ? probe->GetName() : "none") + " " +
                         std::to_string(faceMask) + (occlusion ? " occluded" : ""));
}

void RecordQuad(ReflectionProbe& probe, RenderTexture*, int faceMask, bool occlusion)
{
    g_Captures.push_back(std::string("quad ") + probe.GetName() + " " + std::to_string(faceMask) +
                         (occlusion ? " occluded" : ""));
}

/// Puts in the recording hooks and gives the installed ones back.
class CaptureHooksTest : public ReflectionProbeTest
{
protected:
    void SetUp() override
    {
        ReflectionProbeTest::SetUp();
        // Saved before the next line replaces the global hooks, so that TearDown can put them
        // back.
        m_Installed = gReflectionProbeCaptureHooks;
        gReflectionProbeCaptureHooks = {&MakeCamera, &RecordCube, &RecordQuad};
        g_Captures.clear();
        g_CamerasMade = 0;
    }
    void TearDown() override
    {
        // The original hooks return before the base TearDown, so its clean-up does not run with
        // the recorders in place.
        gReflectionProbeCaptureHooks = m_Installed;
        ReflectionProbeTest::TearDown();
    }

private:
    ReflectionProbeCaptureHooks m_Installed;
};
}

TEST_F(CaptureHooksTest, ACaptureGoesToTheRenderingAreaByProbeType)
{
    ReflectionProbe& cube = NewProbe();
    cube.SetName("Cube");
    ReflectionProbe& quad = NewProbe();
    quad.SetName("Quad");
    quad.SetType(ReflectionProbe::kTypeQuad);
    RenderTexture* capture = reinterpret_cast<RenderTexture*>(&g_Addresses[0]);
    ProbeRenderer renderer(capture, nullptr);

    // A capture without a probe goes to the cube hook, so that hook must cope with a null pointer.
    renderer.Render(nullptr, 63, false);
    // Mask 5 selects two faces, bits 0 and 2. It must arrive unchanged, as must the occlusion
    // flag.
    renderer.Render(&cube, 5, true);
    renderer.Render(&quad, 5, true);
    EXPECT_EQ((std::vector<std::string>{"cube none 63", "cube Cube 5 occluded", "quad Quad 5 occluded"}), g_Captures);

    // Clears all the hooks. Render has to check them before calling and simply return if they are
    // null.
    gReflectionProbeCaptureHooks = {};
    g_Captures.clear();
    renderer.Render(&cube, 63, false);
    renderer.Render(&quad, 63, false);
    EXPECT_TRUE(g_Captures.empty()) << "without the rendering area nothing is captured";
}

TEST_F(CaptureHooksTest, TheManagerKeepsTheFirstCameraItIsGiven)
{
    // A separate manager made for this test, so that no camera kept by the shared one can
    // influence the counts.
    ReflectionProbes probes;
    g_MadeCamera = nullptr;
    // A null result is not remembered: each request calls the hook again, which lets a camera
    // appear later.
    EXPECT_EQ(nullptr, probes.GetCamera());
    EXPECT_EQ(nullptr, probes.GetCamera());
    EXPECT_EQ(2, g_CamerasMade) << "asked again while none could be made";

    g_MadeCamera = reinterpret_cast<Camera*>(&g_Addresses[1]);
    EXPECT_EQ(g_MadeCamera, probes.GetCamera());
    EXPECT_EQ(g_MadeCamera, probes.GetCamera());
    // Two failed requests plus the one that succeeded. The fourth request returned the kept camera
    // without calling the hook.
    EXPECT_EQ(3, g_CamerasMade);

    // Another new manager, because the first already holds a camera and would not need the hook.
    ReflectionProbes without;
    gReflectionProbeCaptureHooks = {};
    EXPECT_EQ(nullptr, without.GetCamera());
}
