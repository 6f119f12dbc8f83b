// Animation curves that switch a sprite renderer's sprite: object-reference
// curves on "m_Sprite" (sprite-sheet animation).

#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Settings/ModuleInterfaces.h"

namespace
{
const int kSpriteRendererCustomBinding = 23;

// The float methods do nothing, since GenerateBinding accepts object-reference curves alone.
// SetPPtrValue and GetPPtrValue cast the bound target without checking it, so they rely on the
// target being a sprite renderer, the class this binding is registered under.
class SpriteRendererAnimationBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve& bind, int instanceID) const override
    {
        PPtr<Sprite> sprite;
        sprite.SetInstanceID(instanceID);
        static_cast<SpriteRenderer*>(bind.targetObject)->SetSprite(sprite);
    }
    int GetPPtrValue(const BoundCurve& bind) const override
    {
        return static_cast<SpriteRenderer*>(bind.targetObject)->m_Sprite.GetInstanceID();
    }
    bool GenerateBinding(const char* attribute, bool pptrCurve, void* outputBinding) const override
    {
        // The length is compared first so that memcmp has 8 readable bytes: "m_Spr" is refused for
        // its 5 characters and "m_Sprite2" for its 9.
        if (!pptrCurve || attribute == nullptr || std::strlen(attribute) != 8 ||
            std::memcmp(attribute, "m_Sprite", 8) != 0)
            return false;
        *static_cast<uint32_t*>(outputBinding) = 0;
        return true;
    }
    int BindValue(Object&, const void*, BoundCurve&) const override { return ClassTraits_Sprite::kClassID; }
};

SpriteRendererAnimationBinding* gSpriteRendererBinding = nullptr;
}

void InitializeSpriteRendererAnimationBindingInterface()
{
    IAnimation* animation = GetIAnimation();
    // A second call keeps the first binding and does not register again; without an animation
    // module nothing is allocated.
    if (animation == nullptr || gSpriteRendererBinding != nullptr)
        return;
    gSpriteRendererBinding = ORVEL_NEW(SpriteRendererAnimationBinding, kMemAnimation)();
    animation->RegisterIAnimationBinding(ClassTraits_SpriteRenderer::kClassID, kSpriteRendererCustomBinding,
                                         gSpriteRendererBinding);
}

void CleanupSpriteRendererAnimationBindingInterface()
{
    ORVEL_DELETE(gSpriteRendererBinding, kMemAnimation);
    // Lets a later initialize call pass its null test and build a new binding.
    gSpriteRendererBinding = nullptr;
}
