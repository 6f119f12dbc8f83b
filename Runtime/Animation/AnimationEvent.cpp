#include "Runtime/Animation/AnimationEvent.h"

#include <algorithm>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/kinetra/Crc32.h"
#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/Math/AnimationCurveUtility.h"
#include "Runtime/Math/CurveClipping.h"
#include "Runtime/Math/RotationCurves.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"

namespace
{
FireEventFunction* gFireEventFunction = nullptr;

bool CallFireEvent(AnimationEvent& event, Orvel::Component& source, AnimatorStateInfo* stateInfo,
                   AnimatorClipInfo* clipInfo)
{
    FireEventFunction* function = gFireEventFunction != nullptr ? gFireEventFunction : &FireEvent;
    return function(event, source, nullptr, stateInfo, clipInfo);
}

bool EventTimeLess(const AnimationEvent& a, const AnimationEvent& b)
{
    return a.time < b.time;
}
} // namespace

void SetFireEventFunction(FireEventFunction* function)
{
    gFireEventFunction = function;
}

bool FireEvent(AnimationEvent& event, Orvel::Component& source, AnimationState* state, AnimatorStateInfo* stateInfo,
               AnimatorClipInfo* clipInfo)
{
    if (!source.GetGameObject().IsActive())
        return false;
    // The script-method calls come with the scripting side of events.
    (void)event;
    (void)state;
    (void)stateInfo;
    (void)clipInfo;
    return true;
}

void AnimationClip::SetRuntimeEvents(const AnimationEvent* events, size_t count)
{
    m_Events.assign(events, events + count);
    std::sort(m_Events.begin(), m_Events.end(), EventTimeLess);
    NotifyModified();
}

void AnimationClip::AddRuntimeEvent(const AnimationEvent& event)
{
    AnimationEvent* position = std::lower_bound(m_Events.begin(), m_Events.end(), event, EventTimeLess);
    m_Events.insert(position, event);
    NotifyModified();
}

void AnimationClip::FireAnimationEvents(float from, float to, Orvel::Component& source, AnimatorStateInfo* stateInfo,
                                        AnimatorClipInfo* clipInfo, bool reverse)
{
    if (from == to)
        return;
    // A called script may change the events: each is read afresh, and the
    // walk ends when the index leaves the current list.
    const int n = (int)m_Events.size();
    if (!reverse)
    {
        if (to > from)
        {
            for (int i = 0; i < n && i < (int)m_Events.size(); ++i)
            {
                const float t = m_Events[i].time;
                if (t > from && t <= to)
                    CallFireEvent(m_Events[i], source, stateInfo, clipInfo);
                if (i < (int)m_Events.size() && m_Events[i].time > to)
                    break;
            }
        }
        else
        {
            for (int i = 0; i < n && i < (int)m_Events.size(); ++i)
            {
                if (m_Events[i].time > from)
                    CallFireEvent(m_Events[i], source, stateInfo, clipInfo);
            }
            for (int i = 0; i < n && i < (int)m_Events.size(); ++i)
            {
                if (m_Events[i].time < to)
                    CallFireEvent(m_Events[i], source, stateInfo, clipInfo);
            }
        }
        return;
    }

    if (from > to)
    {
        for (int i = n - 1; i >= 0 && i < (int)m_Events.size(); --i)
        {
            const float t = m_Events[i].time;
            if (t >= to && t < from)
                CallFireEvent(m_Events[i], source, stateInfo, clipInfo);
            if (i < (int)m_Events.size() && m_Events[i].time <= to)
                break;
        }
    }
    else
    {
        for (int i = n - 1; i >= 0 && i < (int)m_Events.size(); --i)
        {
            if (m_Events[i].time < from)
                CallFireEvent(m_Events[i], source, stateInfo, clipInfo);
        }
        for (int i = n - 1; i >= 0 && i < (int)m_Events.size(); --i)
        {
            if (m_Events[i].time > to)
                CallFireEvent(m_Events[i], source, stateInfo, clipInfo);
        }
    }
}

namespace
{
template<class Record>
void CopyRecordExtras(const Record& source, Record& dest)
{
    dest.path = source.path;
}

void CopyRecordExtras(const AnimationClip::FloatCurve& source, AnimationClip::FloatCurve& dest)
{
    dest.path = source.path;
    dest.attribute = source.attribute;
    dest.classID = source.classID;
    dest.script = source.script;
}

template<class T>
void FinishLoopFrame(AnimationCurveTpl<T>&)
{
}

void FinishLoopFrame(AnimationCurveTpl<Quaternionf>& curve)
{
    EnsureQuaternionContinuityLoopFrame(curve);
}
} // namespace

template<>
void EnsureLoopFrameContinuity<Quaternionf>(AnimationCurveTpl<Quaternionf>& curve)
{
    EnsureQuaternionContinuityLoopFrame(curve);
}

template<class T>
void ClipAnimations(const T& src, float start, float end, float sampleRate, bool addLoopFrame, T& dst)
{
    for (const auto& source : src)
    {
        typename T::value_type record;
        if (!ClipAnimationCurve(source.curve, record.curve, start, end))
            continue;
        CopyRecordExtras(source, record);
        record.curve.m_RotationOrder = source.curve.m_RotationOrder;
        record.hash = source.hash;
        record.curve.SetPreInfinity(1);
        record.curve.SetPostInfinity(1);
        if (addLoopFrame)
        {
            AddLoopingFrame(record.curve, (end - start) + 1.0f / sampleRate);
            FinishLoopFrame(record.curve);
        }
        dst.push_back(record);
    }
}

template void ClipAnimations(const AnimationClip::QuaternionCurves&, float, float, float, bool,
                             AnimationClip::QuaternionCurves&);
template void ClipAnimations(const AnimationClip::Vector3Curves&, float, float, float, bool,
                             AnimationClip::Vector3Curves&);
template void ClipAnimations(const AnimationClip::FloatCurves&, float, float, float, bool, AnimationClip::FloatCurves&);

void ClipAnimation(AnimationClip& src, AnimationClip& dst, float time1, float time2, bool addLoopFrame)
{
    const float start = std::min(time1, time2);
    const float end = std::max(time1, time2);
    const float rate = src.GetSampleRate();
    ClipAnimations(src.GetRotationCurves(), start, end, rate, addLoopFrame, dst.GetRotationCurves());
    ClipAnimations(src.GetEulerCurves(), start, end, rate, addLoopFrame, dst.GetEulerCurves());
    ClipAnimations(src.GetPositionCurves(), start, end, rate, addLoopFrame, dst.GetPositionCurves());
    ClipAnimations(src.GetScaleCurves(), start, end, rate, addLoopFrame, dst.GetScaleCurves());
    ClipAnimations(src.GetFloatCurves(), start, end, rate, addLoopFrame, dst.GetFloatCurves());
}

void CopyAnimation(AnimationClip& src, AnimationClip& dst)
{
    dst.GetRotationCurves() = src.GetRotationCurves();
    dst.GetEulerCurves() = src.GetEulerCurves();
    dst.GetPositionCurves() = src.GetPositionCurves();
    dst.GetScaleCurves() = src.GetScaleCurves();
    dst.GetFloatCurves() = src.GetFloatCurves();
}

unsigned int ProccessString(TOSVector& table, const OrvelStr& name)
{
    const unsigned int key = kinetra::processCRC32(name.c_str());
    table.emplace(key, name);
    return key;
}

OrvelStr FindString(const TOSVector& table, unsigned int key)
{
    TOSVector::const_iterator it = table.find(key);
    return it != table.end() ? it->second : OrvelStr();
}

OrvelStr BuildTransitionName(const OrvelStr& source, const OrvelStr& destination)
{
    OrvelStr name = source.empty() ? OrvelStr("Entry") : source;
    name += " -> ";
    name += destination.empty() ? OrvelStr("Exit") : destination;
    return name;
}

OrvelStr FileName(const OrvelStr& path)
{
    std::string slashed(path.c_str(), path.size());
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    const std::string last = GetLastPathNameComponent(StandardizePathName(slashed));
    return OrvelStr(last.c_str(), last.size());
}

OrvelStr FileNameNoExt(const OrvelStr& path)
{
    const OrvelStr name = FileName(path);
    const std::string stripped = DeletePathNameExtension(std::string(name.c_str(), name.size()));
    return OrvelStr(stripped.c_str(), stripped.size());
}
