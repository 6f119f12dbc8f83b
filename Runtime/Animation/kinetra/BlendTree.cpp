/*
 * Turns parameter values into a weighted list of clips by walking a tree of blend nodes, and also
 * builds, frees and measures such trees. The creation functions copy their input arrays into
 * records taken from an allocator, and the freeform 2D kinds also get pair tables and neighbour
 * lists computed ahead of time. Evaluation passes weights from node 0 down to the leaves in one
 * sweep over the node array, so a parent must have a lower index than its children. Weights,
 * angles and offsets go through a workspace the caller supplies, and the result goes to output
 * slots of fixed number.
 */
#include "Runtime/Animation/kinetra/BlendTree.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/kinetra/AnimationSet.h"
#include "Runtime/Animation/kinetra/ClipMuscle.h"

namespace kinetra
{
namespace animation
{
namespace
{
// 1 / pi; it turns an angle in radians into a fraction of half a turn.
const float kInvPi = 0.31830987f;

// The caller keeps its own array; the copy belongs to the node or data record and is released
// through FreeTreeArray.
template<class T>
T* CopyArray(const T* source, uint32_t count, memory::Allocator& alloc)
{
    T* copy = alloc.AllocateArray<T>(count);
    for (uint32_t i = 0; i < count; ++i)
        copy[i] = source[i];
    return copy;
}

// Clears the pointer after freeing, so a second call on the same field does nothing.
template<class T>
void FreeTreeArray(OffsetPtr<T>& array, memory::Allocator& alloc)
{
    if (!array.IsNull())
        alloc.Deallocate(array.Get());
    array = nullptr;
}

inline float Dot2(const Vector2f& a, const Vector2f& b) { return a.x * b.x + a.y * b.y; }
inline float Length(const Vector2f& a) { return std::sqrt(Dot2(a, a)); }
// An exact comparison without tolerance: a child at (0.0001, 0) still counts as having a
// direction.
inline bool IsZero(const Vector2f& a) { return a.x == 0.0f && a.y == 0.0f; }

/// Signed angle from a to b (neither zero), in radians.
float SignedAngle(const Vector2f& a, float lengthA, const Vector2f& b, float lengthB)
{
    float c = Dot2(a, b) / (lengthA * lengthB);
    // Rounding can push the cosine of two parallel vectors just past 1 or -1, where acos returns
    // NaN, hence the clamp.
    float angle = std::acos(std::min(1.0f, std::max(-1.0f, c)));
    // The cross product gives the sign: from (1, 0) to (0, 1) it is 1 and the angle is +pi/2, to
    // (0, -1) it is -1 and the angle is -pi/2. Exactly opposite vectors have cross product 0 and
    // give +pi.
    return a.x * b.y - a.y * b.x < 0.0f ? -angle : angle;
}

/// The pair loop of the freeform kinds. Without search: the weight of each
/// child over its neighbour list. With search: over every other child, and the
/// neighbour index of each child is the last j that lowered its weight (-1
/// once a pair excludes the child); no weight is written.
template<class PairFunction>
void FreeformWeightLoop(const Blend2dDataConstant& data, float* weights, int32_t* neighborIndices, const float* start,
                        bool search, bool inclusiveCut, PairFunction pair)
{
    const uint32_t n = data.m_ChildCount;
    for (uint32_t i = 0; i < n; ++i)
    {
        // Callers pass the same array as start and weights. That works because start[i] is read
        // here before weights[i] is written, and the pair functions read no weights.
        float w = start[i];
        if (search)
        {
            int32_t neighbor = -1;
            for (uint32_t j = 0; j < n; ++j)
            {
                if (j == i)
                    continue;
                float h;
                // The pair function returns false for a pair without a usable value, which then
                // constrains nothing.
                if (!pair(i, j, h))
                    continue;
                if (h <= 0.0f)
                {
                    neighbor = -1;
                    break;
                }
                // The strict comparison keeps the lower index on a tie, and a child j that never
                // gets below the starting weight is not recorded.
                if (h < w)
                {
                    w = h;
                    neighbor = (int32_t)j;
                }
            }
            neighborIndices[i] = neighbor;
            continue;
        }
        // Without neighbour lists each child keeps its starting weight.
        if (!data.m_ChildNeighborListArray.IsNull())
        {
            const MotionNeighborList& list = data.m_ChildNeighborListArray[i];
            for (uint32_t k = 0; k < list.m_Count; ++k)
            {
                uint32_t j = list.m_NeighborArray[k];
                // Skips a stored index that would read outside the child arrays.
                if (j == i || j >= n)
                    continue;
                float h;
                if (!pair(i, j, h))
                    continue;
                // Both forms end at weight 0 when h is exactly 0: the inclusive one stops at once,
                // the other gets there through the min below.
                if (inclusiveCut ? h <= 0.0f : h < 0.0f)
                {
                    w = 0.0f;
                    break;
                }
                w = std::min(w, h);
            }
        }
        weights[i] = w;
    }
}
}

// Builds a 1D node. The thresholds run parallel to childIndices and must ascend, since
// GetWeights1d takes the first and last as the range of the input.
BlendTreeNodeConstant* CreateBlendTreeNodeConstant(uint32_t blendEventID, uint32_t childCount, const uint32_t* childIndices,
                                                   const float* thresholds, memory::Allocator& alloc)
{
    BlendTreeNodeConstant* node = alloc.Construct<BlendTreeNodeConstant>();
    node->m_BlendType = kSimple1D;
    node->m_BlendEventID = blendEventID;
    node->m_ChildCount = childCount;
    node->m_ChildIndices = CopyArray(childIndices, childCount, alloc);
    Blend1dDataConstant* data = alloc.Construct<Blend1dDataConstant>();
    data->m_ChildCount = childCount;
    data->m_ChildThresholdArray = CopyArray(thresholds, childCount, alloc);
    node->m_Blend1dData = data;
    return node;
}

// Builds one of the 2D kinds; positions run parallel to childIndices. The simple directional kind
// needs just the positions, while the freeform kinds get their tables filled before the node is
// returned.
BlendTreeNodeConstant* CreateBlendTreeNodeConstant(uint32_t blendEventID, uint32_t blendEventYID, uint32_t blendType,
                                                   uint32_t childCount, const uint32_t* childIndices,
                                                   const Vector2f* positions, memory::Allocator& alloc)
{
    BlendTreeNodeConstant* node = alloc.Construct<BlendTreeNodeConstant>();
    node->m_BlendType = blendType;
    node->m_BlendEventID = blendEventID;
    node->m_BlendEventYID = blendEventYID;
    node->m_ChildCount = childCount;
    node->m_ChildIndices = CopyArray(childIndices, childCount, alloc);
    Blend2dDataConstant* data = alloc.Construct<Blend2dDataConstant>();
    data->m_ChildCount = childCount;
    data->m_ChildPositionArray = CopyArray(positions, childCount, alloc);
    // Only the directional kind compares distances from the origin, so only it stores the length
    // of each position.
    if (blendType == kFreeformDirectional2D)
    {
        data->m_ChildMagnitudeCount = childCount;
        data->m_ChildMagnitudeArray = alloc.AllocateArray<float>(childCount);
    }
    if (blendType == kFreeformDirectional2D || blendType == kFreeformCartesian2D)
    {
        // One entry for each ordered pair of children; the entry from child i to child j is at j *
        // childCount + i.
        const uint32_t pairs = childCount * childCount;
        data->m_ChildPairVectorCount = pairs;
        data->m_ChildPairVectorArray = alloc.AllocateArray<Vector2f>(pairs);
        data->m_ChildPairAvgMagInvCount = pairs;
        data->m_ChildPairAvgMagInvArray = alloc.AllocateArray<float>(pairs);
        data->m_ChildNeighborListCount = childCount;
        data->m_ChildNeighborListArray = alloc.AllocateArray<MotionNeighborList>(childCount);
    }
    node->m_Blend2dData = data;
    // Has to come after the arrays are attached: it reads the positions and writes into the tables
    // through the data record.
    if (blendType == kFreeformDirectional2D || blendType == kFreeformCartesian2D)
        PrecomputeFreeform(blendType, *data, alloc);
    return node;
}

// Builds a direct node, where each child is weighted by a parameter of its own; childBlendEventIDs
// runs parallel to childIndices.
BlendTreeNodeConstant* CreateBlendTreeNodeConstant(uint32_t childCount, const uint32_t* childIndices,
                                                   const uint32_t* childBlendEventIDs, bool normalizedBlendValues,
                                                   memory::Allocator& alloc)
{
    BlendTreeNodeConstant* node = alloc.Construct<BlendTreeNodeConstant>();
    node->m_BlendType = kDirectBlend;
    node->m_ChildCount = childCount;
    node->m_ChildIndices = CopyArray(childIndices, childCount, alloc);
    BlendDirectDataConstant* data = alloc.Construct<BlendDirectDataConstant>();
    data->m_ChildCount = childCount;
    data->m_ChildBlendEventIDArray = CopyArray(childBlendEventIDs, childCount, alloc);
    data->m_NormalizedBlendValues = normalizedBlendValues;
    node->m_BlendDirectData = data;
    return node;
}

// Builds a leaf that plays one clip. The duration is a factor on the clip's length, not seconds: 2
// makes evaluation report a time scale of 0.5.
BlendTreeNodeConstant* CreateBlendTreeNodeConstant(uint32_t clipIndex, float duration, bool mirror, float cycleOffset,
                                                   memory::Allocator& alloc)
{
    BlendTreeNodeConstant* node = alloc.Construct<BlendTreeNodeConstant>();
    node->m_ClipID = clipIndex;
    node->m_Duration = duration;
    node->m_Mirror = mirror;
    node->m_CycleOffset = cycleOffset;
    return node;
}

// Frees the node with its arrays and data records, inner arrays first because their pointers live
// in the records. Child nodes are known just by index and are left to DestroyBlendTreeConstant.
void DestroyBlendTreeNodeConstant(BlendTreeNodeConstant* node, memory::Allocator& alloc)
{
    if (node == nullptr)
        return;
    FreeTreeArray(node->m_ChildIndices, alloc);
    if (Blend1dDataConstant* data = node->m_Blend1dData.GetOrNull())
    {
        FreeTreeArray(data->m_ChildThresholdArray, alloc);
        alloc.Deallocate(data);
    }
    if (Blend2dDataConstant* data = node->m_Blend2dData.GetOrNull())
    {
        FreeTreeArray(data->m_ChildPositionArray, alloc);
        FreeTreeArray(data->m_ChildMagnitudeArray, alloc);
        FreeTreeArray(data->m_ChildPairVectorArray, alloc);
        FreeTreeArray(data->m_ChildPairAvgMagInvArray, alloc);
        // Each list owns a separate array, so these go before the array of lists that holds their
        // pointers.
        if (!data->m_ChildNeighborListArray.IsNull())
        {
            for (uint32_t i = 0; i < data->m_ChildNeighborListCount; ++i)
                FreeTreeArray(data->m_ChildNeighborListArray[i].m_NeighborArray, alloc);
        }
        FreeTreeArray(data->m_ChildNeighborListArray, alloc);
        alloc.Deallocate(data);
    }
    if (BlendDirectDataConstant* data = node->m_BlendDirectData.GetOrNull())
    {
        FreeTreeArray(data->m_ChildBlendEventIDArray, alloc);
        alloc.Deallocate(data);
    }
    alloc.Deallocate(node);
}

// The tree takes over the nodes, which DestroyBlendTreeConstant later frees, but not the pointer
// array passed in. Node 0 is the root, and children must come after their parents.
BlendTreeConstant* CreateBlendTreeConstant(BlendTreeNodeConstant* const* nodes, uint32_t count, memory::Allocator& alloc)
{
    BlendTreeConstant* tree = alloc.Construct<BlendTreeConstant>();
    tree->m_NodeCount = count;
    OffsetPtr<BlendTreeNodeConstant>* array = alloc.AllocateArray<OffsetPtr<BlendTreeNodeConstant> >(count);
    for (uint32_t i = 0; i < count; ++i)
        array[i] = nodes[i];
    tree->m_NodeArray = array;
    return tree;
}

// A tree of a single leaf. As the root it has weight 1, so evaluation yields the clip at full
// weight, at time scale 1 and without mirroring.
BlendTreeConstant* CreateBlendTreeConstant(uint32_t clipIndex, memory::Allocator& alloc)
{
    BlendTreeNodeConstant* leaf = CreateBlendTreeNodeConstant(clipIndex, 1.0f, false, 0.0f, alloc);
    return CreateBlendTreeConstant(&leaf, 1, alloc);
}

void DestroyBlendTreeConstant(BlendTreeConstant* tree, memory::Allocator& alloc)
{
    if (tree == nullptr)
        return;
    for (uint32_t i = 0; i < tree->m_NodeCount; ++i)
        DestroyBlendTreeNodeConstant(tree->m_NodeArray[i].GetOrNull(), alloc);
    FreeTreeArray(tree->m_NodeArray, alloc);
    alloc.Deallocate(tree);
}

// The input borrows its two pointers and the caller sets them before evaluation. While the values
// are null, parameter reads fail and the children of blend nodes get weight 0.
BlendTreeInput* CreateBlendTreeInput(memory::Allocator& alloc)
{
    BlendTreeInput* input = alloc.Construct<BlendTreeInput>();
    input->m_BlendValueArrayConstant = nullptr;
    input->m_InputBlendValues = nullptr;
    return input;
}

// Frees the record alone, as the value arrays it points to are not its own.
void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& alloc)
{
    if (input != nullptr)
        alloc.Deallocate(input);
}

// slotCount limits how many leaves one evaluation can report; further leaves with weight are
// dropped.
BlendTreeOutput* CreateBlendTreeOutput(uint32_t slotCount, memory::Allocator& alloc)
{
    BlendTreeOutput* output = alloc.Construct<BlendTreeOutput>();
    output->m_MaxBlendCount = slotCount;
    output->m_Duration = 0.0f;
    output->m_OutputBlendArray = alloc.AllocateArray<BlendTreeNodeOutput>(slotCount);
    for (uint32_t i = 0; i < slotCount; ++i)
        output->m_OutputBlendArray[i] = BlendTreeNodeOutput{0.0f, 0u, 1.0f, false, 0.0f, 0u};
    return output;
}

void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& alloc)
{
    if (output == nullptr)
        return;
    if (output->m_OutputBlendArray != nullptr)
        alloc.Deallocate(output->m_OutputBlendArray);
    alloc.Deallocate(output);
}

// The count has to cover the number of nodes, since m_BlendArray is indexed by node, and also the
// largest child count of a node, since the other three arrays are indexed by child.
BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t count, memory::Allocator& alloc)
{
    BlendTreeWorkspace* workspace = alloc.Construct<BlendTreeWorkspace>();
    workspace->m_Count = count;
    workspace->m_BlendArray = alloc.AllocateArray<float>(count);
    workspace->m_ChildBlendArray = alloc.AllocateArray<float>(count);
    workspace->m_ChildNeighborIndexArray = alloc.AllocateArray<int32_t>(count);
    workspace->m_ChildInputVectorArray = alloc.AllocateArray<Vector2f>(count);
    // The input vectors are not set here, because the freeform functions fill them for every child
    // before reading them.
    for (uint32_t i = 0; i < count; ++i)
    {
        workspace->m_BlendArray[i] = 0.0f;
        workspace->m_ChildBlendArray[i] = 0.0f;
        workspace->m_ChildNeighborIndexArray[i] = 0;
    }
    return workspace;
}

void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& alloc)
{
    if (workspace == nullptr)
        return;
    if (workspace->m_BlendArray != nullptr)
        alloc.Deallocate(workspace->m_BlendArray);
    if (workspace->m_ChildBlendArray != nullptr)
        alloc.Deallocate(workspace->m_ChildBlendArray);
    if (workspace->m_ChildNeighborIndexArray != nullptr)
        alloc.Deallocate(workspace->m_ChildNeighborIndexArray);
    if (workspace->m_ChildInputVectorArray != nullptr)
        alloc.Deallocate(workspace->m_ChildInputVectorArray);
    alloc.Deallocate(workspace);
}

// Weight of child i on a piecewise linear scale: 1 at its own threshold, falling to 0 at the
// neighbouring ones. With thresholds 0, 1, 3 and x = 2, child 0 gets 0 because x is past 1, child
// 1 gets (2 - 3) / (1 - 3) = 0.5 and child 2 gets (2 - 1) / (3 - 1) = 0.5.
float WeightForIndex(const float* t, uint32_t count, uint32_t i, float x)
{
    if (x >= t[i])
    {
        if (i + 1 == count)
            return 1.0f;
        if (x > t[i + 1])
            return 0.0f;
        // Here x lies between two equal thresholds and so equals both; the division below would be
        // 0 / 0.
        if (t[i] == t[i + 1])
            return 1.0f;
        return (x - t[i + 1]) / (t[i] - t[i + 1]);
    }
    if (i == 0)
        return 1.0f;
    if (t[i - 1] > x)
        return 0.0f;
    if (t[i] == t[i - 1])
        return 1.0f;
    return (x - t[i - 1]) / (t[i] - t[i - 1]);
}

void GetWeights1d(const Blend1dDataConstant& data, float* weights, float x)
{
    const uint32_t n = data.m_ChildCount;
    // Must come before the clamp, which reads the first and last threshold.
    if (n == 0)
        return;
    const float* t = data.m_ChildThresholdArray.Get();
    // Outside the thresholds the nearest end child gets the full weight: with 0, 1, 3 an input of
    // 5 becomes 3.
    x = std::min(std::max(x, t[0]), t[n - 1]);
    for (uint32_t i = 0; i < n; ++i)
        weights[i] = WeightForIndex(t, n, i, x);
}

// Picks the child closest in direction on each side of the input and splits the weight between
// these two and the centre by the input's place in the triangle they form with the origin. The
// unnamed parameters just keep the signature in line with the freeform functions.
void GetWeightsSimpleDirectional(const Blend2dDataConstant& data, float* weights, int32_t*, Vector2f*, float x, float y,
                                 bool)
{
    const uint32_t n = data.m_ChildCount;
    for (uint32_t i = 0; i < n; ++i)
        weights[i] = 0.0f;
    if (n == 0)
        return;
    if (n == 1)
    {
        weights[0] = 1.0f;
        return;
    }
    const Vector2f* p = data.m_ChildPositionArray.Get();
    int32_t origin = -1;
    // An input at the origin has no direction to compare: the first child placed there takes
    // everything, otherwise all children share equally.
    if (x == 0.0f && y == 0.0f)
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            if (IsZero(p[i]))
            {
                weights[i] = 1.0f;
                return;
            }
        }
        for (uint32_t i = 0; i < n; ++i)
            weights[i] = 1.0f / (float)n;
        return;
    }

    int32_t winnerA = -1, winnerB = -1;
    float bestA = -100000.0f, bestB = -100000.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        if (IsZero(p[i]))
        {
            if (origin >= 0)
                return; // a second child at the origin: every weight stays 0
            origin = (int32_t)i;
            continue;
        }
        // Dividing by the length makes the dot product depend on direction alone, so a distant
        // child does not win over one that is better aligned.
        const Vector2f d = p[i] / Length(p[i]);
        const float dot = d.x * x + d.y * y;
        // A positive cross product means the child lies clockwise from the input. Group A holds
        // those children; group B holds the rest, including a child exactly in line with the
        // input.
        if (d.x * y - d.y * x > 0.0f)
        {
            if (dot > bestA)
            {
                bestA = dot;
                winnerA = (int32_t)i;
            }
        }
        else if (dot > bestB)
        {
            bestB = dot;
            winnerB = (int32_t)i;
        }
    }

    // If either side has no winner, the whole weight stays with the centre.
    float wc = 1.0f;
    if (winnerA >= 0 && winnerB >= 0)
    {
        const Vector2f a = p[winnerA];
        const Vector2f b = p[winnerB];
        // Solves input = wa * a + wb * b. With a = (1, 0), b = (0, 1) and input (0.25, 0.5), det
        // is 1, wa is 0.25, wb is 0.5 and the centre keeps 0.25.
        const float det = a.x * b.y - a.y * b.x;
        float wa = (b.y * x - b.x * y) / det;
        float wb = (a.x * y - a.y * x) / det;
        wc = 1.0f - wa - wb;
        // The input is past the line between the two winners, so their weights are scaled to sum
        // to 1. With the same children, input (1, 1) gives 1 and 1, which become 0.5 each.
        if (wc < 0.0f)
        {
            const float sum = wa + wb;
            wa /= sum;
            wb /= sum;
            wc = 0.0f;
        }
        else if (wc > 1.0f)
        {
            // wa + wb is negative here: seen from the line through the two winners, the input lies
            // beyond the origin, so neither gets a weight of its own.
            wa = wb = 0.0f;
            wc = 1.0f;
        }
        weights[winnerA] = wa;
        weights[winnerB] = wb;
    }
    if (origin >= 0)
    {
        weights[origin] = wc;
    }
    else
    {
        // With no child at the origin the centre's weight is spread over all children, the two
        // winners included. For two children with 0.25 and 0.5 and a centre of 0.25, each gains
        // 0.125, giving 0.375 and 0.625.
        const float share = wc / (float)n;
        for (uint32_t i = 0; i < n; ++i)
            weights[i] += share;
    }
}

// How far the input is from child i towards child j, in angle and relative length: 1 at child i, 0
// at child j, below 0 past it. For i = (1, 0), j = (3, 0) and input (2, 0), the pair is (0, 1) and
// s is 0.5, so the result is 1 - (1 * 0.5 * 1) / 1 = 0.5.
float GetWeightFreeformDirectional(const Blend2dDataConstant& data, const Vector2f* inputVectors, uint32_t i, uint32_t j,
                                   const Vector2f& blendPosition)
{
    const uint32_t n = data.m_ChildCount;
    const uint32_t k = j * n + i;
    const Vector2f pair = data.m_ChildPairVectorArray[k];
    const float s = data.m_ChildPairAvgMagInvArray[k];
    const Vector2f v = inputVectors[i];
    const Vector2f* p = data.m_ChildPositionArray.Get();
    float qx = pair.x;
    float ux = v.x;
    // A point at the origin has no angle, so one is borrowed. With child i there the pair takes
    // the angle from j to the input, with child j there the angle from i to the input, and with
    // the input there ux takes the whole pair angle. Two children in the same direction have
    // pair.x 0, which makes ux 0 and drops the angle.
    if (IsZero(p[i]))
        qx = inputVectors[j].x;
    else if (IsZero(p[j]))
        qx = v.x;
    else if (pair.x == 0.0f || IsZero(blendPosition))
        ux = pair.x;
    return 1.0f - (ux * qx + v.y * s * pair.y) / (qx * qx + pair.y * pair.y);
}

// Blends by direction and distance from the origin: each child starts with a weight from its angle
// to the input, which its neighbours can then lower. With search set, only neighborIndices is a
// result, and the weights hold just the starting values.
void GetWeightsFreeformDirectional(const Blend2dDataConstant& data, float* weights, int32_t* neighborIndices,
                                   Vector2f* inputVectors, float x, float y, bool search)
{
    const uint32_t n = data.m_ChildCount;
    if (n == 0)
        return;
    const Vector2f b(x, y);
    const float m = Length(b);
    const Vector2f* p = data.m_ChildPositionArray.Get();
    const float* magnitudes = data.m_ChildMagnitudeArray.GetOrNull();
    // The starting weight of each child goes through the weight array itself.
    for (uint32_t i = 0; i < n; ++i)
    {
        const float mi = magnitudes != nullptr ? magnitudes[i] : Length(p[i]);
        float a = 0.0f;
        // SignedAngle divides by both lengths, so the angle stays 0 when the child or the input is
        // at the origin.
        if (!IsZero(b) && !IsZero(p[i]))
            a = SignedAngle(p[i], mi, b, m);
        inputVectors[i] = Vector2f(a, m - mi);
        // 1 in the child's own direction, 0.5 a quarter turn away and about 0 in the opposite
        // direction.
        weights[i] = 1.0f - std::fabs(a) * kInvPi;
    }
    const float* scales = data.m_ChildPairAvgMagInvArray.Get();
    FreeformWeightLoop(data, weights, neighborIndices, weights, search, true, [&](uint32_t i, uint32_t j, float& h) {
        // Two children at the origin: the pair does not constrain either one.
        if (!std::isfinite(scales[j * n + i]))
            return false;
        h = GetWeightFreeformDirectional(data, inputVectors, i, j, b);
        // Two children at one point away from the origin can give 0 / 0; such a pair is skipped.
        return !std::isnan(h);
    });
    if (search)
        return;
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
        sum += weights[i];
    // When every child has been cut to 0, equal shares take the place of a division by 0.
    if (sum > 0.0f)
    {
        for (uint32_t i = 0; i < n; ++i)
            weights[i] /= sum;
    }
    else
    {
        for (uint32_t i = 0; i < n; ++i)
            weights[i] = 1.0f / (float)n;
    }
}

// Blends by position: a child's weight is the lowest value its neighbours leave it, starting from
// 1, then normalized. With children at x = 0 and x = 2 and an input at 0.5, the first gets 1 - (2
// * 0.5) * 0.25 = 0.75 and the second 1 - (-2 * -1.5) * 0.25 = 0.25.
void GetWeightsFreeformCartesian(const Blend2dDataConstant& data, float* weights, int32_t* neighborIndices,
                                 Vector2f* inputVectors, float x, float y, bool search)
{
    const uint32_t n = data.m_ChildCount;
    if (n == 0)
        return;
    const Vector2f b(x, y);
    const Vector2f* p = data.m_ChildPositionArray.Get();
    for (uint32_t i = 0; i < n; ++i)
    {
        inputVectors[i] = b - p[i];
        weights[i] = 1.0f;
    }
    const Vector2f* pairs = data.m_ChildPairVectorArray.Get();
    const float* scales = data.m_ChildPairAvgMagInvArray.Get();
    FreeformWeightLoop(data, weights, neighborIndices, weights, search, false, [&](uint32_t i, uint32_t j, float& h) {
        const uint32_t k = j * n + i;
        // Two children at the same position: the pair does not constrain either one.
        if (!std::isfinite(scales[k]))
            return false;
        // Projects the input's offset from child i onto the line to child j; the stored scale is 1
        // / squared distance, which makes the value 0 at child j.
        h = 1.0f - Dot2(pairs[k], inputVectors[i]) * scales[k];
        return true;
    });
    if (search)
        return;
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
        sum += weights[i];
    // Unlike the directional kind, a sum of 0 is not replaced by equal shares.
    if (sum > 0.0f)
    {
        for (uint32_t i = 0; i < n; ++i)
            weights[i] /= sum;
    }
}

void GetWeightsDirect(const BlendDirectDataConstant& data, float* weights)
{
    for (uint32_t i = 0; i < data.m_ChildCount; ++i)
        weights[i] = 0.0f;
}

// Picks the weight function for the node's kind. If the data record is null or the kind unknown,
// weights is left untouched, which is why EvaluateBlendTree zeroes it beforehand.
void GetWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* weights, float x, float y)
{
    switch (node.m_BlendType)
    {
        case kSimple1D:
            if (!node.m_Blend1dData.IsNull())
                GetWeights1d(*node.m_Blend1dData, weights, x);
            break;
        case kSimpleDirectional2D:
            if (!node.m_Blend2dData.IsNull())
                GetWeightsSimpleDirectional(*node.m_Blend2dData, weights, workspace.m_ChildNeighborIndexArray,
                                            workspace.m_ChildInputVectorArray, x, y, false);
            break;
        case kFreeformDirectional2D:
            if (!node.m_Blend2dData.IsNull())
                GetWeightsFreeformDirectional(*node.m_Blend2dData, weights, workspace.m_ChildNeighborIndexArray,
                                              workspace.m_ChildInputVectorArray, x, y, false);
            break;
        case kFreeformCartesian2D:
            if (!node.m_Blend2dData.IsNull())
                GetWeightsFreeformCartesian(*node.m_Blend2dData, weights, workspace.m_ChildNeighborIndexArray,
                                            workspace.m_ChildInputVectorArray, x, y, false);
            break;
        // Direct weights come from parameters rather than from x and y, and EvaluateBlendTree
        // works them out itself.
        case kDirectBlend:
            for (uint32_t i = 0; i < node.m_ChildCount; ++i)
                weights[i] = 0.0f;
            break;
        default:
            break;
    }
}

// Fills the pair tables, then samples the plane to find which children ever limit each other, so
// that evaluation can go through short lists instead of all pairs. The positions and the table
// arrays must already be in place.
void PrecomputeFreeform(uint32_t blendType, Blend2dDataConstant& data, memory::Allocator& alloc)
{
    if (blendType != kFreeformDirectional2D && blendType != kFreeformCartesian2D)
        return;
    const uint32_t n = data.m_ChildCount;
    if (n == 0)
        return;
    const Vector2f* p = data.m_ChildPositionArray.Get();
    Vector2f* pairs = data.m_ChildPairVectorArray.Get();
    float* scales = data.m_ChildPairAvgMagInvArray.Get();

    if (blendType == kFreeformDirectional2D)
    {
        float* magnitudes = data.m_ChildMagnitudeArray.Get();
        for (uint32_t i = 0; i < n; ++i)
            magnitudes[i] = Length(p[i]);
        for (uint32_t i = 0; i < n; ++i)
        {
            for (uint32_t j = 0; j < n; ++j)
            {
                const uint32_t k = j * n + i;
                const float mi = magnitudes[i], mj = magnitudes[j];
                // The inverse of the mean length, which makes length differences relative: lengths
                // 1 and 3 give s = 0.5 and a difference of 1. Two children at the origin give
                // infinity, which the weight function tests for.
                const float s = 2.0f / (mi + mj);
                scales[k] = s;
                // A child at the origin has no angle to store; GetWeightFreeformDirectional
                // supplies one from the input.
                if (mi == 0.0f || mj == 0.0f)
                    pairs[k] = Vector2f(0.0f, (mj - mi) * s);
                else
                    pairs[k] = Vector2f(SignedAngle(p[i], mi, p[j], mj), (mj - mi) * s);
            }
        }
    }
    else
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            for (uint32_t j = 0; j < n; ++j)
            {
                const uint32_t k = j * n + i;
                pairs[k] = p[j] - p[i];
                // Infinite for a child paired with itself or with one at the same position. The
                // pair loop skips the first, the isfinite test the second.
                scales[k] = 1.0f / Dot2(pairs[k], pairs[k]);
            }
        }
    }

    Vector2f minimum(10000.0f, 10000.0f), maximum(-10000.0f, -10000.0f);
    for (uint32_t i = 0; i < n; ++i)
    {
        minimum = Vector2f(std::min(minimum.x, p[i].x), std::min(minimum.y, p[i].y));
        maximum = Vector2f(std::max(maximum.x, p[i].x), std::max(maximum.y, p[i].y));
    }
    // Widens the sampled area by half its extent on each side, so that inputs outside the children
    // are covered too: positions from 0 to 2 are sampled from -1 to 3. It is computed before
    // either bound moves.
    const Vector2f half = (maximum - minimum) * 0.5f;
    minimum -= half;
    maximum += half;

    // Scratch: weights, neighbour indices, input vectors and the n x n pair flags.
    const size_t scratchSize = (size_t)n * (sizeof(float) + sizeof(int32_t) + sizeof(Vector2f)) + (size_t)n * n;
    alignas(16) uint8_t stackScratch[2000];
    // With an 8-byte Vector2f, n children need 16n + n * n bytes: 37 children take 1961 and fit on
    // the stack, 38 take 2052 and go to the temporary allocator.
    uint8_t* scratch = scratchSize < sizeof(stackScratch)
        ? stackScratch
        : static_cast<uint8_t*>(memory::EngineAllocate(scratchSize, 16, kMemTempAlloc));
    // The four arrays share one block, with the byte flags last because they need no alignment.
    Vector2f* inputVectors = reinterpret_cast<Vector2f*>(scratch);
    float* weights = reinterpret_cast<float*>(scratch + (size_t)n * sizeof(Vector2f));
    int32_t* neighbors = reinterpret_cast<int32_t*>(scratch + (size_t)n * (sizeof(Vector2f) + sizeof(float)));
    uint8_t* flags = scratch + (size_t)n * (sizeof(Vector2f) + sizeof(float) + sizeof(int32_t));
    // Sampling only ever sets flags to 1, so they have to start at 0.
    std::memset(flags, 0, (size_t)n * n);

    // Samples a grid of 101 by 101 points. Each sample compares up to n * n pairs, so the cost
    // grows with the square of the child count.
    for (int iu = 0; iu <= 100; ++iu)
    {
        const float u = (float)iu * 0.01f;
        for (int iv = 0; iv <= 100; ++iv)
        {
            const float v = (float)iv * 0.01f;
            const float x = maximum.x * u + minimum.x * (1.0f - u);
            const float y = maximum.y * v + minimum.y * (1.0f - v);
            if (blendType == kFreeformDirectional2D)
                GetWeightsFreeformDirectional(data, weights, neighbors, inputVectors, x, y, true);
            else
                GetWeightsFreeformCartesian(data, weights, neighbors, inputVectors, x, y, true);
            for (uint32_t i = 0; i < n; ++i)
            {
                // Marks child j as a neighbour of child i if it set the lowest weight at one
                // sample at least. The flags are indexed i * n + j, the other way round from the
                // pair tables.
                if (neighbors[i] >= 0)
                    flags[(size_t)i * n + (uint32_t)neighbors[i]] = 1;
            }
        }
    }

    MotionNeighborList* lists = data.m_ChildNeighborListArray.Get();
    for (uint32_t i = 0; i < n; ++i)
    {
        MotionNeighborList& list = lists[i];
        // Releases the list of an earlier run, so the entries must hold null or a valid array on
        // entry.
        FreeTreeArray(list.m_NeighborArray, alloc);
        uint32_t count = 0;
        for (uint32_t j = 0; j < n; ++j)
            count += flags[(size_t)i * n + j];
        list.m_Count = count;
        // A child that nothing limits keeps a null array; its count of 0 keeps the pair loop from
        // reading it.
        if (count == 0)
            continue;
        uint32_t* neighborArray = alloc.AllocateArray<uint32_t>(count);
        uint32_t written = 0;
        for (uint32_t j = 0; j < n; ++j)
        {
            // Scanning j upwards leaves each list in ascending order without duplicates.
            if (flags[(size_t)i * n + j])
                neighborArray[written++] = j;
        }
        list.m_NeighborArray = neighborArray;
    }

    // Only a block from the temporary allocator is handed back.
    if (scratch != stackScratch)
        memory::EngineDeallocate(scratch, kMemTempAlloc);
}

namespace
{
/// The float value of a parameter; false when the id is not a parameter.
bool ReadBlendValue(const BlendTreeInput& input, uint32_t id, float& value)
{
    // On failure value is left as it was, so callers set it to 0 first.
    if (id == kBlendTreeNone || input.m_InputBlendValues == nullptr)
        return false;
    // Two steps: the id gives an entry in the value description, and that entry's m_Index gives
    // the slot in the float array.
    const int32_t index = FindValueIndex(input.m_BlendValueArrayConstant, id);
    if (index < 0)
        return false;
    const uint32_t slot = input.m_BlendValueArrayConstant->m_ValueArray[(uint32_t)index].m_Index;
    if (slot >= input.m_InputBlendValues->m_FloatCount)
        return false;
    value = input.m_InputBlendValues->m_FloatValues[slot];
    return true;
}

// Stop time minus start time; 0 when the set, the clip or its runtime data is missing or the index
// is out of range.
float ClipLength(const AnimationSet* set, uint32_t clipIndex)
{
    if (set == nullptr || clipIndex >= set->m_ClipCount || set->m_ClipConstant[clipIndex].m_Clip == nullptr)
        return 0.0f;
    const ClipMuscleConstant* constant = set->m_ClipConstant[clipIndex].m_Clip->GetRuntimeAsset();
    return constant != nullptr ? constant->m_StopTime - constant->m_StartTime : 0.0f;
}
}

// Computes each node's weight as its parent's weight times its share, and writes the leaves with a
// positive weight to the output slots along with the blended duration.
void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                       BlendTreeWorkspace& workspace, const AnimationSet* animationSet)
{
    // Clears the ids of all slots first, so those not filled below read as empty; their other
    // fields keep earlier values.
    for (uint32_t i = 0; i < output.m_MaxBlendCount; ++i)
        output.m_OutputBlendArray[i].m_ID = kBlendTreeNone;
    output.m_Duration = 0.0f;
    // Nothing can be weighted here; the duration is set to 1 rather than left at 0.
    if (tree.m_NodeCount == 0 || workspace.m_Count == 0)
    {
        output.m_Duration = 1.0f;
        return;
    }

    float* nodeWeights = workspace.m_BlendArray;
    float* childWeights = workspace.m_ChildBlendArray;
    nodeWeights[0] = 1.0f;
    uint32_t slot = 0;
    uint32_t leafCount = 0;
    float total = 0.0f;
    float duration = 0.0f;

    // One pass is enough because a parent comes before its children and has already written their
    // weights. A node that no parent lists would be read with whatever an earlier evaluation left
    // in the workspace.
    for (uint32_t i = 0; i < tree.m_NodeCount && i < workspace.m_Count; ++i)
    {
        const BlendTreeNodeConstant* node = tree.GetNode(i);
        if (node == nullptr)
            continue;
        const float w = nodeWeights[i];
        if (!node->IsLeaf())
        {
            const uint32_t childCount = node->m_ChildCount;
            if (childCount == 0)
                continue;
            if (node->m_BlendType == kDirectBlend)
            {
                const BlendDirectDataConstant* data = node->m_BlendDirectData.GetOrNull();
                float sum = 0.0f;
                for (uint32_t k = 0; k < childCount; ++k)
                {
                    float v = 0.0f;
                    if (data != nullptr && k < data->m_ChildCount)
                        ReadBlendValue(input, data->m_ChildBlendEventIDArray[k], v);
                    // A negative parameter counts as weight 0, as does a missing one.
                    childWeights[k] = std::max(0.0f, v);
                    sum += v;
                }
                // Scales down only, and only if the node asks for it: values 1 and 3 become 0.25
                // and 0.75, while 0.2 and 0.3 stay as they are.
                if (sum > 1.0f && data != nullptr && data->m_NormalizedBlendValues)
                {
                    for (uint32_t k = 0; k < childCount; ++k)
                        childWeights[k] /= sum;
                }
            }
            else
            {
                float x = 0.0f, y = 0.0f;
                // The 1D kind needs just the first parameter; the 2D kinds need both, and found
                // ends up false if either is missing.
                bool found = node->m_BlendType <= kFreeformCartesian2D && ReadBlendValue(input, node->m_BlendEventID, x);
                if (found && node->m_BlendType != kSimple1D)
                    found = ReadBlendValue(input, node->m_BlendEventYID, y);
                // A missing parameter (or an unknown kind) gives every child weight 0.
                for (uint32_t k = 0; k < childCount; ++k)
                    childWeights[k] = 0.0f;
                if (found)
                    GetWeights(*node, workspace, childWeights, x, y);
            }
            for (uint32_t k = 0; k < childCount; ++k)
            {
                const uint32_t child = node->m_ChildIndices[k];
                // Weights multiply down the tree: a share of 0.5 under a node of weight 0.25 gives
                // 0.125. The value is assigned, not added, so each node should have one parent.
                if (child < workspace.m_Count)
                    nodeWeights[child] = childWeights[k] * w;
            }
        }
        else
        {
            // Leaves without weight take no slot, which keeps the used slots packed at the front.
            // A leaf that finds no slot left is missing from the total and the duration as well.
            if (w > 0.0f && slot < output.m_MaxBlendCount)
            {
                BlendTreeNodeOutput& out = output.m_OutputBlendArray[slot++];
                out.m_BlendValue = w;
                out.m_ID = node->m_ClipID;
                // A duration factor of 0 would divide by zero and gives time scale 1 instead.
                out.m_TimeScale = node->m_Duration != 0.0f ? 1.0f / node->m_Duration : 1.0f;
                out.m_CycleOffset = node->m_CycleOffset;
                out.m_Mirror = node->m_Mirror;
                out.m_LeafIndex = leafCount;
                // Adds the scaled clip length by weight; fabs keeps a negative factor from
                // shortening the sum.
                duration += std::fabs(ClipLength(animationSet, node->m_ClipID) * node->m_Duration) * w;
                total += w;
            }
            // Counts leaves without weight too, so a leaf keeps the same m_LeafIndex while the
            // weights change.
            ++leafCount;
        }
    }

    // Weights below 1 in total are divided out to give a true mean: lengths 2 and 4 at weight 0.25
    // each sum to 1.5, and 1.5 / 0.5 = 3. A total above 1 is left undivided, and no weight at all
    // gives 1.
    if (total == 0.0f)
        duration = 1.0f;
    else if (total < 1.0f)
        duration /= total;
    output.m_Duration = duration;
}

namespace
{
// Counts the leaves below a node that can have weight at once: a 1D node takes its best pair of
// adjacent children, the other kinds add up all children.
uint32_t MaxBlendCount(const BlendTreeConstant& tree, const BlendTreeNodeConstant& node, uint32_t index)
{
    const uint32_t base = node.IsLeaf() ? 1u : 0u;
    if (node.m_ChildCount == 0)
        return base;
    uint32_t best = base, sum = 0, previous = 0;
    for (uint32_t k = 0; k < node.m_ChildCount; ++k)
    {
        // Children always follow their parent, which also bounds the walk.
        const uint32_t child = node.m_ChildIndices[k];
        // A child index that is out of range or does not follow its parent counts as 0 leaves. An
        // index of kBlendTreeNone means the node's own position is unknown, and the order test is
        // left out for that level.
        const BlendTreeNodeConstant* childNode =
            child < tree.m_NodeCount && (index == kBlendTreeNone || child > index) ? tree.GetNode(child) : nullptr;
        const uint32_t count = childNode != nullptr ? MaxBlendCount(tree, *childNode, child) : 0u;
        // For child counts 1, 2 and 3 this tries 1, 3 and 5, so a 1D node yields 5 where the plain
        // sum is 6.
        best = std::max(best, previous + count);
        sum += count;
        previous = count;
    }
    // Only two neighbouring 1D children blend at once.
    return node.m_BlendType == kSimple1D ? best : base + sum;
}

// Keeps the ids in order of first appearance; kBlendTreeNone is not a parameter and is left out.
void AppendOnce(std::vector<uint32_t>& ids, uint32_t id)
{
    if (id != kBlendTreeNone && std::find(ids.begin(), ids.end(), id) == ids.end())
        ids.push_back(id);
}

// Collects parameter ids depth first, a node's own before those of its children.
void AllBlendValue(uint32_t nodeIndex, const OffsetPtr<BlendTreeNodeConstant>* nodes, uint32_t nodeCount,
                   std::vector<uint32_t>& ids)
{
    const BlendTreeNodeConstant* node = nodes[nodeIndex].GetOrNull();
    if (node == nullptr)
        return;
    if (node->m_BlendType == kDirectBlend)
    {
        if (const BlendDirectDataConstant* data = node->m_BlendDirectData.GetOrNull())
        {
            for (uint32_t k = 0; k < data->m_ChildCount; ++k)
                AppendOnce(ids, data->m_ChildBlendEventIDArray[k]);
        }
        return;
    }
    AppendOnce(ids, node->m_BlendEventID);
    // The second parameter has a meaning for the 2D kinds alone.
    if (node->m_BlendType >= kSimpleDirectional2D && node->m_BlendType <= kFreeformCartesian2D)
        AppendOnce(ids, node->m_BlendEventYID);
    for (uint32_t k = 0; k < node->m_ChildCount; ++k)
    {
        const uint32_t child = node->m_ChildIndices[k];
        // Going only to higher indices guarantees that the recursion ends even if the stored
        // indices form a loop.
        if (child > nodeIndex && child < nodeCount)
            AllBlendValue(child, nodes, nodeCount, ids);
    }
}
}

// The node's index is not given, so its direct children are checked against the node count alone.
uint32_t GetMaxBlendCount(const BlendTreeConstant& tree, const BlendTreeNodeConstant& node)
{
    return MaxBlendCount(tree, node, kBlendTreeNone);
}

uint32_t GetMaxBlendCount(const BlendTreeConstant& tree)
{
    // An empty tree or a null root has no leaves to blend.
    if (tree.m_NodeCount == 0 || tree.GetNode(0) == nullptr)
        return 0;
    return MaxBlendCount(tree, *tree.GetNode(0), 0);
}

void GetAllBlendValue(uint32_t nodeIndex, const OffsetPtr<BlendTreeNodeConstant>* nodes, std::vector<uint32_t>& ids)
{
    // The array's length is not known here, so the largest value stands for it; every child index
    // reached must lie inside nodes.
    AllBlendValue(nodeIndex, nodes, 0xFFFFFFFFu, ids);
}

void GetAllBlendValue(const BlendTreeConstant& tree, std::vector<uint32_t>& ids)
{
    if (tree.m_NodeCount != 0)
        AllBlendValue(0, tree.m_NodeArray.Get(), tree.m_NodeCount, ids);
}
}
}
