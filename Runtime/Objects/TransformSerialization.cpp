// The Transform's serialized form and the repairs of Transforms read from files.

#include <cmath>

#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/ImmediatePtrTransfer.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"

namespace
{
const TransferMetaFlags kVectorMetaFlags = (TransferMetaFlags)(0x800 | 0x200000);
const TransferMetaFlags kChildrenMetaFlags = (TransferMetaFlags)0x10041;
const TransferMetaFlags kFatherMetaFlags = (TransferMetaFlags)0x10001;

const char* const kChildCannotBeLoaded = "CheckConsistency: Transform child can't be loaded";
const char* const kChildHasAnotherParent = "CheckConsistency: Transform child has another parent";
const char* const kChildLinkedMultipleTimes =
    "CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent";
const char* const kParentChainLoops =
    "CheckConsistency: Transform parent chain loops back on itself; the Transform was detached from its parent";
}

// NaN and both infinities become 0; finite values pass unchanged.
void ZeroIfNotFinite(float& value)
{
    if (!std::isfinite(value))
        value = 0.0f;
}

template<class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", kVectorMetaFlags);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", kVectorMetaFlags);
    transfer.Transfer(m_LocalScale, "m_LocalScale", kVectorMetaFlags);
    CompleteTransformTransfer(transfer);
}

// Has to run after m_LocalScale is transferred, because the scale class is not stored but derived
// from the scale just read.
template<class TransferFunction>
void Transform::CompleteTransformTransfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsReading())
        RecalculateTransformType();

    // Cloning and copying leave the hierarchy as it is.
    if ((transfer.GetFlags() & kSkipObjectLinks) != 0)
        return;
    // Read as plain pointers: no re-parenting and no message while loading.
    transfer.Transfer(m_Children, "m_Children", kChildrenMetaFlags);
    // The link is stored at both ends, so the two may disagree after a read; CheckConsistency
    // reconciles them.
    transfer.Transfer(m_Father, "m_Father", kFatherMetaFlags);
}

// Repairs values first, then the link upwards, then the child list. Where the two ends of a link
// disagree, the child's m_Father decides: a missing entry is added to the father's list and a
// foreign entry is dropped from this one.
void Transform::CheckConsistency()
{
    Super::CheckConsistency();

    for (int i = 0; i < 4; ++i)
        ZeroIfNotFinite(m_LocalRotation[i]);
    for (int i = 0; i < 3; ++i)
    {
        ZeroIfNotFinite(m_LocalPosition[i]);
        ZeroIfNotFinite(m_LocalScale[i]);
    }
    // Comes after the zeroing, since one NaN component would spread to all four through the
    // length.
    m_LocalRotation = NormalizeSafe(m_LocalRotation);

    // Must precede the next step, as it may clear m_Father, and this Transform would then not
    // belong in that father's list.
    BreakFatherLoop();

    if (m_Father != nullptr && m_Father->Find(this) == m_Father->end())
        m_Father->m_Children.push_back(ImmediatePtr<Transform>(this));

    size_t i = 0;
    // The index stays put after an erase because the next child slides into slot i. For children
    // [null, A, A, B], the null goes, then the second A, leaving [A, B].
    while (i < m_Children.size())
    {
        Transform* child = m_Children[i];
        if (child == nullptr)
        {
            ErrorStringObject(kChildCannotBeLoaded, GetInstanceID());
            m_Children.erase(m_Children.begin() + i, m_Children.begin() + i + 1);
            continue;
        }
        // A child that does not point back (another father, or none) is not ours.
        if (child->m_Father != this)
        {
            m_Children.erase(m_Children.begin() + i, m_Children.begin() + i + 1);
            ErrorStringObject(kChildHasAnotherParent, child->GetInstanceID());
            continue;
        }
        bool erased = false;
        // Going from the back, an erase moves only entries already checked. The first occurrence
        // stays, so the order of the children is kept.
        for (size_t j = m_Children.size() - 1; j > i; --j)
        {
            if (m_Children[j] == child)
            {
                m_Children.erase(m_Children.begin() + j, m_Children.begin() + j + 1);
                erased = true;
            }
        }
        if (erased)
            ErrorStringObject(kChildLinkedMultipleTimes, child->GetInstanceID());
        ++i;
    }
}

// Returns with nothing changed when the chain ends at a root. With fathers A to B to C to D and
// back to B, starting at A, the walkers meet at D; stepping singly from A and D they then meet at
// B, which is detached from C.
void Transform::BreakFatherLoop()
{
    // Two walkers up the fathers, one twice as fast: they meet only on a loop.
    Transform* slow = this;
    Transform* fast = this;
    do
    {
        if (fast->m_Father == nullptr || fast->m_Father->m_Father == nullptr)
            return;
        slow = slow->m_Father;
        fast = fast->m_Father->m_Father;
    } while (slow != fast);

    // The first Transform of the chain that lies on the loop gives up its father.
    Transform* entry = this;
    while (entry != fast)
    {
        entry = entry->m_Father;
        fast = fast->m_Father;
    }
    // Kept before the pointer is cleared, because the former father's list must lose its entries
    // for this child as well.
    Transform* father = entry->m_Father;
    ErrorStringObject(kParentChainLoops, entry->GetInstanceID());
    entry->m_Father = nullptr;
    // The test compares before it decrements, so the unsigned index runs down to 0 without
    // wrapping.
    for (size_t i = father->m_Children.size(); i-- > 0;)
    {
        if (father->m_Children[i] == entry)
            father->m_Children.erase(father->m_Children.begin() + i, father->m_Children.begin() + i + 1);
    }
}

IMPLEMENT_OBJECT_SERIALIZE(Transform)
