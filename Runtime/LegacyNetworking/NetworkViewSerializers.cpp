#include "Runtime/LegacyNetworking/NetworkViewSerializers.h"

#include "Runtime/Objects/Transform.h"

bool PackTransform(Transform& transform, BitstreamPacker& packer)
{
    Vector3f position = transform.GetLocalPosition();
    Quaternionf rotation = transform.GetLocalRotation();
    Vector3f scale = transform.GetLocalScale();
    packer.Serialize(position, NetworkStateThresholds::kPosition);
    packer.Serialize(rotation, NetworkStateThresholds::kRotation);
    packer.Serialize(scale, NetworkStateThresholds::kPosition);
    return packer.HasChanged();
}

void UnpackTransform(Transform& transform, BitstreamPacker& packer)
{
    // Start from the current values so that a value the stream cannot supply
    // is never replaced by an arbitrary one.
    Vector3f position = transform.GetLocalPosition();
    Quaternionf rotation = transform.GetLocalRotation();
    Vector3f scale = transform.GetLocalScale();
    packer.Serialize(position, NetworkStateThresholds::kPosition);
    packer.Serialize(rotation, NetworkStateThresholds::kRotation);
    packer.Serialize(scale, NetworkStateThresholds::kPosition);
    const bool fullMode = packer.m_NewState == nullptr;
    if (fullMode && !packer.HasReadOK())
        return;
    transform.SetLocalTRS(position, rotation, scale);
}
