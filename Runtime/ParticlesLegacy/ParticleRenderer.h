#pragma once

// The legacy particle renderer (class 26). So far the part the emitter's
// update needs: the renderer type, invisibility at creation, and the
// per-frame refresh that keeps it on the renderer update list. It draws
// nothing yet.

#include "Runtime/Rendering/Renderers/Renderer.h"

class ParticleRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(ParticleRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE()
public:
    ParticleRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ParticleRenderer() override;

    /// The emitter's per-frame refresh: back on the renderer update list.
    void UpdateParticleRenderer();
};
