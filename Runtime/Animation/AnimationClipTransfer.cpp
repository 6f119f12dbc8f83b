// The stored form of a clip: its fields in order, the records inside them, the
// rotation curves packed for a compressed clip, the muscle clip in the clip's
// own allocator, and the conversions of older stored layouts.

#include <cstring>
#include <type_traits>

#include "Runtime/Animation/AnimationClipTransfer.h"
#include "Runtime/Animation/kinetra/BlobSerialize.h"
#include "Runtime/Animation/kinetra/ClipMuscle.h"
#include "Runtime/Animation/kinetra/Crc32.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
/// Set by the asset garbage collector's reference walk: a compressed clip
/// then leaves its packed rotation curves out of the type tree and stream.
const TransferInstructionFlags kSkipCompressedRotationCurves = (TransferInstructionFlags)0x02000000;
/// The clip's settings flags.
const TransferMetaFlags kClipSettingFlag = (TransferMetaFlags)0x10;

// Known at compile time, so an if constexpr on it drops the branch for other transfer kinds, and
// calls such as DidReadLastProperty are compiled just for SafeBinaryRead.
template<class TransferFunction>
constexpr bool IsSafeRead()
{
    return std::is_same<TransferFunction, SafeBinaryRead>::value;
}

// One attribute name found in older data and the name that replaces it on load.
struct RootCurveRename
{
    const char* stored;
    const char* renamed;
};
// Covers the three position and four rotation components of the root curves. No new name appears
// among the old ones, so a second pass over renamed curves would change nothing.
const RootCurveRename kRootCurveRenames[] = {
    {"MotionT.x", "RootT.x"}, {"MotionT.y", "RootT.y"}, {"MotionT.z", "RootT.z"}, {"MotionQ.x", "RootQ.x"},
    {"MotionQ.y", "RootQ.y"}, {"MotionQ.z", "RootQ.z"}, {"MotionQ.w", "RootQ.w"},
};
} // namespace

// The order and the names of these calls are the stored layout, here and in the record transfers
// below. Moving or renaming a field changes what existing data means, and the minimum sizes in the
// header must follow any field added or removed.
template<class TransferFunction>
void PPtrKeyframe::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(time, "time");
    transfer.Transfer(value, "value");
}

template<class TransferFunction>
void AnimationClip::QuaternionCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(curve, "curve");
    transfer.Transfer(path, "path");
}

template<class TransferFunction>
void AnimationClip::Vector3Curve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(curve, "curve");
    transfer.Transfer(path, "path");
}

template<class TransferFunction>
void AnimationClip::FloatCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(curve, "curve");
    transfer.Transfer(attribute, "attribute");
    transfer.Transfer(path, "path");
    transfer.Transfer(classID, "classID");
    transfer.Transfer(script, "script");
}

template<class TransferFunction>
void AnimationClip::PPtrCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(curve, "curve");
    transfer.Transfer(attribute, "attribute");
    transfer.Transfer(path, "path");
    transfer.Transfer(classID, "classID");
    transfer.Transfer(script, "script");
}

template<class TransferFunction>
void AnimationEvent::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(time, "time");
    transfer.Transfer(functionName, "functionName");
    transfer.Transfer(data, "data");
    transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
    transfer.Transfer(floatParameter, "floatParameter");
    transfer.Transfer(intParameter, "intParameter");
    transfer.Transfer(messageOptions, "messageOptions");
}

namespace OrvelEngine
{
namespace Animation
{
template<class TransferFunction>
void GenericBinding::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(path, "path");
    transfer.Transfer(attribute, "attribute");
    transfer.Transfer(script, "script");
    transfer.Transfer(classID, "classID");
    transfer.Transfer(customType, "customType");
    transfer.Transfer(isPPtrCurve, "isPPtrCurve");
}

template<class TransferFunction>
void AnimationClipBindingConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(genericBindings, "genericBindings");
    transfer.Transfer(pptrCurveMapping, "pptrCurveMapping");
}
} // namespace Animation
} // namespace OrvelEngine

// Runs for reading, writing and the kinds that do neither, so the sequence of fields must agree
// between the branches. m_Compressed comes before the curves because its value decides how the
// rotation curves after it are handled.
template<class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The conversions further down test for data stored as version 4 or 5 and older. A change of
    // layout needs a higher number here and a test of its own.
    transfer.SetVersion(6);

    transfer.Transfer(m_Legacy, "m_Legacy");
    transfer.Transfer(m_Compressed, "m_Compressed", kClipSettingFlag);
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", kClipSettingFlag);
    // Pads after the flags so that the curve data starts aligned. Reading and writing both pass
    // through here, which keeps their positions in step.
    transfer.Align();

    // Rotation curves: a compressed clip stores them packed and an empty plain
    // list; in memory they are always plain.
    const bool skipPacked = m_Compressed && (transfer.GetFlags() & kSkipCompressedRotationCurves) != 0;
    if constexpr (TransferFunction::IsReading())
    {
        if (m_Compressed)
        {
            // The plain list of a compressed clip still has to be read to get past it, but its
            // content goes to a temporary and is dropped.
            QuaternionCurves ignored(kMemTempAlloc);
            transfer.Transfer(ignored, "m_RotationCurves", kHiddenFieldFlag);
            // The object may hold curves from an earlier read. Clearing them first means that a
            // skipped or absent packed list leaves no rotation curves rather than old ones.
            m_RotationCurves.clear();
            if (!skipPacked)
            {
                dynamic_array<CompressedAnimationCurve, 8> packed(kMemTempAlloc);
                transfer.Transfer(packed, "m_CompressedRotationCurves", kHiddenFieldFlag);
                bool present = true;
                // A safe read matches fields by name and may not find this one. The other readers
                // take it as present, and an absent list is not handed to DecompressCurves.
                if constexpr (IsSafeRead<TransferFunction>())
                    present = transfer.DidReadLastProperty();
                if (present)
                    DecompressCurves(packed);
            }
        }
        else
        {
            transfer.Transfer(m_RotationCurves, "m_RotationCurves", kHiddenFieldFlag);
            dynamic_array<CompressedAnimationCurve, 8> ignored(kMemTempAlloc);
            // Read and dropped, so that the next field, m_EulerCurves, starts at the right place.
            transfer.Transfer(ignored, "m_CompressedRotationCurves", kHiddenFieldFlag);
        }
    }
    else if constexpr (TransferFunction::IsWriting())
    {
        // Stays empty for a plain clip, which writes it as it is. Both branches therefore store
        // the same two fields in the same order, except when the packed list is skipped.
        dynamic_array<CompressedAnimationCurve, 8> packed(kMemTempAlloc);
        if (m_Compressed)
        {
            QuaternionCurves empty(kMemTempAlloc);
            transfer.Transfer(empty, "m_RotationCurves", kHiddenFieldFlag);
            if (!skipPacked)
            {
                // Packing works on a temporary list made for this write, so m_RotationCurves stays
                // plain and usable afterwards.
                CompressCurves(packed);
                transfer.Transfer(packed, "m_CompressedRotationCurves", kHiddenFieldFlag);
            }
        }
        else
        {
            transfer.Transfer(m_RotationCurves, "m_RotationCurves", kHiddenFieldFlag);
            transfer.Transfer(packed, "m_CompressedRotationCurves", kHiddenFieldFlag);
        }
    }
    else
    {
        // Kinds that neither read nor write just pass over both fields in stored order. Nothing is
        // packed here, and an empty packed list is enough to show the element type.
        transfer.Transfer(m_RotationCurves, "m_RotationCurves", kHiddenFieldFlag);
        if (!skipPacked)
        {
            dynamic_array<CompressedAnimationCurve, 8> packed(kMemTempAlloc);
            transfer.Transfer(packed, "m_CompressedRotationCurves", kHiddenFieldFlag);
        }
    }

    transfer.Transfer(m_EulerCurves, "m_EulerCurves", kHiddenFieldFlag);
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", kHiddenFieldFlag);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kHiddenFieldFlag);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kHiddenFieldFlag);
    transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", kHiddenFieldFlag);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Bounds, "m_Bounds");

    // These conversions need the float curves and m_Legacy to have been read already, since they
    // rewrite both in place.
    if constexpr (IsSafeRead<TransferFunction>())
    {
        // Clips stored before version 5 named their root curves "Motion".
        if (transfer.IsVersionSmallerOrEqual(4) && !IsHumanMotion())
        {
            for (FloatCurve& record : m_FloatCurves)
            {
                // Other classes may use the same attribute names for values of their own, so their
                // curves keep them. 95 is also the classID that AppendBindingsFromMuscleClip gives
                // to entries outside position, rotation and scale.
                if (record.classID != 95)
                    continue;
                for (const RootCurveRename& rename : kRootCurveRenames)
                {
                    if (record.attribute == rename.stored)
                    {
                        record.attribute = rename.renamed;
                        break;
                    }
                }
            }
        }
        // Before version 6 the kind of clip was an animation type (1: legacy).
        if (transfer.IsVersionSmallerOrEqual(5))
        {
            // Starts as 1, so the clip counts as legacy if the transfer leaves the variable alone.
            // A stored 2 gives m_Legacy false, and the result replaces whatever was read for
            // m_Legacy above.
            int animationType = 1;
            transfer.Transfer(animationType, "m_AnimationType");
            m_Legacy = animationType == 1;
        }
    }

    TransferMuscleClip(transfer);
    transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    // Has to follow both transfers: it takes entries from the muscle clip just read and adds them
    // behind the bindings just read.
    if constexpr (IsSafeRead<TransferFunction>())
        AppendBindingsFromMuscleClip();
    transfer.Transfer(m_Events, "m_Events", kHiddenFieldFlag);
    if constexpr (TransferFunction::IsReading())
        NoteEventEdit();
}

// Handles the constant in one of three ways: skipped when references are remapped, described
// through a default object when nothing is read or written, and otherwise passed as a blob with
// its size.
template<class TransferFunction>
void AnimationClip::TransferMuscleClip(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // The muscle clip holds no references.
        (void)transfer;
    }
    else if constexpr (!TransferFunction::IsReading() && !TransferFunction::IsWriting())
    {
        transfer.Transfer(m_MuscleClipSize, "m_MuscleClipSize");
        // A local default constant stands for the clip's own, so the layout can be walked while
        // m_MuscleClip is null and without touching the clip's memory.
        kinetra::animation::ClipMuscleConstant layout;
        transfer.Transfer(layout, "m_MuscleClip");
    }
    else
    {
        // The caller's user data is put back after the blob transfer. The cast to the base class
        // comes before the pointer becomes a void*, because a void* has no type left that could
        // adjust it later.
        void* userData = transfer.GetUserData();
        transfer.SetUserData(static_cast<kinetra::memory::Allocator*>(&m_ClipAllocator));
        if constexpr (TransferFunction::IsWriting())
        {
            // Writing a clip without a constant gives it a default one, which stays.
            if (m_MuscleClip == nullptr)
            {
                // Reserves room before the constant is built. A recorded size above
                // kMaxReservedBlobSize is not used for this, and the allocator's block size takes
                // its place.
                m_ClipAllocator.Reserve(m_MuscleClipSize <= kinetra::kMaxReservedBlobSize ? m_MuscleClipSize
                                                                                        : m_ClipAllocator.GetBlockSize());
                m_MuscleClip = m_ClipAllocator.Construct<kinetra::animation::ClipMuscleConstant>();
            }
        }
        kinetra::TransferBlobSerialize(m_MuscleClip, "m_MuscleClip", m_MuscleClipSize, "m_MuscleClipSize", transfer);
        transfer.SetUserData(userData);
    }
}

// Walks the flat value list and makes one binding for each transform property or single value.
// Position and scale take three entries and a quaternion four. With one of each and a single
// value, 11 entries, the index goes 0, 3, 7, 10 and four bindings are added. A missing constant,
// clip or value list, or an empty one, adds nothing.
void AnimationClip::AppendBindingsFromMuscleClip()
{
    if (m_MuscleClip == nullptr)
        return;
    const kinetra::animation::Clip* clip = m_MuscleClip->m_Clip.GetOrNull();
    if (clip == nullptr)
        return;
    const kinetra::ValueArrayConstant* values = clip->m_Binding.GetOrNull();
    if (values == nullptr || values->m_Count == 0)
        return;

    const uint32_t positionX = kinetra::CRCKey(kinetra::ePositionX);
    const uint32_t quaternionX = kinetra::CRCKey(kinetra::eQuaternionX);
    const uint32_t scaleX = kinetra::CRCKey(kinetra::eScaleX);
    const kinetra::ValueConstant* entries = values->m_ValueArray.Get();
    dynamic_array<OrvelEngine::Animation::GenericBinding>& bindings = m_ClipBindingConstant.genericBindings;
    // The step depends on the entry, so a group is recognised by its X entry alone and the rest of
    // it is jumped over. The order of entries within a group therefore matters.
    for (uint32_t i = 0; i < values->m_Count;)
    {
        const kinetra::ValueConstant& entry = entries[i];
        OrvelEngine::Animation::GenericBinding binding;
        uint32_t advance = 1;
        if (entry.m_TypeID == positionX || entry.m_TypeID == quaternionX || entry.m_TypeID == scaleX)
        {
            // In a transform entry m_ID identifies the path, and the attribute becomes 1 for
            // position, 2 for rotation or 3 for scale. In the other branch m_ID is the attribute
            // itself.
            binding.path = entry.m_ID;
            binding.attribute = entry.m_TypeID == positionX ? 1 : entry.m_TypeID == quaternionX ? 2 : 3;
            binding.classID = 4;
            advance = entry.m_TypeID == quaternionX ? 4 : 3;
        }
        else
        {
            binding.attribute = entry.m_ID;
            binding.classID = 95;
        }
        // Grows the capacity as 1, 2, 4, 8 and so on, so a long value list causes few
        // reallocations.
        if (bindings.size() == bindings.capacity())
            bindings.reserve(bindings.capacity() == 0 ? 1 : bindings.capacity() * 2);
        bindings.push_back(binding);
        i += advance;
    }
}

// The transfer templates are defined in a .cpp, so other sources can link to them only if they are
// instantiated here for the kind in use. A new record type needs its own line in this list.
#define ORVEL_INSTANTIATE_CLIP_RECORD(unused, kind, overridable)                                 \
    template void PPtrKeyframe::Transfer<kind>(kind&);                                          \
    template void AnimationClip::QuaternionCurve::Transfer<kind>(kind&);                        \
    template void AnimationClip::Vector3Curve::Transfer<kind>(kind&);                           \
    template void AnimationClip::FloatCurve::Transfer<kind>(kind&);                             \
    template void AnimationClip::PPtrCurve::Transfer<kind>(kind&);                              \
    template void AnimationEvent::Transfer<kind>(kind&);                                        \
    template void OrvelEngine::Animation::GenericBinding::Transfer<kind>(kind&);                 \
    template void OrvelEngine::Animation::AnimationClipBindingConstant::Transfer<kind>(kind&);
ORVEL_TRANSFER_KINDS(ORVEL_INSTANTIATE_CLIP_RECORD, unused)
#undef ORVEL_INSTANTIATE_CLIP_RECORD

IMPLEMENT_OBJECT_SERIALIZE(AnimationClip)
