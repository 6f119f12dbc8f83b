#include "Runtime/Lighting/Skybox.h"

#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/Material.h"

int Skybox::m_DisableSun = 0;

Skybox::Skybox(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

Skybox::~Skybox()
{
}

void Skybox::SetMaterial(Orvel::Material* material)
{
    m_CustomSkybox = PPtr<Orvel::Material>(material);
}

Orvel::Material* Skybox::GetMaterial() const
{
    return m_CustomSkybox;
}

template<class TransferFunction>
void Skybox::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CustomSkybox, "m_CustomSkybox", (TransferMetaFlags)0x800);
}

IMPLEMENT_OBJECT_CLASS(Skybox, Skybox)
IMPLEMENT_OBJECT_SERIALIZE(Skybox)
