// The LOD group manager's selection and fades on a fixed camera, and the LOD
// group component's registration, renderers and bounds.

#include <cstring>

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Graphics/LODGroup.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/RenderRecords/CullingTypes.h"
#include "Runtime/Rendering/RendererScene.h"

namespace
{
// The time in seconds that the manager reads through TestClock. Tests move it by hand, so whether
// a camera's arrays are still fresh or unused for too long depends on the test and not on the
// machine's speed.
double gNow = 10.0;
double TestClock()
{
    return gNow;
}

// Shows a float's exact bits, for checks where == is too weak: it takes +0.0 and -0.0 as equal.
// The copy through memcpy avoids reading a float through a pointer of another type.
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// Most tests fill a manager of their own by AddLODGroup and compute masks on it. Those about
// components use the global manager instead, which a group enters and leaves through
// UpdateEnabledState or SetEnabled. The renderer scene is reset on both sides of a test, so no
// node or LOD bit passes from one to the next.
class LODGroupTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        Orvel::GetRendererScene().ResetForTests();
        gNow = 10.0;
        LODGroupManager::SetClockForTests(&TestClock);
    }
    void TearDown() override
    {
        GameObjectTest::TearDown();
        Orvel::GetRendererScene().ResetForTests();
        // Takes TestClock out again, so that later tests of other fixtures do not run on a time
        // that stands still.
        LODGroupManager::SetClockForTests(nullptr);
    }

    /// A group (not registered anywhere) with LODs of these heights.
    LODGroup& NewGroup(const std::vector<float>& heights, int fadeMode = 0, bool animate = false,
                       const char* name = "Group")
    {
        Orvel::GameObject& go = NewGameObject(name);
        // The cast holds because the class ID asked for is that of LODGroup.
        LODGroup& group =
            *static_cast<LODGroup*>(AddComponentUnchecked(go, ClassTraits_LODGroup::kClassID, nullptr, nullptr));
        std::vector<LODGroup::LOD> lods(heights.size());
        for (size_t i = 0; i < heights.size(); ++i)
            lods[i].screenRelativeHeight = heights[i];
        group.SetLODArray(lods);
        group.SetFadeMode((LODGroup::LODFadeMode)fadeMode);
        group.SetAnimateCrossFading(animate);
        return group;
    }

    // The update at the end puts the new renderer into the scene. Tests need that before they look
    // up its node by GetSceneHandle.
    Renderer& NewRendererInScene()
    {
        Orvel::GameObject& go = NewGameObject("Rendered");
        Renderer* renderer = static_cast<Renderer*>(
            AddComponentUnchecked(go, ClassTraits_MeshRenderer::kClassID, nullptr, nullptr));
        Renderer::UpdateAllRenderersInternal(false);
        return *renderer;
    }

    /// An orthographic camera: the LOD distance value is 2 × size (LOD bias 1).
    static CullingParameters Ortho(float size)
    {
        CullingParameters p;
        p.isOrthographic = true;
        p.orthoSize = size;
        return p;
    }

    // The mask has one bit for each LOD, bit 0 for the nearest. During an animated cross-fade two
    // neighbouring bits are set, and the fade is then the share of the lower one: mask 3 with fade
    // 0.6 draws LOD 0 at 0.6 and LOD 1 at 0.4.
    struct Result
    {
        uint8_t mask;
        float fade;
    };
    /// One recomputation for camera key at distance value x (the clock moves on 2 ms first).
    Result Compute(LODGroupManager& manager, float x, float deltaTime = 0.0f, const Camera* key = nullptr,
                   int entry = 1)
    {
        // A camera culled again within a millisecond gets its old arrays back. Without this step a
        // second call would return the first one's result, whatever x it was given.
        gNow += 0.002;
        // Half of x, since the distance value is twice the orthographic size: x = 3 gives size 1.5
        // and so value 3.
        const LODDataArray data = manager.CalculateLODDataArray(Ortho(x * 0.5f), key, deltaTime);
        return { data.masks[entry], data.fades[entry] };
    }
};
}

// A LOD ends at the world size divided by its relative height, here 1 / 0.5 = 2 and 1 / 0.25 = 4.
// It is chosen only while the value lies below that end, so 1.999 still gives LOD 0, 2.0 gives LOD
// 1, and 4.0 gives nothing.
TEST_F(LODGroupTest, SelectionIsStrictAtTheThresholdAndCullsPastTheLastLOD)
{
    LODGroupManager manager;
    LODGroup& group = NewGroup({ 0.5f, 0.25f }); // LOD distances 2 and 4 for world size 1
    // The first group gets index 1, because entry 0 is there from the start and stands for no
    // group. Compute reads entry 1 by default for this reason.
    ASSERT_EQ(1, manager.AddLODGroup(group, Vector3f(0, 0, 0), 1.0f));
    const struct
    {
        float x;
        uint8_t mask;
    } cases[] = { { 1.0f, 1 }, { 1.999f, 1 }, { 2.0f, 2 }, { 3.0f, 2 }, { 4.0f, 0 }, { 9.0f, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ(c.mask, Compute(manager, c.x).mask) << c.x;

    // The maximum level shuts out the LODs nearer than itself. The value 1.0 would choose LOD 0,
    // so with level 1 the next one, bit 2, is taken; with level 2 neither LOD is left.
    manager.maximumLODLevel = 1;
    EXPECT_EQ(2, Compute(manager, 1.0f).mask) << "LOD 0 is never selected";
    manager.maximumLODLevel = 2;
    EXPECT_EQ(0, Compute(manager, 1.0f).mask) << "a 2-LOD group is culled entirely";
    manager.maximumLODLevel = 0;

    // Perspective: the distance value is the distance times 2·tan(fov/2), divided by the bias.
    CullingParameters perspective;
    perspective.lodFieldOfView = 90.0f;
    perspective.lodPosition = Vector3f(0, 0, -1.5f); // distance 1.5: value 3
    // The null key has already been used by Compute. The jump leaves the millisecond of reuse
    // behind, or the orthographic result would come back here.
    gNow += 1.0;
    EXPECT_EQ(2, manager.CalculateLODDataArray(perspective, nullptr, 0.0f).masks[1]);
    manager.lodBias = 2.0f; // value 1.5
    gNow += 1.0;
    EXPECT_EQ(1, manager.CalculateLODDataArray(perspective, nullptr, 0.0f).masks[1]);
}

TEST_F(LODGroupTest, EightLODsAndTheHighestMaximumLevelSelectTheLastBit)
{
    LODGroupManager manager;
    LODGroup& group = NewGroup({ 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f });
    manager.AddLODGroup(group, Vector3f(0, 0, 0), 1.0f);
    // By distance alone LOD 0 would win, as 1 / 0.9 = 1.11 lies above the value 1.0. Level 7
    // leaves only LOD 7, whose bit, 1 << 7 = 0x80, is the highest that a uint8_t mask can hold.
    manager.maximumLODLevel = 7;
    EXPECT_EQ(0x80, Compute(manager, 1.0f).mask);
    uint8_t mask = 0;
    float fade = 0.0f;
    manager.CalculateLODMask(manager.GetEntry(1), 1.0f, 7, 0x80, 0.0f, mask, fade);
    EXPECT_EQ(0x80, mask);
}

TEST_F(LODGroupTest, AForcedMaskWinsOverDistanceAndFades)
{
    LODGroupManager manager;
    LODGroup& group = NewGroup({ 0.5f, 0.25f }, 1, true);
    manager.AddLODGroup(group, Vector3f(0, 0, 0), 1.0f);
    // 0x102 is 0x100 + 2, and the low 8 bits leave 2, so LOD 1 is drawn although the value 50 lies
    // far past its end at 4.
    manager.GetEntry(1).forceLODMask = 0x102;
    const Result culled = Compute(manager, 50.0f, 0.2f);
    EXPECT_EQ(2, culled.mask) << "only the low 8 bits count";
    EXPECT_EQ(0.0f, culled.fade);
    // The camera's arrays still hold mask 2 from the forced cull. The next computation therefore
    // sees LOD 1 being left and starts a fade with 2 | 4 = 6, where a camera without that past
    // would not start one.
    manager.ClearAllForceLODMask();
    EXPECT_EQ(6, Compute(manager, 50.0f, 0.2f).mask) << "the forced LOD fades out past the last one";
}

TEST_F(LODGroupTest, AnimatedCrossFadesAdvanceByTheFadeStepInBothDirections)
{
    LODGroupManager manager;
    LODGroup& group = NewGroup({ 0.5f, 0.25f }, 1, true);
    manager.AddLODGroup(group, Vector3f(0, 0, 0), 1.0f);
    EXPECT_EQ(kLODFadeAnimated, manager.GetEntry(1).lodFadeData[0].code);
    EXPECT_EQ(kLODFadeAnimatedBothWays, manager.GetEntry(1).lodFadeData[1].code);
    const float dt = 0.2f; // duration 0.5: step 0.4

    // The camera has no earlier LOD to fade from, so its first cull shows LOD 0 alone at once.
    EXPECT_EQ(1, Compute(manager, 1.0f, dt).mask);
    // From the nearer LOD into the farther one.
    const float fromNear[3] = { 1.0f, 0.6f, 0.2f };
    // The first cull after the change starts the fade at 1.0 without a step; the next ones take
    // off 0.4 each. After 0.2 the following step would fall below 0, so the fade ends and bit 2
    // stays alone.
    for (float expected : fromNear)
    {
        const Result r = Compute(manager, 3.0f, dt);
        EXPECT_EQ(3, r.mask);
        EXPECT_NEAR(expected, r.fade, 1e-6f);
    }
    Result r = Compute(manager, 3.0f, dt);
    EXPECT_EQ(2, r.mask);
    EXPECT_EQ(0.0f, r.fade);
    // From the farther LOD back into the nearer one.
    const float fromFar[3] = { 0.0f, 0.4f, 0.8f };
    // On the way back the value still belongs to the lower bit, LOD 0, and so it rises: 0, 0.4,
    // 0.8. The next step would pass 1, which ends the fade with mask 1.
    for (float expected : fromFar)
    {
        r = Compute(manager, 1.0f, dt);
        EXPECT_EQ(3, r.mask);
        EXPECT_NEAR(expected, r.fade, 1e-6f);
    }
    r = Compute(manager, 1.0f, dt);
    EXPECT_EQ(1, r.mask);
    EXPECT_EQ(0.0f, r.fade);

    // A fade step of 0 (a paused game) switches at once.
    r = Compute(manager, 3.0f, 0.0f);
    EXPECT_EQ(2, r.mask);
    EXPECT_EQ(0.0f, r.fade);

    // Past the last LOD: the last bit and the past bit, then the past bit alone.
    const float out[3] = { 1.0f, 0.6f, 0.2f };
    for (float expected : out)
    {
        r = Compute(manager, 9.0f, dt);
        EXPECT_EQ(6, r.mask);
        EXPECT_NEAR(expected, r.fade, 1e-6f);
    }
    // Bit 2, value 4, belongs to neither of the two LODs. A group without fades has mask 0 at this
    // distance; this one keeps the past bit in the mask.
    r = Compute(manager, 9.0f, dt);
    EXPECT_EQ(4, r.mask) << "the past bit alone draws nothing";
}

TEST_F(LODGroupTest, CamerasReuseTheirArraysWithinAMillisecondAndUnusedOnesAreCollected)
{
    LODGroupManager manager;
    LODGroup& group = NewGroup({ 0.5f, 0.25f }, 1, true);
    manager.AddLODGroup(group, Vector3f(0, 0, 0), 1.0f);
    // These addresses are keys only. No Camera lives there, so the manager must not read through
    // them.
    const Camera* a = reinterpret_cast<const Camera*>(0x10);
    const Camera* b = reinterpret_cast<const Camera*>(0x20);
    Compute(manager, 1.0f, 0.2f, a);
    Result first = Compute(manager, 3.0f, 0.2f, a);
    EXPECT_EQ(1.0f, first.fade);
    // Culled again at once: the same arrays, no advance.
    LODDataArray again = manager.CalculateLODDataArray(Ortho(1.5f), a, 0.2f);
    // The clock has not moved since the last call. A step here would have given 1.0 - 0.4 = 0.6.
    EXPECT_EQ(1.0f, again.fades[1]);
    EXPECT_EQ(3, again.masks[1]);

    gNow += 1.0; // longer than the 0.5 s duration
    Compute(manager, 3.0f, 0.2f, b);
    manager.GarbageCollectCameraLODData();
    EXPECT_EQ(1u, manager.GetCameraCount()) << "camera a was unused too long";
    // With its old arrays camera a would still be in the cross-fade of mask 3. New arrays begin at
    // mask 0, so LOD 1 is shown at once.
    const Result restarted = Compute(manager, 3.0f, 0.2f, a);
    EXPECT_EQ(2, restarted.mask) << "starts again from mask 0: no running cross-fade";
    // The camera served last is never collected, however short the duration.
    manager.SetCrossFadeAnimationDuration(0.0001f);
    gNow += 1.0;
    // Camera b is served last and stays, while a, last served more than a second ago, goes. That
    // leaves one, which DestroyCameraLODData then removes although it was the last served.
    Compute(manager, 3.0f, 0.2f, b);
    manager.GarbageCollectCameraLODData();
    EXPECT_EQ(1u, manager.GetCameraCount());
    manager.DestroyCameraLODData(b);
    EXPECT_EQ(0u, manager.GetCameraCount());
}

TEST_F(LODGroupTest, RendererFadesFromTheMasksAndFades)
{
    // With two neighbouring bits the lower LOD gets the fade and the higher one the rest, 0.3 and
    // 0.7. Values are kept off 0, 1 and 0.5, hence 0.0001, 0.9999 and 0.4999. A single bit gives
    // the negated fade, 0.25 to -0.25. A renderer in both LODs or in neither gets 0, and so does a
    // mask of three bits.
    struct
    {
        uint8_t mask;
        float fade;
        unsigned renderer;
        float expected;
    } cases[] = {
        { 0x3, 0.3f, 0x1, 0.3f },     { 0x3, 0.3f, 0x2, 0.7f },     { 0x3, 0.5f, 0x1, 0.4999f },
        { 0x3, 0.5f, 0x2, 0.4999f },  { 0x3, 0.0f, 0x1, 0.0001f },  { 0x3, 0.0f, 0x2, 0.9999f },
        { 0x1, 0.25f, 0x1, -0.25f },  { 0x1, -0.5f, 0x1, 0.0f },    { 0x3, 0.3f, 0x3, 0.0f },
        { 0x3, 0.3f, 0x0, 0.0f },     { 0x7, 0.3f, 0x1, 0.0f },     { 0xC, 0.3f, 0x4, 0.3f },
    };
    for (const auto& c : cases)
    {
        const uint8_t masks[2] = { 0, c.mask };
        const float fades[2] = { 0.0f, c.fade };
        const float value = LODGroupManager::CalculateLODFade(1, c.renderer, masks, fades);
        EXPECT_EQ(c.expected, value) << (int)c.mask << " " << c.fade << " " << c.renderer;
    }
    const uint8_t masks[2] = { 0, 1 };
    const float fades[2] = { 0.0f, -0.5f };
    // The comparison by value above would accept -0.0 as well, so the bits are checked here.
    EXPECT_EQ(0u, Bits(LODGroupManager::CalculateLODFade(1, 1, masks, fades))) << "+0.0, not -0.0";
}

TEST_F(LODGroupTest, FadeDataOfEachRule)
{
    LODGroupManager manager;
    LODGroup& eight = NewGroup({ 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f }, 1, true, "Eight");
    eight.UpdateEnabledState(false); // out of the global manager
    // Recording starts after the group's own set-up, so that only the two fills below, by
    // AddLODGroup and by UpdateLODGroupParameters, are counted.
    LogRecorder log;
    const int index = manager.AddLODGroup(eight, Vector3f(0, 0, 0), 1.0f);
    manager.UpdateLODGroupParameters(index, eight, Vector3f(0, 0, 0), 1.0f);
    ASSERT_EQ(2u, log.entries().size()) << "on every fill";
    EXPECT_EQ("Animated Cross-fading is disabled for LODGroups with 8 LODs.", log.entries()[0].text);
    EXPECT_EQ(eight.GetInstanceID(), log.entries()[0].instanceID);
    // Eight LODs use up all bits of the uint8_t mask. The past bit that an animated fade needs
    // would be 0x100, which does not fit.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(0u, manager.GetEntry(index).lodFadeData[i].code) << i;

    // Fade widths: LOD 1 (heights 0.5 → 0.25, width 0.5) fades from relative height 0.375.
    std::vector<LODGroup::LOD> lods(2);
    lods[0].screenRelativeHeight = 0.5f;
    lods[1].screenRelativeHeight = 0.25f;
    lods[1].fadeTransitionWidth = 0.5f;
    LODGroup& widths = NewGroup({}, 1, false, "Widths");
    widths.SetLODArray(lods);
    const int w = manager.AddLODGroup(widths, Vector3f(0, 0, 0), 1.0f);
    EXPECT_EQ(0u, manager.GetEntry(w).lodFadeData[0].code);
    // Half the span from 0.5 to 0.25 is 0.125, so the fade starts at height 0.375, which is
    // distance 2.667. LOD 1 ends at 4, and the fade is 1.333 long.
    EXPECT_FLOAT_EQ(4.0f - 1.0f / 0.375f, manager.GetEntry(w).lodFadeData[1].distance);
    const int tiny = manager.AddLODGroup(widths, Vector3f(0, 0, 0), 0.000001f);
    EXPECT_EQ(0u, manager.GetEntry(tiny).lodFadeData[1].code) << "a world size that small has no fades";

    // Percentage fades below the first cross-fading LOD (the last one in fade mode 2).
    LODGroup& speedTree = NewGroup({ 0.5f, 0.25f, 0.1f }, 2, false, "SpeedTree");
    const int p = manager.AddLODGroup(speedTree, Vector3f(0, 0, 0), 1.0f);
    EXPECT_EQ(kLODFadePercentage, manager.GetEntry(p).lodFadeData[0].code);
    EXPECT_EQ(kLODFadePercentage, manager.GetEntry(p).lodFadeData[1].code);
    EXPECT_EQ(0u, manager.GetEntry(p).lodFadeData[2].code);
    manager.maximumLODLevel = 0;
    gNow += 1.0;
    const LODDataArray data = manager.CalculateLODDataArray(Ortho(1.5f), nullptr, 0.0f); // x = 3: LOD 1
    // A percentage fade keeps one bit in the mask. The fade 0.5 tells how far the value 3 has come
    // from 2 to 4, and CalculateLODFade hands it to the renderer negated.
    EXPECT_EQ(2, data.masks[p]);
    EXPECT_FLOAT_EQ((3.0f - 2.0f) / (4.0f - 2.0f), data.fades[p]);

    // A LOD of relative height 0 is never left and never culled by distance.
    LODGroup& endless = NewGroup({ 0.5f, 0.0f }, 0, false, "Endless");
    const int e = manager.AddLODGroup(endless, Vector3f(0, 0, 0), 1.0f);
    gNow += 1.0;
    EXPECT_EQ(2, manager.CalculateLODDataArray(Ortho(1.0e6f), nullptr, 0.0f).masks[e]);
}

// The fade step is the elapsed time divided by the duration, so a zero or NaN must not get in. All
// three bad values leave 0.25, which a float holds exactly.
TEST_F(LODGroupTest, NaNOrNonPositiveDurationsKeepThePreviousOne)
{
    LODGroupManager manager;
    manager.SetCrossFadeAnimationDuration(0.25f);
    manager.SetCrossFadeAnimationDuration(std::nanf(""));
    manager.SetCrossFadeAnimationDuration(0.0f);
    manager.SetCrossFadeAnimationDuration(-1.0f);
    EXPECT_EQ(0.25f, manager.GetCrossFadeAnimationDuration());
}

TEST_F(LODGroupTest, RenderersGetTheirLODBitsAndStayWithTheirFirstGroup)
{
    ASSERT_NE(nullptr, GetLODGroupManagerPtr());
    Renderer& shared = NewRendererInScene();
    Renderer& single = NewRendererInScene();
    LODGroup& first = NewGroup({ 0.8f, 0.6f, 0.4f, 0.2f }, 0, false, "First");
    std::vector<LODGroup::LOD> lods = first.GetLODs();
    // The list is a copy and takes effect only when it is set back. Being in LOD 1 and LOD 3 gives
    // the shared renderer the bits 2 | 8 = 0xA.
    lods[1].renderers.push_back({ PPtr<Renderer>(&shared) });
    lods[3].renderers.push_back({ PPtr<Renderer>(&shared) });
    lods[0].renderers.push_back({ PPtr<Renderer>(&single) });
    first.SetLODArray(lods);
    first.UpdateEnabledState(true);
    const int index = first.GetLODGroupManagerIndex();
    ASSERT_GE(index, 1);
    const SceneNode& node = Orvel::GetRendererScene().GetRendererNode(shared.GetSceneHandle());
    EXPECT_EQ(0xAu, node.lodIndexMask);
    EXPECT_EQ(index, node.lodGroupIndex);

    LODGroup& second = NewGroup({ 0.5f }, 0, false, "Second");
    std::vector<LODGroup::LOD> other = second.GetLODs();
    other[0].renderers.push_back({ PPtr<Renderer>(&shared) });
    second.SetLODArray(other);
    LogRecorder log;
    // The shared renderer already belongs to the first group and stays there. The warning names
    // the newcomer first, then the owner.
    second.UpdateEnabledState(true);
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("Renderer 'Rendered' is registered with more than one LODGroup ('Second' and 'First').",
              log.entries()[0].text);
    EXPECT_EQ(shared.GetInstanceID(), log.entries()[0].instanceID);
    EXPECT_EQ(&first, shared.GetLODGroup());

    // Removing the first group's entry moves the last entry (the second group) into the hole.
    Renderer& onlySecond = NewRendererInScene();
    other[0].renderers.push_back({ PPtr<Renderer>(&onlySecond) });
    second.SetLODArray(other);
    const int secondIndex = second.GetLODGroupManagerIndex();
    // The second group must hold the last entry, or removing the first would not move it. After
    // the move its renderers must carry the new index too, since their nodes find the group's mask
    // by that index.
    ASSERT_EQ((size_t)secondIndex + 1, GetLODGroupManager().GetEntryCount());
    first.UpdateEnabledState(false);
    EXPECT_EQ(-1, first.GetLODGroupManagerIndex());
    EXPECT_EQ(index, second.GetLODGroupManagerIndex());
    EXPECT_EQ(index, Orvel::GetRendererScene().GetRendererNode(onlySecond.GetSceneHandle()).lodGroupIndex);
    EXPECT_EQ(0u, Orvel::GetRendererScene().GetRendererNode(single.GetSceneHandle()).lodIndexMask);
    second.UpdateEnabledState(false);
}

TEST_F(LODGroupTest, DisabledGroupsUseEntryZeroAndEnablingGivesAFreshEntry)
{
    Renderer& renderer = NewRendererInScene();
    LODGroup& group = NewGroup({ 0.5f });
    std::vector<LODGroup::LOD> lods = group.GetLODs();
    lods[0].renderers.push_back({ PPtr<Renderer>(&renderer) });
    group.SetLODArray(lods);
    group.UpdateEnabledState(true);
    const size_t entries = GetLODGroupManager().GetEntryCount();
    // SetEnabled(false) gives index 0 and keeps the renderers tied to the empty entry, which hides
    // them. UpdateEnabledState(false) gives -1 and takes their LOD bits away instead.
    group.SetEnabled(false);
    EXPECT_EQ(0, group.GetLODGroupManagerIndex());
    EXPECT_EQ(entries - 1, GetLODGroupManager().GetEntryCount());
    EXPECT_EQ(0, Orvel::GetRendererScene().GetRendererNode(renderer.GetSceneHandle()).lodGroupIndex)
        << "entry 0's mask is always 0: nothing is drawn";
    group.SetEnabled(true);
    EXPECT_EQ((int)entries - 1, group.GetLODGroupManagerIndex());

    LogRecorder log;
    ForceLODLevel(group, 0);
    EXPECT_EQ(1u, GetLODGroupManager().GetEntry(group.GetLODGroupManagerIndex()).forceLODMask);
    ForceLODLevel(group, -1);
    EXPECT_EQ(0u, GetLODGroupManager().GetEntry(group.GetLODGroupManagerIndex()).forceLODMask);
    EXPECT_TRUE(log.entries().empty()) << "clearing is silent";
    // The group has one LOD, so level 0 is the only valid one; its mask is 1 << 0 = 1.
    ForceLODLevel(group, 1);
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("SetLODs: Attempting to force a LOD outside the number available LODs", log.entries()[0].text);
    group.UpdateEnabledState(false);
}

TEST_F(LODGroupTest, WorldSizeTransformChangesAndBounds)
{
    LODGroup& group = NewGroup({ 0.5f });
    Transform& transform = group.GetGameObject().GetComponentTransform();
    transform.SetLocalScale(Vector3f(-4, 2, 0.5f));
    group.SetSize(3.0f);
    // The largest scale by absolute value counts: |-4| times the size 3 is 12.
    EXPECT_FLOAT_EQ(12.0f, group.GetWorldSpaceSize());
    group.UpdateEnabledState(true);
    LODSelectionData& entry = GetLODGroupManager().GetEntry(group.GetLODGroupManagerIndex());
    EXPECT_FLOAT_EQ(12.0f, entry.worldSize);

    transform.SetPosition(Vector3f(5, 0, 0));
    entry.worldSize = 99.0f; // a marker the reference-point update leaves alone
    group.OnTransformChanged(1);
    EXPECT_FLOAT_EQ(5.0f, entry.worldReferencePoint.x);
    EXPECT_EQ(99.0f, entry.worldSize);
    transform.SetLocalScale(Vector3f(1, 1, 1));
    // The call with 1 moved only the reference point and left 99 in place. The call with 8 works
    // out the world size again, 3 times 1.
    group.OnTransformChanged(8);
    EXPECT_FLOAT_EQ(3.0f, entry.worldSize) << "scaling refills the entry";

    // Values other than the expected ones, so that the reset by CalculateLODGroupBoundingBox can
    // be seen.
    group.SetLocalReferencePoint(Vector3f(7, 7, 7));
    CalculateLODGroupBoundingBox(group);
    EXPECT_EQ(Vector3f(0, 0, 0), group.GetLocalReferencePoint()) << "no renderers";
    EXPECT_EQ(1.0f, group.GetSize());
    group.UpdateEnabledState(false);
}

TEST_F(LODGroupTest, ResetsUpgradesAndTheLODLimit)
{
    LODGroup& group = NewGroup({});
    group.Reset();
    group.SmartReset();
    ASSERT_EQ(3, group.GetLODCount());
    // The bits of 0.6f, 0.3f and 0.1f: the default heights must match to the last bit.
    EXPECT_EQ(0x3F19999Au, Bits(group.GetLOD(0).screenRelativeHeight));
    EXPECT_EQ(0x3E99999Au, Bits(group.GetLOD(1).screenRelativeHeight));
    EXPECT_EQ(0x3DCCCCCDu, Bits(group.GetLOD(2).screenRelativeHeight));

    for (int mode = 0; mode < 3; ++mode)
    {
        std::vector<LODGroup::LODStruct50> old(2);
        old[0].fadeMode = mode;
        old[0].screenRelativeHeight = 0.4f;
        old[1].fadeMode = 1; // ignored
        old[1].fadeTransitionWidth = 0.3f;
        group.SetFadeMode(LODGroup::kFadeModeNone);
        group.UpgradeFrom50Asset(old);
        // Indexed by the old mode: 1 and 2 change places. Only the first LOD's mode counts; if the
        // second's 1 were read, each round would end at 2.
        const int expected[3] = { 0, 2, 1 };
        EXPECT_EQ(expected[mode], group.GetFadeMode()) << mode;
        ASSERT_EQ(2, group.GetLODCount());
        EXPECT_EQ(0.4f, group.GetLOD(0).screenRelativeHeight);
        EXPECT_EQ(0.3f, group.GetLOD(1).fadeTransitionWidth);
    }

    // Eight is as many LODs as the masks have bits.
    group.SetLODArray(std::vector<LODGroup::LOD>(9));
    group.CheckConsistency();
    EXPECT_EQ(8, group.GetLODCount());
}

TEST_F(LODGroupTest, TheSteadyStatePerCameraComputationAllocatesNothing)
{
    LODGroupManager manager;
    LODGroup& group = NewGroup({ 0.5f, 0.25f }, 1, true);
    for (int i = 0; i < 100; ++i)
        manager.AddLODGroup(group, Vector3f((float)i, 0, 0), 1.0f);
    Compute(manager, 1.0f, 0.2f); // the camera's first cull makes its arrays
    // This thread's requests, not the process's total: the test program's
    // other threads may allocate meanwhile.
    const uint64_t requests = MemoryManager::GetThreadAllocationRequestCount();
    for (int frame = 0; frame < 20; ++frame)
    {
        // Changing between LOD 1 and LOD 0 each frame keeps cross-fades running, so the fading
        // path is measured too and not just a camera at rest.
        Compute(manager, frame % 2 == 0 ? 3.0f : 1.0f, 0.2f);
        manager.GarbageCollectCameraLODData();
    }
    EXPECT_EQ(requests, MemoryManager::GetThreadAllocationRequestCount());
}
