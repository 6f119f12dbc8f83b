#include "Runtime/Objects/OrvelScene.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/Transform.h"

void OrvelScene::AddRootToScene(OrvelScene& scene, Transform& root)
{
    if (root.m_SceneRootLink.IsInList())
        return;
    root.m_RootScene = &scene;
    ListNode<Transform>& head = scene.m_Roots.root();
    if (head.GetNext() == &head)
    {
        scene.m_Roots.push_back(root.m_SceneRootLink);
        return;
    }
    // Insert before the current first root: move every root behind the new one.
    scene.m_Roots.push_back(root.m_SceneRootLink);
    while (head.GetNext() != &root.m_SceneRootLink)
        scene.m_Roots.push_back(*head.GetNext());
}

void OrvelScene::RemoveRootFromScene(Transform& root, bool)
{
    root.m_SceneRootLink.RemoveFromList();
}

void OrvelScene::ClearRoots()
{
    ListNode<Transform>& head = m_Roots.root();
    while (head.GetNext() != &head)
        head.GetNext()->RemoveFromList();
}

int OrvelScene::GetRootCount()
{
    int count = 0;
    for (List<ListNode<Transform> >::iterator it = m_Roots.begin(); it != m_Roots.end(); ++it)
        ++count;
    return count;
}

RuntimeSceneManager::RuntimeSceneManager() : m_ActiveScene(nullptr), m_IntegratingScenes(kMemSceneManager)
{
}

RuntimeSceneManager::~RuntimeSceneManager()
{
}

OrvelScene* RuntimeSceneManager::GetActiveScene() const
{
    if (m_ActiveScene != nullptr)
        return m_ActiveScene;
    return GetIntegratingScene();
}

OrvelScene* RuntimeSceneManager::GetIntegratingScene() const
{
    return m_IntegratingScenes.empty() ? nullptr : m_IntegratingScenes.back();
}

void RuntimeSceneManager::BeginIntegrateMainThread(OrvelScene& scene)
{
    m_IntegratingScenes.push_back(&scene);
}

void RuntimeSceneManager::EndIntegrateMainThread()
{
    if (!m_IntegratingScenes.empty())
        m_IntegratingScenes.pop_back();
}

namespace
{
RuntimeSceneManager* gSceneManager = nullptr;

void CreateSceneManager(void*)
{
    if (gSceneManager == nullptr)
        gSceneManager = ORVEL_NEW(RuntimeSceneManager, kMemSceneManager)();
}

void DestroySceneManager(void*)
{
    if (gSceneManager != nullptr)
        ORVEL_DELETE(gSceneManager, kMemSceneManager);
    gSceneManager = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_SceneManagerCallbacks(&CreateSceneManager, &DestroySceneManager);
}

RuntimeSceneManager& GetSceneManager()
{
    return *gSceneManager;
}

RuntimeSceneManager* GetSceneManagerPtr()
{
    return gSceneManager;
}
