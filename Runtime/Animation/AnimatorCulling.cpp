// The Animator's visibility bookkeeping: the renderers under it whose
// visibility events it receives, the catch-up evaluation when it becomes
// visible again, and the renderers whose material properties it animates.

#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/kinetra/Avatar.h"
#include "Runtime/Animation/kinetra/StateMachine.h"
#include "Runtime/Director/PlayableController.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Renderers/Renderer.h"

namespace
{
const int kAnimatorRendererClassID = 25;
/// The bind type of a renderer material property curve.
const uint32_t kAnimatorRendererMaterialBinding = 22;

// The lists hold instance IDs and not pointers, so a renderer destroyed in the meantime resolves
// to null and the caller skips it.
Renderer* AnimatorResolveRenderer(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    PPtr<Renderer> renderer;
    renderer.SetInstanceID(instanceID);
    return renderer;
}
}

// Rebuilds the subscriptions from scratch and can be called repeatedly. On an inactive object it
// does nothing and keeps the existing list.
void Animator::InitializeVisibilityCulling()
{
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    // Has to come before the new walk, or renderers still in the list would be registered a second
    // time.
    ClearContainedRenderers();
    // Without culling the animator counts as visible at all times and needs no renderer events.
    if (m_CullingMode == kCullingNone)
    {
        m_Visible = true;
        NoteCullingChanged();
        return;
    }
    if (Transform* transform = gameObject->QueryComponentTransform())
        RecomputeContainedRenderersRecurse(*transform);
    // With no renderers this gives false, since no event will ever arrive to change it. Otherwise
    // the old value stands until a renderer reports.
    if (m_ContainedRenderers.empty())
        m_Visible = IsAnyRendererVisible();
    NoteCullingChanged();
}

void Animator::OnAddComponent(Orvel::Component* component)
{
    // Any new renderer triggers a full rebuild, which avoids having to check whether it is already
    // listed.
    if (component != nullptr && component->IsDerivedFrom(kAnimatorRendererClassID))
        InitializeVisibilityCulling();
}

void Animator::ClearContainedRenderers()
{
    for (int instanceID : m_ContainedRenderers)
        if (Renderer* renderer = AnimatorResolveRenderer(instanceID))
            renderer->RemoveEvent(&Animator::AnimatorVisibilityCallback, this);
    m_ContainedRenderers.clear_dealloc();
}

void Animator::ClearRelatedPropertyBlocks()
{
    for (int instanceID : m_RelatedPropertyBlocks)
        if (Renderer* renderer = AnimatorResolveRenderer(instanceID))
            renderer->ClearCustomProperties();
    m_RelatedPropertyBlocks.clear_dealloc();
}

// Walks the whole subtree depth first, including the animator's own object, and takes at most one
// renderer per GameObject. Each one listed is also subscribed, and ClearContainedRenderers relies
// on that pairing.
void Animator::RecomputeContainedRenderersRecurse(Transform& transform)
{
    Orvel::GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject != nullptr)
    {
        if (Orvel::Component* found = gameObject->QueryComponentImplementation(kAnimatorRendererClassID))
        {
            m_ContainedRenderers.push_back(found->GetInstanceID());
            found->AddEvent(&Animator::AnimatorVisibilityCallback, this);
        }
    }
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        RecomputeContainedRenderersRecurse(transform.GetChild(i));
}

void Animator::AnimatorVisibilityCallback(void* animator, void* renderer, int event)
{
    Animator& self = *static_cast<Animator*>(animator);
    // Event 0 is enough to mark the animator visible. Event 1 needs a recount, because another
    // renderer may still be in view. Event 2 drops the sender from the list, and other events are
    // ignored.
    if (event == 0)
        self.SetVisibleRenderers(true);
    else if (event == 1)
        self.SetVisibleRenderers(self.IsAnyRendererVisible());
    else if (event == 2)
        self.RemoveContainedRenderer(renderer);
}

bool Animator::IsAnyRendererVisible() const
{
    for (int instanceID : m_ContainedRenderers)
    {
        Renderer* renderer = AnimatorResolveRenderer(instanceID);
        if (renderer != nullptr && renderer->IsInScene() && renderer->IsVisibleInScene())
            return true;
    }
    return false;
}

void Animator::RemoveContainedRenderer(void* renderer)
{
    for (size_t i = 0; i < m_ContainedRenderers.size(); ++i)
    {
        Object* object = AnimatorResolveRenderer(m_ContainedRenderers[i]);
        if (object != nullptr && object == static_cast<Object*>(renderer))
        {
            // The last entry fills the gap, so the order of the list is not kept. Returning at
            // once means the loop never goes on over the changed array.
            m_ContainedRenderers[i] = m_ContainedRenderers.back();
            m_ContainedRenderers.pop_back();
            return;
        }
    }
}

void Animator::SetVisibleRenderers(bool visible)
{
    // Must be worked out before m_Visible is overwritten. Only the step from hidden to visible
    // evaluates the pose; repeated visible events do not.
    const bool catchUp = visible && !m_Visible;
    m_Visible = visible;
    NoteCullingChanged();
    if (!catchUp || !IsWorldPlaying())
        return;
    TimeManager* timeManager = GetTimeManagerPtr();
    const float deltaTime = timeManager != nullptr ? timeManager->GetDeltaTime() : 0.0f;
    // With no time step or no playable controller there is nothing to advance.
    if (deltaTime == 0.0f || m_PlayableController == nullptr)
        return;
    if (!IsInitialized())
        CreateObject();
    WriteSpeedToControllerInput();
    // Checked again because CreateObject may not have managed to set the animator up, and the
    // avatar memory is dereferenced next.
    if (!IsInitialized())
        return;
    // Skipped frames leave nothing to blend from: the pose is evaluated afresh.
    kinetra::animation::AvatarMemory& memory = *m_AvatarDataSet.m_AvatarMemory;
    // Read before m_FirstEval is forced to true on the next line; afterwards the condition would
    // hold in every culling mode.
    const bool doForward = m_CullingMode == kCullingSkipAll || memory.m_FirstEval;
    memory.m_FirstEval = true;
    m_AvatarDataSet.m_FirstEvalDone = false;
    NoteSetUpChanged();
    memory.m_SkeletonPoseOutputReady = false;
    if (m_ControllerPlayable == nullptr)
        return;
    // The playables are advanced first, so that the single job below evaluates this animator at
    // the new time.
    m_PlayableController->Tick(deltaTime);
    const DirectorJob job{m_PlayableController, this, 0, m_ControllerPlayable, 0};
    UpdateAvatars(&job, 1, doForward, true, true);
}

void Animator::CollectAnimatedRenderers(const BindingsDataSet& bindings)
{
    // Every rebind collects afresh, so the list holds the renderers this
    // binding animates and no others: a renderer an earlier binding animated
    // and this one does not gets its property block cleared now, as
    // deactivation would have cleared it, and leaves the list (a destroyed one
    // just leaves it). Keeping them until deactivation grew the list without
    // bound on a rig whose renderers keep changing.
    dynamic_array<int> earlier(kMemTempAlloc);
    // Copied before the list is cleared, since the comparison at the end needs the previous
    // renderers.
    earlier.assign(m_RelatedPropertyBlocks.begin(), m_RelatedPropertyBlocks.end());
    m_RelatedPropertyBlocks.clear();
    const OrvelEngine::Animation::AnimatorGenericBindingConstant* generic = bindings.m_GenericBindingConstant;
    const Object* previous = nullptr;
    for (uint64_t i = 0; generic != nullptr && i < generic->genericBindingsCount; ++i)
    {
        const BoundCurve& curve = generic->genericBindings[i];
        if (curve.bindType != kAnimatorRendererMaterialBinding || curve.targetObject == nullptr)
            continue;
        // Curves that follow one another on the same object add it once: targets A, A, B give A,
        // B.
        if (curve.targetObject != previous)
            m_RelatedPropertyBlocks.push_back(curve.targetObject->GetInstanceID());
        previous = curve.targetObject;
    }
    // If the list was A, B and is now B, C, only A has its properties cleared. B is still
    // animated, so it keeps its block.
    for (int instanceID : earlier)
    {
        bool named = false;
        for (size_t i = 0; i < m_RelatedPropertyBlocks.size() && !named; ++i)
            named = m_RelatedPropertyBlocks[i] == instanceID;
        if (named)
            continue;
        if (Renderer* renderer = AnimatorResolveRenderer(instanceID))
            renderer->ClearCustomProperties();
    }
}
