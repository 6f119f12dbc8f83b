/*
 * Keeps a halo component's record in the halo manager in step with its colour, size, layer and
 * transform. AddToManager obtains a handle, and a non-zero handle is what lets later transform and
 * load events push fresh values through UpdateRecord. RemoveFromManager drops the record and
 * zeroes the handle. HaloLayer adds no serialized data of its own.
 */
#include "Runtime/Lighting/Halo.h"

#include "Runtime/Lighting/HaloManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialize/TransferFunctions/GradientTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
void HaloHandleTransformChanged(void* receiver, int, MessageData&)
{
    static_cast<Halo*>(receiver)->TransformChanged();
}
} // namespace

Halo::Halo(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Color(128, 128, 128, 255), m_Size(5.0f), m_HaloHandle(0)
{
}

Halo::~Halo()
{
}

void Halo::InitializeClass()
{
    Orvel::GameObject::RegisterMessageHandler(ClassTraits_Halo::kClassID, kTransformChanged,
                                              &HaloHandleTransformChanged, MessageData::kInt);
}

void Halo::Reset()
{
    Super::Reset();
    m_Color = ColorRGBA32(128, 128, 128, 255);
    m_Size = 5.0f;
}

void Halo::UpdateRecord()
{
    HaloManager* manager = GetHaloManager();
    if (manager == nullptr)
        return;
    Vector3f position(0.0f, 0.0f, 0.0f);
    unsigned int layerBit = 1u;
    if (Orvel::GameObject* gameObject = GetGameObjectPtr())
    {
        // Layer n becomes bit n, so layer 5 gives 32, ready to be tested against a camera's
        // culling mask; the & 31 keeps the shift inside 32 bits. Without a game object the halo
        // counts as layer 0 at the origin.
        layerBit = 1u << ((unsigned int)gameObject->GetLayer() & 31u);
        if (const Transform* transform = gameObject->QueryComponentTransform())
            position = transform->GetPosition();
    }
    manager->UpdateHalo(m_HaloHandle, position, m_Color, m_Size, layerBit, this);
}

void Halo::AddToManager()
{
    HaloManager* manager = GetHaloManager();
    if (manager == nullptr)
        return;
    m_HaloHandle = manager->AddHalo();
    UpdateRecord();
}

void Halo::RemoveFromManager()
{
    if (HaloManager* manager = GetHaloManager())
        manager->DeleteHalo(m_HaloHandle, this);
    // The manager numbers handles from 1, so zero matches no record and makes TransformChanged do
    // nothing.
    m_HaloHandle = 0;
}

void Halo::TransformChanged()
{
    if (m_HaloHandle != 0)
        UpdateRecord();
}

void Halo::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // A halo that is already registered needs its newly loaded colour and size copied into the
    // record.
    if ((mode & 1) == 0 && m_HaloHandle != 0)
        UpdateRecord();
    LoadHaloMaterial();
}

template<class TransferFunction>
void Halo::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Colour and size hold no object references, so a pass that only remaps references skips them.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        // The colour bytes stay in file order in either byte order.
        GradientTransferDetail::TransferKey(transfer, m_Color, "m_Color", (TransferMetaFlags)0x800);
        transfer.Transfer(m_Size, "m_Size", (TransferMetaFlags)0x800);
    }
}

IMPLEMENT_OBJECT_CLASS(Halo, Halo)
IMPLEMENT_OBJECT_SERIALIZE(Halo)

HaloLayer::HaloLayer(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

HaloLayer::~HaloLayer()
{
}

template<class TransferFunction>
void HaloLayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_CLASS(HaloLayer, HaloLayer)
IMPLEMENT_OBJECT_SERIALIZE(HaloLayer)
