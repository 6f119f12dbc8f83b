// Clips driving a light's colour, intensity, range, spot angle, cookie size,
// halo and shadow values, through the generic binding cache.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include <zlib.h>

#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/Tests/RecordingAnimationModule.h"
#include "Runtime/Lighting/HaloManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightAnimationBinding.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/ModuleInterfaces.h"

using namespace OrvelEngine::Animation;

namespace
{
// Binds curves to a real light through a cache and compares what the curves write and read with
// the light's own data. The fixture registers its own LightPropertyBinding under the two numbers
// below, so a path first becomes a GenericBinding, then a BoundCurve, and the float set and get
// calls work on that curve. The last test leaves the fixture aside: it swaps the global animation
// module and the global light binding, and puts both back at its end.
const int kLightClass = 108;
const int kLightCustomType = 25;

class LightAnimationBindingTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        InitializeHaloManager();
        // The binding answers look-ups from these hashes, so they are computed before the first
        // curve is bound.
        m_Binding.GenerateHashes();
        m_Cache.RegisterIAnimationBinding(kLightClass, kLightCustomType, &m_Binding);
        m_Object = &NewGameObject("Lit");
        m_Light = static_cast<Light*>(AddComponentUnchecked(*m_Object, kLightClass, (MonoScript*)nullptr, nullptr));
        ASSERT_NE(nullptr, m_Light);
        m_Light->SetType(kLightSpot);
        // White with full alpha, so a test that writes one channel can see that the other three
        // stay at 1.
        m_Light->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    }
    void TearDown() override
    {
        // The base tear-down runs while the halo manager still exists, the reverse of the order in
        // SetUp.
        GameObjectTest::TearDown();
        CleanupHaloManager();
    }

    // Lets the cache describe the curve itself. The path is empty because Bind resolves it against
    // the light's own transform.
    GenericBinding Binding(const char* attribute, bool pptr = false)
    {
        GenericBinding binding;
        m_Cache.CreateGenericBinding("", kLightClass, 0, attribute, pptr, binding);
        return binding;
    }
    /// The bind result of the curve on the light (-1: not bound).
    int Bind(const char* attribute, bool pptr, BoundCurve& bound)
    {
        const GenericBinding binding = Binding(attribute, pptr);
        Transform& transform = m_Object->GetComponentTransform();
        return pptr ? m_Cache.BindPPtrGeneric(binding, transform, bound) : m_Cache.BindGeneric(binding, transform, bound);
    }
    // A failed bind is recorded but does not stop the test: gtest's ASSERT macros cannot be used
    // in a function that returns a value.
    BoundCurve Bound(const char* attribute)
    {
        BoundCurve bound;
        EXPECT_NE(-1, Bind(attribute, false, bound)) << attribute;
        return bound;
    }

    GenericAnimationBindingCache m_Cache;
    LightPropertyBinding m_Binding;
    Orvel::GameObject* m_Object = nullptr;
    Light* m_Light = nullptr;
};

TEST_F(LightAnimationBindingTest, TheTwelveHashesAreTheCRC32OfTheirPaths)
{
    for (int i = 0; i < LightPropertyBinding::kAttributeCount; ++i)
    {
        const char* path = LightPropertyBinding::kAttributePaths[i];
        // zlib's CRC seeded with 0 is the independent reference; strlen leaves the terminating
        // zero out of the hash.
        const uint32_t expected =
            (uint32_t)::crc32(0L, reinterpret_cast<const Bytef*>(path), (uInt)std::strlen(path));
        EXPECT_EQ(expected, m_Binding.GetHash(i)) << path;
        // The look-up must lead back to the same index, so two paths sharing one hash would fail
        // here.
        EXPECT_EQ(i, m_Binding.FindAttribute(expected)) << path;
    }
}

TEST_F(LightAnimationBindingTest, OnlyTheTwelveFloatCurvesAreBound)
{
    for (int i = 0; i < LightPropertyBinding::kAttributeCount; ++i)
    {
        const char* path = LightPropertyBinding::kAttributePaths[i];
        SCOPED_TRACE(path);
        const GenericBinding binding = Binding(path);
        EXPECT_EQ(kLightCustomType, binding.customType);
        BoundCurve bound;
        // The halo switch is the one path bound as a bool; every other path must give the float
        // result.
        const int expected = std::strcmp(path, "m_DrawHalo") == 0 ? kBindResultBool : kBindResultFloat;
        EXPECT_EQ(expected, Bind(path, false, bound));
        EXPECT_EQ(m_Light, bound.targetObject);
        EXPECT_EQ(&m_Binding, bound.customBinding);

        BoundCurve reference;
        EXPECT_EQ(-1, Bind(path, true, reference)) << "object-reference curves are never bound";
    }

    uint32_t attribute = 0;
    // The path is refused, yet its hash is still written to attribute. The 21 below is the number
    // of characters in the path.
    EXPECT_FALSE(m_Binding.GenerateBinding("m_Shadows.m_NearPlane", false, &attribute));
    EXPECT_EQ((uint32_t)::crc32(0L, reinterpret_cast<const Bytef*>("m_Shadows.m_NearPlane"), 21), attribute);
    BoundCurve bound;
    EXPECT_EQ(-1, Bind("m_Shadows.m_NearPlane", false, bound));
    // Reading an object reference gives 0 even for a curve that did not bind.
    EXPECT_EQ(0, m_Binding.GetPPtrValue(bound));
}

TEST_F(LightAnimationBindingTest, WritesGoThroughTheLightsOwnOperations)
{
    // Each row writes through the curve and expects the read value both from the light and from
    // the curve. Range, angle, intensity and cookie size are limited: 250 degrees becomes 179, 0
    // becomes 1, intensity 9 becomes 8, range -3 becomes 0. The shadow values pass unchanged, even
    // a bias of 20.
    const struct
    {
        const char* path;
        float written;
        float read;
        std::function<float(const Light&)> stored;
    } cases[] = {
        {"m_Color.r", 0.5f, 0.5f, [](const Light& l) { return l.GetColor().r; }},
        {"m_Color.a", 0.25f, 0.25f, [](const Light& l) { return l.GetColor().a; }},
        {"m_Range", -3.0f, 0.0f, [](const Light& l) { return l.GetRange(); }},
        {"m_Range", 7.5f, 7.5f, [](const Light& l) { return l.GetRange(); }},
        {"m_SpotAngle", 250.0f, 179.0f, [](const Light& l) { return l.GetSpotAngle(); }},
        {"m_SpotAngle", 0.0f, 1.0f, [](const Light& l) { return l.GetSpotAngle(); }},
        {"m_Intensity", 9.0f, 8.0f, [](const Light& l) { return l.GetIntensity(); }},
        {"m_Intensity", -1.0f, 0.0f, [](const Light& l) { return l.GetIntensity(); }},
        {"m_CookieSize", -2.0f, 0.0f, [](const Light& l) { return l.GetLightData().m_CookieSize; }},
        {"m_CookieSize", 4.0f, 4.0f, [](const Light& l) { return l.GetLightData().m_CookieSize; }},
        {"m_Shadows.m_Strength", 2.0f, 2.0f, [](const Light& l) { return l.GetLightData().m_Shadows.m_Strength; }},
        {"m_Shadows.m_Bias", 20.0f, 20.0f, [](const Light& l) { return l.GetLightData().m_Shadows.m_Bias; }},
        {"m_Shadows.m_NormalBias", -1.0f, -1.0f,
         [](const Light& l) { return l.GetLightData().m_Shadows.m_NormalBias; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        const BoundCurve bound = Bound(c.path);
        SetBoundCurveFloatValue(bound, c.written);
        EXPECT_FLOAT_EQ(c.read, c.stored(*m_Light));
        EXPECT_FLOAT_EQ(c.read, GetBoundCurveFloatValue(bound));
    }
}

TEST_F(LightAnimationBindingTest, AColourChannelRecomputesTheDerivedValuesOfUnsharedData)
{
    SharedLightData* holder = m_Light->GetSharedLightData();
    // The extra reference makes the data shared, so the next write has to give the light a copy of
    // its own.
    holder->AddRef(); // a render-side reader keeps the old data
    SetBoundCurveFloatValue(Bound("m_Color.r"), 0.5f);
    const ColorRGBAf color = m_Light->GetColor();
    EXPECT_EQ(0.5f, color.r);
    EXPECT_EQ(1.0f, color.g);
    EXPECT_EQ(1.0f, color.b);
    EXPECT_EQ(1.0f, color.a);
    // Writing one channel must also refresh the final colour, which is the linear form of 0.5
    // times the intensity.
    EXPECT_NEAR(GammaToLinearSpace(0.5f) * m_Light->GetIntensity(), m_Light->GetLightData().m_LinearFinalColor.r,
                1e-5f);
    EXPECT_NE(holder, m_Light->GetSharedLightData());
    EXPECT_EQ(1.0f, holder->m_Color.r) << "the reader's copy is untouched";
    // Pairs with AddRef above; this may be the last reference, so holder is not used afterwards.
    holder->Release();

    SetBoundCurveFloatValue(Bound("m_SpotAngle"), 90.0f);
    // Half of 90 degrees is 45, whose cotangent is 1.
    EXPECT_NEAR(1.0f, m_Light->GetLightData().m_CotanHalfSpotAngle, 1e-5f);
}

TEST_F(LightAnimationBindingTest, TheHaloSwitchAddsAndDeletesTheHalo)
{
    const BoundCurve halo = Bound("m_DrawHalo");
    EXPECT_EQ(0.0f, GetBoundCurveFloatValue(halo));
    // A fraction switches the halo on and reads back as 1, so the written 0.25 is not kept.
    SetBoundCurveFloatValue(halo, 0.25f);
    EXPECT_TRUE(m_Light->GetLightData().m_DrawHalo);
    EXPECT_EQ(1.0f, GetBoundCurveFloatValue(halo));
    ASSERT_NE(0, m_Light->GetHaloHandle());
    EXPECT_EQ(1u, GetHaloManager()->GetHalos().size());

    SetBoundCurveFloatValue(halo, 0.0f);
    EXPECT_FALSE(m_Light->GetLightData().m_DrawHalo);
    EXPECT_TRUE(GetHaloManager()->GetHalos().empty());
}

TEST(LightAnimationBindingInterfaceTest, RegistersForLightsOnlyWithAnAnimationModule)
{
    IAnimation* previous = GetIAnimation();
    LightPropertyBinding* saved = gLightBinding;
    // Cleared first, so the check after the call shows that nothing was created without a module.
    gLightBinding = nullptr;
    SetIAnimation(nullptr);
    InitializeLightAnimationBindingInterface();
    EXPECT_EQ(nullptr, gLightBinding);

    animationtests::RecordingAnimationModule animation;
    SetIAnimation(&animation);
    InitializeLightAnimationBindingInterface();
    ASSERT_EQ(1u, animation.registered.size());
    EXPECT_EQ(kLightClass, animation.registered[0].classID);
    EXPECT_EQ(kLightCustomType, animation.registered[0].customType);
    ASSERT_NE(nullptr, gLightBinding);
    EXPECT_EQ(gLightBinding, animation.registered[0].binding);
    EXPECT_EQ(0, gLightBinding->FindAttribute(gLightBinding->GetHash(0)));
    // GenerateHashes is not called in this test, so a hash in the last slot shows that
    // initialisation filled the table.
    EXPECT_NE(0u, gLightBinding->GetHash(LightPropertyBinding::kAttributeCount - 1));

    CleanupLightAnimationBindingInterface();
    EXPECT_EQ(nullptr, gLightBinding);
    EXPECT_EQ(1u, animation.registered.size()) << "the registration is not withdrawn";
    CleanupLightAnimationBindingInterface(); // nothing left to free
    // Put back before the local module goes out of scope, so the global never points to a
    // destroyed object.
    SetIAnimation(previous);
    gLightBinding = saved;
}
} // namespace
