/*
 * Declares the stored form of blend trees and the calls that build, evaluate and free them. The
 * constants hold arrays as a count with an OffsetPtr and list their stored fields in a Transfer
 * template used for both reading and writing. Nodes refer to their children by index, so they are
 * created one by one and then gathered into a tree. EvaluateBlendTree takes the tree as const and
 * writes to an output and a workspace, so what changes per evaluation stays outside the tree. The
 * weight functions fill one node's child weights at a time, using the workspace arrays as scratch
 * memory.
 */
#pragma once

// Blend trees: compiled trees of nodes that weigh clips by controller
// parameters (1D, four 2D kinds, direct), and their per-instance input,
// output and workspace. Evaluation multiplies weights down from the root and
// lists every leaf that ends with a positive weight.

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Runtime/Animation/kinetra/OffsetPtr.h"
#include "Runtime/Animation/kinetra/ValueArray.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/TransferFunctions/ArrayElementFlags.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

namespace kinetra
{
namespace animation
{
struct AnimationSet;

// Stands for "no clip" and "no parameter". Zero cannot serve as the marker, because 0 is a valid
// clip index.
const uint32_t kBlendTreeNone = 0xFFFFFFFFu;

// The numbers are stored in m_BlendType, so renumbering them would change the meaning of data
// already written. New nodes, leaves included, start as kSimple1D, so the kind alone does not tell
// that a node blends.
enum BlendTreeType : uint32_t
{
    kSimple1D = 0,
    kSimpleDirectional2D = 1,
    kFreeformDirectional2D = 2,
    kFreeformCartesian2D = 3,
    kDirectBlend = 4
};

// Holds one threshold per child, in the order of the node's m_ChildIndices.
struct Blend1dDataConstant
{
    uint32_t m_ChildCount;
    OffsetPtr<float> m_ChildThresholdArray;

    Blend1dDataConstant() : m_ChildCount(0) {}
    static const char* GetTypeString() { return "Blend1dDataConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The count travels with the array and has no named field of its own. The order and names
        // of these calls define the stored layout.
        TransferOffsetPtrArray(transfer, "m_ChildThresholdArray", m_ChildCount, m_ChildThresholdArray);
    }
};

// A list of child indices with its own length, so the lists held by a Blend2dDataConstant may
// differ in size.
struct MotionNeighborList
{
    uint32_t m_Count;
    OffsetPtr<uint32_t> m_NeighborArray;

    MotionNeighborList() : m_Count(0) {}
    static const char* GetTypeString() { return "MotionNeighborList"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtrArray(transfer, "m_NeighborArray", m_Count, m_NeighborArray);
    }
};

/// The meta flag of the "Vector2f" element nodes of the 2D blend data.
const TransferMetaFlags kVector2fElementMetaFlags = (TransferMetaFlags)0x200000;

/// Pair data of the ordered pair (i, j) of n children lies at j * n + i.
struct Blend2dDataConstant
{
    // Counts the positions. With n = 3 the pair (1, 2) lies at 2 * 3 + 1 = 7 and the pair (2, 1)
    // at 1 * 3 + 2 = 5, so a full pair table has 9 entries.
    uint32_t m_ChildCount;
    OffsetPtr<Vector2f> m_ChildPositionArray;
    // The derived arrays carry their own counts because they can be empty while positions exist: a
    // new object starts with all of them at 0, and PrecomputeFreeform deals only with kinds 2 and
    // 3.
    uint32_t m_ChildMagnitudeCount;
    OffsetPtr<float> m_ChildMagnitudeArray;
    uint32_t m_ChildPairVectorCount;
    OffsetPtr<Vector2f> m_ChildPairVectorArray;
    uint32_t m_ChildPairAvgMagInvCount;
    OffsetPtr<float> m_ChildPairAvgMagInvArray;
    uint32_t m_ChildNeighborListCount;
    OffsetPtr<MotionNeighborList> m_ChildNeighborListArray;

    Blend2dDataConstant()
        : m_ChildCount(0), m_ChildMagnitudeCount(0), m_ChildPairVectorCount(0), m_ChildPairAvgMagInvCount(0),
          m_ChildNeighborListCount(0) {}
    static const char* GetTypeString() { return "Blend2dDataConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtrArray(transfer, "m_ChildPositionArray", m_ChildCount, m_ChildPositionArray);
        // Concerns the array transferred just before, so it has to stay directly behind that call.
        AddLastArrayElementMetaFlags(transfer, "m_ChildPositionArray", kVector2fElementMetaFlags);
        TransferOffsetPtrArray(transfer, "m_ChildMagnitudeArray", m_ChildMagnitudeCount, m_ChildMagnitudeArray);
        TransferOffsetPtrArray(transfer, "m_ChildPairVectorArray", m_ChildPairVectorCount, m_ChildPairVectorArray);
        AddLastArrayElementMetaFlags(transfer, "m_ChildPairVectorArray", kVector2fElementMetaFlags);
        TransferOffsetPtrArray(transfer, "m_ChildPairAvgMagInvArray", m_ChildPairAvgMagInvCount,
                               m_ChildPairAvgMagInvArray);
        TransferOffsetPtrArray(transfer, "m_ChildNeighborListArray", m_ChildNeighborListCount, m_ChildNeighborListArray);
    }
};

// Here every child has its own parameter, unlike the other kinds, where all the children share the
// node's one or two parameters.
struct BlendDirectDataConstant
{
    uint32_t m_ChildCount;
    OffsetPtr<uint32_t> m_ChildBlendEventIDArray;
    bool m_NormalizedBlendValues;

    BlendDirectDataConstant() : m_ChildCount(0), m_NormalizedBlendValues(false) {}
    static const char* GetTypeString() { return "BlendDirectDataConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtrArray(transfer, "m_ChildBlendEventIDArray", m_ChildCount, m_ChildBlendEventIDArray);
        transfer.Transfer(m_NormalizedBlendValues, "m_NormalizedBlendValues");
        // Pads the stream after the one-byte bool, so that what follows starts aligned. Readers
        // and writers share this call and stay in step.
        transfer.Align();
    }
};

/// A leaf (m_ClipID not kBlendTreeNone) names a clip; an inner node weighs its children.
struct BlendTreeNodeConstant
{
    // Kept as a plain integer, so a stored number outside BlendTreeType is still read and reaches
    // GetWeights unchanged.
    uint32_t m_BlendType;
    // The parameter for x. The 1D creator takes only this one, the 2D creator takes the Y
    // parameter too, and the direct creator takes neither, since its parameters are listed per
    // child.
    uint32_t m_BlendEventID;
    uint32_t m_BlendEventYID;
    uint32_t m_ChildCount;
    // Indices into the tree's m_NodeArray, not pointers. Reordering that array without rewriting
    // these would attach the wrong children.
    OffsetPtr<uint32_t> m_ChildIndices;
    // Which of the three data blocks matters depends on m_BlendType. Transfer still passes all
    // three, so check for null before following one.
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    OffsetPtr<BlendDirectDataConstant> m_BlendDirectData;
    uint32_t m_ClipID;
    float m_Duration;
    float m_CycleOffset;
    bool m_Mirror;

    BlendTreeNodeConstant()
        : m_BlendType(kSimple1D), m_BlendEventID(kBlendTreeNone), m_BlendEventYID(kBlendTreeNone), m_ChildCount(0),
          m_ClipID(kBlendTreeNone), m_Duration(0), m_CycleOffset(0), m_Mirror(false) {}

    // Has to rise when the stored fields change in a way that readers must tell apart; the branch
    // for old data in Transfer relies on it.
    static constexpr int kVersion = 2;
    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    // Decides by the clip alone, not by the child count: clip index 0 makes a leaf, and an inner
    // node must keep kBlendTreeNone.
    bool IsLeaf() const { return m_ClipID != kBlendTreeNone; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kVersion);
        transfer.Transfer(m_BlendType, "m_BlendType");
        transfer.Transfer(m_BlendEventID, "m_BlendEventID");
        transfer.Transfer(m_BlendEventYID, "m_BlendEventYID");
        TransferOffsetPtrArray(transfer, "m_ChildIndices", m_ChildCount, m_ChildIndices);
        transfer.Transfer(m_Blend1dData, "m_Blend1dData");
        transfer.Transfer(m_Blend2dData, "m_Blend2dData");
        transfer.Transfer(m_BlendDirectData, "m_BlendDirectData");
        transfer.Transfer(m_ClipID, "m_ClipID");
        transfer.Transfer(m_Duration, "m_Duration");
        transfer.Transfer(m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(m_Mirror, "m_Mirror");
        transfer.Align();
        // Version 1 nodes kept the 1D thresholds on the node itself.
        if constexpr (TransferFunction::IsReading() && !IsBlobTransfer<TransferFunction>::value)
        {
            // Comes after the current fields, so m_Blend1dData has had its chance to be filled.
            // The constexpr test above removes the branch from writers, which therefore never emit
            // the old field.
            if (transfer.IsVersionSmallerOrEqual(1))
            {
                // Can be null. If the node then has no 1D block either, the old thresholds are not
                // read and the block stays null.
                memory::Allocator* allocator = GetTransferAllocator(transfer);
                if (m_Blend1dData.IsNull() && allocator != nullptr)
                    m_Blend1dData = allocator->template Construct<Blend1dDataConstant>();
                // Count and thresholds land in the 1D block, so the rest of the code finds old and
                // new nodes in the same shape.
                if (!m_Blend1dData.IsNull())
                    TransferOffsetPtrArray(transfer, "m_ChildThresholdArray", m_Blend1dData->m_ChildCount,
                                           m_Blend1dData->m_ChildThresholdArray);
            }
        }
    }
};

// Holds an array of pointers rather than of nodes, so a slot can be null and each node can be a
// separate allocation.
struct BlendTreeConstant
{
    uint32_t m_NodeCount;
    OffsetPtr<OffsetPtr<BlendTreeNodeConstant> > m_NodeArray;

    BlendTreeConstant() : m_NodeCount(0) {}
    static const char* GetTypeString() { return "BlendTreeConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtrArray(transfer, "m_NodeArray", m_NodeCount, m_NodeArray);
    }

    // Gives null for an empty slot, which callers have to test. The index is not checked here and
    // must be below m_NodeCount.
    const BlendTreeNodeConstant* GetNode(uint32_t i) const { return m_NodeArray[i].GetOrNull(); }
};

struct BlendTreeInput
{
    const ValueArrayConstant* m_BlendValueArrayConstant;
    const ValueArray* m_InputBlendValues;
};

/// One weighted leaf of an evaluation.
struct BlendTreeNodeOutput
{
    float m_BlendValue;       // weight
    uint32_t m_ID;            // clip index; kBlendTreeNone for a slot not used in this evaluation
    float m_TimeScale;
    bool m_Mirror;
    float m_CycleOffset;
    // Does not depend on the weights: if nodes 1 and 2 are the only leaves, node 2 has ordinal 1
    // even when node 1 weighs nothing.
    uint32_t m_LeafIndex;     // ordinal among all leaves of the tree in node order
};

// Keeps no count of used slots, so a consumer walks up to m_MaxBlendCount and tests each m_ID.
struct BlendTreeOutput
{
    BlendTreeNodeOutput* m_OutputBlendArray;
    uint32_t m_MaxBlendCount;
    float m_Duration;
};

// Scratch memory that evaluation overwrites, so two evaluations must not share one workspace at
// the same time.
struct BlendTreeWorkspace
{
    uint32_t m_Count;
    float* m_BlendArray;            // node weights
    // Holds one node's children only, so its values must be multiplied into m_BlendArray before
    // the next inner node reuses it.
    float* m_ChildBlendArray;       // child weights of the node being evaluated
    int32_t* m_ChildNeighborIndexArray;
    Vector2f* m_ChildInputVectorArray;
};

// The overloads differ by kind: this one makes a 1D node. Both arrays are read in parallel and
// need childCount entries.
BlendTreeNodeConstant* CreateBlendTreeNodeConstant(uint32_t blendEventID, uint32_t childCount, const uint32_t* childIndices,
                                                   const float* thresholds, memory::Allocator& alloc);
BlendTreeNodeConstant* CreateBlendTreeNodeConstant(uint32_t blendEventID, uint32_t blendEventYID, uint32_t blendType,
                                                   uint32_t childCount, const uint32_t* childIndices,
                                                   const Vector2f* positions, memory::Allocator& alloc);
BlendTreeNodeConstant* CreateBlendTreeNodeConstant(uint32_t childCount, const uint32_t* childIndices,
                                                   const uint32_t* childBlendEventIDs, bool normalizedBlendValues,
                                                   memory::Allocator& alloc);
BlendTreeNodeConstant* CreateBlendTreeNodeConstant(uint32_t clipIndex, float duration, bool mirror, float cycleOffset,
                                                   memory::Allocator& alloc);
void DestroyBlendTreeNodeConstant(BlendTreeNodeConstant* node, memory::Allocator& alloc);

// The order of the nodes given here sets the indices that their m_ChildIndices refer to.
BlendTreeConstant* CreateBlendTreeConstant(BlendTreeNodeConstant* const* nodes, uint32_t count, memory::Allocator& alloc);
/// A one-leaf tree playing one clip at duration factor 1.
BlendTreeConstant* CreateBlendTreeConstant(uint32_t clipIndex, memory::Allocator& alloc);
void DestroyBlendTreeConstant(BlendTreeConstant* tree, memory::Allocator& alloc);

BlendTreeInput* CreateBlendTreeInput(memory::Allocator& alloc);
void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& alloc);
BlendTreeOutput* CreateBlendTreeOutput(uint32_t slotCount, memory::Allocator& alloc);
void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& alloc);
BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t count, memory::Allocator& alloc);
void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& alloc);

float WeightForIndex(const float* thresholds, uint32_t count, uint32_t index, float x);
void GetWeights1d(const Blend1dDataConstant& data, float* weights, float x);
// The two scratch arrays correspond to m_ChildNeighborIndexArray and m_ChildInputVectorArray of
// the workspace.
void GetWeightsSimpleDirectional(const Blend2dDataConstant& data, float* weights, int32_t* neighborIndices,
                                 Vector2f* inputVectors, float x, float y, bool search = false);
float GetWeightFreeformDirectional(const Blend2dDataConstant& data, const Vector2f* inputVectors, uint32_t i,
                                   uint32_t j, const Vector2f& blendPosition);
void GetWeightsFreeformDirectional(const Blend2dDataConstant& data, float* weights, int32_t* neighborIndices,
                                   Vector2f* inputVectors, float x, float y, bool search = false);
void GetWeightsFreeformCartesian(const Blend2dDataConstant& data, float* weights, int32_t* neighborIndices,
                                 Vector2f* inputVectors, float x, float y, bool search = false);
// Gets parameter IDs but no value array, so the values have to reach it in weights.
void GetWeightsDirect(const BlendDirectDataConstant& data, float* weights);
/// Weights of the node's children by its kind; an unknown kind writes nothing.
void GetWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* weights, float x, float y);
/// Magnitudes, pair data and neighbour lists of a freeform node (kind 2 or 3).
void PrecomputeFreeform(uint32_t blendType, Blend2dDataConstant& data, memory::Allocator& alloc);

// With a root weight of 1 and children at 0.25 and 0.75, an even split below the second child
// gives its two leaves 0.375 each, and the three leaves add up to 1. A parent must be weighed
// before its children.
void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                       BlendTreeWorkspace& workspace, const AnimationSet* animationSet);

uint32_t GetMaxBlendCount(const BlendTreeConstant& tree, const BlendTreeNodeConstant& node);
uint32_t GetMaxBlendCount(const BlendTreeConstant& tree);
// Takes the node array as well, because child indices mean nothing without it.
void GetAllBlendValue(uint32_t nodeIndex, const OffsetPtr<BlendTreeNodeConstant>* nodes, std::vector<uint32_t>& ids);
void GetAllBlendValue(const BlendTreeConstant& tree, std::vector<uint32_t>& ids);
}
}
