/*
 * Runs gtest checks on the hashes, light lists and records through which the GI code decides what
 * to hand to the Enlighten solver. The fixture supplies fresh render settings for each test. The
 * first tests call the free functions directly, while the later ones drive an
 * EnlightenRuntimeManager by changing one input, updating, and then reading its hash, its light
 * count or the solver calls recorded in CallLog. That log is shared, so it has to be cleared just
 * before the update being measured. The case tables run in order on the same objects, so each row
 * starts from the state the row before it left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/Enlighten/Enlighten.h"
#include "Platform/Enlighten/EnlightenUpdateManager.h"
#include "Runtime/GI/EnlightenHelpers.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GI/EnvironmentData.h"
#include "Runtime/GI/InputHashes.h"
#include "Runtime/GI/HLRTManager.h"
#include "Runtime/GI/Lights.h"
#include "Runtime/GI/Tests/GITestFiles.h"
#include "Runtime/Lighting/LightProbeGroup.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/Tests/ColourSkyboxMaterials.h"
#include "Runtime/Lighting/Tests/LightingTestSupport.h"

using namespace lightingtests;

namespace
{
bool SameHash(const Hash128& a, const Hash128& b)
{
    return a.hashData.u64[0] == b.hashData.u64[0] && a.hashData.u64[1] == b.hashData.u64[1];
}

// A zero hash is the result expected where there is nothing to hash, such as a negative ambient
// intensity or an empty list, so tests that need real input first check that their hash is not
// zero.
bool IsZero(const Hash128& h)
{
    return h.hashData.u64[0] == 0 && h.hashData.u64[1] == 0;
}

// The base SetUp has to run first, since the settings are made on top of what it prepares. The
// skybox material is cleared there, so mode 0 means a skybox without a material unless a test sets
// one.
class GIInputsTest : public LightingTest
{
protected:
    void SetUp() override
    {
        LightingTest::SetUp();
        m_Settings = &NewRenderSettings();
        m_Settings->SetSkyboxMaterial(nullptr);
    }
    // Sets all the ambient inputs at once, so nothing carries over from an earlier call: equator
    // and ground go back to opaque black when they are left out. The mode is a plain int so that
    // case tables can hold it.
    void Ambient(int mode, const ColorRGBAf& sky, float intensity, const ColorRGBAf& equator = ColorRGBAf(0, 0, 0, 1),
                 const ColorRGBAf& ground = ColorRGBAf(0, 0, 0, 1))
    {
        m_Settings->SetAmbientMode((RenderSettings::AmbientMode)mode);
        m_Settings->SetAmbientSkyColor(sky);
        m_Settings->SetAmbientEquatorColor(equator);
        m_Settings->SetAmbientGroundColor(ground);
        m_Settings->SetAmbientIntensity(intensity);
    }
    // The colour space is switched only while the hash is computed. The return value is ready
    // before the scoped object is destroyed, so two calls in one expression do not affect each
    // other.
    Hash128 EnvironmentHashIn(ColorSpace space)
    {
        ScopedColorSpace scoped(space);
        return ComputeEnvironmentLightingHash();
    }
    RenderSettings* m_Settings = nullptr;
};
} // namespace

TEST_F(GIInputsTest, EnvironmentHashFollowsWhatTheSolverSees)
{
    const ColorRGBAf grey(0.5f, 0.5f, 0.5f, 1.0f), black(0, 0, 0, 1);
    Ambient(3, grey, -1.0f);
    EXPECT_TRUE(IsZero(ComputeEnvironmentLightingHash())) << "negative intensity";

    // Mode 0 has no material here, so it must hash the same as mode 3 with the same colour and
    // intensity. The mode number itself therefore cannot be part of the hash in this case.
    Ambient(0, grey, 1.0f);
    const Hash128 skyboxWithout = ComputeEnvironmentLightingHash();
    Ambient(3, grey, 1.0f);
    EXPECT_TRUE(SameHash(skyboxWithout, ComputeEnvironmentLightingHash())) << "skybox mode without a material is flat";

    Ambient(3, black, 1.0f);
    const Hash128 flatBlack = ComputeEnvironmentLightingHash();
    EXPECT_FALSE(IsZero(flatBlack));
    // Black is used because black times 1 and black times 2 are both black. A hash fed only with
    // the scaled colour would not move, so a difference proves that the intensity goes in as a
    // value of its own.
    Ambient(3, black, 2.0f);
    EXPECT_FALSE(SameHash(flatBlack, ComputeEnvironmentLightingHash())) << "the intensity is fed";

    Ambient(1, grey, 1.0f, grey, grey);
    const Hash128 trilight = ComputeEnvironmentLightingHash();
    Ambient(1, grey, 1.0f, ColorRGBAf(0.25f, 0.5f, 0.5f, 1), grey);
    EXPECT_FALSE(SameHash(trilight, ComputeEnvironmentLightingHash())) << "equator alone";
    Ambient(1, grey, 1.0f, grey, ColorRGBAf(0.5f, 0.5f, 0.25f, 1));
    EXPECT_FALSE(SameHash(trilight, ComputeEnvironmentLightingHash())) << "ground alone";

    // A grey of 0.5 has different values in gamma and linear space, so its hash must change. Black
    // is 0 in both, and its hash must stay the same, which shows that the converted colour is
    // hashed and not the colour space as such.
    const struct
    {
        const char* name;
        int mode;
        ColorRGBAf sky;
        bool changes;
    } spaces[] = { { "flat grey", 3, grey, true }, { "trilight", 1, grey, true }, { "skybox without material", 0, grey, true },
                   { "flat black", 3, black, false } };
    for (const auto& c : spaces)
    {
        Ambient(c.mode, c.sky, 1.0f, grey, grey);
        EXPECT_EQ(c.changes, !SameHash(EnvironmentHashIn(kGammaColorSpace), EnvironmentHashIn(kLinearColorSpace))) << c.name;
    }
}

TEST(GIHashes, QuantisationTruncatesThousandths)
{
    const Hash128 origin = QuantisedVectorHash(Vector3f(0, 0, 0));
    // The step is a thousandth, but the bucket around zero is lopsided. The expectations fit x *
    // 1000 + 0.5 cut toward zero: 0.0003 gives 0.8 and so 0, -0.0013 gives -0.8 and so 0, 0.0007
    // gives 1.2 and so 1, and -0.0017 gives -1.2 and so -1. NaN must land on 0 too, which keeps
    // the hash of a broken vector stable.
    const struct
    {
        float x;
        bool same;
    } cases[] = { { 0.0003f, true }, { -0.0013f, true }, { 0.0007f, false }, { -0.0017f, false }, { NAN, true } };
    for (const auto& c : cases)
        EXPECT_EQ(c.same, SameHash(origin, QuantisedVectorHash(Vector3f(c.x, 0, 0)))) << c.x;

    // Values beyond the int32 range, infinity included, must saturate at its ends, because
    // converting an out-of-range float to an integer is undefined in C++. The lower bound is
    // written as -2147483647 - 1 since the literal 2147483648 does not fit an int.
    const struct
    {
        float x;
        int32_t q;
    } bounds[] = { { 1e12f, 2147483647 }, { -1e12f, (int32_t)-2147483647 - 1 }, { INFINITY, 2147483647 }, { 0.0006f, 1 }, { -0.0016f, -1 } };
    for (const auto& b : bounds)
        EXPECT_EQ(b.q, QuantiseForHash(b.x)) << b.x;

    dynamic_array<Hash128> none;
    EXPECT_TRUE(IsZero(CombineHashesOrderDependent(none)));
    Hash128 one;
    one.hashData.u64[0] = 42;
    dynamic_array<Hash128> single;
    single.push_back(one);
    // Combining a list of one is not a pass-through: the hash is fed into a fresh Hash128, so the
    // result equals that feed and differs from the element itself.
    Hash128 fed;
    FeedHashValue(fed, one);
    EXPECT_TRUE(SameHash(fed, CombineHashesOrderDependent(single)));
    EXPECT_FALSE(SameHash(one, CombineHashesOrderDependent(single)));
}

// A light should be sent again only when its lighting can differ. A directional light has no
// meaningful position, so moving it must keep the hash while turning it must not. For a point
// light the position counts, but only in quantised steps.
TEST_F(GIInputsTest, LightHashesIgnoreWhatDoesNotLight)
{
    Light& sun = MakeLight(kLightDirectional);
    sun.TransformChanged();
    const Hash128 before = ComputeHashForLight(sun);
    sun.GetGameObject().QueryComponentTransform()->SetPosition(Vector3f(5, 6, 7));
    sun.TransformChanged();
    EXPECT_TRUE(SameHash(before, ComputeHashForLight(sun))) << "moved";
    sun.GetGameObject().QueryComponentTransform()->SetRotation(EulerToQuaternion(Vector3f(0.5f, 0, 0), math::kOrderXYZ));
    sun.TransformChanged();
    EXPECT_FALSE(SameHash(before, ComputeHashForLight(sun))) << "rotated";

    Light& point = MakeLight(kLightPoint, Vector3f(1, 1, 1));
    point.TransformChanged();
    const Hash128 pointBefore = ComputeHashForLight(point);
    // With the step of a thousandth, 1.0003 becomes 1000.3 + 0.5 = 1000.8 and is cut to 1000, the
    // same as 1.0 with its 1000.5, so this small move must not show.
    point.GetGameObject().QueryComponentTransform()->SetPosition(Vector3f(1.0003f, 1, 1));
    point.TransformChanged();
    EXPECT_TRUE(SameHash(pointBefore, ComputeHashForLight(point))) << "below one step";
}

// A light passes if it is enabled, its object is active, and its lightmapping bits are 0 or share
// a bit with the mask. The area light carries the same bits as the realtime light, yet mask 4 must
// leave it out.
TEST_F(GIInputsTest, ExtractLightsHonoursTheMask)
{
    Light& realtime = MakeLight(kLightPoint, Vector3f(0, 0, 0), [](SharedLightData& d) { d.m_Lightmapping = 4; });
    Light& area = MakeLight(kLightArea, Vector3f(0, 0, 0), [](SharedLightData& d) { d.m_Lightmapping = 4; });
    Light& disabled = MakeLight(kLightPoint, Vector3f(0, 0, 0), [](SharedLightData& d) { d.m_Lightmapping = 4; });
    disabled.SetEnabled(false);
    Light& inactive = MakeLight(kLightPoint, Vector3f(0, 0, 0), [](SharedLightData& d) { d.m_Lightmapping = 4; });
    inactive.GetGameObject().Deactivate(Orvel::kNormalDeactivate);
    Light& plain = MakeLight(kLightPoint, Vector3f(0, 0, 0), [](SharedLightData& d) { d.m_Lightmapping = 0; });
    Light& baked = MakeLight(kLightPoint, Vector3f(0, 0, 0), [](SharedLightData& d) { d.m_Lightmapping = 2; });

    dynamic_array<Light*> lights;
    const int realtimeCount = ExtractLights(lights, 4);
    EXPECT_EQ(2, realtimeCount);
    EXPECT_NE(lights.end(), std::find(lights.begin(), lights.end(), &realtime));
    EXPECT_NE(lights.end(), std::find(lights.begin(), lights.end(), &plain)) << "bits 0 always pass";
    for (Light* never : { &area, &disabled, &inactive, &baked })
        EXPECT_EQ(lights.end(), std::find(lights.begin(), lights.end(), never));
    // Mask 0 shares a bit with no light, so only the light whose own bits are 0 gets through.
    dynamic_array<Light*> zero;
    EXPECT_EQ(1, ExtractLights(zero, 0));
    EXPECT_EQ(&plain, zero[0]);
    // Without a mask the count is realtime, area, plain and baked. The disabled light and the one
    // on the inactive object stay out here as well, so the mask never overrides those two checks.
    dynamic_array<Light*> all;
    EXPECT_EQ(4, ExtractLights(all)) << "any mode, area lights included";
}

TEST_F(GIInputsTest, LightProbeGroupsOfActiveObjectsInListOrder)
{
    auto newGroup = [this](const char* name) -> LightProbeGroup& {
        Orvel::GameObject& go = NewGameObject(name);
        return *static_cast<LightProbeGroup*>(AddComponentUnchecked(go, ClassTraits_LightProbeGroup::kClassID, nullptr, nullptr));
    };
    dynamic_array<LightProbeGroup*> groups;
    // The null entry is there to be removed: the call must replace the contents of the array, not
    // append to them. That is also what lets the same array be reused below.
    groups.push_back(nullptr);
    gi::ExtractLightProbeGroupsRuntime(groups);
    EXPECT_TRUE(groups.empty()) << "the array is cleared first";

    LightProbeGroup& first = newGroup("First");
    LightProbeGroup& second = newGroup("Second");
    LightProbeGroup& disabled = newGroup("Disabled");
    LightProbeGroup& inactive = newGroup("Inactive");
    disabled.SetEnabled(false);
    inactive.GetGameObject().Deactivate(Orvel::kNormalDeactivate);
    gi::ExtractLightProbeGroupsRuntime(groups);
    EXPECT_EQ((std::vector<LightProbeGroup*>{ &second, &first }), std::vector<LightProbeGroup*>(groups.begin(), groups.end()))
        << "most recently added first";

    // Activating the object brings its group back without any other call, ahead of the two older
    // ones. The disabled group stays out although its object has been active all along.
    inactive.GetGameObject().Activate();
    gi::ExtractLightProbeGroupsRuntime(groups);
    EXPECT_EQ((std::vector<LightProbeGroup*>{ &inactive, &second, &first }), std::vector<LightProbeGroup*>(groups.begin(), groups.end()));
}

TEST_F(GIInputsTest, LightRecordsForTheKit)
{
    Light& spot = MakeLight(kLightSpot, Vector3f(1, 2, 3), [](SharedLightData& d) {
        d.m_Color = ColorRGBAf(0.2f, 0.5f, 1.0f, 0.8f);
        d.m_Intensity = 2.5f;
        d.m_SpotAngle = 60.0f;
        d.m_Range = 7.0f;
    });
    spot.SetBounceIntensity(0.5f);
    spot.TransformChanged();
    // Colour, intensity and bounce are multiplied before the conversion to linear. The factor is
    // 2.5 * 0.5 = 1.25, so red is 0.2 * 1.25 = 0.25, which the sRGB curve turns into 0.0509, and
    // green 0.625 becomes 0.3485. Blue is 1.25, above 1, where the expected value follows a plain
    // power: 1.25^2.2 = 1.6338. Converting first and scaling afterwards would give other numbers.
    // The alpha of 0.8 is dropped and w is 1.
    const Geo::v128 colour = GetEnlightenLightColour(spot);
    EXPECT_NEAR(0.0508761f, colour.x, 1e-6f);
    EXPECT_NEAR(0.3485102f, colour.y, 1e-6f);
    EXPECT_NEAR(1.6338118f, colour.z, 1e-5f);
    EXPECT_FLOAT_EQ(1.0f, colour.w);
    EXPECT_NEAR(1.0471976f, GetEnlightenConeAngle(60.0f), 1e-6f);
    // The narrowed angle is not a fraction of the angle itself. The value agrees with scaling the
    // tangent of the half angle by 0.71875: tan 30 degrees is 0.57735, the product is 0.41497, and
    // twice its arctangent is 0.78669 radians.
    EXPECT_NEAR(0.7866900f, GetEnlightenNarrowedConeAngle(60.0f), 1e-6f);
    const Geo::v128 direction = GetEnlightenLightDirection(spot);
    EXPECT_EQ(0.0f, direction.x);
    EXPECT_EQ(1.0f, direction.z);
    EXPECT_EQ(0.0f, direction.w);

    // Without an update manager the call must report false instead of using the pointer.
    Enlighten::BaseUpdateManager* none = nullptr;
    EXPECT_FALSE(SetEnlightenLight(Hash128(), spot, none));
    Light& area = MakeLight(kLightArea);

    const struct
    {
        int mode;
        int usage;
    } usages[] = { { 4, 1 }, { 2, 0 }, { 3, 0 }, { 0, -1 } };
    // Bits 4 alone give usage 1, while 2 and 3 both give 0. Bits 0 give -1, no usage at all, even
    // though ExtractLights lets such a light through.
    for (const auto& u : usages)
    {
        Light& light = MakeLight(kLightPoint, Vector3f(0, 0, 0), [&](SharedLightData& d) { d.m_Lightmapping = u.mode; });
        EXPECT_EQ(u.usage, GetEnlightenLightUsage(light)) << u.mode;
    }
    EXPECT_EQ(0, GetEnlightenLightUsage(area));
    EXPECT_STREQ("baked", GetEnlightenLightUsageString(area));

    // This light and the next both have intensity 1 and bounce 0 and differ only in their
    // lightmapping bits, so the bits must decide: without bounce a light with bits 4 has nothing
    // to add to a bake, while one with bits 2 is still valid.
    Light& realtimeOnly = MakeLight(kLightPoint, Vector3f(0, 0, 0), [](SharedLightData& d) {
        d.m_Lightmapping = 4;
        d.m_Intensity = 1.0f;
    });
    realtimeOnly.SetBounceIntensity(0.0f);
    EXPECT_FALSE(IsValidLightForBaking(realtimeOnly));
    Light& bakedNoBounce = MakeLight(kLightPoint, Vector3f(0, 0, 0), [](SharedLightData& d) {
        d.m_Lightmapping = 2;
        d.m_Intensity = 1.0f;
    });
    bakedNoBounce.SetBounceIntensity(0.0f);
    EXPECT_TRUE(IsValidLightForBaking(bakedNoBounce));

    Light& point = MakeLight(kLightPoint, Vector3f(4, 5, 6));
    point.TransformChanged();
    const Matrix4x4f m = GetLightTransformationMatrix(point);
    // The matrix of an unrotated light is not the identity: its Y and Z axes are exchanged. The
    // position sits in elements 12 to 14.
    const float expected[16] = { 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 4, 5, 6, 1 };
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(expected[i], m.m_Data[i]) << i;
}

TEST_F(GIInputsTest, LightsReachTheSolverOnBothPaths)
{
    Light& point = MakeLight(kLightPoint, Vector3f(1, 2, 3), [](SharedLightData& d) { d.m_Lightmapping = 4; });
    point.TransformChanged();
    Light& area = MakeLight(kLightArea);
    EnlightenRuntimeManager manager;
    HLRTManager* solver = manager.GetUpdateManager();
    ASSERT_NE(nullptr, solver);
    Enlighten::StandIn::CallLog::Clear();
    // The return value says whether the light was taken, and the empty log confirms that a refused
    // light left no partial calls behind.
    EXPECT_FALSE(SetEnlightenLight(ComputeHashForLight(area), area, solver));
    EXPECT_EQ(0u, Enlighten::StandIn::CallLog::Count()) << "an area light sends nothing";
    EXPECT_TRUE(SetEnlightenLight(ComputeHashForLight(point), point, solver));
    solver->FlushCommands();

    // The manager's light update sends each light once, and again only when it changes.
    manager.SetIsBakingLightmaps(true); // realtime GI allowed: the realtime lights count
    manager.UpdateLights();
    EXPECT_EQ(1u, manager.GetLightCount()) << "the realtime point light; the area light is never listed";
    Enlighten::StandIn::CallLog::Clear();
    manager.UpdateLights();
    EXPECT_EQ(0, KitCallCount("EnqueueRemoveLight"));
    // A light is known to the solver by a GUID taken from its hash, so a changed light cannot be
    // updated in place. The old entry is removed and a new one added, which is why there is one
    // removal while the count stays at 1.
    point.GetGameObject().QueryComponentTransform()->SetPosition(Vector3f(3, 2, 1));
    point.TransformChanged();
    manager.UpdateLights();
    EXPECT_EQ(1, KitCallCount("EnqueueRemoveLight")) << "a changed light leaves under its old GUID";
    EXPECT_EQ(1u, manager.GetLightCount());
}

// The manager computes a light's hash again only when what it hashes changed:
// every input, changed alone, still sends the light again under a new GUID,
// and the next update sends nothing.
TEST_F(GIInputsTest, EveryChangedLightInputSendsTheLightAgain)
{
    Light& spot = MakeLight(kLightSpot, Vector3f(1, 2, 3), [](SharedLightData& d) { d.m_Lightmapping = 4; });
    Light& other = MakeLight(kLightPoint, Vector3f(0, 0, 0), [](SharedLightData& d) { d.m_Lightmapping = 4; });
    spot.TransformChanged();
    other.TransformChanged();
    // Light data can be shared between lights, so it is unshared before the write to keep the edit
    // away from the other light. Precalc then refreshes what is derived from the data.
    auto editData = [&](const std::function<void(SharedLightData&)>& edit) {
        spot.UnshareLightData();
        edit(spot.GetWritableLightData());
        spot.Precalc();
    };
    const struct
    {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"type", [&] { editData([](SharedLightData& d) { d.m_Type = kLightPoint; }); }},
        {"type back", [&] { editData([](SharedLightData& d) { d.m_Type = kLightSpot; }); }},
        {"range", [&] { editData([](SharedLightData& d) { d.m_Range *= 2.0f; }); }},
        {"spot angle", [&] { editData([](SharedLightData& d) { d.m_SpotAngle = 45.0f; }); }},
        {"colour", [&] { editData([](SharedLightData& d) { d.m_Color = ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f); }); }},
        {"intensity", [&] { editData([](SharedLightData& d) { d.m_Intensity = 3.0f; }); }},
        {"shadows", [&] { editData([](SharedLightData& d) { d.m_Shadows.m_Type = 2; }); }},
        {"bounce", [&] { spot.SetBounceIntensity(0.25f); }},
        {"rotation",
         [&] {
             spot.GetGameObject().QueryComponentTransform()->SetRotation(EulerToQuaternion(Vector3f(0.3f, 0, 0), math::kOrderXYZ));
             spot.TransformChanged();
         }},
        {"position",
         [&] {
             spot.GetGameObject().QueryComponentTransform()->SetPosition(Vector3f(4, 2, 3));
             spot.TransformChanged();
         }},
    };
    EnlightenRuntimeManager manager;
    ASSERT_NE(nullptr, manager.GetUpdateManager());
    manager.SetIsBakingLightmaps(true);
    // Counts the removals of a single update by clearing the log first. A removal marks a light
    // that was replaced or dropped, while a light that is merely added does not show up here.
    auto removesOfAnUpdate = [&manager] {
        Enlighten::StandIn::CallLog::Clear();
        manager.UpdateLights();
        return KitCallCount("EnqueueRemoveLight");
    };
    // This first update registers both lights. Without it the first case would be an addition,
    // with no removal to count.
    manager.UpdateLights();
    ASSERT_EQ(2u, manager.GetLightCount());
    for (const auto& c : cases)
    {
        const Hash128 before = ComputeHashForLight(spot);
        c.change();
        // Guards the case itself: if the change did not alter the hash, the expected removal below
        // would mean nothing. Exactly one removal also shows that the untouched light is not sent
        // again.
        ASSERT_FALSE(SameHash(before, ComputeHashForLight(spot))) << c.name;
        EXPECT_EQ(1, removesOfAnUpdate()) << c.name;
        EXPECT_EQ(2u, manager.GetLightCount()) << c.name;
        EXPECT_EQ(0, removesOfAnUpdate()) << c.name << ": sent again unchanged";
    }

    // A light leaving the list and coming back, and the other one changing meanwhile.
    const struct
    {
        const char* name;
        std::function<void()> change;
        // Dropping or changing a light costs one removal, and adding one costs none. Enabling the
        // spot again therefore expects 0 with the count going from 1 to 2. After ClearInputs both
        // lights come in as new, again with 0 removals.
        int removes;
        size_t lights;
    } steps[] = {
        {"spot disabled", [&] { spot.SetEnabled(false); }, 1, 1},
        {"the other light, listed first now, changed", [&] { other.SetIntensity(5.0f); }, 1, 1},
        {"spot enabled again", [&] { spot.SetEnabled(true); }, 0, 2},
        {"the other light changed again", [&] { other.SetIntensity(6.0f); }, 1, 2},
        {"nothing changed", [] {}, 0, 2},
        {"the inputs forgotten: both sent again", [&] { manager.ClearInputs(); }, 0, 2},
        {"nothing changed after that", [] {}, 0, 2},
        {"a change after that", [&] { spot.SetIntensity(2.0f); }, 1, 2},
    };
    // Disabling the spot moves the other light to a different place in the list, so what the
    // manager remembers has to stay with the right light and not with an index.
    for (const auto& step : steps)
    {
        step.change();
        EXPECT_EQ(step.removes, removesOfAnUpdate()) << step.name;
        EXPECT_EQ(step.lights, manager.GetLightCount()) << step.name;
    }
}

// The manager computes the environment hash again only when what it hashes
// changed: after every change its hash is the one computed afresh.
TEST_F(GIInputsTest, TheManagersEnvironmentHashFollowsEveryInput)
{
    LightmapSettings* gi = NewObject<LightmapSettings>(LightmapSettings::GetClassIDStatic());
    gi->Reset();
    gi->GetGISettings().m_EnableRealtimeLightmaps = true;
    gi->GetGISettings().m_EnvironmentLightingMode = 0;
    // Empties the global slot when the test ends, also when an ASSERT returns early, so that later
    // tests do not find these settings there.
    struct SlotGuard
    {
        ~SlotGuard() { SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr); }
    } guard;
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, gi);
    const ColorRGBAf grey(0.5f, 0.5f, 0.5f, 1.0f), red(0.8f, 0.1f, 0.1f, 1.0f), black(0, 0, 0, 1);
    // One set of player settings for the whole test, made before the manager
    // starts its worker threads (they read the settings as they log) and gone
    // after it: the cases change its colour space.
    ScopedColorSpace space(kGammaColorSpace);
    // Each input that is switched off or taken away is restored by the next row. This has to stay
    // so, because with one of them missing the rows after it might no longer move the hash.
    const struct
    {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"intensity", [&] { Ambient(3, grey, 2.0f); }},
        {"sky colour", [&] { Ambient(3, red, 2.0f); }},
        {"trilight", [&] { Ambient(1, red, 2.0f, grey, black); }},
        {"equator", [&] { Ambient(1, red, 2.0f, red, black); }},
        {"ground", [&] { Ambient(1, red, 2.0f, red, grey); }},
        {"linear space", [&] { space.SetSpace(kLinearColorSpace); }},
        {"gamma space", [&] { space.SetSpace(kGammaColorSpace); }},
        {"environment from elsewhere", [&] { gi->GetGISettings().m_EnvironmentLightingMode = 1; }},
        {"environment here again", [&] { gi->GetGISettings().m_EnvironmentLightingMode = 0; }},
        {"realtime lightmaps off", [&] { gi->GetGISettings().m_EnableRealtimeLightmaps = false; }},
        {"realtime lightmaps on", [&] { gi->GetGISettings().m_EnableRealtimeLightmaps = true; }},
        {"no render settings", [&] { SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr); }},
        {"render settings again", [&] { SetManagerPtrInContext(ManagerContext::kRenderSettings, m_Settings); }},
        {"no lightmap settings", [&] { SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr); }},
        {"lightmap settings again", [&] { SetManagerPtrInContext(ManagerContext::kLightmapSettings, gi); }},
        {"no intensity", [&] { Ambient(1, red, 0.0f, red, grey); }},
        {"flat again", [&] { Ambient(3, grey, 1.0f); }},
    };
    EnlightenRuntimeManager manager;
    ASSERT_NE(nullptr, manager.GetUpdateManager());
    Ambient(3, grey, 1.0f);
    manager.UpdateEnvironmentLighting();
    ASSERT_FALSE(IsZero(manager.GetEnvironmentHash()));
    for (const auto& c : cases)
    {
        const Hash128 before = manager.GetEnvironmentHash();
        c.change();
        manager.UpdateEnvironmentLighting();
        // The remembered hash is compared with one computed from scratch, which catches a change
        // that the manager overlooked. The next check makes sure that the row changed something at
        // all, since two stale but equal hashes would prove little.
        EXPECT_TRUE(SameHash(manager.ComputeHashForEnvironmentLighting(), manager.GetEnvironmentHash())) << c.name;
        EXPECT_FALSE(SameHash(before, manager.GetEnvironmentHash())) << c.name;
        Enlighten::StandIn::CallLog::Clear();
        manager.UpdateEnvironmentLighting();
        EXPECT_EQ(0, KitCallCount("EnqueueSetDoFullSolveNextFrame")) << c.name << ": sent again unchanged";
    }
}

TEST_F(GIInputsTest, TheManagersSkyboxEnvironmentHashFollowsEveryMaterialInput)
{
    LightmapSettings* gi = NewObject<LightmapSettings>(LightmapSettings::GetClassIDStatic());
    gi->Reset();
    gi->GetGISettings().m_EnableRealtimeLightmaps = true;
    gi->GetGISettings().m_EnvironmentLightingMode = 0;
    struct SlotGuard
    {
        ~SlotGuard() { SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr); }
    } guard;
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, gi);
    ScopedColorSpace space(kGammaColorSpace);
    ColourSkyboxMaterials skyboxes;
    Orvel::Material* sky = skyboxes.Make({ "0.5, 0.5, 0.5, 1" });
    Orvel::Material* other = skyboxes.Make({ "0.5, 0.5, 0.5, 1" });
    // This is a reference into the material, so the cases below write straight to its maps without
    // going through a setter. The manager gets no notice of these edits and has to find them by
    // comparing the values.
    OrvelPropertySheet& saved = sky->GetSavedProperties();
    const Lumora::FastPropertyName exposure("_Exposure"), tint("_Tint"), tex("_Tex");
    saved.m_Floats[exposure] = 1.0f;
    saved.m_Colors[tint] = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    saved.m_TexEnvs[tex] = OrvelPropertySheet::OrvelTexEnv();
    // The copy is taken before the cases run. By the time the other material is put in place, the
    // first one has an exposure of 1.5 and a changed tint, so the two hash differently.
    other->GetSavedProperties() = saved;
    const struct
    {
        const char* name;
        std::function<void()> change;
        bool changes;
    } cases[] = {
        {"a float", [&] { saved.m_Floats[exposure] = 1.5f; }, true},
        {"a colour", [&] { saved.m_Colors[tint] = ColorRGBAf(0.5f, 0.25f, 0.5f, 1.0f); }, true},
        {"a texture's scale", [&] { saved.m_TexEnvs[tex].m_Scale = Vector2f(2.0f, 1.0f); }, true},
        {"a texture's offset", [&] { saved.m_TexEnvs[tex].m_Offset = Vector2f(0.0f, 0.5f); }, true},
        {"a new float", [&] { saved.m_Floats[Lumora::FastPropertyName("_Rotation")] = 0.0f; }, true},
        {"a float gone", [&] { saved.m_Floats.erase(Lumora::FastPropertyName("_Rotation")); }, true},
        {"the keywords", [&] { sky->SetShaderKeywords(OrvelStr("_SUNDISK_SIMPLE")); }, true},
        {"the GI flags", [&] { sky->SetGlobalIlluminationFlags(2); }, true},
        {"the intensity", [&] { Ambient(0, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f), 2.0f); }, true},
        {"linear space", [&] { space.SetSpace(kLinearColorSpace); }, true},
        {"another material, other values", [&] { m_Settings->SetSkyboxMaterial(other); }, true},
        {"the first again", [&] { m_Settings->SetSkyboxMaterial(sky); }, true},
        {"the same value written", [&] { saved.m_Floats[exposure] = 1.5f; }, false},
        {"no skybox", [&] { m_Settings->SetSkyboxMaterial(nullptr); }, true},
        {"the skybox again", [&] { m_Settings->SetSkyboxMaterial(sky); }, true},
        {"an object of another class as the skybox", [&] { m_Settings->SetSkyboxMaterial(gi); }, true},
        {"the material again", [&] { m_Settings->SetSkyboxMaterial(sky); }, true},
    };
    EnlightenRuntimeManager manager;
    ASSERT_NE(nullptr, manager.GetUpdateManager());
    Ambient(0, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f), 1.0f);
    m_Settings->SetSkyboxMaterial(sky);
    manager.UpdateEnvironmentLighting();
    ASSERT_FALSE(IsZero(manager.GetEnvironmentHash()));
    for (const auto& c : cases)
    {
        const Hash128 before = manager.GetEnvironmentHash();
        c.change();
        manager.UpdateEnvironmentLighting();
        // This must hold for the row with a foreign object as the skybox too: the update has to
        // cope with an object that is not a material and still arrive at the freshly computed
        // hash.
        EXPECT_TRUE(SameHash(manager.ComputeHashForEnvironmentLighting(), manager.GetEnvironmentHash())) << c.name;
        EXPECT_EQ(c.changes, !SameHash(before, manager.GetEnvironmentHash())) << c.name;
        Enlighten::StandIn::CallLog::Clear();
        manager.UpdateEnvironmentLighting();
        EXPECT_EQ(0, KitCallCount("EnqueueSetDoFullSolveNextFrame")) << c.name << ": sent again unchanged";
    }
    // The settings belong to the fixture and outlive the local materials, so the pointer is
    // cleared before those go out of scope.
    m_Settings->SetSkyboxMaterial(nullptr);
}

TEST_F(GIInputsTest, EnvironmentFromTheAmbientSettings)
{
    ScopedColorSpace linear(kLinearColorSpace);
    const int res = 2;
    // Holds 6 faces of 2 * 2 texels with 4 floats each, 96 in all. The fill of -1 matches no
    // expected value, so a texel left unwritten would be noticed.
    std::vector<float> data(6 * res * res * 4, -1.0f);
    Ambient(3, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f), 3.0f);
    ASSERT_TRUE(GenerateEnvironmentData(res, data.data()));
    for (size_t i = 0; i < data.size(); i += 4)
    {
        // Here too the product comes first: 0.5 * 3 = 1.5, and as this is above 1 the expected
        // value is 1.5^2.2 = 2.44. The fourth channel carries the intensity of 3.
        EXPECT_NEAR(2.4400615f, data[i], 1e-5f) << i;
        EXPECT_FLOAT_EQ(3.0f, data[i + 3]) << i;
    }
    // A resolution of 0 is a success with no texels, whereas a null buffer is a failure once there
    // are texels to write.
    EXPECT_TRUE(GenerateEnvironmentData(0, data.data())) << "nothing to write";
    EXPECT_FALSE(GenerateEnvironmentData(res, nullptr));

    Ambient(1, ColorRGBAf(1, 1, 1, 1), 2.0f, ColorRGBAf(0.25f, 0.25f, 0.25f, 1), ColorRGBAf(0, 0, 0, 1));
    ASSERT_TRUE(GenerateEnvironmentData(res, data.data()));
    // One value per face, the same for all its texels. Face 2 shows the white sky and face 3 the
    // black ground, and the four sides share a value between the sky's 1 and the equator's linear
    // 0.0509. The intensity of 2 does not appear in this mode: the sky stays at 1 and the fourth
    // channel is 1, not 2.
    const float faceValue[6] = { 0.2158605f, 0.2158605f, 1.0f, 0.0f, 0.2158605f, 0.2158605f };
    for (int face = 0; face < 6; ++face)
        for (int t = 0; t < res * res; ++t)
        {
            // Faces follow one another, four floats to a texel: face 2, texel 3 starts at (2 * 4 +
            // 3) * 4 = 44.
            const float* texel = &data[(face * res * res + t) * 4];
            EXPECT_NEAR(faceValue[face], texel[0], 1e-6f) << face;
            EXPECT_EQ(1.0f, texel[3]) << face;
        }
}
