#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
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

    /// Inserts root at the front of the scene's roots and points it at the
    /// scene, when it is in no root list.
    static void AddRootToScene(OrvelScene& scene, Transform& root);
    /// Unlinks root from whatever root list holds it; a transform in no list
    /// stays as it is. The transform keeps pointing at its last scene.
    static void RemoveRootFromScene(Transform& root, bool);
    /// Unlinks every root; nothing is destroyed.
    void ClearRoots();
    int GetRootCount();

private:
    List<ListNode<Transform> > m_Roots;
};

/// The scenes the player knows about. For now: the active scene and the stack
/// of scenes whose load is being integrated on the main thread.
class RuntimeSceneManager
{
public:
    RuntimeSceneManager();
    virtual ~RuntimeSceneManager();

    /// The active scene; when none is set, the top of the integrating stack; else null.
    OrvelScene* GetActiveScene() const;
    /// The top of the integrating stack, or null.
    OrvelScene* GetIntegratingScene() const;
    /// Pushes scene on the integrating stack.
    void BeginIntegrateMainThread(OrvelScene& scene);
    /// Pops the top of the integrating stack (nothing when it is empty).
    void EndIntegrateMainThread();

private:
    OrvelScene* m_ActiveScene;
    dynamic_array<OrvelScene*> m_IntegratingScenes;
};

/// The manager, created at run-time initialisation.
RuntimeSceneManager& GetSceneManager();
/// The manager, or null outside run-time initialisation and clean-up.
RuntimeSceneManager* GetSceneManagerPtr();
