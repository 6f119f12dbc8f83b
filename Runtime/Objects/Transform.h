#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/Component.h"

/// The component that places a game object: local rotation, position and
/// scale relative to its father, and its children in sibling order (class 4).
class Transform : public Orvel::Component
{
    DECLARE_OBJECT_CLASS(Transform, Orvel::Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    /// The transform-changed bits kept in m_PendingChangeMask.
    enum TransformChangeMask
    {
        kPositionChanged = 1 << 0,
        kRotationChanged = 1 << 1,
        kScaleChanged = 1 << 3
    };

    /// The local rotation, position and scale stay unset until Reset or a read.
    Transform(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Transform() override;

    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    /// Non-zero while some component of the game object handles transform changes.
    uint8_t m_WantsTransformChanged;
    /// Change bits recorded by setters that do not notify, sent later.
    uint8_t m_PendingChangeMask;
    /// The children in sibling order.
    dynamic_array<Transform*> m_Children;
    /// The father; null at a scene root.
    Transform* m_Father;
};
