// The Animator's visibility bookkeeping (the renderers under it whose
// visibility events it receives) and the hooks of the pipeline that the
// recorder fills in: here nothing is recorded, and no recorded frame is ever
// found for playback.

#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/kinetra/StateMachine.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Renderers/Renderer.h"

namespace
{
const int kAnimatorRendererClassID = 25;

Renderer* AnimatorResolveRenderer(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    PPtr<Renderer> renderer;
    renderer.SetInstanceID(instanceID);
    return renderer;
}
}

void Animator::InitializeVisibilityCulling()
{
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    ClearContainedRenderers();
    if (m_CullingMode == kCullingNone)
    {
        m_Visible = true;
        return;
    }
    if (Transform* transform = gameObject->QueryComponentTransform())
        RecomputeContainedRenderersRecurse(*transform);
    if (m_ContainedRenderers.empty())
        m_Visible = IsAnyRendererVisible();
}

void Animator::OnAddComponent(Orvel::Component* component)
{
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
            m_ContainedRenderers[i] = m_ContainedRenderers.back();
            m_ContainedRenderers.pop_back();
            return;
        }
    }
}

void Animator::SetVisibleRenderers(bool visible)
{
    m_Visible = visible;
}

void Animator::CollectAnimatedRenderers(const BindingsDataSet&)
{
}

void Animator::Record(float)
{
}

void Animator::SetPlaybackTimeInternal(float)
{
    // No frame is ever recorded here, so no time finds one.
    m_PlaybackDeltaTime = 0.0f;
    m_PlaybackTime = 0.0f;
}
