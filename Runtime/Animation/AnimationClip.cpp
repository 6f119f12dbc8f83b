/*
 * Holds a clip's editable curves and events beside an optional built muscle clip, and answers
 * questions about length, content and motion from one or the other. Loading and curve changes go
 * through NotifyModified, which raises the change count, tells the object's users, drops the
 * cached range and then calls one global callback with the linked animation states. The range is
 * computed again on the next GetRange call. The muscle clip pointer, its size and its bindings are
 * dropped together, so queries then fall back to the curves or to zero.
 */
#include "Runtime/Animation/AnimationClip.h"

#include "Runtime/Animation/HumanTrait.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/Controller.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Animation/kinetra/ClipMuscle.h"
#include "Runtime/Animation/kinetra/Crc32.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/AllowNameConversions.h"

AnimationClip::DidModifyClipCallback* gDidModifyClipCallback = nullptr;

namespace
{
const uint64_t kClipAllocatorBlockSize = 4096;

// An inverted infinite range marks an empty cache. GetRange never stores it as a result, because
// it turns an untouched range into 0 to 1.
const AnimationClip::Range kRangeNotComputed(std::numeric_limits<float>::infinity(),
                                             -std::numeric_limits<float>::infinity());

bool IsRangeNotComputed(const AnimationClip::Range& range)
{
    // Exact comparison works here, since an infinity equals itself.
    return range.first == kRangeNotComputed.first && range.second == kRangeNotComputed.second;
}

template<class Records>
void WidenByCurves(const Records& records, float& start, float& stop)
{
    // Expects start and stop to begin inverted, so the first range replaces both. Ranges 0.5 to 2
    // and 0 to 1 then give 0 to 2.
    for (const auto& record : records)
    {
        const std::pair<float, float> range = record.curve.GetRange();
        start = std::min(start, range.first);
        stop = std::max(stop, range.second);
    }
}
} // namespace

AnimationClip::AnimationClip(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode),
      m_ClipAllocator(kClipAllocatorBlockSize),
      m_SampleRate(60.0f),
      m_Compressed(false),
      m_UseHighQualityCurve(true),
      m_WrapMode(0),
      m_RotationCurves(kMemAnimation),
      m_EulerCurves(kMemAnimation),
      m_PositionCurves(kMemAnimation),
      m_ScaleCurves(kMemAnimation),
      m_FloatCurves(kMemAnimation),
      m_PPtrCurves(kMemAnimation),
      m_Events(kMemAnimation),
      m_Legacy(false),
      m_MuscleClip(nullptr),
      m_MuscleClipSize(0),
      m_CachedRange(kRangeNotComputed),
      m_Bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0))
{
}

uint32_t AnimationClip::s_EventEditCount = 0;

AnimationClip::~AnimationClip()
{
    NoteEventEdit();
    CleanupKinetraData();
    // MainThreadCleanup has emptied the state list; nodes still linked are
    // unlinked so that none points at the list's root any more.
    m_AnimationStates.UnlinkAll();
}

void AnimationClip::InitializeClass()
{
    // The CRC-32 table, the muscle clip tables and the Kinetra class tables are
    // the Animator's to initialise (Animator::InitializeClass).
    RegisterAllowNameConversion("AnimationClip", "m_UseCompression", "m_Compressed");
    RegisterAllowNameConversion("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
}

void AnimationClip::CleanupClass()
{
}

void AnimationClip::SetDidModifyClipCallback(DidModifyClipCallback* callback)
{
    gDidModifyClipCallback = callback;
}

void AnimationClip::NotifyModified()
{
    ++m_ChangeCount;
    NotifyObjectUsers(kDidModifyMotion);
    // Cleared before the callback runs, so a callback that asks for the range gets one computed
    // from the present curves.
    ClearCachedRange();
    if (gDidModifyClipCallback != nullptr)
        gDidModifyClipCallback(this, m_AnimationStates);
}

void AnimationClip::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    NotifyModified();
}

void AnimationClip::MainThreadCleanup()
{
    // A null clip tells the callback that this clip is going away. It must run before UnlinkAll,
    // while the state list can still be walked.
    if (gDidModifyClipCallback != nullptr)
        gDidModifyClipCallback(nullptr, m_AnimationStates);
    m_AnimationStates.UnlinkAll();
    NotifyObjectUsers(kDidDeleteMotion);
    Super::MainThreadCleanup();
}

void AnimationClip::SetName(const char* name)
{
    // A copy, because the base call may change the stored name. Setting the same name again
    // notifies nobody.
    const std::string old = GetName();
    Super::SetName(name);
    if (old != GetName())
    {
        // A rename leaves the curves alone, so the cached range stays and the global callback is
        // not called.
        ++m_ChangeCount;
        NotifyObjectUsers(kDidModifyMotion);
    }
}

void AnimationClip::ClipWasModified(bool cleanupKinetra)
{
    // With false, the built muscle clip survives and a non-legacy clip goes on reporting its
    // length from it.
    if (cleanupKinetra)
        CleanupKinetraData();
    NotifyModified();
}

void AnimationClip::ClipWasModifiedAndUpdateClipSettings()
{
    ClipWasModified(true);
    // Called for its side effect: the cache was just emptied and is filled again here.
    GetRange();
}

void AnimationClip::ClearCachedRange()
{
    m_CachedRange = kRangeNotComputed;
}

void AnimationClip::CleanupKinetraData()
{
    // The pointer and size go before the allocator is reset, so neither describes released memory.
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    m_ClipAllocator.Reset();
    m_ClipBindingConstant.genericBindings.clear_dealloc();
    m_ClipBindingConstant.pptrCurveMapping.clear_dealloc();
}

kinetra::animation::ClipMuscleConstant* AnimationClip::GetRuntimeAsset()
{
    return m_MuscleClip != nullptr && m_MuscleClipSize != 0 ? m_MuscleClip : nullptr;
}

void AnimationClip::SetSampleRate(float rate)
{
    // A rejected rate leaves the old one in place. GetRange divides by this value, so it must not
    // reach zero.
    if (rate < 0.00001f)
    {
        DebugStringToFile("Framerate of 0 or less is not allowed", 0, __FILE__, __LINE__, kLogModeLog, GetInstanceID());
        return;
    }
    m_SampleRate = rate;
}

AnimationClip::Range AnimationClip::GetRange()
{
    if (!IsRangeNotComputed(m_CachedRange))
        return m_CachedRange;

    float start = std::numeric_limits<float>::infinity();
    float stop = -std::numeric_limits<float>::infinity();
    WidenByCurves(m_RotationCurves, start, stop);
    WidenByCurves(m_EulerCurves, start, stop);
    WidenByCurves(m_PositionCurves, start, stop);
    WidenByCurves(m_ScaleCurves, start, stop);
    WidenByCurves(m_FloatCurves, start, stop);
    for (const PPtrCurve& record : m_PPtrCurves)
    {
        // An empty curve has no front or back key to read.
        if (record.curve.empty())
            continue;
        start = std::min(start, record.curve.front().time);
        // The last key lasts one more sample: at rate 60, a last key at 1.0 ends at about 1.017.
        // Reading only the ends relies on keys being in time order.
        stop = std::max(stop, record.curve.back().time + 1.0f / m_SampleRate);
    }
    if (!m_Events.empty())
    {
        // Only the first and last events are read, so events must be sorted by time too.
        start = std::min(start, m_Events.front().time);
        stop = std::max(stop, m_Events.back().time);
    }
    if (start == std::numeric_limits<float>::infinity() && stop == -std::numeric_limits<float>::infinity())
    {
        // Nothing contributed a time, so the clip counts as one second long.
        start = 0.0f;
        stop = 1.0f;
    }
    m_CachedRange = Range(start, stop);
    return m_CachedRange;
}

float AnimationClip::GetLength()
{
    // This path returns the end time, not the span: curves from 0.5 to 2 give 2, while a muscle
    // clip with those times gives 1.5.
    if (m_Legacy || m_MuscleClip == nullptr)
        return GetRange().second;
    return m_MuscleClip->m_StopTime - m_MuscleClip->m_StartTime;
}

void AnimationClip::GetStats(AnimationClipStats& stats)
{
    // Resetting first leaves every count at zero when there is no muscle clip.
    stats = AnimationClipStats();
    stats.size = m_MuscleClipSize;
    if (m_MuscleClip == nullptr || m_MuscleClipSize == 0)
        return;

    using namespace OrvelEngine::Animation;
    for (const GenericBinding& binding : m_ClipBindingConstant.genericBindings)
    {
        if (binding.classID == 4)
        {
            // The total counts single float values, so one position and one quaternion binding add
            // 7. Another attribute adds nothing.
            switch (binding.attribute)
            {
            case 1:
                stats.positionCurves++;
                stats.totalCurves += 3;
                break;
            case 2:
                stats.quaternionCurves++;
                stats.totalCurves += 4;
                break;
            case 3:
                stats.scaleCurves++;
                stats.totalCurves += 3;
                break;
            case 4:
                stats.eulerCurves++;
                stats.totalCurves += 3;
                break;
            default:
                break;
            }
        }
        else if (IsPPtrAnimation(binding))
        {
            stats.pptrCurves++;
            stats.totalCurves++;
        }
        else if (IsMuscleBinding(binding))
        {
            stats.muscleCurves++;
            stats.totalCurves++;
        }
        else
        {
            stats.genericCurves++;
            stats.totalCurves++;
        }
    }

    if (const kinetra::animation::Clip* clip = m_MuscleClip->m_Clip.GetOrNull())
    {
        stats.constantCurves = clip->m_ConstantClip.dataSize;
        stats.denseCurves = clip->m_DenseClip.m_CurveCount;
        stats.streamCurves = clip->m_StreamedClip.curveCount;
    }
}

bool AnimationClip::IsHumanMotion()
{
    for (const FloatCurve& record : m_FloatCurves)
    {
        // The muscle lookup takes the CRC-32 of the attribute name, and indices up to 13 do not
        // make the clip human.
        if (record.classID == 95 &&
            kinetra::animation::FindMuscleIndex(kinetra::processCRC32(record.attribute.c_str())) > 13)
            return true;
    }
    if (m_MuscleClip != nullptr)
    {
        for (const OrvelEngine::Animation::GenericBinding& binding : m_ClipBindingConstant.genericBindings)
        {
            // In the built bindings class 95 alone is enough; no index is checked.
            if (binding.classID == 95)
                return true;
        }
    }
    return false;
}

bool AnimationClip::IsLooping()
{
    // The wrap mode plays no part here, and a clip without a muscle clip reports false.
    return m_MuscleClip != nullptr && m_MuscleClip->m_LoopTime;
}

float AnimationClip::GetAverageDuration()
{
    // Unlike GetLength, this ignores the legacy flag and gives 0 instead of falling back to the
    // curves.
    return m_MuscleClip != nullptr ? m_MuscleClip->m_StopTime - m_MuscleClip->m_StartTime : 0.0f;
}

float AnimationClip::GetAverageAngularSpeed()
{
    return m_MuscleClip != nullptr ? m_MuscleClip->m_AverageAngularSpeed : 0.0f;
}

Vector3f AnimationClip::GetAverageSpeed()
{
    if (m_MuscleClip == nullptr)
        return Vector3f(0, 0, 0);
    return Vector3f(m_MuscleClip->m_AverageSpeed.x, m_MuscleClip->m_AverageSpeed.y, m_MuscleClip->m_AverageSpeed.z);
}

float AnimationClip::GetApparentSpeed()
{
    const Vector3f speed = GetAverageSpeed();
    const float s = std::sqrt(speed.x * speed.x + speed.y * speed.y + speed.z * speed.z);
    const float a = 0.5f * GetAverageAngularSpeed();
    // Turning scales the linear speed up: speed 2 with angular speed 1 gives a = 0.5 and 2 * 1.25
    // = 2.5. A clip that turns on the spot still yields 0.
    return s * (1.0f + a * a);
}

dynamic_array<PPtr<AnimationClip> > AnimationClip::GetAnimationClips()
{
    dynamic_array<PPtr<AnimationClip> > clips(kMemDynamicArray);
    clips.push_back(PPtr<AnimationClip>(this));
    return clips;
}

IMPLEMENT_OBJECT_CLASS(AnimationClip, AnimationClip)
