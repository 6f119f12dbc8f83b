// 3D channels: where a channel sits for the listener (distance attenuation,
// positional pan, Doppler pitch), the rolloff callback, and the channel's 3D
// setters and getters. See README.md for the models.

#include "Platform/FMOD/KitInternal.h"

#include <cmath>

using namespace kit;

namespace
{
FMOD_VECTOR Sub(const FMOD_VECTOR& a, const FMOD_VECTOR& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float Dot(const FMOD_VECTOR& a, const FMOD_VECTOR& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
FMOD_VECTOR Cross(const FMOD_VECTOR& a, const FMOD_VECTOR& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(const FMOD_VECTOR& a)
{
    return std::sqrt(Dot(a, a));
}

float Distance(const SystemImpl* s, const Voice& voice)
{
    return Length(Sub(voice.position3D, s->listener[0][0]));
}

/// Inverse-distance attenuation between the channel's min and max distance.
float InverseRolloff(const SystemImpl* s, const Voice& voice, float distance)
{
    const float minimum = voice.minDistance > 0.0f ? voice.minDistance : 1e-6f;
    float d = distance < minimum ? minimum : distance;
    if (d > voice.maxDistance)
        d = voice.maxDistance;
    return minimum / (minimum + s->rolloffScale * (d - minimum));
}
}

namespace kit
{
Placement Place(const SystemImpl* s, const Voice& voice)
{
    Placement place;
    place.pan = voice.pan;
    if (!(voice.mode & FMOD_3D))
        return place;
    const FMOD_VECTOR* listener = s->listener[0];
    const FMOD_VECTOR toSource = Sub(voice.position3D, listener[0]);
    const float distance = Length(toSource);
    const float attenuation = voice.hasRolloff && s->rolloffCallback ? voice.rolloff : InverseRolloff(s, voice, distance);
    const float level = voice.panLevel;
    place.gain = 1.0f + level * (attenuation - 1.0f);
    // The listener's right is up × forward (x right, y up, z forward).
    FMOD_VECTOR right = Cross(listener[3], listener[2]);
    float rightLength = Length(right);
    if (!(rightLength > 0.0f))
    {
        right = {1.0f, 0.0f, 0.0f};
        rightLength = 1.0f;
    }
    float positional = distance > 0.0f ? Dot(toSource, right) / (distance * rightLength) : 0.0f;
    positional = positional < -1.0f ? -1.0f : (positional > 1.0f ? 1.0f : positional);
    // Spread: the sound covers an arc of that many degrees around its
    // direction, which narrows its side toward the centre: 180 degrees is
    // heard equally on both sides, 360 from the opposite side.
    positional *= std::cos(voice.spread * (float)(M_PI / 360.0));
    place.pan = (1.0f - level) * voice.pan + level * positional;
    // Doppler: speeds along the line between them, sound at 340 units a second per distance unit.
    if (distance > 0.0f && voice.dopplerLevel > 0.0f && s->dopplerScale > 0.0f)
    {
        const float c = 340.0f * s->distanceFactor;
        const float sourceToward = -Dot(voice.velocity3D, toSource) / distance;
        const float listenerToward = Dot(listener[1], toSource) / distance;
        const float denominator = c - (sourceToward < c * 0.5f ? sourceToward : c * 0.5f);
        float factor = (c + listenerToward) / denominator;
        if (!(factor > 0.0f))
            factor = 0.0f;
        place.pitch = 1.0f + voice.dopplerLevel * s->dopplerScale * (factor - 1.0f);
        if (place.pitch < 0.0f)
            place.pitch = 0.0f;
    }
    return place;
}

void RunRolloffCallbacks(SystemImpl* s)
{
    FMOD_3D_ROLLOFFCALLBACK callback;
    Vector<std::pair<void*, float>> channels;
    {
        Mutex::AutoLock lock(s->lock);
        callback = s->rolloffCallback;
        if (!callback)
            return;
        VisitVoicesInUse(s, [&](Voice& voice) {
            if (!voice.ended && (voice.mode & FMOD_3D))
                channels.push_back({HandleOf(s, &voice), Distance(s, voice)});
            return false;
        });
    }
    if (channels.empty())
        return;
    for (auto& entry : channels)
    {
        const float answer = callback(static_cast<FMOD_CHANNEL*>(entry.first), entry.second);
        entry.second = answer;
    }
    Mutex::AutoLock lock(s->lock);
    for (const auto& entry : channels)
    {
        const HandleParts parts = DecodeHandle(entry.first);
        if (parts.slot >= s->voices.size())
            continue;
        Voice& voice = s->voices[parts.slot];
        if (voice.inUse && voice.generation == parts.generation && std::isfinite(entry.second))
        {
            voice.rolloff = entry.second;
            voice.hasRolloff = true;
        }
    }
}
}
