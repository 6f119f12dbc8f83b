/*
 * Declares the data layout and the functions for skeleton poses, joint axes and limb IK. A
 * skeleton keeps nodes and identifiers in parallel arrays under one count, and a node may refer to
 * a record in a separate axes array for its joint frame and limits. Poses are indexed by the same
 * node numbers. Their type does not tell local from global space, so only the parameter order says
 * which is which. The stored records pass their fields by name to a transfer object through
 * Transfer.
 */
#pragma once

// Skeletons (parents, name identifiers, joint axes), skeleton poses in local
// and global space, degrees of freedom through the axes, and limb IK.

#include <cstdint>

#include "Runtime/Animation/kinetra/KinetraMath.h"
#include "Runtime/Animation/kinetra/OffsetPtr.h"

namespace math
{
/// Lower and upper limit per axis in radians (x, y, z used; w 0).
struct Limit
{
    _float4 m_Min;
    _float4 m_Max;

    // The inverted default, 1 above -1, means no limit: LimitProject and LimitUnproject in
    // SkeletonDoF.cpp then hand an angle of 0.5 back as 0.5. A limit of 0 is different and pins
    // its side to 0.
    Limit() : m_Min(1, 1, 1, 1), m_Max(-1, -1, -1, -1) {}

    static const char* GetTypeString() { return "Limit"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Min, "m_Min");
        transfer.Transfer(m_Max, "m_Max");
    }
};

/// A joint frame with its limits: pre-rotation in the parent's space,
/// post-rotation in the node's space (its x axis is the bone), signs, length
/// and the type of decomposition (1, 2 twist-swing; 3 Euler; else tangents).
struct Axes
{
    _float4 m_PreQ;
    _float4 m_PostQ;
    // A negative x, y or z flips that degree of freedom in the tangent-based types; the Euler type
    // does not read it. SetupAxes stores the side in w, 1 for left and -1 for right.
    _float4 m_Sgn;
    Limit m_Limit;
    // Distance from the node to the bone's end along the x axis of m_PostQ, before the node's
    // scale.
    float m_Length;
    uint32_t m_Type;

    Axes() : m_PreQ(0, 0, 0, 1), m_PostQ(0, 0, 0, 1), m_Sgn(1, 1, 1, 1), m_Length(1.0f), m_Type(3) {}

    static const char* GetTypeString() { return "Axes"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_PreQ, "m_PreQ");
        transfer.Transfer(m_PostQ, "m_PostQ");
        transfer.Transfer(m_Sgn, "m_Sgn");
        transfer.Transfer(m_Limit, "m_Limit");
        transfer.Transfer(m_Length, "m_Length");
        transfer.Transfer(m_Type, "m_Type");
    }
};
// Five 16-byte vectors take 80 bytes, length and type 8 more, and 16-byte alignment pads 88 up to
// 96.
static_assert(sizeof(Axes) == 96, "an axes record is 96 bytes");
}

namespace kinetra
{
namespace skeleton
{
// Both members are indices into arrays of the skeleton. A parent of -1 marks a root, and an axes
// index of -1 a node without a joint frame.
struct Node
{
    int32_t m_ParentId;
    int32_t m_AxesId;

    Node() : m_ParentId(-1), m_AxesId(-1) {}

    static const char* GetTypeString() { return "Node"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ParentId, "m_ParentId");
        transfer.Transfer(m_AxesId, "m_AxesId");
    }
};

/// Node 0 is the root and every node's parent precedes it.
struct Skeleton
{
    // Length of m_Node and of m_ID; entry i of both describes the same node.
    uint32_t m_Count;
    OffsetPtr<Node> m_Node;
    OffsetPtr<uint32_t> m_ID;
    uint32_t m_AxesCount;
    OffsetPtr<math::Axes> m_AxesArray;

    Skeleton() : m_Count(0), m_AxesCount(0) {}

    static const char* GetTypeString() { return "Skeleton"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsReading())
        {
            // The two arrays share one count: a stored pair of different
            // lengths keeps the shorter, so that no node lacks its id.
            uint32_t nodeCount = m_Count, idCount = m_Count;
            TransferOffsetPtrArray(transfer, "m_Node", nodeCount, m_Node);
            TransferOffsetPtrArray(transfer, "m_ID", idCount, m_ID, false);
            // With 5 nodes and 4 identifiers the count becomes 4. Cutting the tail leaves no
            // parent link dangling, because a kept node's parent has a lower index.
            m_Count = nodeCount < idCount ? nodeCount : idCount;
        }
        else
        {
            TransferOffsetPtrArray(transfer, "m_Node", m_Count, m_Node);
            TransferOffsetPtrArray(transfer, "m_ID", m_Count, m_ID, false);
        }
        TransferOffsetPtrArray(transfer, "m_AxesArray", m_AxesCount, m_AxesArray);
    }
};
// Each 4-byte count is padded to 8 so that the 8-byte pointer after it is aligned: five slots of 8
// make 40.
static_assert(sizeof(Skeleton) == 40, "a skeleton record is 40 bytes");

// Holds the transform of node i at index i. Both instantiations below report the same type name.
template<class T>
struct SkeletonPoseT
{
    uint32_t m_Count;
    OffsetPtr<T> m_X;

    SkeletonPoseT() : m_Count(0) {}

    static const char* GetTypeString() { return "SkeletonPose"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtrArray(transfer, "m_X", m_Count, m_X);
    }
};
typedef SkeletonPoseT<math::trsX> SkeletonPose;
typedef SkeletonPoseT<math::affineX> SkeletonPoseAffine;

struct SkeletonMaskElement
{
    uint32_t m_PathHash;
    float m_Weight;

    SkeletonMaskElement() : m_PathHash(0), m_Weight(0) {}

    static const char* GetTypeString() { return "SkeletonMaskElement"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_PathHash, "m_PathHash");
        transfer.Transfer(m_Weight, "m_Weight");
    }
};

struct SkeletonMask
{
    uint32_t m_Count;
    OffsetPtr<SkeletonMaskElement> m_Data;

    SkeletonMask() : m_Count(0) {}

    static const char* GetTypeString() { return "SkeletonMask"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtrArray(transfer, "m_Data", m_Count, m_Data);
    }
};

/// One set-up row of SetupAxes (limits in degrees).
struct SetupAxesInfo
{
    // Global-space rotation from the pose given to SetupAxes to the joint's zero position. On the
    // right side its w is negated, which gives the inverse rotation.
    math::_float4 m_PreQ;
    // Crossed with the frame's x direction to get the second column, so the two must not be
    // parallel.
    float m_MainAxis[3];
    float m_Min[3];
    float m_Max[3];
    // Taken as given for the left side; x and z change sign for the right.
    float m_Sgn[3];
    uint32_t m_Type;
    // 0 keeps the bone direction; 1, 2 and 3 force x, y and z, -1 and -2 force -x and -y, and any
    // other value gives -z.
    int32_t m_ForceAxis;
};

Skeleton* CreateSkeleton(int32_t nodeCount, int32_t axesCount, memory::Allocator& alloc);
void DestroySkeleton(Skeleton* skeleton, memory::Allocator& alloc);
SkeletonMask* CreateSkeletonMask(uint32_t count, const SkeletonMaskElement* elements, memory::Allocator& alloc);
void DestroySkeletonMask(SkeletonMask* mask, memory::Allocator& alloc);
template<class T>
SkeletonPoseT<T>* CreateSkeletonPose(const Skeleton* skeleton, memory::Allocator& alloc);
template<class T>
void DestroySkeletonPose(SkeletonPoseT<T>* pose, memory::Allocator& alloc);

int32_t SkeletonFindNode(const Skeleton* skeleton, uint32_t id);
int32_t SkeletonFindNodeUp(const Skeleton* skeleton, int32_t start, uint32_t id);
void SkeletonBuildIndexArray(int32_t* indices, const Skeleton* first, const Skeleton* second);
void SkeletonBuildReverseIndexArray(int32_t* reverse, const int32_t* indices, const Skeleton* first, const Skeleton* second);
void SkeletonCopy(const Skeleton* source, Skeleton* destination);
void SkeletonPoseSetDirty(const Skeleton* skeleton, uint32_t* flags, int32_t node, int32_t stop, uint32_t mask);

// The three copies differ in how entries pair up: by equal index, through a table, or by node
// identifier.
template<class T>
void SkeletonPoseCopy(const SkeletonPose* source, SkeletonPoseT<T>* destination);
template<class T>
void SkeletonPoseCopy(const SkeletonPose* source, SkeletonPoseT<T>* destination, uint32_t count, const int32_t* indices);
template<class T>
void SkeletonPoseCopy(const Skeleton* sourceSkeleton, const SkeletonPose* source, const Skeleton* destinationSkeleton,
                      SkeletonPoseT<T>* destination);

template<class T>
void SkeletonPoseComputeGlobal(const Skeleton* skeleton, const SkeletonPoseT<T>* local, SkeletonPoseT<T>* global);
template<class T>
void SkeletonPoseComputeGlobal(const Skeleton* skeleton, const SkeletonPoseT<T>* local, SkeletonPoseT<T>* global,
                               int32_t node, int32_t stop);
template<class T>
void SkeletonPoseComputeLocal(const Skeleton* skeleton, const SkeletonPoseT<T>* global, SkeletonPoseT<T>* local);
template<class T>
void SkeletonPoseComputeLocal(const Skeleton* skeleton, const SkeletonPoseT<T>* global, SkeletonPoseT<T>* local,
                              int32_t node, int32_t stop);
void SkeletonPoseComputeGlobalQ(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global);
void SkeletonPoseComputeGlobalQ(const Skeleton* skeleton, const SkeletonPose* local, SkeletonPose* global, int32_t node, int32_t stop);
void SkeletonPoseComputeLocalQ(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local);
void SkeletonPoseComputeLocalQ(const Skeleton* skeleton, const SkeletonPose* global, SkeletonPose* local, int32_t node, int32_t stop);

// Degrees of freedom, alignment and limb IK.
math::_float4 SkeletonGetDoF(const Skeleton* skeleton, const SkeletonPose* local, int32_t node);
void SkeletonSetDoF(const Skeleton* skeleton, SkeletonPose* local, const math::_float4& values, int32_t node);
void SetupAxes(Skeleton* skeleton, const SkeletonPose* global, const SetupAxesInfo& info, int32_t node, int32_t child,
               bool left, float factor);
math::_float4 SkeletonNodeEndPoint(const Skeleton* skeleton, int32_t node, const SkeletonPose* global);
void SkeletonAlign(const Skeleton* skeleton, const math::_float4& reference, math::_float4& rotation, int32_t node);
void SkeletonAlign(const Skeleton* skeleton, const SkeletonPose* reference, SkeletonPose* pose, int32_t node);
// Changes the local translations of mid and end and only reads global, so global positions must be
// computed again before they are used.
void Skeleton2BoneAdjustLength(const Skeleton* skeleton, int32_t top, int32_t mid, int32_t end, const math::_float4& goal,
                               const math::_float1& stretch, SkeletonPose* local, const SkeletonPose* global);
// This function, Skeleton3BoneIK and Skeleton2BoneAdjustHint read global on entry, so it must
// match local by then. Their result is in local; the limb's global entries have to be computed
// again afterwards.
void Skeleton2BoneIK(const Skeleton* skeleton, int32_t top, int32_t mid, int32_t end, const math::_float4& goal,
                     float weight, SkeletonPose* local, SkeletonPose* global);
void Skeleton3BoneIK(const Skeleton* skeleton, int32_t top, int32_t mid, int32_t end, const math::_float4& goal,
                     float weight, SkeletonPose* local, SkeletonPose* global);
void Skeleton2BoneAdjustHint(const Skeleton* skeleton, int32_t top, int32_t mid, int32_t end, const math::_float4& hint,
                             float weight, SkeletonPose* local, SkeletonPose* global, float threshold);
}
}
