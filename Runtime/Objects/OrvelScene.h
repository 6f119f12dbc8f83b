#pragma once

#include "Runtime/Objects/LinkedList.h"

class Transform;

/// A loaded scene: for now only its list of root transforms; the scene
/// manager completes it.
class OrvelScene
{
public:
    OrvelScene() {}
    ~OrvelScene() { ClearRoots(); }
    OrvelScene(const OrvelScene&) = delete;
    OrvelScene& operator=(const OrvelScene&) = delete;

    /// Inserts root at the front of the scene's roots when it is in no root list.
    static void AddRootToScene(OrvelScene& scene, Transform& root);
    /// Unlinks root from whatever root list holds it; a transform in no list stays as it is.
    static void RemoveRootFromScene(Transform& root, bool);
    /// Unlinks every root; nothing is destroyed.
    void ClearRoots();
    int GetRootCount();

private:
    List<ListNode<Transform> > m_Roots;
};
