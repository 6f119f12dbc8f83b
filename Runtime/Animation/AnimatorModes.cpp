// The Animator's mode and flag setters, its asset queries and the statistics
// texts a script can ask for.

#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ManagerContext.h"

// Outside a playing world, or before the Animator is added to its manager, the mode is only
// stored; a live Animator is restarted at once. The early return keeps a repeated call with the
// same mode from interrupting playback.
void Animator::SetUpdateMode(UpdateMode mode)
{
    if (mode == m_UpdateMode)
        return;
    m_UpdateMode = mode;
    // A new controller takes the prepare stage and the stages of the new mode.
    if (IsWorldPlaying() && IsAddedToManager())
    {
        // m_BoundPlayable is tested after Stop, so Play runs only for a playable that is still
        // bound at that point.
        Stop();
        if (m_BoundPlayable != nullptr)
            Play(m_BoundPlayable, nullptr);
    }
}

void Animator::SetLinearVelocityBlending(bool value)
{
    m_LinearVelocityBlending = value;
}

// The equality test matters because a real change calls ClearObject. Nothing is built again here;
// calls such as GetStats run CreateObject when they find the Animator not initialized.
void Animator::SetHasTransformHierarchy(bool value)
{
    if (value == m_HasTransformHierarchy)
        return;
    m_HasTransformHierarchy = value;
    ClearObject();
}

// Only the flag is stored: unlike SetHasTransformHierarchy, this does not call ClearObject.
void Animator::SetAllowConstantClipSamplingOptimization(bool value)
{
    m_AllowConstantClipSamplingOptimization = value;
}

bool Animator::IsOptimizable() const
{
    const Avatar* avatar = GetAvatar();
    return avatar != nullptr && avatar->IsValid();
}

bool Animator::HasRootMotion() const
{
    const Avatar* avatar = GetAvatar();
    return avatar != nullptr && avatar->HasRootMotion();
}

bool Animator::IsRootTranslationOrRotationControllerByCurves() const
{
    const OrvelEngine::Animation::AnimatorGenericBindingConstant* generic = m_BindingsDataSet.m_GenericBindingConstant;
    // An index of -1 counts as not bound. One bound index, position or rotation, is enough for
    // true.
    return generic != nullptr && (generic->rootPositionIndex != -1 || generic->rootRotationIndex != -1);
}

// Sums the counters of the clips in the Animator's list. An Animator that is not initialized gets
// all zeros, since this method does not call CreateObject; GetStats does that before it asks.
AnimationClipStats Animator::GetClipStats()
{
    AnimationClipStats total = {};
    if (!IsInitialized())
        return total;
    for (AnimationClip* clip : GetAnimationClips())
    {
        if (clip == nullptr)
            continue;
        AnimationClipStats stats = {};
        clip->GetStats(stats);
        total.size += stats.size;
        total.positionCurves += stats.positionCurves;
        total.quaternionCurves += stats.quaternionCurves;
        total.eulerCurves += stats.eulerCurves;
        total.scaleCurves += stats.scaleCurves;
        total.muscleCurves += stats.muscleCurves;
        total.genericCurves += stats.genericCurves;
        total.pptrCurves += stats.pptrCurves;
        total.totalCurves += stats.totalCurves;
        total.constantCurves += stats.constantCurves;
        total.denseCurves += stats.denseCurves;
        total.streamCurves += stats.streamCurves;
    }
    return total;
}

std::string Animator::GetStats()
{
    // CreateObject may leave the Animator uninitialized, which is why the same test is made again
    // before any clip is read.
    if (!IsInitialized())
        CreateObject();
    WriteSpeedToControllerInput();
    if (!IsInitialized())
        return "Not initialized";
    const AnimationClipStats stats = GetClipStats();
    // Percentage of all curves: 5 of 20 gives 25.0. Without any curves the answer is 0 instead of
    // a division by zero.
    auto share = [&](uint32_t count) {
        return stats.totalCurves != 0 ? (float)count / (float)stats.totalCurves * 100.0f : 0.0f;
    };
    // This is the length of the list, so null entries, which GetClipStats skips, are included in
    // the count.
    std::string text = Format("Clip Count: %d\n", (int)GetAnimationClips().size());
    text += Format("Curves Pos: %d Quat: %d Euler: %d Scale: %d Muscles: %d Generic: %d PPtr: %d\n",
                   (int)stats.positionCurves, (int)stats.quaternionCurves, (int)stats.eulerCurves,
                   (int)stats.scaleCurves, (int)stats.muscleCurves, (int)stats.genericCurves, (int)stats.pptrCurves);
    text += Format("Curves Count: %d Constant: %d (%.1f%%) Dense: %d (%.1f%%) Stream: %d (%.1f%%)\n",
                   (int)stats.totalCurves, (int)stats.constantCurves, (double)share(stats.constantCurves),
                   (int)stats.denseCurves, (double)share(stats.denseCurves), (int)stats.streamCurves,
                   (double)share(stats.streamCurves));
    return text;
}

std::string Animator::GetPerformanceHints()
{
    // Unlike GetStats, this does not try to create missing bindings; it reports their absence.
    if (m_BindingsDataSet.m_GenericBindingConstant == nullptr)
        return "Not initialized";
    return std::string("Instance memory: ") + FormatBytes((long long)GetRuntimeMemorySize()).c_str();
}
