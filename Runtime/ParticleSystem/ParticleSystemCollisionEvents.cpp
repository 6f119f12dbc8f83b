// The double-buffered collision events of a particle store and the messages
// they send.

#include <algorithm>

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/ParticleSystem/CollisionEvents.h"

// Appends to the thread-side buffer, which GetCollisionEvents and SendCollisionEvents do not read;
// they see its events once SwapCollisionEventArrays has run. The return value is true in every
// case.
bool CollisionEvents::AddEvent(const ParticleCollisionEvent& event)
{
    dynamic_array<ParticleCollisionEvent>& events = GetCollisionEventThreadArray();
    // Doubling keeps repeated appends cheap: the capacity goes 0, 1, 2, 4, 8. The zero case needs
    // its own branch because doubling zero would never grow the array.
    if (events.size() == events.capacity())
        events.reserve(events.capacity() == 0 ? 1 : events.capacity() * 2);
    events.push_back(event);
    return true;
}

// Flips the index between 0 and 1, so the array just filled becomes readable for scripts. The
// array that takes over collecting is emptied and its memory given back, which ends the life of
// the older events.
void CollisionEvents::SwapCollisionEventArrays()
{
    currentCollisionEventThreadArray = (currentCollisionEventThreadArray + 1) % 2;
    GetCollisionEventThreadArray().clear_dealloc();
}

// Works on the thread array, so it has to run before the swap. Both readers depend on the events
// of one receiver being adjacent: SendCollisionEvents compares with the previous ID only, and
// GetCollisionEvents stops at the end of the first matching run.
void CollisionEvents::SortCollisionEventThreadArray()
{
    dynamic_array<ParticleCollisionEvent>& events = GetCollisionEventThreadArray();
    std::sort(events.begin(), events.end(), SortCollisionEventsByGameObject());
}

namespace
{
/// The game object of the component with instanceID, or null when it is gone or detached.
Orvel::GameObject* CollisionReceiverGameObject(int instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr || !object->IsDerivedFrom(Orvel::Component::GetClassIDStatic()))
        return nullptr;
    return static_cast<Orvel::Component*>(object)->GetGameObjectPtr();
}

// Yields 0 for a receiver that is gone or detached.
int CollisionReceiverGameObjectID(int instanceID)
{
    const Orvel::GameObject* go = CollisionReceiverGameObject(instanceID);
    return go != nullptr ? go->GetInstanceID() : 0;
}
}

// Sends one pair of messages per run of equal receiver IDs, however many events the run holds.
// Receivers 7, 7, 9 give two pairs.
void CollisionEvents::SendCollisionEvents(Orvel::Component& system) const
{
    Orvel::GameObject* own = system.GetGameObjectPtr();
    if (own == nullptr)
        return;
    int last = -1;
    for (const ParticleCollisionEvent& event : GetCollisionEventScriptArray())
    {
        const int id = event.receiverInstanceID;
        if (id == last)
            continue;
        // Resolved from the ID for each run, because a script that handled an earlier message may
        // have destroyed the object.
        Orvel::GameObject* hit = CollisionReceiverGameObject(id);
        if (hit == nullptr)
            continue;
        MessageData toSystem;
        toSystem.SetData(hit, hit->GetClassID());
        own->SendMessageAny(kParticleCollisionEvent, toSystem);
        // The first message may have destroyed the hit object.
        if (CollisionReceiverGameObject(id) == hit)
        {
            MessageData toHit;
            toHit.SetData(own, own->GetClassID());
            hit->SendMessageAny(kParticleCollisionEvent, toHit);
        }
        last = id;
    }
}

// Copies at most capacity events of the first run that belongs to the game object and returns how
// many were written. Empty events, a null output or a capacity below 1 give 0.
int CollisionEvents::GetCollisionEvents(int gameObjectID, MonoParticleCollisionEvent* output, int capacity) const
{
    const dynamic_array<ParticleCollisionEvent>& events = GetCollisionEventScriptArray();
    if (events.empty() || capacity < 1 || output == nullptr)
        return 0;
    size_t first = 0;
    while (first < events.size() && CollisionReceiverGameObjectID(events[first].receiverInstanceID) != gameObjectID)
        ++first;
    int copied = 0;
    for (size_t i = first; i < events.size() && copied < capacity; ++i)
    {
        const ParticleCollisionEvent& event = events[i];
        // The run has ended; sorted events hold no further match.
        if (CollisionReceiverGameObjectID(event.receiverInstanceID) != gameObjectID)
            break;
        MonoParticleCollisionEvent& out = output[copied++];
        out.intersection = event.intersection;
        out.normal = event.normal;
        out.velocity = event.velocity;
        out.colliderInstanceID = event.colliderInstanceID;
    }
    return copied;
}
