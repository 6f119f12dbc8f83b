/*
 * Plays animation clips on a GameObject's hierarchy by blending weighted states into bound values.
 * States are built lazily from the clip list, and the play, fade and queue calls just change their
 * weights, times and flags. UpdateAnimation then advances the states, starts queued clones and
 * deletes finished ones, after which SampleInternal rebinds, sorts, blends and notifies
 * transforms. Dirty bits collected from the states decide whether bindings or order are redone.
 * Bound records and the states' curve arrays share one index, so they must be rebuilt together.
 * Outside that pass, culling and activity decide whether the component is linked in a manager
 * list.
 */
#include "Runtime/Animation/Animation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationSampling.h"
#include "Runtime/Animation/SampleAnimation.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/AllowNameConversions.h"

namespace
{
const TransferMetaFlags kHideInEditorFlags = (TransferMetaFlags)2048;

// Stored values 2 and 3 are folded into the renderer mode, and other values pass through
// unchanged. Loading, waking and SetCullingType all go through here, so the comparisons elsewhere
// need to know just kCullingNone and kCullingRenderers.
int NormaliseCullingType(int type)
{
    return type == 2 || type == 3 ? Animation::kCullingRenderers : type;
}

// The weight test is strict: a state at exactly kActiveWeight does not count. UpdateAnimation,
// Sample and the blend passes share this test, so what triggers a sample matches what can be
// blended.
bool Contributes(const AnimationState& state)
{
    return state.GetClip() != nullptr && state.IsEnabled() && state.GetWeight() > kActiveWeight;
}

/// A pointer array of count entries: on the stack when small, else temporary memory.
class StateScratch
{
public:
    explicit StateScratch(size_t count)
    {
        // The test and the size of m_Stack agree: count pointers plus 15 bytes below the limit
        // means the pointers take at most the limit minus 16, which is the length of m_Stack.
        // Changing one without the other would overrun the array.
        if (count * sizeof(AnimationState*) + 15 < kStackScratchBytes)
            m_Data = m_Stack;
        else
            m_Data = m_Heap = static_cast<AnimationState**>(
                ORVEL_MALLOC(kMemTempAlloc, count * sizeof(AnimationState*)));
    }
    ~StateScratch()
    {
        if (m_Heap != nullptr)
            ORVEL_FREE(kMemTempAlloc, m_Heap);
    }
    // Copying is ruled out because m_Data may point into the object's own m_Stack, and a heap
    // block would be freed twice.
    StateScratch(const StateScratch&) = delete;
    StateScratch& operator=(const StateScratch&) = delete;
    AnimationState** m_Data;

private:
    AnimationState* m_Stack[(kStackScratchBytes - 16) / sizeof(AnimationState*)];
    AnimationState** m_Heap = nullptr;
};

/// One awake (mode 0) per run of writes to the same object.
class AwakeRun
{
public:
    ~AwakeRun() { Flush(); }
    // Called before the value is written. When the target changes, the previous object is woken
    // first, and the new one is woken after its last write in the run. Writes to A, A, B, A
    // therefore give three awakes: A, B, A.
    void Wrote(const BoundCurveDeprecated& record)
    {
        // Transform records return early without ending the run, so float writes to one object on
        // either side of a transform record still share one awake.
        const uint32_t kind = record.targetType & 15;
        if (kind != kBindFloat && kind != kBindFloatToBool && kind != kBindGenericFloat)
            return;
        if (record.targetObject != m_Object)
        {
            Flush();
            m_Object = record.targetObject;
        }
    }
    // Clearing the pointer afterwards keeps a second flush, such as the one in the destructor,
    // from waking the object again.
    void Flush()
    {
        if (m_Object != nullptr)
            m_Object->AwakeFromLoad(kDefaultAwakeFromLoad);
        m_Object = nullptr;
    }

private:
    Object* m_Object = nullptr;
};

const float kDegreesToRadians = 0.017453292f;

// The low four bits of targetType tell which curve type lies behind the untyped pointer, so record
// and curve must come from the same index. Euler curves hold degrees and are converted to radians
// first; 90 becomes about 1.5708.
Quaternionf RotationOf(const BoundCurveDeprecated& record, const void* curve, float time)
{
    if ((record.targetType & 15) == kBindTransformRotation)
        return static_cast<const AnimationCurveTpl<Quaternionf>*>(curve)->EvaluateClamp(time);
    const Vector3f euler = static_cast<const AnimationCurveTpl<Vector3f>*>(curve)->EvaluateClamp(time);
    return EulerToQuaternion(euler * kDegreesToRadians, (math::RotationOrder)4);
}

// Gives the reference pose for additive blending. It uses the same rotation order as RotationOf,
// otherwise the difference between the two would not be zero at the first key. The curve needs at
// least one key.
Quaternionf FirstKeyRotation(const BoundCurveDeprecated& record, const void* curve)
{
    if ((record.targetType & 15) == kBindTransformRotation)
        return static_cast<const AnimationCurveTpl<Quaternionf>*>(curve)->GetKey(0).value;
    const Vector3f euler = static_cast<const AnimationCurveTpl<Vector3f>*>(curve)->GetKey(0).value;
    return EulerToQuaternion(euler * kDegreesToRadians, (math::RotationOrder)4);
}

/// Writes one record from weighted state contributions; weights[k] belongs to states[k].
void WriteBlended(const BoundCurveDeprecated& record, size_t index, AnimationState* const* states, int count,
                  const float* weights, AwakeRun& awake)
{
    // The index addresses the curve array of each state, and that array is read without a null
    // test, so callers pass just states that have one. A null entry means that state does not
    // animate this value.
    const uint32_t kind = record.targetType & 15;
    switch (kind)
    {
    case kUnbound:
        return;
    case kBindTransformPosition:
    case kBindTransformScale:
    {
        // The sum starts at zero and is not divided by the total weight. Weights 0.25 and 0.75 on
        // x values 0 and 4 give 3, but a total below 1 would pull the result towards zero.
        Vector3f sum(0, 0, 0);
        for (int k = 0; k < count; ++k)
        {
            const void* curve = states[k]->GetCurves()[index];
            if (curve != nullptr && weights[k] > 0.0f)
                sum += static_cast<const AnimationCurveTpl<Vector3f>*>(curve)->EvaluateClamp(
                           states[k]->GetWrappedTime()) *
                       weights[k];
        }
        *static_cast<Vector3f*>(record.targetPtr) = sum;
        // The scale was written straight through the pointer, so the transform has to work out its
        // type again from the new value.
        if (kind == kBindTransformScale)
            static_cast<Transform*>(record.targetObject)->RecalculateTransformType();
        return;
    }
    case kBindTransformRotation:
    case kBindTransformEuler:
    {
        Quaternionf sum(0, 0, 0, 0);
        for (int k = 0; k < count; ++k)
        {
            const void* curve = states[k]->GetCurves()[index];
            if (curve == nullptr || !(weights[k] > 0.0f))
                continue;
            Quaternionf q = RotationOf(record, curve, states[k]->GetWrappedTime());
            // A quaternion and its negative are the same rotation, but adding opposite signs would
            // cancel out. Each one is flipped to the side of the running sum; the first meets a
            // zero sum, gives a dot product of 0 and stays as it is.
            if (Dot(q, sum) < 0.0f)
                q = q * -1.0f;
            sum = sum + q * weights[k];
        }
        *static_cast<Quaternionf*>(record.targetPtr) = NormalizeSafe(sum);
        return;
    }
    default:
    {
        float sum = 0.0f;
        for (int k = 0; k < count; ++k)
        {
            const void* curve = states[k]->GetCurves()[index];
            if (curve != nullptr && weights[k] > 0.0f)
                sum += static_cast<const AnimationCurveTpl<float>*>(curve)->EvaluateClamp(states[k]->GetWrappedTime()) *
                       weights[k];
        }
        // Registering comes before the write, so the previous object is woken before the next one
        // changes. The current object is woken later, once its own run is over.
        awake.Wrote(record);
        AnimationBinder::SetFloatValue(record, sum);
        return;
    }
    }
}
} // namespace

Animation::Animation(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_WrapMode(kWrapDefault), m_PlayAutomatically(true), m_AnimatePhysics(false),
      m_Visible(false), m_CullingType(kCullingNone), m_TransformChangedMask(0), m_ActiveStateCount(0), m_DirtyMask(0),
      m_ManagerNode(this), m_LastBlendPath(0)
{
    // RebuildBoundStateMask compares these slots with live states before it looks at the count, so
    // they need defined values from the start.
    std::fill(m_ActiveStates, m_ActiveStates + kMaxActiveStates, nullptr);
}

Animation::~Animation()
{
    // The clean-up may have run already. Its lists are empty by then, so the repeat deletes
    // nothing twice.
    ThreadedCleanup();
    m_ManagerNode.RemoveFromList();
}

void Animation::InitializeClass()
{
    AnimationState::InitializeClass();
    AnimationManager::InitializeClass();
    // Transfer reads the second name of each pair, and the first is the name under which stored
    // data may still hold the value.
    RegisterAllowNameConversion("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterAllowNameConversion("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
}

void Animation::CleanupClass()
{
    AnimationState::CleanupClass();
    AnimationManager::CleanupClass();
}

double Animation::CurrentTime() const
{
    // Without a time manager the time is 0, so states can still be created and initialised.
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

// Clean-up.

void Animation::ThreadedCleanup()
{
    // The renderers hold a callback with this component as its user data, so they are unhooked
    // before anything else is torn down.
    ClearContainedRenderers();
    for (size_t i = 0; i < m_States.size(); ++i)
        delete m_States[i];
    m_States.clear();
    // Queue entries are plain pointers to states owned by m_States. They were just deleted, so the
    // entries are dropped without touching them.
    m_Queue.clear();
    m_ActiveStateCount = 0;
    CleanupBoundCurves();
}

void Animation::CleanupBoundCurves()
{
    // The records hold raw pointers into other objects. Dropping them also raises the binding
    // flag, so the next SampleInternal binds again from the clips.
    m_BoundCurves.clear();
    m_AffectedRootTransforms.clear();
    m_DirtyMask |= AnimationState::kDirtyBindings;
}

void Animation::MainThreadCleanup()
{
    m_ManagerNode.RemoveFromList();
    // The states are deleted by the threaded half, off the main thread; the
    // lists of their clips, which the main thread walks, are left here.
    for (AnimationState* state : m_States)
        state->LeaveClipList();
    Super::MainThreadCleanup();
}

void Animation::Deactivate(Orvel::DeactivateOperation operation)
{
    // Stays linked in the manager: nothing plays once the states are stopped.
    Orvel::Component::Deactivate(operation);
    // Stopping also empties the queue. The bindings go too, so a component that is activated again
    // looks its targets up afresh instead of using pointers from before.
    Stop();
    CleanupBoundCurves();
}

void Animation::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_CullingType = NormaliseCullingType(m_CullingType);
    // Unhooking first keeps a second awake from adding the same callback twice. If no states exist
    // yet, the renderers are collected later by BuildAnimationStates.
    ClearContainedRenderers();
    if (m_CullingType == kCullingRenderers && !m_States.empty())
        RecomputeContainedRenderers();

    Orvel::GameObject* go = GetGameObjectPtr();
    // Automatic play needs an active object in a playing world. It starts the default clip without
    // a fade, stops the states of all layers and empties the queue.
    if ((mode & 13) != 0 && m_PlayAutomatically && go != nullptr && go->IsActive() && IsWorldPlaying())
    {
        AnimationClip* clip = m_Animation;
        if (clip != nullptr)
        {
            BuildAnimationStates();
            AnimationState* state = GetState(clip);
            if (state != nullptr)
                CrossFade(*state, 0.0f, kPlayModeAll, true);
            else
                DebugStringToFile("Default clip could not be found in attached animations list.", 0, __FILE__,
                                  __LINE__, kLogModeLog, GetInstanceID());
        }
    }
}

// Manager membership.

void Animation::AddToManager()
{
    // The node is unlinked before the conditions are checked, so a call also serves to take out a
    // component that no longer qualifies.
    m_ManagerNode.RemoveFromList();
    AnimationManager* manager = GetAnimationManager();
    if (manager == nullptr)
        return;
    Orvel::GameObject* go = GetGameObjectPtr();
    if (IsWorldPlaying())
    {
        // In a playing world a component is linked if it is enabled, active, has states and is
        // either visible or not culled. This is why BuildAnimationStates calls here after filling
        // m_States.
        if (!GetEnabled() || !(m_Visible || m_CullingType == kCullingNone) || go == nullptr || !go->IsActive() ||
            m_States.empty())
            return;
        if (m_AnimatePhysics)
            manager->GetFixedList().push_back(m_ManagerNode);
        else
            manager->GetFrameList().push_back(m_ManagerNode);
    }
    else if (go != nullptr && go->IsActive())
    {
        // Outside play the enabled flag, visibility and the states are not asked for, and the
        // physics setting is ignored: the frame list is used.
        manager->GetFrameList().push_back(m_ManagerNode);
    }
}

void Animation::RemoveFromManager()
{
    m_ManagerNode.RemoveFromList();
}

void Animation::SetAnimatePhysics(bool value)
{
    m_AnimatePhysics = value;
    AnimationManager* manager = GetAnimationManager();
    // A component that is not linked just stores the value, and AddToManager picks the list from
    // it later.
    if (m_ManagerNode.IsInList() && manager != nullptr)
    {
        if (value)
            manager->GetFixedList().push_back(m_ManagerNode);
        else
            manager->GetFrameList().push_back(m_ManagerNode);
    }
}

// Culling.

void AnimationVisibilityCallback(void* userData, void* sender, int eventCode)
{
    Animation& animation = *static_cast<Animation*>(userData);
    switch (eventCode)
    {
    case 0:
        // One visible renderer is enough, so the others need not be looked at.
        animation.SetVisibleRenderers(true);
        break;
    case 1:
        // One renderer going out of sight says nothing about the rest, so the whole list is
        // scanned again.
        animation.CheckRendererVisibleState();
        break;
    case Object::kWillDestroyEvent:
        // The renderer must leave the list before the scan, which would otherwise ask a dying
        // object whether it is visible.
        animation.RemoveContainedRenderer(static_cast<Renderer*>(static_cast<Object*>(sender)));
        animation.CheckRendererVisibleState();
        break;
    default:
        break;
    }
}

void Animation::RecomputeContainedRenderersRecurse(Transform& transform)
{
    Orvel::GameObject* go = transform.GetGameObjectPtr();
    if (go != nullptr)
    {
        Renderer* renderer = static_cast<Renderer*>(go->QueryComponentImplementation(25));
        if (renderer != nullptr)
        {
            m_ContainedRenderers.push_back(renderer);
            renderer->AddEvent(&AnimationVisibilityCallback, this);
        }
    }
    // Children are visited after their parent, through the whole hierarchy, including objects that
    // have no renderer themselves.
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        RecomputeContainedRenderersRecurse(transform.GetChild(i));
}

void Animation::RecomputeContainedRenderers()
{
    ClearContainedRenderers();
    if (Orvel::GameObject* go = GetGameObjectPtr())
    {
        if (Transform* transform = go->QueryComponentTransform())
            RecomputeContainedRenderersRecurse(*transform);
    }
    // The events report changes from now on, so the present visibility has to be read once by
    // hand.
    CheckRendererVisibleState();
}

void Animation::ClearContainedRenderers()
{
    // Callback and user data must be the same pair that was registered. An entry left behind would
    // call into this component after its destruction.
    for (size_t i = 0; i < m_ContainedRenderers.size(); ++i)
        m_ContainedRenderers[i]->RemoveEvent(&AnimationVisibilityCallback, this);
    m_ContainedRenderers.clear();
}

void Animation::RemoveContainedRenderer(Renderer* renderer)
{
    for (size_t i = 0; i < m_ContainedRenderers.size(); ++i)
    {
        if (m_ContainedRenderers[i] == renderer)
        {
            // The last entry fills the gap, so [A, B, C] without A becomes [C, B]. Order does not
            // matter here, since the visibility scan just asks whether any entry is visible.
            m_ContainedRenderers[i] = m_ContainedRenderers.back();
            m_ContainedRenderers.pop_back();
            return;
        }
    }
}

void Animation::SetVisibleRenderers(bool visible)
{
    // The flag is stored even outside play, so a later AddToManager sees the right value.
    m_Visible = visible;
    if (!IsWorldPlaying())
        return;
    const bool wasLinked = m_ManagerNode.IsInList();
    AddToManager();
    // A component that has just been linked is updated at once, so it takes its current pose
    // without waiting for the manager's next pass. One that was linked before is left to that
    // pass.
    if (!wasLinked && m_ManagerNode.IsInList())
        UpdateAnimation(CurrentTime());
}

void Animation::CheckRendererVisibleState()
{
    // With no renderers the answer is false, so a component culled by renderers then drops out of
    // the manager.
    bool visible = false;
    for (size_t i = 0; i < m_ContainedRenderers.size() && !visible; ++i)
        visible = m_ContainedRenderers[i]->IsVisibleInScene();
    SetVisibleRenderers(visible);
}

void Animation::SetCullingType(int type)
{
    type = NormaliseCullingType(type);
    // What the old mode set up is undone before the new one is stored: the manager link for no
    // culling, the renderer callbacks for renderer culling. Setting the same mode again therefore
    // tears down and rebuilds.
    if (m_CullingType == kCullingNone)
        RemoveFromManager();
    else if (m_CullingType == kCullingRenderers)
        ClearContainedRenderers();
    m_CullingType = type;
    if (type == kCullingNone)
    {
        if (!m_ManagerNode.IsInList())
            AddToManager();
    }
    else if (type == kCullingRenderers && !m_States.empty())
    {
        // This also settles the manager link, because collecting the renderers ends in a
        // visibility check. Without states it is postponed until BuildAnimationStates creates
        // them.
        RecomputeContainedRenderers();
    }
}

// States.

void Animation::InitState(AnimationState& state, const OrvelStr& name, AnimationClip* clip, bool isClone)
{
    // The clip's own wrap mode wins, and the component's mode fills in when the clip is null or
    // leaves it at the default.
    const int wrap = clip != nullptr && clip->GetWrapMode() != kWrapDefault ? clip->GetWrapMode() : m_WrapMode;
    state.Init(name, clip, CurrentTime(), wrap, isClone);
}

AnimationClip* Animation::GetClipLegacyWarning(AnimationClip* clip)
{
    // Null passes through silently and a clip that is not legacy is logged and turned into null,
    // so callers need a single null test for both.
    if (clip == nullptr || clip->IsLegacy())
        return clip;
    std::string message = Format("The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.",
                                 clip->GetName(), GetName());
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeWarning, clip->GetInstanceID());
    return nullptr;
}

void Animation::BuildAnimationStates()
{
    // States are built once, on first use, and most entry points call here for that reason. While
    // m_States is not empty the call does nothing, so later changes to the clip list have to
    // update the states themselves, as AddClip and RemoveClip do.
    if (!m_States.empty() || m_Animations.empty())
        return;
    m_States.reserve(m_Animations.size());
    for (size_t i = 0; i < m_Animations.size(); ++i)
    {
        AnimationClip* clip = GetClipLegacyWarning(m_Animations[i]);
        if (clip == nullptr)
            continue;
        AnimationState* state = new AnimationState();
        m_States.push_back(state);
        InitState(*state, OrvelStr(clip->GetName()), clip, false);
    }
    if (m_CullingType == kCullingRenderers)
        RecomputeContainedRenderers();
    m_DirtyMask |= AnimationState::kDirtyBindings;
    // Comes last because in a playing world AddToManager refuses a component without states.
    AddToManager();
}

void Animation::DeleteStateAt(size_t index)
{
    AnimationState* state = m_States[index];
    // Queue entries point at states without owning them, so any entry for this state must go
    // before it is deleted.
    for (size_t i = 0; i < m_Queue.size();)
    {
        if (m_Queue[i].state == state)
            m_Queue.erase(m_Queue.begin() + i);
        else
            ++i;
    }
    // Clones share this state's curves: they must not keep the array.
    for (size_t i = 0; i < m_States.size(); ++i)
    {
        // Applies when the dying state owns the array that a clone is using. The clone lets go of
        // it while it is still valid, and the binding flag makes the next sample allocate new
        // arrays.
        if (m_States[i] != state && m_States[i]->IsClone() && m_States[i]->GetCurves() == state->GetCurves() &&
            state->HasFlag(AnimationState::kStateOwnsCurves))
        {
            m_States[i]->CleanupCurves();
            m_DirtyMask |= AnimationState::kDirtyBindings;
        }
    }
    delete state;
    m_States.erase(m_States.begin() + index);
    // The active slots may still hold the deleted pointer. A count of zero differs from any real
    // number of active states, so the masks are computed again before the slots are used.
    m_ActiveStateCount = 0;
}

bool Animation::IsOwnState(const AnimationState* state) const
{
    // The pointer is compared and not followed, so a state belonging to another component is
    // simply not found.
    return std::find(m_States.begin(), m_States.end(), state) != m_States.end();
}

AnimationState* Animation::GetState(const OrvelStr& name)
{
    BuildAnimationStates();
    for (size_t i = 0; i < m_States.size(); ++i)
    {
        if (m_States[i]->GetName() == name)
            return m_States[i];
    }
    return nullptr;
}

AnimationState* Animation::GetState(AnimationClip* clip)
{
    BuildAnimationStates();
    for (size_t i = 0; i < m_States.size(); ++i)
    {
        // The first match wins. A clone shares its clip with the original but is appended after
        // it, and sorting keeps equal states in order.
        if (m_States[i]->GetClip() == clip)
            return m_States[i];
    }
    return nullptr;
}

AnimationState* Animation::GetState(AnimationState* state)
{
    BuildAnimationStates();
    return IsOwnState(state) ? state : nullptr;
}

int Animation::GetStateCount()
{
    BuildAnimationStates();
    return (int)m_States.size();
}

AnimationState& Animation::GetStateAtIndex(int index)
{
    BuildAnimationStates();
    // The index is not checked and must lie between 0 and GetStateCount() - 1. Deleting or sorting
    // states moves them, so an index should not be kept across an update.
    return *m_States[index];
}

void Animation::ReportStateNotFound(const OrvelStr& name)
{
    std::string message = Format("The animation state %s could not be played because it couldn't be found!\n"
                                 "Please attach an animation clip with the name '%s' or call this function only for "
                                 "existing animations.",
                                 name.c_str(), name.c_str());
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
}

void Animation::ReportStateNotAttached(const OrvelStr& name)
{
    std::string message = Format("The animation state %s could not be played because it is not attached to the "
                                 "animation component!\nYou have to provide an animation state that is attached to "
                                 "the same animation component.",
                                 name.c_str());
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
}

// Playing.

bool Animation::Play(int playMode)
{
    AnimationClip* clip = m_Animation;
    if (clip == nullptr)
        return false;
    AnimationState* state = GetState(clip);
    if (state == nullptr)
    {
        DebugStringToFile("Default clip could not be found in attached animations list.", 0, __FILE__, __LINE__,
                          kLogModeLog, GetInstanceID());
        return false;
    }
    // Queueing is handled apart from the other modes: the clip waits as a clone, and when its turn
    // comes it replaces just the states on its own layer.
    if (playMode == kPlayModeQueue)
        QueueCrossFade(*state, 0.0f, kQueueAfterOthers, kPlayModeLayer);
    else
        CrossFade(*state, 0.0f, playMode, true);
    return true;
}

bool Animation::Play(const OrvelStr& name, int playMode)
{
    if (playMode == kPlayModeQueue)
        QueueCrossFade(name, 0.0f, kQueueAfterOthers, kPlayModeLayer);
    else
        CrossFade(name, 0.0f, playMode);
    return true;
}

void Animation::Play(AnimationState& state, int playMode)
{
    if (playMode == kPlayModeQueue)
        QueueCrossFade(state, 0.0f, kQueueAfterOthers, kPlayModeLayer);
    else
        CrossFade(state, 0.0f, playMode, true);
}

void Animation::CrossFade(const OrvelStr& name, float fadeLength, int playMode)
{
    AnimationState* state = GetState(name);
    if (state != nullptr)
        CrossFade(*state, fadeLength, playMode, true);
    else
        ReportStateNotFound(name);
}

void Animation::CrossFade(AnimationState& state, float fadeLength, int playMode, bool clearQueue)
{
    BuildAnimationStates();
    // The mode decides which states are affected: every one, or just those sharing the layer of
    // the new state. States on other layers keep their weights and go on playing.
    const bool all = (playMode & kPlayModeAll) != 0;
    const int layer = state.GetLayer();
    bool found = false;
    for (size_t i = 0; i < m_States.size(); ++i)
    {
        AnimationState& other = *m_States[i];
        if (!all && other.GetLayer() != layer)
            continue;
        if (&other == &state)
        {
            other.SetEnabled(true);
            // Fades of a millisecond or less count as immediate: the new state gets full weight
            // and the others are stopped and set to 0 in the same call. With a longer fade the
            // others keep running while their weights fall, so both contribute meanwhile.
            if (fadeLength > 0.001f)
                other.SetWeightTarget(1.0f, fadeLength, false);
            else
                other.SetWeightTargetImmediate(1.0f, false);
            other.SetupFadeout(fadeLength);
            found = true;
        }
        else if (fadeLength > 0.001f)
        {
            other.SetWeightTarget(0.0f, fadeLength, true);
        }
        else
        {
            other.Stop();
            other.SetWeight(0.0f);
        }
    }
    if (clearQueue)
    {
        for (size_t i = 0; i < m_Queue.size();)
        {
            AnimationState* clone = m_Queue[i].state;
            // A waiting clone also sits in m_States, so removing its queue entry is not enough. It
            // is flagged for destruction, and UpdateAnimation deletes it when its walk reaches it.
            if (all || clone->GetLayer() == layer)
            {
                clone->Stop();
                clone->SetFlag(AnimationState::kStateAutoCleanup | AnimationState::kStatePendingDestroy, true);
                m_Queue.erase(m_Queue.begin() + i);
            }
            else
            {
                ++i;
            }
        }
    }
    // The state was looked for in this component's own list, so one that belongs elsewhere is
    // never enabled here and is reported instead.
    if (!found)
        ReportStateNotAttached(state.GetName());
}

AnimationState* Animation::QueueCrossFade(const OrvelStr& name, float fadeLength, int queueMode, int playMode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        ReportStateNotFound(name);
        return nullptr;
    }
    return QueueCrossFade(*state, fadeLength, queueMode, playMode);
}

AnimationState* Animation::QueueCrossFade(AnimationState& state, float fadeLength, int queueMode, int playMode)
{
    // A clone is queued so that the same state can play now and again later, each with its own
    // time and weight.
    AnimationState* clone = CloneAnimation(&state);
    if (clone == nullptr)
    {
        ReportStateNotAttached(state.GetName());
        return nullptr;
    }
    clone->SetAutoCleanup();
    if (queueMode == kQueueAfterOthers)
    {
        // The clone is not enabled here. UpdateQueuedAnimations starts it when the time left on
        // the others is no more than the fade length.
        QueuedAnimation queued = {playMode, 0, fadeLength, clone};
        m_Queue.push_back(queued);
    }
    else
    {
        CrossFade(*clone, fadeLength, playMode, true);
    }
    return clone;
}

AnimationState* Animation::CloneAnimation(AnimationState* state)
{
    BuildAnimationStates();
    if (!IsOwnState(state))
        return nullptr;
    AnimationState* clone = new AnimationState();
    clone->Init(state->GetName() + " - Queued Clone", state->GetClip(), CurrentTime(), state->GetWrapMode(), true);
    // The clone has a different name, so looking up the original name does not find it. The parent
    // name is what Stop and IsPlaying use to treat both as one.
    clone->SetParentName(state->GetName());
    clone->SetLayer(state->GetLayer());
    clone->SetClonedCurves(*state);
    // The clone shares curves that are already bound, so flags raised while setting it up must not
    // cause a rebinding. Just the sort order is requested, because the clone was appended behind
    // all layers.
    clone->ClearDirtyMask();
    m_States.push_back(clone);
    m_DirtyMask |= AnimationState::kDirtySortOrder;
    return clone;
}

void Animation::Blend(const OrvelStr& name, float targetWeight, float fadeLength)
{
    AnimationState* state = GetState(name);
    if (state != nullptr)
        Blend(*state, targetWeight, fadeLength);
    else
        ReportStateNotFound(name);
}

void Animation::Blend(AnimationState& state, float targetWeight, float fadeLength)
{
    BuildAnimationStates();
    if (!IsOwnState(&state))
    {
        ReportStateNotAttached(state.GetName());
        return;
    }
    // Unlike CrossFade, this leaves the other states and the queue alone, so several states can be
    // blended in side by side.
    state.SetEnabled(true);
    state.SetWeightTarget(targetWeight, fadeLength, false);
    state.SetupFadeout(fadeLength);
}

void Animation::Stop()
{
    for (size_t i = 0; i < m_States.size(); ++i)
        m_States[i]->Stop();
    // Without this, a waiting clone would start on the next update, since no enabled state would
    // be left to wait for.
    m_Queue.clear();
}

void Animation::Stop(const OrvelStr& name)
{
    BuildAnimationStates();
    for (size_t i = 0; i < m_States.size(); ++i)
    {
        AnimationState& state = *m_States[i];
        // Clones are matched by parent name, so stopping "walk" also stops copies of it that came
        // from the queue. Copies still waiting are taken out of the queue below.
        if (state.GetName() == name || (state.IsClone() && state.GetParentName() == name))
            state.Stop();
    }
    for (size_t i = 0; i < m_Queue.size();)
    {
        if (m_Queue[i].state->GetParentName() == name)
            m_Queue.erase(m_Queue.begin() + i);
        else
            ++i;
    }
}

void Animation::Stop(AnimationState& state)
{
    state.Stop();
}

void Animation::Rewind()
{
    // Just the time is set back: enabled flags and weights stay, so a playing state goes on from
    // the start.
    for (size_t i = 0; i < m_States.size(); ++i)
        m_States[i]->SetTime(0.0f);
}

void Animation::Rewind(const OrvelStr& name)
{
    if (AnimationState* state = GetState(name))
        state->SetTime(0.0f);
}

void Animation::Rewind(AnimationState& state)
{
    state.SetTime(0.0f);
}

void Animation::SyncLayer(int layer)
{
    // The list is kept sorted and free of duplicates. Adding 1 to {0, 2} gives {0, 1, 2}, and
    // adding 2 again changes nothing, so no layer is synchronised twice in one update.
    std::vector<int>::iterator at = std::lower_bound(m_SyncedLayers.begin(), m_SyncedLayers.end(), layer);
    if (at == m_SyncedLayers.end() || *at != layer)
        m_SyncedLayers.insert(at, layer);
}

bool Animation::IsPlaying()
{
    // States are not built here: if none exist yet, none can be playing.
    for (size_t i = 0; i < m_States.size(); ++i)
    {
        if (m_States[i]->IsEnabled())
            return true;
    }
    return false;
}

bool Animation::IsPlaying(const OrvelStr& name)
{
    AnimationState* found = GetState(name);
    if (found != nullptr && found->IsEnabled())
        return true;
    for (size_t i = 0; i < m_States.size(); ++i)
    {
        const AnimationState& state = *m_States[i];
        // The original may have stopped while a copy started from the queue plays on, and that
        // still counts as playing under this name.
        if (state.IsClone() && state.GetParentName() == name && state.IsEnabled())
            return true;
    }
    return false;
}

bool Animation::IsPlayingLayer(int layer)
{
    for (size_t i = 0; i < m_States.size(); ++i)
    {
        if (m_States[i]->IsEnabled() && m_States[i]->GetLayer() == layer)
            return true;
    }
    return false;
}

// Clips.

AnimationClip* Animation::GetClipWithNameSerialized(const OrvelStr& name)
{
    for (size_t i = 0; i < m_Animations.size(); ++i)
    {
        AnimationClip* clip = m_Animations[i];
        if (clip != nullptr && name == clip->GetName())
            return clip;
    }
    return nullptr;
}

void Animation::AddClip(AnimationClip& clip)
{
    AddClip(clip, OrvelStr(clip.GetName()));
}

void Animation::AddClip(AnimationClip& source, const OrvelStr& name, int firstFrame, int lastFrame, bool addLoopFrame)
{
    if (GetClipLegacyWarning(&source) == nullptr)
        return;
    const bool ranged = firstFrame != INT_MIN || lastFrame != INT_MAX;
    AnimationClip* clip = &source;
    // The source clip itself is listed when nothing about it changes. A new name, a frame range or
    // a loop frame needs a copy, so that other users of the source are not affected.
    if (ranged || addLoopFrame || name != source.GetName())
    {
        clip = static_cast<AnimationClip*>(
            Object::Produce(ClassTraits_AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        CopySerialized(source, *clip);
        // The name is set after the copy, which would otherwise overwrite it with the name of the
        // source.
        clip->SetName(name.c_str());
        if (ranged || addLoopFrame)
        {
            // The copy brought all curves along. They are cleared, and ClipAnimation fills in the
            // wanted range in seconds: frames 15 to 45 at a rate of 30 become 0.5 to 1.5.
            clip->ClearCurves();
            const float rate = source.GetSampleRate();
            ClipAnimation(source, *clip, (float)firstFrame / rate, (float)lastFrame / rate, addLoopFrame);
        }
    }

    bool replaced = false;
    for (size_t i = 0; i < m_Animations.size() && !replaced; ++i)
    {
        AnimationClip* existing = m_Animations[i];
        if (existing != nullptr && name == existing->GetName())
        {
            // A clip of the same name is replaced in its place, so the other clips keep their
            // positions in the list.
            m_Animations[i] = clip;
            replaced = true;
        }
    }
    if (!replaced)
        m_Animations.push_back(PPtr<AnimationClip>(clip));

    // Without states nothing more is needed, because BuildAnimationStates will find the new clip
    // in the list. Otherwise the state of that name is replaced to match.
    if (m_States.empty())
        return;
    m_DirtyMask |= AnimationState::kDirtyBindings;
    for (size_t i = 0; i < m_States.size(); ++i)
    {
        if (m_States[i]->GetName() == name)
        {
            DeleteStateAt(i);
            break;
        }
    }
    AnimationState* state = new AnimationState();
    m_States.push_back(state);
    InitState(*state, name, clip, false);
}

void Animation::RemoveClip(AnimationClip& clip)
{
    bool removed = false;
    // Walking backwards lets entries be erased without skipping any, and repeated entries for the
    // same clip all go. The loop over the states does the same for DeleteStateAt.
    for (size_t i = m_Animations.size(); i-- > 0;)
    {
        if (m_Animations[i].GetInstanceID() == clip.GetInstanceID())
        {
            m_Animations.erase(m_Animations.begin() + i);
            removed = true;
        }
    }
    if (!removed)
        return;
    for (size_t i = m_States.size(); i-- > 0;)
    {
        // States are matched by clip here, so clones playing it are deleted as well. The overload
        // that takes a name matches state names, which clones do not share with their original.
        if (m_States[i]->GetClip() == &clip)
            DeleteStateAt(i);
    }
    m_DirtyMask |= AnimationState::kDirtyBindings;
}

void Animation::RemoveClip(const OrvelStr& name)
{
    bool removed = false;
    for (size_t i = m_Animations.size(); i-- > 0;)
    {
        AnimationClip* clip = m_Animations[i];
        if (clip != nullptr && name == clip->GetName())
        {
            m_Animations.erase(m_Animations.begin() + i);
            removed = true;
        }
    }
    if (!removed)
        return;
    for (size_t i = m_States.size(); i-- > 0;)
    {
        if (m_States[i]->GetName() == name)
            DeleteStateAt(i);
    }
    m_DirtyMask |= AnimationState::kDirtyBindings;
}

void Animation::SetWrapMode(int mode)
{
    m_WrapMode = mode;
    // Existing states all take the new mode, including those that got theirs from the clip. States
    // created later prefer the clip's mode again, through InitState.
    for (size_t i = 0; i < m_States.size(); ++i)
        m_States[i]->SetWrapMode(mode);
}

void Animation::SampleDefaultClip(double time)
{
    AnimationClip* clip = m_Animation;
    Orvel::GameObject* go = GetGameObjectPtr();
    if (clip == nullptr || go == nullptr)
        return;
    // Samples the clip directly on the object: no state is created or advanced, and weights play
    // no part.
    SampleAnimation(*go, *clip, (float)time, clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode);
}

// The pass.

void Animation::SyncLayerTime(int layer)
{
    float speedSum = 0.0f, timeSum = 0.0f, weightSum = 0.0f;
    for (size_t i = 0; i < m_States.size(); ++i)
    {
        const AnimationState& state = *m_States[i];
        const float length = state.GetLength();
        // A state whose range stops at 0 has no normalised time: it is left out.
        if (!state.IsEnabled() || state.GetLayer() != layer || length == 0.0f)
            continue;
        // Speed and time are divided by the length so that clips of different lengths can be
        // averaged, and negative weights count as 0. Lengths 1 and 2 at speed 1 and equal weight
        // have relative speeds 1 and 0.5, on average 0.75.
        const float w = std::max(state.GetWeight(), 0.0f);
        speedSum += (state.GetSpeed() / length) * w;
        timeSum += (float)(state.GetTime() / length) * w;
        weightSum += w;
    }
    // Leaves the layer as it is when nothing has weight, and keeps the divisions below away from
    // zero.
    if (!(weightSum > kActiveWeight))
        return;
    const float speed = speedSum / weightSum;
    const float time = timeSum / weightSum;
    for (size_t i = 0; i < m_States.size(); ++i)
    {
        AnimationState& state = *m_States[i];
        const float length = state.GetLength();
        if (!state.IsEnabled() || state.GetLayer() != layer || length == 0.0f)
            continue;
        // Scaling back by each length keeps the clips in step: an average of 0.75 gives speed 0.75
        // for length 1 and 1.5 for length 2. States with zero weight are set too, so they are in
        // phase when they fade in.
        state.SetSyncedSpeed(speed * length);
        state.SetTime(time * length);
    }
}

bool Animation::UpdateQueuedAnimations(bool needsSampling)
{
    const float kUnknown = -1.0f;
    const float kForever = std::numeric_limits<float>::infinity();
    float remainingAll = kUnknown;
    float remainingLayer = kUnknown;
    int knownLayer = 0;

    for (size_t i = 0; i < m_Queue.size();)
    {
        QueuedAnimation& entry = m_Queue[i];
        const int layer = entry.state->GetLayer();
        const bool all = (entry.mode & kPlayModeAll) != 0;
        // The remaining times are cached between entries and worked out again when unknown or when
        // the layer differs, so several entries on one layer cost one scan.
        if ((all && remainingAll == kUnknown) || (!all && (remainingLayer == kUnknown || knownLayer != layer)))
        {
            remainingAll = 0.0f;
            remainingLayer = 0.0f;
            knownLayer = layer;
            for (size_t s = 0; s < m_States.size(); ++s)
            {
                const AnimationState& state = *m_States[s];
                if (!state.IsEnabled())
                    continue;
                // A state that plays once has a known end, and its remaining time is length minus
                // current time. Any other wrap mode has no end, so it counts as infinite and holds
                // back the entries that depend on it.
                if (state.GetWrapMode() == kWrapDefault || state.GetWrapMode() == kWrapOnce)
                {
                    const float remaining = state.GetLength() - (float)state.GetTime();
                    remainingAll = std::max(remainingAll, remaining);
                    if (state.GetLayer() == layer)
                        remainingLayer = std::max(remainingLayer, remaining);
                }
                else
                {
                    remainingAll = kForever;
                    if (state.GetLayer() == layer)
                        remainingLayer = kForever;
                }
            }
        }
        const float needed = all ? remainingAll : remainingLayer;
        // With length 2, time 1.5 and a fade of 0.5, the remaining 0.5 is reached and the fade
        // starts, ending as the old clip does. If nothing is enabled the remaining time is 0, and
        // the entry starts at once.
        if (entry.fadeTime >= needed)
        {
            AnimationState* clone = entry.state;
            const float fade = entry.fadeTime;
            const int mode = entry.mode;
            // The values were copied because erasing invalidates the entry reference. CrossFade is
            // told not to clear the queue, so the entries behind this one keep waiting.
            m_Queue.erase(m_Queue.begin() + i);
            CrossFade(*clone, fade, mode, false);
            needsSampling = true;
            // The clone is now enabled and may hold back later entries, so the cached times no
            // longer apply.
            remainingAll = remainingLayer = kUnknown;
        }
        else
        {
            ++i;
        }
    }
    return needsSampling;
}

void Animation::UpdateAnimation(double time)
{
    // Layers are synchronised first, so the states advance below with the common speed and from
    // the common time.
    for (size_t i = 0; i < m_SyncedLayers.size(); ++i)
        SyncLayerTime(m_SyncedLayers[i]);

    StateScratch stopped(m_States.size() + 1);
    size_t stoppedCount = 0;
    // A callback may add states during the walk, so the capacity is fixed here and checked on each
    // insertion instead of relying on the current size.
    const size_t stoppedCapacity = m_States.size() + 1;
    bool needsSampling = false;
    for (size_t i = 0; i < m_States.size();)
    {
        AnimationState* state = m_States[i];
        if (state->IsEnabled())
        {
            if (state->UpdateAnimationState(time, *this) && !state->IsPendingDestroy() &&
                stoppedCount < stoppedCapacity)
                stopped.m_Data[stoppedCount++] = state;
        }
        // A callback may have removed states: re-check the index.
        if (i >= m_States.size() || m_States[i] != state)
            continue;
        if (Contributes(*state))
            needsSampling = true;
        // The state's flags move into the component's mask, where SampleInternal handles them once
        // for all states.
        m_DirtyMask |= state->GetDirtyMask();
        state->ClearDirtyMask();
        if (state->IsPendingDestroy())
        {
            // The state is about to be deleted, so its pointer must not stay in the list that is
            // walked after this loop. The last entry takes its place.
            for (size_t k = 0; k < stoppedCount; ++k)
            {
                if (stopped.m_Data[k] == state)
                    stopped.m_Data[k] = stopped.m_Data[--stoppedCount];
            }
            DeleteStateAt(i);
            m_DirtyMask |= AnimationState::kDirtySortOrder;
            continue;
        }
        ++i;
    }

    // Runs after the walk so that remaining times are up to date. A clone started here is sampled
    // in this same pass but has not advanced yet.
    needsSampling = UpdateQueuedAnimations(needsSampling);

    if (stoppedCount > 0)
    {
        // States that stopped in this update are restored for one more sample and put back
        // afterwards, so their end still reaches the targets. That sample includes the playing
        // states too, hence a single call in either branch.
        for (size_t k = 0; k < stoppedCount; ++k)
            stopped.m_Data[k]->SetupUnstoppedState();
        SampleInternal();
        for (size_t k = 0; k < stoppedCount; ++k)
            stopped.m_Data[k]->CleanupUnstoppedState();
    }
    else if (needsSampling)
    {
        SampleInternal();
    }
}

void Animation::Sample()
{
    bool contributes = false;
    for (size_t i = 0; i < m_States.size(); ++i)
    {
        // Applies the current times and weights without advancing anything or touching the queue.
        // The flags are collected as in UpdateAnimation, so a layer changed by the caller is
        // sorted before sampling.
        m_DirtyMask |= m_States[i]->GetDirtyMask();
        m_States[i]->ClearDirtyMask();
        contributes = contributes || Contributes(*m_States[i]);
    }
    if (contributes)
        SampleInternal();
}

// Sampling and blending.

void Animation::SampleInternal()
{
    m_LastBlendPath = 0;
    // The order matters: validation may discard the bindings, which raises the flag tested next.
    // Rebinding gives the states their curve arrays, and the masks need both those arrays and the
    // final order of the states.
    ValidateBoundCurves();
    if ((m_DirtyMask & AnimationState::kDirtyBindings) != 0)
        RebuildStateForEverything();
    if ((m_DirtyMask & AnimationState::kDirtySortOrder) != 0)
        SortAnimationStates();
    if (m_BoundCurves.empty())
        return;
    if (!RebuildBoundStateMask())
    {
        m_LastBlendPath = 2;
        BlendGeneric();
    }
    else if (m_ActiveStateCount > 0)
    {
        m_LastBlendPath = 1;
        BlendOptimized();
    }
    // Additive states add to what is in the targets, so they run after the normal blend has
    // written its values. They run even when no normal state is active.
    BlendAdditive();
    SendTransformChangedToCachedTransform();
}

void Animation::SendTransformChangedToCachedTransform()
{
    // Values are written straight through pointers, so the transforms learn of it here. Telling
    // just the affected roots, once per sample, avoids a message for each record.
    const int mask = m_TransformChangedMask | (m_AnimatePhysics ? 16 : 0);
    for (size_t i = 0; i < m_AffectedRootTransforms.size(); ++i)
        m_AffectedRootTransforms[i]->SendTransformChanged(mask);
}

void Animation::ValidateBoundCurves()
{
    for (size_t i = 0; i < m_BoundCurves.size(); ++i)
    {
        const BoundCurveDeprecated& record = m_BoundCurves[i];
        if (record.targetType == kUnbound)
            continue;
        // The id shows whether the object still exists without following the stored pointer. One
        // mismatch discards all bindings, and the loop has to end there because the list it walks
        // has been emptied.
        if (Object::IDToPointer(record.targetInstanceID) != record.targetObject)
        {
            CleanupBoundCurves();
            return;
        }
    }
}

void Animation::RebuildStateForEverything()
{
    CurveIDLookup lookup;
    AnimationBinder::InitCurveIDLookup(lookup);
    Orvel::GameObject* go = GetGameObjectPtr();
    Transform* root = go != nullptr ? go->QueryComponentTransform() : nullptr;
    if (root != nullptr)
    {
        for (size_t i = 0; i < m_States.size(); ++i)
        {
            if (m_States[i]->GetClip() != nullptr)
                InsertAnimationClipCurveIDs(lookup, *m_States[i]->GetClip());
        }
        GetAnimationBinder().BindCurves(lookup, *root, m_BoundCurves, m_AffectedRootTransforms,
                                        m_TransformChangedMask);
        // Comes before the arrays are allocated: the size of the lookup is the number of slots in
        // each state, and it has to match the remaining records.
        AnimationBinder::RemoveUnboundCurves(lookup, m_BoundCurves);
        for (size_t i = 0; i < m_States.size(); ++i)
        {
            AnimationState& state = *m_States[i];
            // Each state, clones included, gets its own array here, so sharing between a clone and
            // its original ends with a rebind.
            state.CleanupCurves();
            state.AllocateCurves((int)lookup.size());
            AssignStateCurves(lookup, m_BoundCurves, state);
        }
    }
    m_ActiveStateCount = 0;
    // The flag is cleared even if there was no transform to bind to; another attempt waits until
    // something raises it again.
    m_DirtyMask &= ~(uint32_t)AnimationState::kDirtyBindings;
}

void Animation::SortAnimationStates()
{
    // A stable sort keeps states that compare equal in the order they were added, so blending
    // among them does not change between sorts.
    std::stable_sort(m_States.begin(), m_States.end(), GreaterLayer);
    m_DirtyMask &= ~(uint32_t)AnimationState::kDirtySortOrder;
    m_ActiveStateCount = 0;
}

bool Animation::RebuildBoundStateMask()
{
    int count = 0;
    bool changed = false;
    size_t i = 0;
    for (; i < m_States.size() && count < kMaxActiveStates; ++i)
    {
        AnimationState* state = m_States[i];
        if (Contributes(*state) && state->GetBlendMode() == kBlendNormal && state->GetCurves() != nullptr)
        {
            // Replaced states show up here, while a shorter list shows up in the count: going from
            // A, B to A changes no slot but lowers the count from 2 to 1.
            if (m_ActiveStates[count] != state)
                changed = true;
            m_ActiveStates[count++] = state;
        }
    }
    // The slots filled up before the end of the list: the states left over are
    // not looked at, and the blend goes state by state instead.
    if (count == kMaxActiveStates && i < m_States.size())
        return false;
    // The masks from the last pass still hold, so the walk over all records is saved on most
    // frames where the same states keep playing.
    if (!changed && count == m_ActiveStateCount)
        return true;
    m_ActiveStateCount = count;
    for (size_t j = 0; j < m_BoundCurves.size(); ++j)
    {
        uint32_t mask = 0;
        for (int k = 0; k < count; ++k)
        {
            // Bit k says that active state k has a curve for this record. With curves in states 0
            // and 2 the mask is 5.
            if (m_ActiveStates[k]->GetCurves()[j] != nullptr)
                mask |= 1u << k;
        }
        m_BoundCurves[j].animationFlags = mask;
    }
    return true;
}

void Animation::BlendOptimized()
{
    float weights[kMaxActiveStates];
    const int count = m_ActiveStateCount;
    uint32_t previousMask = 0;
    bool haveWeights = false;
    AwakeRun awake;
    for (size_t j = 0; j < m_BoundCurves.size(); ++j)
    {
        const BoundCurveDeprecated& record = m_BoundCurves[j];
        const uint32_t mask = record.animationFlags;
        // Weights depend on the mask, so neighbouring records with the same mask share one
        // calculation. The extra flag covers the first record, whose mask may equal the initial 0
        // while no weights exist yet.
        if (!haveWeights || mask != previousMask)
        {
            CalculateWeights(m_ActiveStates, count, mask, weights);
            previousMask = mask;
            haveWeights = true;
        }
        // No active state animates this value, so it is left as it is; blending would write a zero
        // sum.
        if (mask == 0)
            continue;
        WriteBlended(record, j, m_ActiveStates, count, weights, awake);
    }
}

void Animation::BlendGeneric()
{
    const int count = (int)m_States.size();
    StateScratch scratch(m_States.size());
    // The weights reuse a second scratch of the same size.
    StateScratch weightScratch(m_States.size());
    // The scratch has one pointer per state and a float is no larger than a pointer, so there is
    // room for all weights.
    float* weights = reinterpret_cast<float*>(weightScratch.m_Data);
    AwakeRun awake;
    for (size_t j = 0; j < m_BoundCurves.size(); ++j)
    {
        const BoundCurveDeprecated& record = m_BoundCurves[j];
        if (record.targetType == kUnbound)
            continue;
        CalculateWeights(m_States.data(), count, (int)j, weights);
        bool any = false;
        for (int k = 0; k < count && !any; ++k)
            any = weights[k] > kActiveWeight && m_States[k]->GetCurves() != nullptr &&
                  m_States[k]->GetCurves()[j] != nullptr;
        if (!any)
            continue;
        for (int k = 0; k < count; ++k)
        {
            if (!(weights[k] > kActiveWeight) || m_States[k]->GetCurves() == nullptr)
                weights[k] = 0.0f;
            scratch.m_Data[k] = m_States[k];
        }
        // States without curves get weight 0 and are never read.
        for (int k = 0; k < count; ++k)
        {
            if (weights[k] == 0.0f)
                scratch.m_Data[k] = m_States[k]->GetCurves() != nullptr ? m_States[k] : nullptr;
        }
        // The remaining states and their weights are packed to the front together. Weights {0,
        // 0.6, 0, 0.4} become {0.6, 0.4} for states 1 and 3. The write position never passes the
        // read position, so nothing is lost.
        int used = 0;
        for (int k = 0; k < count; ++k)
        {
            if (scratch.m_Data[k] != nullptr && weights[k] > 0.0f)
            {
                scratch.m_Data[used] = scratch.m_Data[k];
                weights[used] = weights[k];
                ++used;
            }
        }
        WriteBlended(record, j, scratch.m_Data, used, weights, awake);
    }
}

void Animation::BlendAdditive()
{
    StateScratch scratch(m_States.size());
    int count = 0;
    for (size_t i = 0; i < m_States.size(); ++i)
    {
        AnimationState* state = m_States[i];
        if (state->GetBlendMode() == kBlendAdditive && Contributes(*state) && state->GetCurves() != nullptr)
            scratch.m_Data[count++] = state;
    }
    if (count == 0 || m_BoundCurves.empty())
        return;
    for (size_t j = 0; j < m_BoundCurves.size(); ++j)
    {
        const BoundCurveDeprecated& record = m_BoundCurves[j];
        const uint32_t kind = record.targetType & 15;
        // Just plain transform records are added to. The last test also drops types with bits set
        // above the low four, which the masked kind would let through.
        if (kind < kBindTransformPosition || kind > kBindTransformEuler || record.targetType > kBindTransformEuler)
            continue;
        bool contributed = false;
        if (kind == kBindTransformPosition || kind == kBindTransformScale)
        {
            Vector3f value = *static_cast<Vector3f*>(record.targetPtr);
            for (int a = 0; a < count; ++a)
            {
                const AnimationCurveTpl<Vector3f>* curve =
                    static_cast<const AnimationCurveTpl<Vector3f>*>(scratch.m_Data[a]->GetCurves()[j]);
                if (curve == nullptr)
                    continue;
                const float w = std::min(std::max(scratch.m_Data[a]->GetWeight(), 0.0f), 1.0f);
                // What is added is the distance from the first key, not the value itself. A first
                // key of 1, a current value of 1.5 and weight 0.5 add 0.25. Weights are not shared
                // out among the states, so two at full weight both add their whole distance.
                value += (curve->EvaluateClamp(scratch.m_Data[a]->GetWrappedTime()) - curve->GetKey(0).value) * w;
                contributed = true;
            }
            if (contributed)
            {
                *static_cast<Vector3f*>(record.targetPtr) = value;
                if (kind == kBindTransformScale)
                    static_cast<Transform*>(record.targetObject)->RecalculateTransformType();
            }
        }
        else
        {
            Quaternionf value = *static_cast<Quaternionf*>(record.targetPtr);
            for (int a = 0; a < count; ++a)
            {
                const void* curve = scratch.m_Data[a]->GetCurves()[j];
                if (curve == nullptr)
                    continue;
                const float w = std::min(std::max(scratch.m_Data[a]->GetWeight(), 0.0f), 1.0f);
                const Quaternionf q = RotationOf(record, curve, scratch.m_Data[a]->GetWrappedTime());
                const Quaternionf r = FirstKeyRotation(record, curve);
                // The turn from the first key to the current time. A negative w would mean the
                // long way round, so the sign is flipped to take the short one.
                Quaternionf d = Conjugate(r) * q;
                if (d.w < 0.0f)
                    d = d * -1.0f;
                // Moves from no rotation at weight 0 to the full turn at weight 1. Since w is not
                // negative after the flip, the result cannot be zero and the division that
                // restores unit length holds.
                Quaternionf scaled = Quaternionf::identity() + (d - Quaternionf::identity()) * w;
                scaled = scaled / Magnitude(scaled);
                value = value * scaled;
                contributed = true;
            }
            // Targets without an additive curve are not written back, so their rotation is not
            // normalised needlessly.
            if (contributed)
                *static_cast<Quaternionf*>(record.targetPtr) = NormalizeSafe(value);
        }
    }
}

// Stored form.

template<class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Animation, "m_Animation", kHideInEditorFlags);
    transfer.Transfer(m_Animations, "m_Animations", kHideInEditorFlags);
    // A pass that remaps object references needs just the base data and the two clip members; the
    // settings below hold no references.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.Transfer(m_WrapMode, "m_WrapMode");
        // True for version 2 alone, where visibility was stored as a flag. It is turned into a
        // culling type before that member itself is transferred.
        if (transfer.IsVersionSmallerOrEqual(2) && !transfer.IsVersionSmallerOrEqual(1))
        {
            bool onlyIfVisible = false;
            transfer.Transfer(onlyIfVisible, "m_AnimateOnlyIfVisible");
            m_CullingType = onlyIfVisible ? kCullingRenderers : kCullingNone;
        }
        transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically", kHideInEditorFlags);
        transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
        // The two flags before this are single bytes, so the stream is aligned again before the
        // next member.
        transfer.Align();
        transfer.Transfer(m_CullingType, "m_CullingType");
        if (transfer.IsReading())
            m_CullingType = NormaliseCullingType(m_CullingType);
    }
}

IMPLEMENT_OBJECT_CLASS(Animation, Animation)
IMPLEMENT_OBJECT_SERIALIZE(Animation)
