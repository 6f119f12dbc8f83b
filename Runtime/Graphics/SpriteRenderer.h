#pragma once

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Renderers/Renderer.h"

class Sprite;

/// The renderer of a sprite (class 212, sealed). So far only what the rect
/// transform reads of it: its sprite reference; drawing comes with the sprite
/// rendering code.
class SpriteRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(SpriteRenderer, Renderer)
public:
    SpriteRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~SpriteRenderer() override;

    /// Lets a rect transform's smart reset fit the sprite (UI::SetSpriteFitSource).
    static void InitializeClass();
    static void CleanupClass();

    /// The sprite, loaded when needed; null when none is set or it cannot be loaded.
    Sprite* GetSprite() const;
    void SetSprite(PPtr<Sprite> sprite) { m_Sprite = sprite; }

    PPtr<Sprite> m_Sprite;
};
