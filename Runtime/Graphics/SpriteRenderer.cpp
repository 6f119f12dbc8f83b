#include "Runtime/Graphics/SpriteRenderer.h"

#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Objects/ObjectImplement.h"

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
