// Sprite-sheet animation: object-reference curves on a sprite renderer's
// "m_Sprite" reach it through its registered binding and the generic binding cache.

#include <gtest/gtest.h>

#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Textures/Texture2D.h"

using namespace OrvelEngine::Animation;

namespace
{
struct BindingRecorder : IAnimation
{
    // Keeps just the arguments of the latest registration and borrows the binding pointer, so a
    // null binding means that nothing has been registered with this recorder.
    void RegisterIAnimationBinding(int classID, int customType, IAnimationBinding* registered) override
    {
        registeredClass = classID;
        type = customType;
        binding = registered;
    }
    int registeredClass = 0;
    int type = 0;
    IAnimationBinding* binding = nullptr;
};

class SpriteRendererBindingTest : public GameObjectTest
{
protected:
    // The sprite's rectangle covers the whole texture, and each call makes a new texture, so two
    // sprites can be told apart by texture as well as by id.
    Sprite* NewSpriteOf(int width, int height)
    {
        Texture2D* texture = NewObject<Texture2D>(ClassTraits_Texture2D::kClassID);
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, -1, 0));
        Sprite* sprite = NewObject<Sprite>(ClassTraits_Sprite::kClassID);
        sprite->Initialize(texture, Rectf(0, 0, (float)width, (float)height), Vector2f(0.5f, 0.5f), 1.0f, 0,
                           kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0), false);
        return sprite;
    }
};
}

TEST_F(SpriteRendererBindingTest, SpriteCurvesSwitchTheSpriteAndItsTextures)
{
    // Registered only when the animation module is present.
    IAnimation* module = GetIAnimation();
    BindingRecorder recorder;
    // Initialize runs once with no module and again with the recorder set. The second call has to
    // register, so the first must not leave the interface marked as done.
    SetIAnimation(nullptr);
    CleanupSpriteRendererAnimationBindingInterface();
    InitializeSpriteRendererAnimationBindingInterface();
    EXPECT_EQ(nullptr, recorder.binding);
    SetIAnimation(&recorder);
    InitializeSpriteRendererAnimationBindingInterface();
    // The recorder lives on this stack frame. The real module goes back before the first ASSERT,
    // which could leave the test early and leave a dangling pointer behind.
    SetIAnimation(module);
    ASSERT_NE(nullptr, recorder.binding);
    EXPECT_EQ(212, recorder.registeredClass);
    EXPECT_EQ(23, recorder.type);

    GenericAnimationBindingCache cache;
    // The cache takes the binding under the same class and type pair that the recorder received,
    // and can then give out 23 as a custom type.
    cache.RegisterIAnimationBinding(212, 23, recorder.binding);
    Orvel::GameObject& go = NewGameObject("Hero");
    SpriteRenderer* renderer = static_cast<SpriteRenderer*>(
        AddComponentUnchecked(go, ClassTraits_SpriteRenderer::kClassID, nullptr, nullptr));
    Sprite* first = NewSpriteOf(8, 8);
    Sprite* second = NewSpriteOf(16, 4);
    renderer->SetSprite(PPtr<Sprite>(first));

    GenericBinding binding;
    cache.CreateGenericBinding("", 212, 0, "m_Sprite", true, binding);
    EXPECT_EQ(23, binding.customType);
    EXPECT_EQ(0u, binding.attribute);
    BoundCurve bound;
    EXPECT_EQ(213, cache.BindPPtrGeneric(binding, go.GetComponentTransform(), bound));
    EXPECT_EQ(recorder.binding, bound.customBinding);
    EXPECT_EQ(renderer, bound.targetObject);
    // Object references travel as instance ids here, read from the renderer held in targetObject
    // and not from a value stored at bind time.
    EXPECT_EQ(first->GetInstanceID(), bound.customBinding->GetPPtrValue(bound));

    // A key of the curve: the other sprite, and its texture in the renderer's properties.
    bound.customBinding->SetPPtrValue(bound, second->GetInstanceID());
    EXPECT_EQ(second, renderer->GetSprite());
    const int mainTex = Lumora::FastPropertyName("_MainTex").index;
    const ShaderPropertySheet& sheet = *renderer->GetCustomProperties();
    EXPECT_EQ(second->GetRenderData().texture->GetUnscaledTextureID(),
              sheet.GetTextureAt(sheet.FindPropertyOffset(mainTex, ShaderPropertySheet::kTexture))->textureID);
    // Asking this object-reference binding for a float is allowed and gives 0.
    EXPECT_EQ(0.0f, bound.customBinding->GetFloatValue(bound));

    // Float curves are not the binding's, whatever their attribute; nor is any other name.
    IAnimationBinding& spriteBinding = *recorder.binding;
    // 77 is a marker: the four rejected calls below must leave the output as it was.
    uint32_t attribute = 77;
    EXPECT_FALSE(spriteBinding.GenerateBinding("m_Sprite", false, &attribute));
    EXPECT_FALSE(spriteBinding.GenerateBinding("m_Color.r", false, &attribute));
    // One letter too many and one too few, so a comparison of prefixes alone would fail in one
    // direction or the other.
    EXPECT_FALSE(spriteBinding.GenerateBinding("m_Sprites", true, &attribute));
    EXPECT_FALSE(spriteBinding.GenerateBinding("m_Sprit", true, &attribute));
    EXPECT_EQ(77u, attribute);
    // The struct still holds 23 from the earlier call, so reading 0 shows that the cache
    // overwrites the type when no custom binding claims the curve.
    cache.CreateGenericBinding("", 212, 0, "m_Sprite", false, binding);
    EXPECT_EQ(0, binding.customType);

    CleanupSpriteRendererAnimationBindingInterface();
    // Put back what the engine's start-up registered.
    InitializeSpriteRendererAnimationBindingInterface();
}
