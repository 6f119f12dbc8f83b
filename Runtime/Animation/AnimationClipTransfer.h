/*
 * Connects the records of a clip to the serializer through SerializeTraits, which tells it a
 * type's name, whether references may lie inside, whether values may be moved as a block, and the
 * fewest bytes one can take. Clip records share one base that forwards to their own Transfer
 * member, while keys and curves list their fields here. A clip's transfer reaches a list of
 * records first, then the curve inside a record, then the keys of that curve. The sizes and flags
 * are set by hand and must be kept in step with the fields that are transferred.
 */
#pragma once

// The stored records of a clip: their traits (smallest streamed size, whether
// they hold references) and the transfers of the vector and quaternion curves.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/CompressedAnimationCurve.h"
#include "Runtime/Serialize/TransferFunctions/AABBTransfer.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ScriptValueTransfers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"

/// A record whose stored form is at least kMinimumSize bytes; a stored count
/// is taken only when that many records fit the bytes left.
template<class T, size_t kMinimumSize, bool kMightContainPPtr>
struct ClipRecordSerializeTraits
{
    typedef T value_type;
    static const char* GetTypeString(const void* = nullptr) { return T::GetTypeString(); }
    // Must be true as soon as a field, even a nested one, can hold a reference. FloatCurve is true
    // because of its script, although its keys hold plain numbers.
    static constexpr bool MightContainPPtr() { return kMightContainPPtr; }
    static constexpr bool AllowTransferOptimization() { return false; }
    // A lower bound, not the usual size. With 5000 bytes left, a count of 1000 records of at least
    // 20 bytes cannot be right, as it would need 20000. A value set too high would turn away valid
    // data.
    static constexpr size_t MinimumStreamedSize() { return kMinimumSize; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// 20 is the 16 bytes of a curve without keys plus 4 for an empty path.
template<>
struct SerializeTraits<AnimationClip::QuaternionCurve> : ClipRecordSerializeTraits<AnimationClip::QuaternionCurve, 20, false> {};
template<>
struct SerializeTraits<AnimationClip::Vector3Curve> : ClipRecordSerializeTraits<AnimationClip::Vector3Curve, 20, false> {};
template<>
struct SerializeTraits<AnimationClip::FloatCurve> : ClipRecordSerializeTraits<AnimationClip::FloatCurve, 40, true> {};
template<>
struct SerializeTraits<AnimationClip::PPtrCurve> : ClipRecordSerializeTraits<AnimationClip::PPtrCurve, 28, true> {};
// 16 is a 4-byte time and 12 bytes for the reference.
template<>
struct SerializeTraits<PPtrKeyframe> : ClipRecordSerializeTraits<PPtrKeyframe, 16, true> {};
template<>
struct SerializeTraits<CompressedAnimationCurve> : ClipRecordSerializeTraits<CompressedAnimationCurve, 52, false> {};
template<>
struct SerializeTraits<AnimationEvent> : ClipRecordSerializeTraits<AnimationEvent, 36, true> {};
template<>
struct SerializeTraits<OrvelEngine::Animation::GenericBinding>
    : ClipRecordSerializeTraits<OrvelEngine::Animation::GenericBinding, 24, true> {};
// 8 is two empty lists with a 4-byte count each.
template<>
struct SerializeTraits<OrvelEngine::Animation::AnimationClipBindingConstant>
    : ClipRecordSerializeTraits<OrvelEngine::Animation::AnimationClipBindingConstant, 8, true> {};

/// A key of a vector or quaternion curve: time, value, in- and out-slope, all
/// 4-byte values with no gaps; a native stream reads a curve's keys as one block.
template<class T>
struct SerializeTraits<KeyframeTpl<T> >
{
    typedef KeyframeTpl<T> value_type;
    static const char* GetTypeString(const void* = nullptr) { return "Keyframe"; }
    static constexpr bool MightContainPPtr() { return false; }
    // Allowed because memory and stream hold the same bytes in the same order. A member added to
    // the key, or a change in the order of the calls below, would break that.
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr size_t MinimumStreamedSize() { return sizeof(KeyframeTpl<T>); }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.time, "time");
        transfer.Transfer(data.value, "value");
        transfer.Transfer(data.inSlope, "inSlope");
        transfer.Transfer(data.outSlope, "outSlope");
    }
};
// Guards the block read: one float of time and three vectors of three floats make 10 floats, 40
// bytes. A quaternion key has 1 + 3 * 4 = 13 floats, 52 bytes.
static_assert(sizeof(KeyframeTpl<Vector3f>) == 40, "a vector key is ten packed floats");
static_assert(sizeof(KeyframeTpl<Quaternionf>) == 52, "a quaternion key is thirteen packed floats");

template<class T>
struct SerializeTraits<AnimationCurveTpl<T> >
{
    typedef AnimationCurveTpl<T> value_type;
    static const char* GetTypeString(const void* = nullptr) { return "AnimationCurve"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    // A curve without keys still stores a 4-byte key count and three 4-byte settings.
    static constexpr size_t MinimumStreamedSize() { return 16; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.m_Curve, "m_Curve", kHiddenFieldFlag);
        transfer.Transfer(data.m_PreInfinity, "m_PreInfinity", kHiddenFieldFlag);
        transfer.Transfer(data.m_PostInfinity, "m_PostInfinity", kHiddenFieldFlag);
        transfer.Transfer(data.m_RotationOrder, "m_RotationOrder", kHiddenFieldFlag);
        // The keys have just been replaced, so anything cached from the former ones no longer fits
        // them.
        if constexpr (TransferFunction::IsReading())
            data.InvalidateCache();
    }
};
