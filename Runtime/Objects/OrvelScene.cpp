#include "Runtime/Objects/OrvelScene.h"

#include "Runtime/Objects/Transform.h"

void OrvelScene::AddRootToScene(OrvelScene& scene, Transform& root)
{
    if (root.m_SceneRootNode.IsInList())
        return;
    ListNode<Transform>& head = scene.m_Roots.root();
    if (head.GetNext() == &head)
    {
        scene.m_Roots.push_back(root.m_SceneRootNode);
        return;
    }
    // Insert before the current first root: move every root behind the new one.
    scene.m_Roots.push_back(root.m_SceneRootNode);
    while (head.GetNext() != &root.m_SceneRootNode)
        scene.m_Roots.push_back(*head.GetNext());
}

void OrvelScene::RemoveRootFromScene(Transform& root, bool)
{
    root.m_SceneRootNode.RemoveFromList();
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
