/*
 * Combines tracked node poses with the resting local pose of the transforms they drive. A
 * transform's pose is recorded once, by instance ID, and later queries apply the tracked pose on
 * top of that record, not on top of the transform's current values. Resetting writes the recorded
 * poses back and returns the nodes to identity.
 */
#include "Runtime/VR/VRInput.h"

#include "Runtime/Objects/Transform.h"

#include <cmath>

namespace
{
Vector3f RotateByVRQuaternion(const Quaternionf& q, const Vector3f& v)
{
    Matrix4x4f rotation;
    QuaternionToMatrix(q, rotation);
    return rotation.MultiplyVector3(v);
}

bool IsTrackedVRNode(VRNode node)
{
    // The unsigned cast lets one comparison reject negative values too, since -1 turns into a huge
    // number.
    return static_cast<unsigned>(node) < static_cast<unsigned>(kVRNodeCount);
}
} // namespace

VRInput::VRInput()
{
    ResetAllReferenceTransforms();
}

VRInput::~VRInput()
{
    m_ReferenceTransforms.clear();
}

const VRInput::ReferenceTransform& VRInput::IdentityReference()
{
    // A static, so GetReferenceTransform can return a reference to it when a transform has no
    // record.
    static const ReferenceTransform identity = {Vector3f(0.0f, 0.0f, 0.0f), Quaternionf::identity(), Matrix4x4f()};
    return identity;
}

void VRInput::InsertReferenceTransformIfNecessary(PPtr<Transform> transform)
{
    Transform* t = transform;
    // The first record wins: recording again could take in a pose that tracking has already moved.
    if (t == nullptr || m_ReferenceTransforms.count(transform.GetInstanceID()) != 0)
        return;
    ReferenceTransform record;
    record.m_Position = t->GetLocalPosition();
    record.m_Rotation = t->GetLocalRotation();
    record.m_InverseMatrix.SetTRInverse(record.m_Position, record.m_Rotation);
    m_ReferenceTransforms.emplace(transform.GetInstanceID(), record);
}

const VRInput::ReferenceTransform& VRInput::GetReferenceTransform(PPtr<Transform> transform) const
{
    auto found = m_ReferenceTransforms.find(transform.GetInstanceID());
    return found != m_ReferenceTransforms.end() ? found->second : IdentityReference();
}

Vector3f VRInput::GetLocalPosition(VRNode node, PPtr<Transform> transform) const
{
    if (!IsTrackedVRNode(node))
        return Vector3f(0.0f, 0.0f, 0.0f);
    if (static_cast<Transform*>(transform) == nullptr)
        return m_NodePositions[node];
    const ReferenceTransform& reference = GetReferenceTransform(transform);
    // With an unrotated reference at (0, 1.5, 0), a node at (0.1, 0, 0) gives (0.1, 1.5, 0).
    return RotateByVRQuaternion(reference.m_Rotation, m_NodePositions[node]) + reference.m_Position;
}

Quaternionf VRInput::GetLocalRotation(VRNode node, PPtr<Transform> transform) const
{
    if (!IsTrackedVRNode(node))
        return Quaternionf::identity();
    if (static_cast<Transform*>(transform) == nullptr)
        return m_NodeRotations[node];
    // Order matters: the tracked rotation applies first, within the reference's frame.
    return GetReferenceTransform(transform).m_Rotation * m_NodeRotations[node];
}

Matrix4x4f VRInput::GetWorldToCameraMatrix(VRNode node, PPtr<Transform> transform) const
{
    Matrix4x4f m;
    // Flips z, because the camera looks down its negative z axis.
    m.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    if (IsTrackedVRNode(node))
    {
        Matrix4x4f rotation;
        // A view matrix is the inverse of the pose, hence the conjugate rotation and then the
        // negated position.
        QuaternionToMatrix(Conjugate(m_NodeRotations[node]), rotation);
        m *= rotation;
        Matrix4x4f translation;
        translation.SetTranslate(-m_NodePositions[node]);
        m *= translation;
    }
    Transform* t = transform;
    if (t == nullptr)
        return m;
    m *= GetReferenceTransform(transform).m_InverseMatrix;
    if (Transform* parent = t->GetParent())
    {
        const Vector3f scale = parent->GetWorldScaleLossy();
        // The parent's matrix below carries no scale, so the offset gathered so far is scaled
        // here; a uniform parent scale of 2 turns 1.5 into 3. Doing this after the multiplication
        // would also scale the parent's own position.
        m.Get(0, 3) *= scale.x;
        m.Get(1, 3) *= scale.y;
        m.Get(2, 3) *= scale.z;
        m *= parent->GetWorldToLocalMatrixNoScale();
    }
    return m;
}

float VRInput::GetEyeSeparation() const
{
    // Each position is turned into its eye's own frame, so turning the head leaves the distance
    // along x unchanged: -0.032 and 0.032 give 0.064.
    const float left = RotateByVRQuaternion(Conjugate(m_NodeRotations[kVRNodeLeftEye]), m_NodePositions[kVRNodeLeftEye]).x;
    const float right = RotateByVRQuaternion(Conjugate(m_NodeRotations[kVRNodeRightEye]), m_NodePositions[kVRNodeRightEye]).x;
    return std::fabs(right - left);
}

void VRInput::ResetAllReferenceTransforms()
{
    for (const auto& entry : m_ReferenceTransforms)
    {
        PPtr<Transform> reference;
        reference.SetInstanceID(entry.first);
        Transform* t = reference;
        // The transform may have been destroyed since it was recorded.
        if (t == nullptr)
            continue;
        t->SetLocalPosition(entry.second.m_Position);
        t->SetLocalRotation(entry.second.m_Rotation);
    }
    // Emptied only after the poses are restored; the next insertion then records afresh.
    m_ReferenceTransforms.clear();
    for (int node = 0; node < kVRNodeCount; ++node)
    {
        m_NodePositions[node] = Vector3f(0.0f, 0.0f, 0.0f);
        m_NodeRotations[node] = Quaternionf::identity();
    }
}
