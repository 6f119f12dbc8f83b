#include "Runtime/ParticlesLegacy/ParticleRenderer.h"

#include "Runtime/Objects/ObjectImplement.h"

ParticleRenderer::ParticleRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(kRendererParticle, label, mode)
{
    SetVisible(false);
}

ParticleRenderer::~ParticleRenderer()
{
}

void ParticleRenderer::UpdateParticleRenderer()
{
    UpdateManagerState(true);
}

template<class TransferFunction>
void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_CLASS(ParticleRenderer, ParticleRenderer)
IMPLEMENT_OBJECT_SERIALIZE(ParticleRenderer)
