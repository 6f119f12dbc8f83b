/*
 * Mirrors a lens flare component into a record of the flare manager, and registers the cameras
 * that draw flares. AddToManager obtains a handle; after that the setters here, transform messages
 * and AwakeFromLoad all end in UpdateFlare, which rewrites the whole record from the component's
 * fields. The handle is runtime state that is not serialized, and -1 means there is no record. The
 * layer component stores nothing of its own and looks its camera up again on each call.
 */
#include "Runtime/Lighting/LensFlare.h"

#include "Runtime/Lighting/Flare.h"
#include "Runtime/Lighting/FlareManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Lighting/LightingTransfer.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialize/TransferFunctions/BitFieldTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
void LensFlareHandleTransformChanged(void* receiver, int, MessageData&)
{
    static_cast<LensFlare*>(receiver)->TransformChanged();
}
} // namespace

LensFlare::LensFlare(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Color(1.0f, 1.0f, 1.0f, 0.0f)
    , m_Brightness(1.0f)
    , m_FadeSpeed(3.0f)
    , m_IgnoreLayers(6u)
    , m_FlareHandle(-1)
    , m_Directional(false)
{
}

LensFlare::~LensFlare()
{
}

void LensFlare::InitializeClass()
{
    Orvel::GameObject::RegisterMessageHandler(ClassTraits_LensFlare::kClassID, kTransformChanged,
                                              &LensFlareHandleTransformChanged, MessageData::kInt);
}

// Restores the constructor's values but leaves the flare reference and the handle alone, so a
// registered component keeps hold of its record.
void LensFlare::Reset()
{
    Super::Reset();
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 0.0f);
    m_Brightness = 1.0f;
    m_FadeSpeed = 3.0f;
    m_IgnoreLayers.m_Bits = 6u;
    m_Directional = false;
}

void LensFlare::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // With bit 0 of mode set nothing is written here; AddToManager writes the record on
    // registration.
    if ((mode & 1) == 0 && IsRegistered())
        UpdateFlare();
}

void LensFlare::AddToManager()
{
    // The handle must be stored first, because UpdateFlare addresses the record through it.
    m_FlareHandle = GetFlareManager().AddFlare();
    UpdateFlare();
}

void LensFlare::RemoveFromManager()
{
    GetFlareManager().DeleteFlare(m_FlareHandle);
    // Back to -1, so that later setters and transform messages touch no record.
    m_FlareHandle = -1;
}

void LensFlare::SetFlare(Flare* flare)
{
    m_Flare.SetInstanceID(flare != nullptr ? flare->GetInstanceID() : 0);
    if (IsRegistered())
        UpdateFlare();
}

void LensFlare::SetBrightness(float brightness)
{
    m_Brightness = brightness;
    if (IsRegistered())
        UpdateFlare();
}

void LensFlare::SetFadeSpeed(float speed)
{
    m_FadeSpeed = speed;
    if (IsRegistered())
        UpdateFlare();
}

void LensFlare::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    if (IsRegistered())
        UpdateFlare();
}

void LensFlare::TransformChanged()
{
    if (IsRegistered())
        UpdateFlare();
}

void LensFlare::UpdateFlare()
{
    Vector3f position(0.0f, 0.0f, 0.0f);
    unsigned int layerBit = 1u;
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr)
    {
        // The mask keeps the shift within 0 to 31: layer 5 gives 1 << 5 = 32. Without a game
        // object, bit 0 and the origin are used.
        layerBit = 1u << ((unsigned int)gameObject->GetLayer() & 31u);
        // For a directional flare the position argument carries a direction, the transform's +z
        // axis, and the m_Directional flag passed with it tells the two apart.
        if (const Transform* transform = gameObject->QueryComponentTransform())
            position = m_Directional ? transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f))
                                     : transform->GetPosition();
    }
    Flare* flare = m_Flare;
    GetFlareManager().UpdateFlare(m_FlareHandle, flare, position, m_Directional, m_Brightness, m_Color, m_FadeSpeed,
                                  layerBit, m_IgnoreLayers.m_Bits);
}

template<class TransferFunction>
void LensFlare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Flare, "m_Flare", (TransferMetaFlags)0x800);
    transfer.Transfer(m_Color, "m_Color", (TransferMetaFlags)0x800);
    transfer.Transfer(m_Brightness, "m_Brightness");
    transfer.Transfer(m_FadeSpeed, "m_FadeSpeed");
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
    transfer.Transfer(m_Directional, "m_Directional");
}

IMPLEMENT_OBJECT_CLASS(LensFlare, LensFlare)
IMPLEMENT_OBJECT_SERIALIZE(LensFlare)

FlareLayer::FlareLayer(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

FlareLayer::~FlareLayer()
{
}

namespace
{
/// The exact-type camera of the layer's game object, through the rendering area's hook.
Camera* FlareLayerCamera(const FlareLayer& layer)
{
    Orvel::GameObject* gameObject = layer.GetGameObjectPtr();
    // A null result, from a missing game object or an unset hook, makes both callers do nothing.
    if (gameObject == nullptr || gLightingCameraHooks.exactCamera == nullptr)
        return nullptr;
    return gLightingCameraHooks.exactCamera(*gameObject);
}
} // namespace

void FlareLayer::AddToManager()
{
    Camera* camera = FlareLayerCamera(*this);
    if (camera != nullptr)
        GetFlareManager().AddCamera(*camera);
}

void FlareLayer::RemoveFromManager()
{
    Camera* camera = FlareLayerCamera(*this);
    if (camera != nullptr)
        GetFlareManager().RemoveCamera(*camera);
}

template<class TransferFunction>
void FlareLayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_CLASS(FlareLayer, FlareLayer)
IMPLEMENT_OBJECT_SERIALIZE(FlareLayer)
