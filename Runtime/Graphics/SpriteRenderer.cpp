#include "Runtime/Graphics/SpriteRenderer.h"

#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/RectTransform.h"

namespace
{
bool FitSpriteOf(Orvel::GameObject& gameObject, UI::SpriteFit& fit)
{
    Orvel::Component* found = gameObject.QueryComponentExactTypeImplementation(ClassTraits_SpriteRenderer::kClassID);
    if (found == nullptr)
        return false;
    Sprite* sprite = static_cast<SpriteRenderer*>(found)->GetSprite();
    fit.hasSprite = sprite != nullptr;
    if (sprite != nullptr)
    {
        fit.size = Vector2f(sprite->m_Rect.width / sprite->m_PixelsToUnits, sprite->m_Rect.height / sprite->m_PixelsToUnits);
        fit.bounds = sprite->GetBounds();
    }
    return true;
}
}

void SpriteRenderer::InitializeClass()
{
    UI::SetSpriteFitSource(&FitSpriteOf);
}

void SpriteRenderer::CleanupClass()
{
    UI::SetSpriteFitSource(nullptr);
}

SpriteRenderer::SpriteRenderer(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

SpriteRenderer::~SpriteRenderer()
{
}

Sprite* SpriteRenderer::GetSprite() const
{
    return m_Sprite;
}

IMPLEMENT_OBJECT_CLASS(SpriteRenderer, SpriteRenderer)
