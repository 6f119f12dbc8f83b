#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/RotationOrder.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ImmediatePtr.h"
#include "Runtime/Objects/LinkedList.h"

class Matrix3x3f;
class MessageIdentifier;
class OrvelScene;
struct MessageData;

/// The component that places a game object (class 4): its local rotation,
/// position and scale relative to its father, its children in sibling order, a
/// cached local-to-world matrix and the flags that drive change notification.
///
/// World values are never stored: the world getters walk the father chain. The
/// setters that notify go through SendTransformChanged, which tells this
/// Transform and every descendant (depth first, father before children) and
/// makes their cached world matrices stale. Everything here runs on the main
/// thread.
class Transform : public Orvel::Component
{
    DECLARE_OBJECT_CLASS(Transform, Orvel::Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    /// The bits of a change, carried by SendTransformChanged and kTransformChanged.
    enum TransformChangeMask
    {
        kChangedPosition = 0x01,
        kChangedRotation = 0x02,
        kChangedScale = 0x08,
        kChangedAnimatedPhysics = 0x10,
        kChangedParent = 0x20,
        kChangedRect = 0x40,
        kChangedSiblingOrder = 0x80,
        /// Added for descendants: the change came through an ancestor.
        kChangedFromParent = 0x100
    };
    /// The scale class of a Transform's scale (a TransformType bit set).
    enum
    {
        kNoScaleTransform = 0,
        kUniformScaleTransform = 1,
        kNonUniformScaleTransform = 2,
        kOddNegativeScaleTransform = 4
    };
    /// How SetParent treats the pose and the messages.
    enum SetParentOption
    {
        /// The world position, rotation and rotation-and-scale are restored after the change.
        kKeepWorldPose = 1,
        /// The local values stay as they are.
        kKeepLocalPose = 2,
        /// No messages and no pose restoring; lists, scene roots and caches still change.
        kParentSilently = 8
    };

    typedef dynamic_array<ImmediatePtr<Transform> > TransformComList;
    typedef TransformComList::iterator iterator;

    /// The local rotation, position and scale stay unset until Reset or a read.
    Transform(MemLabelIdentifier label, ObjectCreationMode mode);
    /// Frees the children array; neither the children nor the father are told.
    ~Transform() override;

    // Object and component overrides.

    /// A root unlinks itself from its scene.
    void MainThreadCleanup() override;
    /// Mode 0 marks the caches stale and sends 0x4b; every mode links an unlinked root into a scene.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    /// Repairs values and child lists read from a file (see TransformSerialization.cpp).
    void CheckConsistency() override;
    /// Identity rotation, zero position, unit scale; notifies when attached to a game object.
    void Reset() override;
    /// kSupportsTransformChanged when the game object will handle kTransformChanged.
    int CalculateSupportedMessages() override;
    /// Keeps bit 8 of the game object's supported-message mask.
    void SupportedMessagesDidChange(int mask) override;

    // Hierarchy.

    /// Re-parents under father (null: becomes a root). False when refused:
    /// a cycle, a game object being destroyed, or a father being activated.
    bool SetParent(Transform* father, SetParentOption options);
    /// Takes this Transform out of its father's children; m_Father stays.
    void RemoveFromParent(bool sendMessages);
    /// kBeforeTransformParentChanged to this Transform's game object and every descendant's.
    void SendBeforeParentingChanged();
    /// Moves this Transform to index among its siblings (past the end: last).
    void SetSiblingIndexInternal(int index, bool notify);
    /// Moves this Transform right behind sibling, or to the front when sibling is null.
    void MoveAfter(const Transform* sibling);
    /// The sibling just before this one; null when first or without a father.
    Transform* FindPreviousSibling();
    /// The index among the father's children; 0 for a root.
    int GetOrder() const;
    void UpdateAllChildrenOrders() {}
    /// The position of child in the child list; the end when absent.
    iterator Find(const Transform* child);
    /// Erases child's first entry from the child list; the child's father is not touched.
    void ClearChild(Transform* child);
    /// Nulls the father of every child that has this Transform as its father.
    void ClearChildrenParentPointer();
    /// The topmost ancestor; this Transform when it is a root.
    Transform* GetRoot();
    bool IsSceneRoot() const { return m_Father == nullptr; }
    /// The scene of the root list this Transform, or its root, was linked into.
    OrvelScene* GetScene();
    /// Marks the cached world matrix of this Transform and of every descendant stale.
    void SetCacheDirty();

    Transform* GetParent() const { return m_Father; }
    size_t GetChildrenCount() const { return m_Children.size(); }
    Transform& GetChild(size_t index) const { return *m_Children[index]; }
    iterator begin() { return m_Children.begin(); }
    iterator end() { return m_Children.end(); }

    // Local state.

    /// Recomputes m_LocalTransformType from m_LocalScale.
    void RecalculateTransformType();
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalRotationSafe(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    /// Euler angles in degrees, applied in order.
    void SetLocalEulerAngles(const Vector3f& degrees, math::RotationOrder order);
    /// Euler angles in degrees, each wrapped once into about [0, 360).
    Vector3f GetLocalEulerAngles(math::RotationOrder order) const;
    /// Takes the source's local values and scale class; no notification, caches untouched.
    void CopyTRSNoNotification(const Transform& source);
    /// Rounds scale and position components within 1e-5 of a whole number.
    void MakeEditorValuesLookNice();

    // World state.

    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
    {
        // A root's world values are its local ones, as the father walk would leave them.
        if (m_Father == nullptr)
        {
            position = m_LocalPosition;
            rotation = m_LocalRotation;
            return;
        }
        GetPositionAndRotationWithTransformType(position, rotation);
    }
    /// Also returns the world scale class.
    int GetPositionAndRotationWithTransformType(Vector3f& position, Quaternionf& rotation) const;
    Matrix3x3f GetWorldRotationAndScale() const;
    Matrix3x3f GetWorldScale() const;
    Vector3f GetWorldScaleLossy() const;
    void SetPosition(const Vector3f& position);
    void SetPositionWithoutNotification(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetRotationSafe(const Quaternionf& rotation);
    void SetRotationWithoutNotification(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionAndRotationSafe(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionAndRotationSafeWithoutNotification(const Vector3f& position, const Quaternionf& rotation);
    void SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale);
    /// The local scale that gives the world rotation-and-scale (shear dropped).
    void SetWorldRotationAndScaleWithoutNotification(const Matrix3x3f& worldRotationAndScale);
    /// Moves so that the point at localOffset lands on worldPosition.
    void SetPositionWithLocalOffset(const Vector3f& worldPosition, const Vector3f& localOffset);
    Vector3f TransformPointWithLocalOffset(const Vector3f& worldPosition, const Vector3f& localOffset) const;
    /// Rotates about an axis in the father's space (not normalised).
    void RotateAroundLocal(const Vector3f& axis, float radians);
    void RotateAroundLocalSafe(const Vector3f& axis, float radians);
    /// Rotates about a world axis (not normalised).
    void RotateAround(const Vector3f& worldAxis, float radians);
    void RotateAroundSafe(const Vector3f& worldAxis, float radians);

    // Change notification.

    /// Notifies this Transform and all its descendants of a change.
    void SendTransformChanged(int mask);
    /// Sends their pending masks to the Transforms of the subtree that recorded changes.
    void SendTransformChangedToModifiedTransforms();
    void SetLocalPositionOnCompareWithoutNotification(const Vector3f& position);
    void SetLocalRotationOnCompareWithoutNotification(const Quaternionf& rotation);
    void SetLocalScaleOnCompareWithoutNotification(const Vector3f& scale);
    /// The message to this Transform's game object, then to every descendant's.
    void BroadcastMessageAny(const MessageIdentifier& message, MessageData& data);

    // Matrices and space conversions.

    /// The local-to-world matrix through the cache; returns the world scale class.
    int CalculateTransformMatrix(Matrix4x4f& out) const;
    /// The same without recursion; fills only this Transform's cache.
    int CalculateTransformMatrixIterative(Matrix4x4f& out) const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    /// The local matrix; returns m_LocalTransformType.
    int CalculateLocalTransformMatrix(Matrix4x4f& out) const;
    /// Computed exactly through the chain on every call (not cached).
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    const Matrix4x4f& GetLocalToWorldMatrixNoScale(Matrix4x4f& out) const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    const Matrix4x4f& GetWorldToLocalMatrixNoScale(Matrix4x4f& out) const;
    int CalculateTransformMatrixDisableScale(Matrix4x4f& out) const;
    /// The scale-and-shear part of the world matrix; returns the world scale class.
    int CalculateTransformMatrixScaleDelta(Matrix4x4f& out) const;
    /// Splits the world matrix inout into scaleOnly and a position-rotation part (left in inout).
    void CalculateScaleOnlyMatrix(Matrix4x4f& inout, Matrix4x4f& scaleOnly) const;
    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;
    Vector3f TransformVector(const Vector3f& vector) const;
    Vector3f InverseTransformVector(const Vector3f& vector) const;

    // Serialization.

    /// The reading kinds recompute the scale class; then, unless kSkipObjectLinks, the links.
    template<class TransferFunction>
    void CompleteTransformTransfer(TransferFunction& transfer);

    /// Transforms alive now: no hierarchy can be deeper, so walks up or down
    /// that take more steps have met a loop in damaged data.
    static int GetLiveTransformCount();
    /// Logs that a walk from this Transform met a loop of father or child links.
    void ReportHierarchyLoop() const;

    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    mutable Matrix4x4f m_WorldMatrixCache;
    // The byte-sized fields sit together, leaving no padding between them.
    /// kSupportsTransformChanged while some component of the game object handles kTransformChanged, else 0.
    uint8_t m_WantsTransformChanged;
    mutable uint8_t m_WorldMatrixCacheType;
    mutable bool m_WorldMatrixCacheValid;
    /// Set by every notification and SetCacheDirty; only scripts clear it.
    bool m_HasChanged;
    /// Change bits recorded by setters that do not notify; the next notification sends them.
    uint8_t m_PendingChangeMask;
    /// The scale class of m_LocalScale.
    uint8_t m_LocalTransformType;
    /// The children in sibling order.
    TransformComList m_Children;
    /// The father; null for a root.
    ImmediatePtr<Transform> m_Father;
    /// Links a root into its scene's list of roots.
    ListNode<Transform> m_SceneRootLink;
    /// The scene whose root list this Transform was last linked into.
    OrvelScene* m_RootScene;

private:
    template<bool kNormalize, bool kNotify>
    void SetPositionAndRotationInternal(const Vector3f& position, const Quaternionf& rotation);
    void SendTransformChangedRecursive(int mask, int depthLeft);
    /// One level of SendTransformChanged (this Transform and its game object); returns the children's mask.
    int NotifyOwnGameObject(int mask);
    /// The rest of a level of SendTransformChanged: each child there is now, with childMask.
    void SendTransformChangedToChildren(int childMask, int depthLeft);
    /// SetLocalRotation's work, inlined into the setters that compute the rotation (TransformSpatial.cpp).
    void StoreLocalRotation(const Quaternionf& rotation);
    void SetCacheDirtyRecursive(int depthLeft);
    void SendBeforeParentingChangedRecursive(int depthLeft);
    void BroadcastMessageAnyRecursive(const MessageIdentifier& message, MessageData& data, int depthLeft);
    void SendTransformChangedToModifiedTransformsRecursive(int depthLeft);
    /// Breaks a loop of father links that passes through this Transform's chain.
    void BreakFatherLoop();
};

/// An infinite or NaN value becomes 0 (the repair of values read from a file).
void ZeroIfNotFinite(float& value);

/// True when ancestor is t or one of t's ancestors.
bool IsChildOrSameTransform(const Transform* t, const Transform* ancestor);
bool IsChildOrSameTransform(const Transform& t, const Transform& ancestor);
/// The number of ancestors of t (0 for a root).
int GetTransformDepth(const Transform& t);

/// The component-wise wrap GetLocalEulerAngles applies to radians from
/// QuaternionToEuler: each below −0.0001 gains 2π, each above 2π − 0.0001 loses
/// it (once), and the result is in degrees.
Vector3f WrapEulerRadiansToDegrees(const Vector3f& radians);
