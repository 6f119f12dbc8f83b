#pragma once

// AudioListener (class 81) places the ears of the scene: each
// update it sends its transform's position, velocity and orientation to the
// kit as 3D listener 0, and it connects the filters of its game object into
// the listener's effect chain ("FX_IgnoreVol"). The listener enabled last is
// the current one.

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/LinkedList.h"

class Transform;


class AudioListener : public AudioBehaviour
{
    DECLARE_OBJECT_CLASS(AudioListener, AudioBehaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum UpdateMode
    {
        kUndecided = 0,
        kFixedUpdate = 1,
        kFrameUpdate = 2
    };

    AudioListener(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioListener() override;

    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    /// Sends position, velocity and orientation to the kit.
    void DoUpdate();
    /// Connects the game object's filters into "FX_IgnoreVol".
    void ApplyFilters();
    void OnAddComponent(Orvel::Component* component);
    /// Releases the DSPs of the game object's built-in filters.
    void Cleanup();
    Transform& GetCurrentTransform() const;

    static void InitializeClass();
    static void CleanupClass() {}

    Vector3f m_LastPosition;
    int m_UpdateMode;
    Matrix4x4f m_ListenerMatrix;
    ListNode<AudioListener> m_Node;
};
