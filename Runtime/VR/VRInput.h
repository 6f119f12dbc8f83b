#pragma once

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/VR/VRTypes.h"

#include <map>

class Transform;

/// The tracked pose of every node for the current frame, and the poses the
/// driven Transforms had before tracking first moved them.
class VRInput
{
public:
    struct ReferenceTransform
    {
        Vector3f m_Position;
        Quaternionf m_Rotation;
        Matrix4x4f m_InverseMatrix;
    };

    VRInput();
    // Virtual: the owning device destroys a device's own input through this base.
    virtual ~VRInput();

    /// Writes all four node poses for the frame.
    virtual void Update(unsigned frameIndex) = 0;

    void InsertReferenceTransformIfNecessary(PPtr<Transform> transform);
    const ReferenceTransform& GetReferenceTransform(PPtr<Transform> transform) const;
    Vector3f GetLocalPosition(VRNode node, PPtr<Transform> transform) const;
    Quaternionf GetLocalRotation(VRNode node, PPtr<Transform> transform) const;
    Matrix4x4f GetWorldToCameraMatrix(VRNode node, PPtr<Transform> transform) const;
    float GetEyeSeparation() const;
    /// Puts every driven Transform back to its reference and forgets them all.
    void ResetAllReferenceTransforms();

    size_t GetReferenceTransformCount() const { return m_ReferenceTransforms.size(); }

protected:
    std::map<int, ReferenceTransform> m_ReferenceTransforms;  // by instance ID
    Vector3f m_NodePositions[kVRNodeCount];
    Quaternionf m_NodeRotations[kVRNodeCount];

private:
    static const ReferenceTransform& IdentityReference();
};
