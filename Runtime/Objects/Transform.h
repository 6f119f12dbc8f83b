#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/LinkedList.h"

class Matrix4x4f;

/// The component that places a game object: local rotation, position and
/// scale relative to its father, and its children in sibling order (class 4).
/// This is the part game objects rely on; the hierarchy operations, change
/// notification and matrices caching come with the transform hierarchy code.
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
    /// The cached transform type: a scale kind plus a flag for an odd number of negative axes.
    enum
    {
        kNoScaleTransform = 0,
        kUniformScaleTransform = 1,
        kNonUniformScaleTransform = 2,
        kOddNegativeScaleTransform = 4
    };

    typedef dynamic_array<Transform*> TransformComList;
    typedef TransformComList::iterator iterator;

    /// The local rotation, position and scale stay unset until Reset or a read.
    Transform(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Transform() override;

    /// Identity rotation, zero position, unit scale.
    void Reset() override;
    /// Keeps whether some component of the game object handles transform changes (bit 8 of mask).
    void SupportedMessagesDidChange(int mask) override;

    /// The position of child in the child list; the end when absent.
    iterator Find(const Transform* child);
    /// Removes child from the child list; the child's father is not touched.
    void ClearChild(Transform* child);
    /// Recomputes the cached transform type from the local scale.
    void RecalculateTransformType();

    /// The local-to-world matrix including scale.
    Matrix4x4f GetLocalToWorldMatrix() const;
    /// The inverse of the local-to-world matrix.
    Matrix4x4f GetWorldToLocalMatrix() const;
    /// The world rotation: the fathers' rotations applied to the local one.
    Quaternionf GetRotation() const;

    /// Takes the source's local rotation, position and scale; nothing is sent,
    /// father and children stay.
    void CopyTRSNoNotification(const Transform& source);
    /// Sets the world position (in the father's space) and sends the
    /// transform-changed message when the local position changed.
    void SetPosition(const Vector3f& position);
    /// Sets the world rotation, normalised (identity for a degenerate
    /// quaternion), and sends the transform-changed message.
    void SetRotationSafe(const Quaternionf& rotation);

    Transform* GetParent() const { return m_Father; }
    size_t GetChildrenCount() const { return m_Children.size(); }
    Transform& GetChild(size_t index) const { return *m_Children[index]; }
    iterator begin() { return m_Children.begin(); }
    iterator end() { return m_Children.end(); }

    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    /// Non-zero while some component of the game object handles transform changes.
    uint8_t m_WantsTransformChanged;
    /// Change bits recorded by setters that do not notify, sent later.
    uint8_t m_PendingChangeMask;
    /// The cached transform type (see above).
    int m_InternalTransformType;
    /// The children in sibling order.
    TransformComList m_Children;
    /// The father; null at a scene root.
    Transform* m_Father;
    /// Links a root into its scene's list of roots.
    ListNode<Transform> m_SceneRootNode;

private:
    /// Sends kTransformChanged with the change bits to the game object's components.
    void SendTransformChanged(int mask);
};
