#include "Runtime/Audio/AudioListener.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/TimeManager.h"

namespace
{
/// direction divided by its length, or zero when the length is 1e-5 or less.
Vector3f NormalizeOrZero(const Vector3f& direction)
{
    const float length = Magnitude(direction);
    return length > Vector3f::epsilon ? direction / length : Vector3f(0.0f, 0.0f, 0.0f);
}

void OnDidAddComponent(void* receiver, int, MessageData& data)
{
    static_cast<AudioListener*>(receiver)->OnAddComponent(data.GetData<Orvel::Component>());
}
}

AudioBehaviour::AudioBehaviour(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode) {}

AudioBehaviour::~AudioBehaviour() {}

AudioListener::AudioListener(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_LastPosition(0.0f, 0.0f, 0.0f), m_UpdateMode(kUndecided), m_Node(this)
{
    m_ListenerMatrix.SetIdentity();
}

AudioListener::~AudioListener()
{
    m_Node.RemoveFromList();
}

void AudioListener::InitializeClass()
{
    Orvel::GameObject::RegisterMessageHandler(ClassTraits_AudioListener::kClassID, kDidAddComponent, &OnDidAddComponent,
                                              ClassTraits_Component::kClassID);
}

template<class TransferFunction>
void AudioListener::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

Transform& AudioListener::GetCurrentTransform() const
{
    return GetGameObject().GetComponentTransform();
}

void AudioListener::AddToManager()
{
    m_LastPosition = GetCurrentTransform().GetPosition();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddAudioListener(this);
    ApplyFilters();
    DoUpdate();
}

void AudioListener::RemoveFromManager()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioListener(this);
}

void AudioListener::Update()
{
    if (m_UpdateMode == kUndecided)
        m_UpdateMode = AudioManager::GetAutomaticUpdateMode(GetGameObject());
    if (m_UpdateMode == kFrameUpdate)
        DoUpdate();
}

void AudioListener::FixedUpdate()
{
    if (m_UpdateMode == kUndecided)
        m_UpdateMode = AudioManager::GetAutomaticUpdateMode(GetGameObject());
    if (m_UpdateMode == kFixedUpdate)
        DoUpdate();
}

void AudioListener::DoUpdate()
{
    const Transform& transform = GetCurrentTransform();
    const Vector3f position = transform.GetPosition();
    m_ListenerMatrix = transform.GetWorldToLocalMatrix();
    TimeManager* time = GetTimeManagerPtr();
    const float inverseDelta = time ? time->GetInvDeltaTime() : 0.0f;
    const Vector3f velocity = (position - m_LastPosition) * inverseDelta;
    const Vector3f up = NormalizeOrZero(transform.TransformDirection(Vector3f(0.0f, 1.0f, 0.0f)));
    const Vector3f forward = NormalizeOrZero(transform.TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->UpdateListener(FMOD_VECTOR{position.x, position.y, position.z}, FMOD_VECTOR{velocity.x, velocity.y, velocity.z},
                                FMOD_VECTOR{up.x, up.y, up.z}, FMOD_VECTOR{forward.x, forward.y, forward.z});
    m_LastPosition = position;
}

void AudioListener::ApplyFilters()
{
    // The game object's built-in filters (class 181) and script filters give
    // their DSPs here once those components exist; until then there is
    // nothing to connect.
}

void AudioListener::OnAddComponent(Orvel::Component*)
{
    ApplyFilters();
}

void AudioListener::Cleanup()
{
    // Releases the built-in filters' DSPs once filters exist.
}

IMPLEMENT_OBJECT_CLASS(AudioBehaviour, AudioBehaviour)
IMPLEMENT_OBJECT_CLASS(AudioListener, AudioListener)
IMPLEMENT_OBJECT_SERIALIZE(AudioListener)
