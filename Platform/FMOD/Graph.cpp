// The DSP graph: units joined by connections and pulled once per block from
// the system's output unit. Each unit sums its inputs (each scaled by its
// connection's mix) into its input buffer and leaves its result in its output
// buffer, so a unit feeding several outputs is processed once per block.

#include "Platform/FMOD/Effects.h"
#include "Platform/FMOD/KitInternal.h"

#include <algorithm>
#include <chrono>
#include <cstring>

using namespace kit;

namespace
{
// Walks from the group up through its parents, so one paused ancestor holds back the whole
// subtree. A null group counts as not paused.
bool GroupPaused(const Group* group)
{
    for (; group; group = group->parent)
        if (group->paused)
            return true;
    return false;
}

// Declared ahead because the two recurse into each other: Process mixes a group's voices through
// MixVoice, and MixVoice pulls a DSP voice's unit through Process.
float* Process(SystemImpl* s, Unit* unit, unsigned frames);

// Adds one voice's part of the block into the group's mix buffer.
void MixVoice(SystemImpl* s, Voice* v, float* mix, unsigned frames)
{
    if (v->ended || v->paused)
        return;
    // A voice loses its unit when DestroyUnit or DSP::release clears the pointer. With no sound
    // either, nothing is left to play, so it ends here.
    if (!v->dsp && !v->sound)
    {
        v->ended = true;
        return;
    }
    // MixBlock moves the clock on after the graph has been pulled, so the voices of one block
    // share the same start and their delays land on exact frames. Example: clock 1000, 512 frames,
    // start 1100, pause 1300 give first = 100, last = 300 and count = 200.
    const uint64_t blockStart = s->clock.load();
    const uint64_t blockEnd = blockStart + frames;
    uint64_t first = 0, last = frames;
    if (v->hasDelay[FMOD_DELAYTYPE_DSPCLOCK_START])
    {
        uint64_t start = v->delay[FMOD_DELAYTYPE_DSPCLOCK_START];
        if (start >= blockEnd)
            return;
        if (start > blockStart)
            first = start - blockStart;
    }
    bool pauseHere = false, endHere = false;
    if (v->hasDelay[FMOD_DELAYTYPE_DSPCLOCK_PAUSE])
    {
        uint64_t pause = v->delay[FMOD_DELAYTYPE_DSPCLOCK_PAUSE];
        // Measured from the voice's own first frame, not the block's: a pause due at or before the
        // start means that nothing is played, and the pause is spent at once.
        if (pause <= blockStart + first)
        {
            v->paused = true;
            v->hasDelay[FMOD_DELAYTYPE_DSPCLOCK_PAUSE] = false;
            return;
        }
        if (pause < blockEnd)
        {
            last = pause - blockStart;
            pauseHere = true;
        }
    }
    if (v->hasDelay[FMOD_DELAYTYPE_DSPCLOCK_END])
    {
        uint64_t end = v->delay[FMOD_DELAYTYPE_DSPCLOCK_END];
        if (end <= blockStart + first)
        {
            v->ended = true;
            return;
        }
        // Compared with last, which a pause may already have cut short. An end at the same clock
        // as the pause, or before it, wins and cancels the pause; an end after the pause but
        // inside this block is left for later, once the voice runs again.
        if (end <= blockStart + last)
        {
            last = end - blockStart;
            endHere = true;
            pauseHere = false;
        }
    }
    const unsigned count = (unsigned)(last - first);
    if (!v->isVirtual && count > 0)
    {
        const float* source;
        if (v->sound)
        {
            // The scratch buffer is shared by the sound voices. That works because each voice's
            // samples are mixed into the target before the next voice reads into it.
            if (s->soundScratch.size() < (size_t)count * s->channels)
                s->soundScratch.resize((size_t)count * s->channels);
            ReadSoundVoice(s, v, s->soundScratch.data(), count);
            source = s->soundScratch.data();
        }
        else
            source = Process(s, v->dsp, count);
        const int channels = s->channels;
        const Placement place = Place(s, *v);
        // Mute only zeroes the gain. The source has been read by now, so a muted voice keeps
        // moving and is at the right place when unmuted.
        const float gain = v->mute ? 0.0f : v->volume * place.gain;
        // Balance pan: the far side fades linearly, the near side stays at full gain.
        float gains[kMaxOutputChannels];
        for (int c = 0; c < channels; ++c)
            gains[c] = gain;
        // A pan of 0.25 gives gains[0] = 0.75 and leaves gains[1] at full gain; -0.25 does the
        // reverse. Mono output skips the pan, and channels after the second get the plain gain.
        if (channels >= 2)
        {
            gains[0] *= place.pan > 0.0f ? 1.0f - place.pan : 1.0f;
            gains[1] *= place.pan < 0.0f ? 1.0f + place.pan : 1.0f;
        }
        // The source starts at its own frame 0, but the voice may start late in the block, so the
        // destination is shifted by first frames.
        float* target = mix + (size_t)first * channels;
        for (unsigned f = 0; f < count; ++f)
            for (int c = 0; c < channels; ++c)
                target[(size_t)f * channels + c] += source[(size_t)f * channels + c] * gains[c];
        // The reverb send, from the channel's output after volume, pan and 3D.
        const float send = ReverbSendGain(*v);
        // The send reuses the per-channel gains, so a muted voice sends silence. An empty send
        // buffer turns sends off.
        if (send > 0.0f && !s->sends.empty())
        {
            float* sends = s->sends.data() + (size_t)first * channels;
            for (unsigned f = 0; f < count; ++f)
                for (int c = 0; c < channels; ++c)
                    sends[(size_t)f * channels + c] += source[(size_t)f * channels + c] * gains[c] * send;
        }
    }
    else if (v->isVirtual && v->sound && count > 0)
    {
        // A virtual sound channel keeps its place in the sound.
        if (s->soundScratch.size() < (size_t)count * s->channels)
            s->soundScratch.resize((size_t)count * s->channels);
        // The samples are thrown away; the call is made to move the voice through its sound. A
        // virtual DSP voice does not pull its unit at all.
        ReadSoundVoice(s, v, s->soundScratch.data(), count);
    }
    // Counts output frames from the voice's own start, leaving out frames before a start delay or
    // after a pause. It also advances while the voice is virtual or muted.
    v->position += count;
    if (pauseHere)
    {
        v->paused = true;
        // The pause clock is used up, otherwise a later unpause would find it in the past and
        // pause the voice again straight away.
        v->hasDelay[FMOD_DELAYTYPE_DSPCLOCK_PAUSE] = false;
    }
    if (endHere)
        v->ended = true;
}

// Writes the block into a ring of kHistoryFrames interleaved frames. historyWrite is the frame to
// be written next, so once the ring has filled it also marks the oldest frame. Going frame by
// frame lets a block wrap round the end.
void RecordHistory(SystemImpl* s, Group* group, const float* block, unsigned frames)
{
    const int channels = s->channels;
    for (unsigned f = 0; f < frames; ++f)
    {
        std::memcpy(group->history + (size_t)group->historyWrite * channels, block + (size_t)f * channels, sizeof(float) * channels);
        group->historyWrite = (group->historyWrite + 1) % kHistoryFrames;
    }
}

// Pulls the graph depth first: inputs are processed before they are summed, then the unit's kind
// decides what is added or applied. The returned pointer is the unit's own output buffer, whose
// contents last until the unit is processed in a later block.
float* Process(SystemImpl* s, Unit* unit, unsigned frames)
{
    const size_t samples = (size_t)frames * s->channels;
    // blockIndex serves as the cache key. A unit reached by a second path in the same block hands
    // back its finished output, so its callback and its voices do not run twice.
    if (unit->processedBlock == s->blockIndex)
        return unit->out;
    unit->processedBlock = s->blockIndex;
    // An inactive unit gives silence and does not pull its inputs. Voices that are reachable only
    // through it therefore stand still instead of playing on unheard.
    if (!unit->active)
    {
        std::memset(unit->out, 0, samples * sizeof(float));
        return unit->out;
    }
    // Inputs, voices and sends are all added with +=, so the buffer has to start from zero.
    std::memset(unit->in, 0, samples * sizeof(float));
    for (Connection* connection : unit->inputs)
    {
        const float* source = Process(s, connection->input, frames);
        const float mix = connection->mix;
        for (size_t i = 0; i < samples; ++i)
            unit->in[i] += source[i] * mix;
    }
    // Voices are added on top of the connected inputs. When the group or an ancestor is paused
    // they are not visited, so their positions hold, while the inputs above are still summed.
    if (unit->kind == UnitKind::Mix && !GroupPaused(unit->group))
    {
        // Voices may end while mixed; the list itself does not change here.
        for (Voice* voice : unit->group->voices)
            MixVoice(s, voice, unit->in, frames);
    }
    if (unit->kind == UnitKind::Reverb)
    {
        // The global reverb takes every send made since it last ran; it outputs the wet signal.
        if (s->sends.size() >= samples)
        {
            for (size_t i = 0; i < samples; ++i)
                unit->in[i] += s->sends[i];
            std::fill(s->sends.begin(), s->sends.end(), 0.0f);
        }
        // Tells MixBlock that the sends were collected. Voices mixed later in this block, after
        // the reverb ran, leave their sends in the buffer, and the mark keeps MixBlock from
        // clearing them; they are heard one block later.
        s->sendsTakenBlock = s->blockIndex;
        if (!unit->bypass)
        {
            ProcessEffect(unit, unit->in, unit->out, frames, s->channels);
            return unit->out;
        }
    }
    // Copying first makes pass-through the default: a bypassed unit, or one without a read
    // callback, outputs its summed input unchanged.
    std::memcpy(unit->out, unit->in, samples * sizeof(float));
    if (unit->kind == UnitKind::Custom && !unit->bypass && unit->description.read)
    {
        auto start = std::chrono::steady_clock::now();
        // A failing read leaves the block as the callback left it.
        unit->description.read(&unit->state, unit->in, unit->out, frames, s->channels, s->channels);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Processing time as a percentage of the block's playing time. Example: 512 frames at
        // 48000 Hz last about 10.67 ms, so a read of 1.067 ms gives 10.
        unit->cpuUsage.store((float)(100.0 * seconds * s->sampleRate / frames));
    }
    if (unit->kind == UnitKind::Head)
    {
        Group* group = unit->group;
        // Group volume is applied here, to the finished sum, and not to each voice. The history is
        // recorded afterwards, so it holds the level that leaves the group, which is silence when
        // muted.
        const float gain = group->mute ? 0.0f : group->volume;
        if (gain != 1.0f)
            for (size_t i = 0; i < samples; ++i)
                unit->out[i] *= gain;
        if (group->history)
            RecordHistory(s, group, unit->out, frames);
    }
    return unit->out;
}


void Erase(Vector<Connection*>& list, Connection* connection)
{
    list.erase(std::remove(list.begin(), list.end(), connection), list.end());
}
}

namespace kit
{
// The handle is not a pointer: it packs the kind, system, slot and the slot's generation. FindUnit
// looks the unit up by slot and generation, so a handle from before a slot was reused does not
// match its new owner.
void* HandleOf(Unit* unit)
{
    return EncodeHandle(kKindDSP, unit->system->index, unit->slot, unit->system->units.Generation(unit->slot));
}

void* HandleOf(Connection* connection)
{
    // Connections never outlive their system; the slot is enough to find them.
    SystemImpl* s = connection->output->system;
    return EncodeHandle(kKindConnection, s->index, connection->slot, s->connections.Generation(connection->slot));
}

// Makes an unconnected unit with one block of interleaved samples each for input and output. It
// takes the table lock itself, so it can be called without the graph lock. It either succeeds
// fully or undoes everything and returns null.
Unit* CreateUnit(SystemImpl* s, UnitKind kind, const char* name)
{
    Unit* unit = New<Unit>();
    if (!unit)
        return nullptr;
    unit->system = s;
    unit->kind = kind;
    std::strncpy(unit->description.name, name, sizeof(unit->description.name) - 1);
    const size_t bytes = (size_t)s->blockFrames * s->channels * sizeof(float);
    unit->in = static_cast<float*>(Alloc(bytes, FMOD_MEMORY_DSP_OUTPUTBUFFER));
    unit->out = static_cast<float*>(Alloc(bytes, FMOD_MEMORY_DSP_OUTPUTBUFFER));
    // Stays -1 if either buffer could not be allocated, so that case and a failed Add share the
    // clean-up below.
    int slot = -1;
    if (unit->in && unit->out)
    {
        std::memset(unit->in, 0, bytes);
        std::memset(unit->out, 0, bytes);
        Mutex::AutoLock lock(s->tableLock);
        slot = s->units.Add(unit);
    }
    if (slot < 0)
    {
        Free(unit->in, FMOD_MEMORY_DSP_OUTPUTBUFFER);
        Free(unit->out, FMOD_MEMORY_DSP_OUTPUTBUFFER);
        Delete(unit);
        return nullptr;
    }
    unit->slot = (unsigned)slot;
    // The handle encodes the slot, so it can be built only after unit->slot is set. Callbacks
    // receive state and can find their DSP through instance.
    unit->state.instance = static_cast<FMOD_DSP*>(HandleOf(unit));
    return unit;
}

// Cuts the unit's connections and voices loose before the memory goes, so that nothing in the
// graph still points at it. Callers hold the graph lock. The release callback is not run here;
// DSP::release does that beforehand.
void DestroyUnit(Unit* unit)
{
    SystemImpl* s = unit->system;
    DisconnectAll(unit, true, true);
    for (Voice& voice : s->voices)
        if (voice.inUse && voice.dsp == unit)
        {
            voice.dsp = nullptr;
            voice.ended = true;
        }
    {
        Mutex::AutoLock lock(s->tableLock);
        s->units.Remove(unit->slot);
    }
    Free(unit->in, FMOD_MEMORY_DSP_OUTPUTBUFFER);
    Free(unit->out, FMOD_MEMORY_DSP_OUTPUTBUFFER);
    Delete(unit);
}

// Makes input feed output and records the connection in both units' lists. It does not look for
// loops, so callers must (see DSP::addInput). Connecting the same pair twice gives two
// connections, and the signal is summed twice. On failure neither list has changed.
FMOD_RESULT Connect(Unit* output, Unit* input, Connection** result)
{
    SystemImpl* s = output->system;
    Connection* connection = New<Connection>();
    if (!connection)
        return FMOD_ERR_MEMORY;
    int slot = s->connections.Add(connection);
    if (slot < 0)
    {
        Delete(connection);
        return FMOD_ERR_MEMORY;
    }
    connection->slot = (unsigned)slot;
    connection->input = input;
    connection->output = output;
    output->inputs.push_back(connection);
    input->outputs.push_back(connection);
    if (result)
        *result = connection;
    return FMOD_OK;
}

// Both lists must drop the pointer before the connection is deleted, or the next Process would
// follow a dangling one.
void Disconnect(Connection* connection)
{
    SystemImpl* s = connection->output->system;
    Erase(connection->output->inputs, connection);
    Erase(connection->input->outputs, connection);
    s->connections.Remove(connection->slot);
    Delete(connection);
}

void DisconnectAll(Unit* unit, bool inputs, bool outputs)
{
    // Each Disconnect shortens this list, which is what ends the loop. An iterator over the list
    // would be invalidated by the erase.
    while (inputs && !unit->inputs.empty())
        Disconnect(unit->inputs.back());
    while (outputs && !unit->outputs.empty())
        Disconnect(unit->outputs.back());
}

// Searches upstream through inputs, depth first, and ends because the graph is kept free of loops.
// A unit reaches itself, so a self-connection is refused too.
bool Reaches(Unit* from, Unit* target)
{
    if (from == target)
        return true;
    for (Connection* connection : from->inputs)
        if (Reaches(connection->input, target))
            return true;
    return false;
}

// Order matters here: the new blockIndex makes the units' cached outputs stale, ranking sets the
// isVirtual flags that MixVoice reads, and only then is the graph pulled. With a null dst the
// block still runs and time still advances, but the output is discarded.
void MixBlock(SystemImpl* s, float* dst)
{
    auto start = std::chrono::steady_clock::now();
    ++s->blockIndex;
    RankVoices(s);
    const float* out = Process(s, s->output, s->blockFrames);
    if (dst)
        std::memcpy(dst, out, sizeof(float) * s->blockFrames * s->channels);
    // Sends nobody took this block are dropped (the reverb is not pulled).
    if (s->sendsTakenBlock != s->blockIndex)
        std::fill(s->sends.begin(), s->sends.end(), 0.0f);
    // Must come after Process, since MixVoice takes the clock as the time of the block's first
    // frame.
    s->clock.fetch_add(s->blockFrames);
    AdvanceFileRecordings(s, s->blockFrames);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    s->dspUsage.store((float)(100.0 * seconds * s->sampleRate / s->blockFrames));
}

// Multiplies the voice's volume by volume and audibilityFactor of each group up to the root, so a
// mute anywhere on the way gives 0. A voice at 0.5 in a single group at 0.8 with factor 1 gives
// 0.4. Pan is not considered.
float Audibility(const Voice& voice)
{
    float audibility = voice.mute ? 0.0f : voice.volume;
    for (const Group* group = voice.group; group; group = group->parent)
        audibility *= group->mute ? 0.0f : group->volume * group->audibilityFactor;
    return audibility;
}

// Decides which voices are really mixed. A lower priority number comes first, then the more
// audible voice, then the lower order. With softwareChannels at 32 and 40 voices, indexes 32 to 39
// become virtual. Paused voices are ranked as well and take up a place.
void RankVoices(SystemImpl* s)
{
    s->ranking.clear();
    VisitVoicesInUse(s, [&](Voice& voice) {
        if (!voice.ended)
            s->ranking.push_back(&voice);
        return false;
    });
    std::stable_sort(s->ranking.begin(), s->ranking.end(), [](const Voice* a, const Voice* b) {
        if (a->priority != b->priority)
            return a->priority < b->priority;
        float audibilityA = Audibility(*a), audibilityB = Audibility(*b);
        if (audibilityA != audibilityB)
            return audibilityA > audibilityB;
        return a->order < b->order;
    });
    for (size_t i = 0; i < s->ranking.size(); ++i)
        s->ranking[i]->isVirtual = (int)i >= s->softwareChannels;
}
}

// ---- the DSP and connection objects ------------------------------------------

namespace
{
// Resolves a unit without the graph lock (units live in a lock-free table).
Unit* FindUnit(const void* handle)
{
    HandleParts parts = DecodeHandle(handle);
    if (!handle || parts.kind != kKindDSP)
        return nullptr;
    // The system comes from the handle itself, so the unit found may belong to another system than
    // the caller's; addInput checks for that.
    SystemImpl* s = FindSystem(parts.system, 0);
    return s ? s->units.Find(parts.slot, parts.generation) : nullptr;
}

// Unlike units, connections are looked up in a given system and under the graph lock, which
// KIT_CONNECTION takes first.
Connection* FindConnection(SystemImpl* s, const void* handle)
{
    HandleParts parts = DecodeHandle(handle);
    if (!handle || parts.kind != kKindConnection || parts.system != s->index)
        return nullptr;
    return s->connections.Find(parts.slot, parts.generation);
}
}

// Declares guard, s and unit in the calling scope and returns from the method on failure, so it
// fits once per scope and belongs before any other work. The graph lock is held until guard goes
// out of scope.
#define KIT_DSP()                                      \
    kit::Locked guard(this, kit::kKindDSP);            \
    if (guard.result != FMOD_OK)                       \
        return guard.result;                           \
    SystemImpl* s = guard.system;                      \
    Unit* unit = FindUnit(this);                       \
    if (!unit)                                         \
        return FMOD_ERR_INVALID_HANDLE;                \
    (void)s

namespace FMOD
{
FMOD_RESULT System::createDSP(FMOD_DSP_DESCRIPTION* description, DSP** dsp)
{
    // Only the unit table's lock: a create callback may wait for a lock that a
    // running read callback holds.
    SystemImpl* s = ResolveSystem(this);
    if (!s)
        return FMOD_ERR_INVALID_HANDLE;
    if (!description || !dsp)
        return FMOD_ERR_INVALID_PARAM;
    *dsp = nullptr;
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    if (description->numparameters < 0 || (description->numparameters > 0 && !description->paramdesc))
        return FMOD_ERR_INVALID_PARAM;
    Unit* unit = CreateUnit(s, UnitKind::Custom, "");
    if (!unit)
        return FMOD_ERR_MEMORY;
    // Copies the struct but not the array behind paramdesc. setParameter and getParameterInfo read
    // that array later, so the caller must keep it alive as long as the DSP.
    unit->description = *description;
    unit->description.name[sizeof(unit->description.name) - 1] = 0;
    unit->userData.store(description->userdata);
    for (int i = 0; i < description->numparameters; ++i)
        unit->parameters.push_back(description->paramdesc[i].defaultval);
    if (description->create)
    {
        // Runs once the defaults and the handle are in place, so the callback sees a complete
        // unit. If it fails, the unit is destroyed without its release callback and *dsp stays
        // null.
        FMOD_RESULT result = description->create(&unit->state);
        if (result != FMOD_OK)
        {
            Mutex::AutoLock lock(s->lock);
            DestroyUnit(unit);
            return result;
        }
    }
    *dsp = static_cast<DSP*>(HandleOf(unit));
    return FMOD_OK;
}

FMOD_RESULT System::createDSPByType(FMOD_DSP_TYPE type, DSP** dsp)
{
    SystemImpl* s = ResolveSystem(this);
    if (!s)
        return FMOD_ERR_INVALID_HANDLE;
    if (!dsp)
        return FMOD_ERR_INVALID_PARAM;
    *dsp = nullptr;
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    switch (type)
    {
        case kEffectLowpass:
        case kEffectHighpass:
        case kEffectEcho:
        case kEffectDistortion:
        case kEffectChorus:
        case kEffectSfxReverb: break;
        default: return FMOD_ERR_UNSUPPORTED;  // no DSP is made
    }
    Unit* unit = CreateUnit(s, UnitKind::Custom, "");
    if (!unit)
        return FMOD_ERR_MEMORY;
    // The unit is already in the table at this point, so a failure has to go through DestroyUnit,
    // which needs the graph lock.
    if (!MakeEffect(s, unit, type))
    {
        Mutex::AutoLock lock(s->lock);
        DestroyUnit(unit);
        return FMOD_ERR_MEMORY;
    }
    *dsp = static_cast<DSP*>(HandleOf(unit));
    return FMOD_OK;
}

FMOD_RESULT DSP::release()
{
    Unit* target = nullptr;
    FMOD_DSP_RELEASECALLBACK release = nullptr;
    {
        KIT_DSP();
        KIT_LOG_GRAPH("DSP::release %.32s", unit->description.name);
        // Units of other kinds, such as a group's Head and Mix or the Reverb, cannot be released
        // by the caller.
        if (unit->kind != UnitKind::Custom)
            return FMOD_ERR_INVALID_PARAM;
        release = unit->description.release;
        // Cleared under the lock, so a repeated release cannot run the callback a second time.
        unit->description.release = nullptr;
        // Taken out of the graph now, before the lock is dropped, so that the mixer no longer
        // reaches the unit while its release callback runs.
        DisconnectAll(unit, true, true);
        for (Voice& voice : s->voices)
            if (voice.inUse && voice.dsp == unit)
            {
                voice.dsp = nullptr;
                voice.ended = true;
            }
        target = unit;
    }
    // Run the release callback without the graph lock, then free the unit.
    if (release)
        release(&target->state);
    // The lock was given up for the callback, so the handle is resolved afresh. If it no longer
    // resolves, the call returns FMOD_ERR_INVALID_HANDLE.
    KIT_DSP();
    DestroyUnit(unit);
    return FMOD_OK;
}

FMOD_RESULT DSP::getSystemObject(System** system)
{
    Unit* unit = FindUnit(this);
    if (!unit)
        return FMOD_ERR_INVALID_HANDLE;
    if (!system)
        return FMOD_ERR_INVALID_PARAM;
    *system = static_cast<System*>(HandleOf(unit->system));
    return FMOD_OK;
}

FMOD_RESULT DSP::addInput(DSP* target, DSPConnection** connection)
{
    KIT_DSP();
    Unit* input = FindUnit(target);
    if (!input || input->system != s)
        return FMOD_ERR_INVALID_HANDLE;
    // Example: B already feeds A, and the caller now asks for A to feed B. Searching from A finds
    // B among its inputs, so the call is refused. Without this, Reaches would recurse forever.
    if (Reaches(input, unit))
        return FMOD_ERR_INVALID_PARAM;  // the connection would close a loop
    Connection* made = nullptr;
    FMOD_RESULT result = Connect(unit, input, &made);
    if (result == FMOD_OK && connection)
        *connection = static_cast<DSPConnection*>(HandleOf(made));
    return result;
}

FMOD_RESULT DSP::disconnectFrom(DSP* target)
{
    KIT_DSP();
    Unit* other = FindUnit(target);
    if (!other)
        return FMOD_ERR_INVALID_HANDLE;
    // Counts down because Disconnect erases entry i, which leaves lower indexes valid. Both
    // directions and duplicate connections are covered, and finding no connection still returns
    // FMOD_OK.
    for (size_t i = unit->inputs.size(); i-- > 0;)
        if (unit->inputs[i]->input == other)
            Disconnect(unit->inputs[i]);
    for (size_t i = unit->outputs.size(); i-- > 0;)
        if (unit->outputs[i]->output == other)
            Disconnect(unit->outputs[i]);
    return FMOD_OK;
}

FMOD_RESULT DSP::disconnectAll(bool inputs, bool outputs)
{
    KIT_DSP();
    DisconnectAll(unit, inputs, outputs);
    return FMOD_OK;
}

FMOD_RESULT DSP::remove()
{
    KIT_DSP();
    if (unit->kind != UnitKind::Custom)
        return FMOD_ERR_INVALID_PARAM;
    // Splice the unit out: each of its outputs takes each of its inputs directly.
    for (Connection* out : unit->outputs)
        for (Connection* in : unit->inputs)
        {
            // Connect appends to the neighbours' lists, not to this unit's, so both loops stay
            // valid. Two outputs and three inputs make six connections; an output mix of 0.5 and
            // an input mix of 0.8 become 0.4, which keeps the level. The unit itself survives,
            // unconnected.
            Connection* made = nullptr;
            if (Connect(out->output, in->input, &made) == FMOD_OK)
                made->mix = out->mix * in->mix;
        }
    DisconnectAll(unit, true, true);
    return FMOD_OK;
}

FMOD_RESULT DSP::getNumInputs(int* numinputs)
{
    KIT_DSP();
    if (!numinputs)
        return FMOD_ERR_INVALID_PARAM;
    *numinputs = (int)unit->inputs.size();
    return FMOD_OK;
}

FMOD_RESULT DSP::getNumOutputs(int* numoutputs)
{
    KIT_DSP();
    if (!numoutputs)
        return FMOD_ERR_INVALID_PARAM;
    *numoutputs = (int)unit->outputs.size();
    return FMOD_OK;
}

FMOD_RESULT DSP::getInput(int index, DSP** input, DSPConnection** inputconnection)
{
    KIT_DSP();
    // Either result pointer may be null, but not both. The index is a position in the list, so it
    // can shift when a connection is removed.
    if (index < 0 || index >= (int)unit->inputs.size() || (!input && !inputconnection))
        return FMOD_ERR_INVALID_PARAM;
    Connection* connection = unit->inputs[(size_t)index];
    if (input)
        *input = static_cast<DSP*>(HandleOf(connection->input));
    if (inputconnection)
        *inputconnection = static_cast<DSPConnection*>(HandleOf(connection));
    return FMOD_OK;
}

FMOD_RESULT DSP::getOutput(int index, DSP** output, DSPConnection** outputconnection)
{
    KIT_DSP();
    if (index < 0 || index >= (int)unit->outputs.size() || (!output && !outputconnection))
        return FMOD_ERR_INVALID_PARAM;
    Connection* connection = unit->outputs[(size_t)index];
    if (output)
        *output = static_cast<DSP*>(HandleOf(connection->output));
    if (outputconnection)
        *outputconnection = static_cast<DSPConnection*>(HandleOf(connection));
    return FMOD_OK;
}

// Works without the graph lock through an atomic flag, which Process reads when it next processes
// the unit. Inactive means silence, whereas bypass lets the summed input through.
FMOD_RESULT DSP::setActive(bool active)
{
    Unit* unit = FindUnit(this);
    if (!unit)
        return FMOD_ERR_INVALID_HANDLE;
    KIT_LOG_GRAPH("DSP::setActive %.32s", unit->description.name);
    unit->active.store(active);
    return FMOD_OK;
}

FMOD_RESULT DSP::getActive(bool* active)
{
    Unit* unit = FindUnit(this);
    if (!unit)
        return FMOD_ERR_INVALID_HANDLE;
    if (!active)
        return FMOD_ERR_INVALID_PARAM;
    *active = unit->active.load();
    return FMOD_OK;
}

FMOD_RESULT DSP::setBypass(bool bypass)
{
    Unit* unit = FindUnit(this);
    if (!unit)
        return FMOD_ERR_INVALID_HANDLE;
    KIT_LOG_GRAPH("DSP::setBypass %.32s", unit->description.name);
    unit->bypass.store(bypass);
    return FMOD_OK;
}

FMOD_RESULT DSP::getBypass(bool* bypass)
{
    Unit* unit = FindUnit(this);
    if (!unit)
        return FMOD_ERR_INVALID_HANDLE;
    if (!bypass)
        return FMOD_ERR_INVALID_PARAM;
    *bypass = unit->bypass.load();
    return FMOD_OK;
}

FMOD_RESULT DSP::reset()
{
    KIT_DSP();
    // Called with the graph lock held, unlike the create and release callbacks.
    if (unit->description.reset)
        return unit->description.reset(&unit->state);
    return FMOD_OK;
}

FMOD_RESULT DSP::setParameter(int index, float value)
{
    KIT_DSP();
    KIT_LOG_GRAPH("DSP::setParameter %.32s %d", unit->description.name, index);
    if (unit->builtin)
        return SetEffectParameter(unit, index, value);  // clamped; NaN and infinities refused
    if (index < 0 || index >= (int)unit->parameters.size())
        return FMOD_ERR_INVALID_PARAM;
    const FMOD_DSP_PARAMETERDESC& desc = unit->description.paramdesc[index];
    // Written as a negated range test so that NaN, which fails every comparison, is refused as
    // well.
    if (!(value >= desc.min && value <= desc.max))
        return FMOD_ERR_INVALID_PARAM;
    // Stored before the callback runs, so the new value stays even if the callback returns an
    // error.
    unit->parameters[(size_t)index] = value;
    if (unit->description.setparameter)
        return unit->description.setparameter(&unit->state, index, value);
    return FMOD_OK;
}

FMOD_RESULT DSP::getParameter(int index, float* value, char* valuestr, int valuestrlen)
{
    KIT_DSP();
    if (index < 0 || index >= (int)unit->parameters.size())
        return FMOD_ERR_INVALID_PARAM;
    float stored = unit->parameters[(size_t)index];
    char text[32] = {};
    if (unit->description.getparameter)
    {
        // The callback gets the stored value and may replace it or fill in the text. If it fails,
        // the caller's outputs are left untouched; if there is no callback, the text is empty.
        FMOD_RESULT result = unit->description.getparameter(&unit->state, index, &stored, text);
        if (result != FMOD_OK)
            return result;
        text[sizeof(text) - 1] = 0;
    }
    if (value)
        *value = stored;
    if (valuestr && valuestrlen > 0)
    {
        std::strncpy(valuestr, text, (size_t)valuestrlen - 1);
        valuestr[valuestrlen - 1] = 0;
    }
    return FMOD_OK;
}

FMOD_RESULT DSP::getNumParameters(int* numparams)
{
    KIT_DSP();
    if (!numparams)
        return FMOD_ERR_INVALID_PARAM;
    *numparams = (int)unit->parameters.size();
    return FMOD_OK;
}

FMOD_RESULT DSP::getParameterInfo(int index, char* name, char* label, char* description, int descriptionlen, float* min, float* max)
{
    KIT_DSP();
    if (index < 0 || index >= (int)unit->parameters.size())
        return FMOD_ERR_INVALID_PARAM;
    const FMOD_DSP_PARAMETERDESC& desc = unit->description.paramdesc[index];
    if (name)
    {
        // No length is passed for name or label, so the caller's buffers must hold the full size
        // of the descriptor's arrays. The description is cut to fit: a descriptionlen of 8 leaves
        // 7 characters and the terminator.
        std::memcpy(name, desc.name, sizeof(desc.name));
        name[sizeof(desc.name) - 1] = 0;
    }
    if (label)
    {
        std::memcpy(label, desc.label, sizeof(desc.label));
        label[sizeof(desc.label) - 1] = 0;
    }
    if (description && descriptionlen > 0)
    {
        std::strncpy(description, desc.description ? desc.description : "", (size_t)descriptionlen - 1);
        description[descriptionlen - 1] = 0;
    }
    if (min)
        *min = desc.min;
    if (max)
        *max = desc.max;
    return FMOD_OK;
}

FMOD_RESULT DSP::getInfo(char* name, unsigned int* version, int* channels, int* configwidth, int* configheight)
{
    KIT_DSP();
    // Copies the whole fixed-size array, so the caller's buffer must be at least that large.
    if (name)
        std::memcpy(name, unit->description.name, sizeof(unit->description.name));
    if (version)
        *version = unit->description.version;
    if (channels)
        *channels = unit->description.channels;
    if (configwidth)
        *configwidth = unit->description.configwidth;
    if (configheight)
        *configheight = unit->description.configheight;
    return FMOD_OK;
}

// User data is read and written without the graph lock: read callbacks reach
// it while another thread may hold the lock.
FMOD_RESULT DSP::setUserData(void* userdata)
{
    Unit* unit = FindUnit(this);
    if (!unit)
        return FMOD_ERR_INVALID_HANDLE;
    unit->userData.store(userdata);
    return FMOD_OK;
}

FMOD_RESULT DSP::getUserData(void** userdata)
{
    Unit* unit = FindUnit(this);
    if (!unit)
        return FMOD_ERR_INVALID_HANDLE;
    if (!userdata)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = unit->userData.load();
    return FMOD_OK;
}

// Returns the figure Process last stored for a read callback. It is not refreshed while the unit
// is bypassed, inactive or not pulled.
FMOD_RESULT DSP::getCPUUsage(float* usage)
{
    Unit* unit = FindUnit(this);
    if (!unit)
        return FMOD_ERR_INVALID_HANDLE;
    if (!usage)
        return FMOD_ERR_INVALID_PARAM;
    *usage = unit->cpuUsage.load();
    return FMOD_OK;
}

// The connection counterpart of KIT_DSP: it locks, resolves and returns early on failure, leaving
// guard and connection in the calling scope.
#define KIT_CONNECTION()                                          \
    kit::Locked guard(this, kit::kKindConnection);                \
    if (guard.result != FMOD_OK)                                  \
        return guard.result;                                      \
    Connection* connection = FindConnection(guard.system, this);  \
    if (!connection)                                              \
        return FMOD_ERR_INVALID_HANDLE

// The input is the unit that feeds the connection; getOutput gives the unit that receives the
// signal.
FMOD_RESULT DSPConnection::getInput(DSP** input)
{
    KIT_CONNECTION();
    if (!input)
        return FMOD_ERR_INVALID_PARAM;
    *input = static_cast<DSP*>(HandleOf(connection->input));
    return FMOD_OK;
}

FMOD_RESULT DSPConnection::getOutput(DSP** output)
{
    KIT_CONNECTION();
    if (!output)
        return FMOD_ERR_INVALID_PARAM;
    *output = static_cast<DSP*>(HandleOf(connection->output));
    return FMOD_OK;
}

FMOD_RESULT DSPConnection::setMix(float volume)
{
    KIT_CONNECTION();
    KIT_LOG_GRAPH("DSPConnection::setMix");
    // Accepts 0 to 1000 inclusive, so a mix may amplify. The negated form turns NaN away too.
    if (!(volume >= 0.0f && volume <= 1000.0f))
        return FMOD_ERR_INVALID_PARAM;
    connection->mix = volume;
    return FMOD_OK;
}

FMOD_RESULT DSPConnection::getMix(float* volume)
{
    KIT_CONNECTION();
    if (!volume)
        return FMOD_ERR_INVALID_PARAM;
    *volume = connection->mix;
    return FMOD_OK;
}
}
