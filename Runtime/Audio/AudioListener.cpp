#include "Runtime/Audio/AudioListener.h"

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioErrors.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/TimeManager.h"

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
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager || !manager->GetChannelGroup_FX_IgnoreVolume() || !GetGameObjectPtr())
        return;
    std::vector<FMOD::DSP*> filters;
    CollectFilterDSPs(GetGameObject(), filters, true);
    for (FMOD::DSP* dsp : filters)
    {
        void* userData = nullptr;
        dsp->getUserData(&userData);
        if (AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(userData))
        {
            if (filter->m_PlayingSource)
            {
                DebugStringToFile("The script filter on this game object is already used by its AudioSource; the AudioListener leaves it "
                                  "connected there.",
                                  0, __FILE__, __LINE__, 512, GetInstanceID());
                continue;
            }
            filter->m_Listener = this;
        }
        FMOD_REPORT(dsp->remove(), "dsp->remove()");
        FMOD_REPORT(manager->GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, nullptr),
                    "GetAudioManager().GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0)");
    }
}

void AudioListener::OnAddComponent(Orvel::Component*)
{
    ApplyFilters();
}

void AudioListener::Cleanup()
{
    if (!GetGameObjectPtr())
        return;
    Orvel::GameObject& go = GetGameObject();
    for (int i = 0; i < go.GetComponentCount(); ++i)
        if (go.GetComponentAtIndex(i).IsDerivedFrom(ClassTraits_AudioFilter::kClassID))
            static_cast<AudioFilter&>(go.GetComponentAtIndex(i)).Cleanup();
}

IMPLEMENT_OBJECT_CLASS(AudioBehaviour, AudioBehaviour)
IMPLEMENT_OBJECT_CLASS(AudioListener, AudioListener)
IMPLEMENT_OBJECT_SERIALIZE(AudioListener)
