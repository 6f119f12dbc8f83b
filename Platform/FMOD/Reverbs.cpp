// 3D reverbs and the reverb sends of channels. Inside System::update the
// global reverb's parameters are morphed from the active 3D reverbs by the
// distance of listener 0: weight 1 within a reverb's minimum distance,
// falling linearly to 0 at its maximum; each parameter is the weighted mean,
// and Room is lowered by 2000 log10 of the total weight when that is below 1.

#include "Platform/FMOD/Effects.h"
#include "Platform/FMOD/KitInternal.h"

#include <cmath>

using namespace kit;

namespace kit
{
// One 3D reverb, held in a slot of the system's reverb table. Callers get an encoded handle
// instead of a pointer to it, and KIT_REVERB looks the object up again on each call. With both
// distances at 0, a new reverb counts just for a listener exactly on its position.
struct ReverbImpl
{
    SystemImpl* system = nullptr;
    // Known only after the table has accepted the object; release() uses it to remove the entry.
    unsigned slot = 0;
    FMOD_VECTOR position = {};
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    FMOD_REVERB_PROPERTIES properties{};
    bool active = true;
    void* userData = nullptr;
};

// Starts from the Room level of the voice's first reverb send, turned from millibels into a linear
// gain, and multiplies in the volume of every group up to the root. Two nested groups at 0.5 leave
// a quarter of the send. A muted group gives 0, which also ends the walk. The voice's own volume
// is not applied here.
float ReverbSendGain(const Voice& voice)
{
    float gain = MillibelGain((float)voice.reverb[0].Room);
    for (const Group* group = voice.group; group && gain > 0.0f; group = group->parent)
        gain *= group->mute ? 0.0f : group->volume;
    return gain;
}

namespace
{
/// The reverb properties a new reverb starts with: no room.
FMOD_REVERB_PROPERTIES OffProperties()
{
    // The braces zero every field, so those not assigned below, such as Density and RoomLF, start
    // at 0.
    FMOD_REVERB_PROPERTIES p{};
    p.Environment = -1;
    p.EnvDiffusion = 1.0f;
    // The same level UpdateReverbs sets when no reverb is in reach. An active reverb still holding
    // it does take part in the mean, though, and pulls the Room of overlapping reverbs down.
    p.Room = -10000;
    p.RoomHF = -10000;
    p.DecayTime = 1.0f;
    p.DecayHFRatio = 1.0f;
    p.DecayLFRatio = 1.0f;
    p.Reflections = -2602;
    p.ReflectionsDelay = 0.007f;
    p.Reverb = 200;
    p.ReverbDelay = 0.011f;
    p.ModulationTime = 0.25f;
    p.HFReference = 5000.0f;
    p.LFReference = 250.0f;
    p.Flags = 0x33F;
    return p;
}

/// The 13 global parameters a reverb record sets (Dry Level stays fixed).
void ToParameters(const FMOD_REVERB_PROPERTIES& p, float* values)
{
    // Slots not named here keep what the caller put in them, so the array must be zeroed
    // beforehand.
    values[kReverbRoom] = (float)p.Room;
    values[kReverbRoomHF] = (float)p.RoomHF;
    values[kReverbDecayTime] = p.DecayTime;
    values[kReverbDecayHFRatio] = p.DecayHFRatio;
    values[kReverbReflections] = (float)p.Reflections;
    values[kReverbReflectDelay] = p.ReflectionsDelay;
    values[kReverbReverb] = (float)p.Reverb;
    values[kReverbReverbDelay] = p.ReverbDelay;
    values[kReverbDiffusion] = p.Diffusion;
    values[kReverbDensity] = p.Density;
    values[kReverbHFReference] = p.HFReference;
    values[kReverbRoomLF] = (float)p.RoomLF;
    values[kReverbLFReference] = p.LFReference;
}

// With a minimum of 10 and a maximum of 30, a listener 25 away gets (30 - 25) / (30 - 10) = 0.25.
float Weight(const ReverbImpl& reverb, const FMOD_VECTOR& listener)
{
    const float dx = listener.x - reverb.position.x, dy = listener.y - reverb.position.y, dz = listener.z - reverb.position.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (distance <= reverb.minDistance)
        return 1.0f;
    // Together with the test above this catches every distance when minimum and maximum are equal,
    // so the division below is not reached with a zero divisor.
    if (distance >= reverb.maxDistance)
        return 0.0f;
    return (reverb.maxDistance - distance) / (reverb.maxDistance - reverb.minDistance);
}

// A NaN coordinate would make the distance NaN, pass both range tests in Weight and spread through
// the sums into every parameter, so set3DAttributes refuses such positions.
bool Finite(const FMOD_VECTOR& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}

void UpdateReverbs(SystemImpl* s)
{
    if (!s->reverb)
        return;
    float sum[kReverbParameterCount] = {};
    float total = 0.0f;
    for (unsigned slot = 0; slot < s->reverbs.count; ++slot)
    {
        // Released slots stay in the range up to count and hold null.
        const ReverbImpl* reverb = s->reverbs.At(slot).object.load();
        if (!reverb || !reverb->active)
            continue;
        const float weight = Weight(*reverb, s->listener[0][0]);
        if (weight <= 0.0f)
            continue;
        float values[kReverbParameterCount] = {};
        ToParameters(reverb->properties, values);
        // Index 0 is left out here and in the loop that sends the values, so this function does
        // not change that parameter.
        for (int i = 1; i < kReverbParameterCount; ++i)
            sum[i] += weight * values[i];
        total += weight;
    }
    // Also keeps the division below away from zero. Just Room is written; the other parameters
    // keep their last values, which matter little with the room turned down.
    if (total <= 0.0f)
    {
        SetEffectParameter(s->reverb, kReverbRoom, -10000.0f);
        return;
    }
    for (int i = 1; i < kReverbParameterCount; ++i)
    {
        // Reverbs with weights 1 and 0.5 and Rooms of -1000 and -4000 give (-1000 - 2000) / 1.5 =
        // -2000.
        float value = sum[i] / total;
        // Dividing by the total cancels the weight of a lone reverb, so without this step it would
        // stay at full level up to its maximum distance. At weight 0.5 a Room of -1000 becomes
        // about -1602.
        if (i == kReverbRoom && total < 1.0f)
            value += 2000.0f * std::log10(total);
        SetEffectParameter(s->reverb, i, value);
    }
}

void DestroyReverbs(SystemImpl* s)
{
    for (unsigned slot = 0; slot < s->reverbs.count; ++slot)
    {
        ReverbImpl* reverb = s->reverbs.At(slot).object.load();
        if (reverb)
        {
            // The slot is emptied before the object is deleted, so the table does not point at
            // freed memory.
            s->reverbs.Remove(slot);
            Delete(reverb);
        }
    }
}
}

// Opens a Reverb method: it takes the guard, then declares s, parts and reverb in the method's own
// scope, so it can stand there once and the guard lasts until the method returns. The generation
// in the handle tells a released reverb from a newer one in the same slot.
#define KIT_REVERB()                                                         \
    kit::Locked guard(this, kit::kKindReverb);                               \
    if (guard.result != FMOD_OK)                                             \
        return guard.result;                                                 \
    SystemImpl* s = guard.system;                                            \
    const kit::HandleParts parts = kit::DecodeHandle(this);                  \
    ReverbImpl* reverb = s->reverbs.Find(parts.slot, parts.generation);      \
    if (!reverb)                                                             \
        return FMOD_ERR_INVALID_HANDLE

namespace FMOD
{
FMOD_RESULT System::createReverb(Reverb** reverb)
{
    kit::Locked guard(this, kit::kKindSystem);
    if (guard.result != FMOD_OK)
        return guard.result;
    if (!reverb)
        return FMOD_ERR_INVALID_PARAM;
    *reverb = nullptr;
    SystemImpl* s = guard.system;
    // A forced result is used up by one call: it is cleared before it is returned, so the next
    // call creates a reverb as usual.
    if (s->forcedCreateReverbResult != FMOD_OK)
    {
        const FMOD_RESULT forced = s->forcedCreateReverbResult;
        s->forcedCreateReverbResult = FMOD_OK;
        return forced;
    }
    ReverbImpl* impl = kit::New<ReverbImpl>();
    if (!impl)
        return FMOD_ERR_MEMORY;
    impl->system = s;
    impl->properties = OffProperties();
    const int slot = s->reverbs.Add(impl);
    // The table did not take the object, so it is still owned here and must be deleted.
    if (slot < 0)
    {
        kit::Delete(impl);
        return FMOD_ERR_MEMORY;
    }
    // Must be set before the handle is encoded, because the slot and its generation are read
    // through it.
    impl->slot = (unsigned)slot;
    *reverb = static_cast<Reverb*>(kit::EncodeHandle(kit::kKindReverb, s->index, impl->slot, s->reverbs.Generation(impl->slot)));
    return FMOD_OK;
}

// The global reverb keeps its present sound until the next UpdateReverbs, which then no longer
// finds this one.
FMOD_RESULT Reverb::release()
{
    KIT_REVERB();
    s->reverbs.Remove(reverb->slot);
    kit::Delete(reverb);
    return FMOD_OK;
}

FMOD_RESULT Reverb::set3DAttributes(const FMOD_VECTOR* position, float mindistance, float maxdistance)
{
    KIT_REVERB();
    // All arguments are checked before any is stored, so a refused call changes nothing. Equal
    // distances are allowed and give a hard edge.
    if (!std::isfinite(mindistance) || !std::isfinite(maxdistance) || mindistance < 0.0f || maxdistance < mindistance ||
        (position && !Finite(*position)))
        return FMOD_ERR_INVALID_PARAM;
    // A null position keeps the old one and changes just the distances.
    if (position)
        reverb->position = *position;
    reverb->minDistance = mindistance;
    reverb->maxDistance = maxdistance;
    return FMOD_OK;
}

FMOD_RESULT Reverb::get3DAttributes(FMOD_VECTOR* position, float* mindistance, float* maxdistance)
{
    KIT_REVERB();
    if (position)
        *position = reverb->position;
    if (mindistance)
        *mindistance = reverb->minDistance;
    if (maxdistance)
        *maxdistance = reverb->maxDistance;
    return FMOD_OK;
}

FMOD_RESULT Reverb::setProperties(const FMOD_REVERB_PROPERTIES* properties)
{
    KIT_REVERB();
    if (!properties)
        return FMOD_ERR_INVALID_PARAM;
    // The whole record is copied without range checks and is heard from the next UpdateReverbs on.
    reverb->properties = *properties;
    return FMOD_OK;
}

FMOD_RESULT Reverb::getProperties(FMOD_REVERB_PROPERTIES* properties)
{
    KIT_REVERB();
    if (!properties)
        return FMOD_ERR_INVALID_PARAM;
    *properties = reverb->properties;
    return FMOD_OK;
}

FMOD_RESULT Reverb::setActive(bool active)
{
    KIT_REVERB();
    // An inactive reverb keeps its slot, handle and settings and is merely left out of the mean.
    reverb->active = active;
    return FMOD_OK;
}

FMOD_RESULT Reverb::getActive(bool* active)
{
    KIT_REVERB();
    if (!active)
        return FMOD_ERR_INVALID_PARAM;
    *active = reverb->active;
    return FMOD_OK;
}

FMOD_RESULT Reverb::setUserData(void* userdata)
{
    KIT_REVERB();
    reverb->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT Reverb::getUserData(void** userdata)
{
    KIT_REVERB();
    if (!userdata)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = reverb->userData;
    return FMOD_OK;
}
}
