// Clips driving a renderer's material slots and its own shader-property
// overrides, through the generic binding cache.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/Tests/RecordingAnimationModule.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/RendererAnimationBinding.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ShaderNames/FastPropertyName.h"

using namespace OrvelEngine::Animation;

namespace
{
// The curves name class 23 while the bindings are registered under 25, so every custom type the
// tests get back depends on the cache matching a mesh renderer to a binding registered for 25.
const int kMeshRendererClass = 23;

// Stands in for the GI runtime: it changes nothing on the renderer and keeps each call in order,
// so a test can count the pushes and look at their colours.
class RendererBindingTestEnlighten : public IEnlighten
{
public:
    bool FastUpdateEmissive(Renderer* renderer, const ColorRGBAf& emission) override
    {
        // The colour is kept as a vector, so red is read back as x and blue as z.
        pushes.push_back(std::make_pair(renderer, Vector4f(emission.r, emission.g, emission.b, emission.a)));
        return true;
    }
    std::vector<std::pair<Renderer*, Vector4f> > pushes;
};

// One renderer and a real cache holding pointers to the two bindings. The bindings are members of
// the fixture, so they outlive the curves a test binds through them.
class RendererAnimationBindingTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        // The second number is the custom type: it comes back as customType from Binding and as
        // bindType from Bound, which is how the tests tell the slot binding from the property
        // binding.
        m_Cache.RegisterIAnimationBinding(25, 21, &m_Slots);
        m_Cache.RegisterIAnimationBinding(25, 22, &m_Properties);
        m_Object = &NewGameObject("Rendered");
        m_Renderer = static_cast<Renderer*>(
            AddComponentUnchecked(*m_Object, kMeshRendererClass, (MonoScript*)nullptr, nullptr));
        ASSERT_NE(nullptr, m_Renderer);
    }
    void TearDown() override
    {
        // The runtime set by a test lives on that test's stack. A failed ASSERT leaves the test
        // early, so the global is cleared here too, before anything can call through a dangling
        // pointer.
        SetIEnlighten(nullptr);
        GameObjectTest::TearDown();
    }

    GenericBinding Binding(const char* attribute, bool pptr)
    {
        GenericBinding binding;
        m_Cache.CreateGenericBinding("", kMeshRendererClass, 0, attribute, pptr, binding);
        return binding;
    }
    /// Binds the curve on the renderer; fails the test when refused.
    BoundCurve Bound(const char* attribute, bool pptr)
    {
        const GenericBinding binding = Binding(attribute, pptr);
        BoundCurve bound;
        Transform& transform = m_Object->GetComponentTransform();
        // Reference curves and float curves enter the cache by different calls, and the flag used
        // here has to be the one the binding was generated with.
        const int type = pptr ? m_Cache.BindPPtrGeneric(binding, transform, bound)
                              : m_Cache.BindGeneric(binding, transform, bound);
        // A refused curve gives -1. The check is EXPECT because gtest's fatal assertions cannot be
        // used in a function that returns a value; the caller therefore still receives the curve.
        EXPECT_NE(-1, type) << attribute;
        return bound;
    }
    // The colour is set by the index of the interned name, the same index a bound property curve
    // carries.
    Orvel::Material* NewMaterialWithColor(const char* name, const ColorRGBAf& color)
    {
        Orvel::Material* material = NewObject<Orvel::Material>(ClassTraits_Material::kClassID);
        material->SetColor(Lumora::FastPropertyName(name).index, color);
        return material;
    }

    GenericAnimationBindingCache m_Cache;
    RendererAnimationBinding m_Slots;
    RendererMaterialAnimationBinding m_Properties;
    Orvel::GameObject* m_Object = nullptr;
    Renderer* m_Renderer = nullptr;
};

TEST_F(RendererAnimationBindingTest, SlotAttributesAreAcceptedOnlyForReferenceCurvesWithANonNegativeIndex)
{
    struct Case
    {
        const char* attribute;
        bool pptr;
        bool accepted;
        uint32_t slot;
    };
    // The index is read as a signed number: empty brackets give 0 and +4 gives 4, while a negative
    // one is refused. The other refusals come from a float curve, a missing closing bracket and a
    // lower-case letter in the prefix.
    const Case cases[] = {
        { "m_Materials.Array.data[2]", true, true, 2 },
        { "m_Materials.Array.data[2]", false, false, 0 },
        { "m_Materials.Array.data[]", true, true, 0 },
        { "m_Materials.Array.data[+4]", true, true, 4 },
        { "m_Materials.Array.data[-1]", true, false, 0 },
        { "m_Materials.Array.data[-3]", true, false, 0 },
        { "m_Materials.Array.data[1", true, false, 0 },
        { "m_materials.Array.data[1]", true, false, 0 },
        { "", true, false, 0 },
    };
    for (const Case& c : cases)
    {
        // No row expects 77, so an attribute that is accepted without its slot being written fails
        // the comparison below.
        uint32_t attribute = 77;
        EXPECT_EQ(c.accepted, m_Slots.GenerateBinding(c.attribute, c.pptr, &attribute)) << c.attribute;
        if (c.accepted)
        {
            EXPECT_EQ(c.slot, attribute) << c.attribute;
        }
    }
    EXPECT_EQ(21, Binding("m_Materials.Array.data[1]", true).customType);
}

TEST_F(RendererAnimationBindingTest, ReferenceCurvesSwapMaterialsInExistingSlotsOnly)
{
    Orvel::Material* first = NewObject<Orvel::Material>(ClassTraits_Material::kClassID);
    Orvel::Material* second = NewObject<Orvel::Material>(ClassTraits_Material::kClassID);
    // Slot 0 is left without a material, so it reads as instance ID 0 at the end unless a write
    // has strayed into it.
    m_Renderer->SetMaterialCount(2);
    m_Renderer->SetMaterial(PPtr<Orvel::Material>(first), 1);

    const BoundCurve slot1 = Bound("m_Materials.Array.data[1]", true);
    EXPECT_EQ(21u, slot1.bindType);
    EXPECT_EQ(first->GetInstanceID(), GetBoundCurveIntValue(slot1));
    SetBoundCurveIntValue(slot1, second->GetInstanceID());
    EXPECT_EQ(second, (Orvel::Material*)m_Renderer->GetMaterial(1));
    EXPECT_EQ(second->GetInstanceID(), GetBoundCurveIntValue(slot1));
    // A slot holds an instance ID, which has no float form, so reading the curve as a float gives
    // 0.
    EXPECT_EQ(0.0f, GetBoundCurveFloatValue(slot1));

    // Binding succeeds although the renderer has only slots 0 and 1: the range matters when the
    // curve is read or written. The write is then dropped and the read gives 0.
    const BoundCurve slot3 = Bound("m_Materials.Array.data[3]", true);
    SetBoundCurveIntValue(slot3, first->GetInstanceID());
    EXPECT_EQ(2, m_Renderer->GetMaterialCount()) << "animation never grows the slots";
    EXPECT_EQ(0, GetBoundCurveIntValue(slot3));
    EXPECT_EQ(0, m_Renderer->GetMaterial(0).GetInstanceID());
}

// The low 28 bits hold the name's hash, bits 28 and 29 the component, bit 30 marks the colour
// letters and bit 31 a plain float. For example .a is component 3 with the colour bit, 0x30000000
// + 0x40000000 = 0x70000000, while .w is 0x30000000 alone.
TEST_F(RendererAnimationBindingTest, PropertyAttributesEncodeNameComponentAndKind)
{
    // The mask clears the top four bits, so that component and kind can be combined with the hash
    // without overlapping it.
    const uint32_t color = (uint32_t)Lumora::GenerateFastPropertyName28BitHash("_Color") & 0x0FFFFFFFu;
    const uint32_t st = (uint32_t)Lumora::GenerateFastPropertyName28BitHash("_MainTex_ST") & 0x0FFFFFFFu;
    const uint32_t gloss = (uint32_t)Lumora::GenerateFastPropertyName28BitHash("_Glossiness") & 0x0FFFFFFFu;
    struct Case
    {
        const char* attribute;
        bool pptr;
        bool accepted;
        uint32_t expected;
    };
    // The refused rows are a reference curve, a component of two letters, an absent or unknown
    // component, too many dots and a wrong prefix.
    const Case cases[] = {
        { "material._Color.r", false, true, color | 0x40000000u },
        { "material._Color.g", false, true, color | 0x50000000u },
        { "material._Color.a", false, true, color | 0x70000000u },
        { "material._Color.x", false, true, color },
        { "material._MainTex_ST.w", false, true, st | 0x30000000u },
        { "material._Glossiness", false, true, gloss | 0x80000000u },
        { "material.", false, true, 0x80000000u },
        { "material._Color.r", true, false, 0 },
        { "material._Color.rg", false, false, 0 },
        { "material._Color.", false, false, 0 },
        { "material._Color.q", false, false, 0 },
        { "material.a.b.c", false, false, 0 },
        { "materials._Color.r", false, false, 0 },
    };
    for (const Case& c : cases)
    {
        uint32_t attribute = 0;
        EXPECT_EQ(c.accepted, m_Properties.GenerateBinding(c.attribute, c.pptr, &attribute)) << c.attribute;
        if (c.accepted)
        {
            EXPECT_EQ(c.expected, attribute) << c.attribute;
        }
    }
    EXPECT_EQ(22, Binding("material._Color.r", false).customType);

    // Bound, the hash becomes the interned name's index; an unknown hash all 28 bits.
    BoundCurve bound;
    uint32_t attribute = color | 0x40000000u;
    EXPECT_EQ(100002, m_Properties.BindValue(*m_Renderer, &attribute, bound));
    // The target pointer carries a packed integer here, not an address. The top four bits pass
    // through binding unchanged and only the hash below them is replaced.
    EXPECT_EQ((uint32_t)Lumora::FastPropertyName("_Color").index | 0x40000000u,
              (uint32_t)reinterpret_cast<uintptr_t>(bound.targetPtr));
    // This hash belongs to no interned name, so its 28 bits become 0x0FFFFFFF; with the float bit
    // kept the result is 0x8FFFFFFF.
    uint32_t unknown = 0x0ABCDEF1u | 0x80000000u;
    m_Properties.BindValue(*m_Renderer, &unknown, bound);
    EXPECT_EQ(0x8FFFFFFFu, (uint32_t)reinterpret_cast<uintptr_t>(bound.targetPtr));
}

TEST_F(RendererAnimationBindingTest, PropertyCurvesWriteTheRenderersOwnSheetAndReadBackThroughTheMaterials)
{
    const int color = Lumora::FastPropertyName("_Color").index;
    const int gloss = Lumora::FastPropertyName("_Glossiness").index;
    // Each channel has its own value, so reading the wrong component cannot give the expected 0.5
    // for green.
    Orvel::Material* shared = NewMaterialWithColor("_Color", ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    Orvel::Material* plain = NewObject<Orvel::Material>(ClassTraits_Material::kClassID);
    m_Renderer->SetMaterialCount(2);
    // The material without the colour comes first, so the read has to go on to slot 1 to find it.
    m_Renderer->SetMaterial(PPtr<Orvel::Material>(plain), 0);
    m_Renderer->SetMaterial(PPtr<Orvel::Material>(shared), 1);

    const BoundCurve green = Bound("material._Color.g", false);
    EXPECT_EQ(22u, green.bindType);
    EXPECT_EQ(0.5f, GetBoundCurveFloatValue(green)) << "the first slot whose material has the property";
    EXPECT_EQ(0.0f, GetBoundCurveFloatValue(Bound("material._Missing.g", false)));

    // The reads above must not create the sheet; the first write does.
    ASSERT_EQ(nullptr, m_Renderer->GetCustomProperties());
    SetBoundCurveFloatValue(Bound("material._Color.r", false), 0.125f);
    const ShaderPropertySheet* sheet = m_Renderer->GetCustomProperties();
    ASSERT_NE(nullptr, sheet);
    const int index = sheet->FindPropertyIndex(color, ShaderPropertySheet::kVector);
    ASSERT_GE(index, 0);
    const Vector4f written = sheet->GetVectorValueInsRGBSpace(index);
    EXPECT_EQ(0.125f, written.x);
    // The other components are not seeded from the material. Writing red alone therefore changes
    // what the green curve reads, from 0.5 to 0.
    EXPECT_EQ(0.0f, written.y) << "a new vector starts at zero";
    EXPECT_EQ(0.0f, GetBoundCurveFloatValue(green)) << "the sheet answers before the materials";
    EXPECT_EQ(0.5f, shared->GetColor(color).g) << "the shared material is untouched";

    const BoundCurve glossiness = Bound("material._Glossiness", false);
    SetBoundCurveFloatValue(glossiness, 0.75f);
    EXPECT_EQ(0.75f, GetBoundCurveFloatValue(glossiness));
    EXPECT_GE(m_Renderer->GetCustomProperties()->FindPropertyIndex(gloss, ShaderPropertySheet::kFloat), 0);
    // A copy of the sheet computes its hash afresh, so a stored hash left over from before the
    // write would differ.
    EXPECT_EQ(m_Renderer->GetCustomProperties()->GetHash(),
              ShaderPropertySheet(kMemShader, *m_Renderer->GetCustomProperties()).ComputeHash())
        << "the hash is recomputed after each write";
}

TEST_F(RendererAnimationBindingTest, EmissionBlueIsPushedToTheGIRuntimeOnlyWithADynamicLightmap)
{
    RendererBindingTestEnlighten enlighten;
    SetIEnlighten(&enlighten);
    const BoundCurve red = Bound("material._EmissionColor.r", false);
    const BoundCurve blue = Bound("material._EmissionColor.b", false);
    const BoundCurve otherBlue = Bound("material._Color.b", false);

    // Index 0 is a real dynamic lightmap, so the only thing holding back a push is which component
    // is written.
    m_Renderer->SetLightmapIndexInt(0, kDynamicLightmap);
    SetBoundCurveFloatValue(red, 0.5f);
    EXPECT_TRUE(enlighten.pushes.empty()) << "component r never pushes";
    SetBoundCurveFloatValue(blue, 0.25f);
    // Writing blue sends the whole colour, including the red written just before. A red value
    // written after blue would wait for the next blue write.
    ASSERT_EQ(1u, enlighten.pushes.size());
    EXPECT_EQ(m_Renderer, enlighten.pushes[0].first);
    EXPECT_EQ(0.5f, enlighten.pushes[0].second.x);
    EXPECT_EQ(0.25f, enlighten.pushes[0].second.z);
    SetBoundCurveFloatValue(otherBlue, 1.0f);
    EXPECT_EQ(1u, enlighten.pushes.size()) << "only the emission colour";

    // Both indices mean that the renderer has no dynamic lightmap, so the count stays at 1.
    for (int none : { 65534, 65535 })
    {
        m_Renderer->SetLightmapIndexInt(none, kDynamicLightmap);
        SetBoundCurveFloatValue(blue, 0.75f);
        EXPECT_EQ(1u, enlighten.pushes.size()) << none;
    }
    SetIEnlighten(nullptr);
    // The lightmap index is valid again, which leaves the absent runtime as the one reason for not
    // pushing. The value still reaches the renderer's sheet.
    m_Renderer->SetLightmapIndexInt(3, kDynamicLightmap);
    SetBoundCurveFloatValue(blue, 0.5f); // without the GI runtime nothing is pushed
    EXPECT_EQ(0.5f, GetBoundCurveFloatValue(blue));
}

TEST(RendererAnimationBindingInterfaceTest, RegistersBothForRenderersInOrderOnlyWithAnAnimationModule)
{
    // The module is a global shared by the whole test process, so it is put back before the local
    // recorder goes out of scope.
    IAnimation* previous = GetIAnimation();
    SetIAnimation(nullptr);
    InitializeRendererAnimationBindingInterface();
    EXPECT_EQ(nullptr, gRendererBinding);
    EXPECT_EQ(nullptr, gMaterialBinding);

    animationtests::RecordingAnimationModule animation;
    SetIAnimation(&animation);
    InitializeRendererAnimationBindingInterface();
    ASSERT_EQ(2u, animation.registered.size());
    EXPECT_EQ(25, animation.registered[0].classID);
    EXPECT_EQ(21, animation.registered[0].customType);
    EXPECT_EQ(gRendererBinding, animation.registered[0].binding);
    EXPECT_EQ(25, animation.registered[1].classID);
    EXPECT_EQ(22, animation.registered[1].customType);
    EXPECT_EQ(gMaterialBinding, animation.registered[1].binding);
    // The comparisons above would also hold if both sides were null, so the binding is checked to
    // exist.
    ASSERT_NE(nullptr, gRendererBinding);

    CleanupRendererAnimationBindingInterface();
    EXPECT_EQ(nullptr, gRendererBinding);
    EXPECT_EQ(nullptr, gMaterialBinding);
    CleanupRendererAnimationBindingInterface(); // nothing left to free
    SetIAnimation(previous);
}
}
