// Channel groups and channels. A group is a head unit (its volume and mute)
// over the units added to it and a mix unit that sums its channels and the
// heads of its child groups. Channels are voices of a fixed pool sized by
// System::init; each end is reported exactly once on the main thread.

#include "Platform/FMOD/KitInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace kit;

namespace kit
{
// Packs the kind, system index, slot and generation into one value. Callers receive this value
// cast to ChannelGroup*, so it must be decoded and never dereferenced. The generation comes from
// the system's group table, where FindGroup later checks it.
void* HandleOf(Group* group)
{
    return EncodeHandle(kKindGroup, group->system->index, group->slot, group->system->groups.Generation(group->slot));
}

// Works as for groups, but the generation is read from the voice itself. FreeVoice changes that
// number, which is what makes a handle to an ended channel go dead.
void* HandleOf(SystemImpl* s, Voice* voice)
{
    return EncodeHandle(kKindChannel, s->index, voice->slot, voice->generation);
}

// Builds the head and mix units, registers the group in the system's table and links head to mix.
// It returns null if an allocation, a unit or a table slot cannot be had, after undoing whatever
// was made. A group that succeeds lives until DestroyGroup.
Group* CreateGroup(SystemImpl* s, const char* name)
{
    Group* group = New<Group>();
    if (!group)
        return nullptr;
    group->system = s;
    std::strncpy(group->name, name, sizeof(group->name) - 1);
    group->head = CreateUnit(s, UnitKind::Head, "Group Head");
    group->mix = CreateUnit(s, UnitKind::Mix, "Group Mix");
    // Registration is attempted only when both units exist, so one test of slot covers a failed
    // unit and a failed Add alike.
    int slot = group->head && group->mix ? s->groups.Add(group) : -1;
    if (slot < 0)
    {
        if (group->head)
            DestroyUnit(group->head);
        if (group->mix)
            DestroyUnit(group->mix);
        Delete(group);
        return nullptr;
    }
    group->slot = (unsigned)slot;
    // The back pointers let code that holds just a unit find the group it belongs to.
    group->head->group = group;
    group->mix->group = group;
    // Connect takes the pulling unit first, so the head draws its signal from the mix.
    Connect(group->head, group->mix, nullptr);
    // While the system has no master yet, the new group stays without a parent. Later groups start
    // out as children of the master.
    if (s->master)
        AttachGroup(s->master, group);
    return group;
}

// Undoes both halves of a parent link: the entry in the parent's children list and the connection
// from the parent's mix to the child's head. Without a parent it does nothing, so AttachGroup and
// DestroyGroup can call it freely.
static void DetachGroup(Group* child)
{
    Group* parent = child->parent;
    if (!parent)
        return;
    parent->children.erase(std::remove(parent->children.begin(), parent->children.end(), child), parent->children.end());
    // Walks backwards so that removing a connection does not shift the entries still to be looked
    // at. Connections from the head to units other than the parent's mix are left alone.
    for (size_t i = child->head->outputs.size(); i-- > 0;)
        if (child->head->outputs[i]->output == parent->mix)
            Disconnect(child->head->outputs[i]);
    child->parent = nullptr;
}

// Moves a child under a parent, dropping its former link first so that a group has at most one
// parent. It does not look for cycles; addGroup rules them out before calling. Attaching to the
// current parent again moves the child to the end of the list.
void AttachGroup(Group* parent, Group* child)
{
    DetachGroup(child);
    child->parent = parent;
    parent->children.push_back(child);
    Connect(parent->mix, child->head, nullptr);
}

// Removes the voice from its group's list and clears the pointer back. No unit is disconnected,
// because membership of a voice is kept just in these two places.
void DetachVoice(Voice* voice)
{
    if (!voice->group)
        return;
    Vector<Voice*>& voices = voice->group->voices;
    voices.erase(std::remove(voices.begin(), voices.end(), voice), voices.end());
    voice->group = nullptr;
}

// Keeps the voice in one list at a time by detaching it first. Moving it to the group it is
// already in puts it last, which changes the indexes that getChannel uses.
void AttachVoice(Group* group, Voice* voice)
{
    DetachVoice(voice);
    voice->group = group;
    group->voices.push_back(voice);
}

// Empties the group, unlinks it, then frees its units, history and table slot. With moveToMaster,
// voices and child groups go to the master; otherwise they are left with no group or parent. The
// master itself must not be passed with moveToMaster true: each move would put the voice or child
// back in the same list and the loop would not end.
void DestroyGroup(Group* group, bool moveToMaster)
{
    SystemImpl* s = group->system;
    Group* master = moveToMaster ? s->master : nullptr;
    // Ends because attaching elsewhere or detaching takes the last voice out of this list on each
    // pass.
    while (!group->voices.empty())
    {
        Voice* voice = group->voices.back();
        if (master)
            AttachVoice(master, voice);
        else
            DetachVoice(voice);
    }
    while (!group->children.empty())
    {
        Group* child = group->children.back();
        if (master)
            AttachGroup(master, child);
        else
            DetachGroup(child);
    }
    // The parent's mix has to let go of the head before the head unit is destroyed. The slot is
    // read from the group further down, so the group object is deleted last.
    DetachGroup(group);
    DestroyUnit(group->head);
    DestroyUnit(group->mix);
    Free(group->history, FMOD_MEMORY_NORMAL);
    s->groups.Remove(group->slot);
    Delete(group);
}

// Returns a voice to the pool. Its callers in this code hold the system lock.
void FreeVoice(SystemImpl* s, Voice* voice)
{
    // Detaching must come before the reset below: the reset clears the group pointer, and the
    // group's list would then keep an entry for a voice that is free.
    DetachVoice(voice);
    ReleaseVoiceStream(voice);
    const unsigned slot = voice->slot;
    // The flag is tested so that freeing a voice that was not in use does not lower the count.
    if (voice->inUse)
        --s->voicesInUse;
    *voice = Voice();
    // The reset wiped the slot too, so it is put back; HandleOf needs it to match the voice's
    // place in the pool. The new generation makes FindVoice refuse handles given out for the
    // previous use.
    voice->slot = slot;
    voice->generation = NextGeneration();
}

// Takes the first free voice, puts it in the master group and ranks the voices again. When the
// pool is full it returns null with nothing changed. The master group must exist. The source of
// the voice is left for the caller to set, as playDSP does while it still holds the lock.
Voice* StartVoice(SystemImpl* s, bool paused, float frequency)
{
    Voice* voice = nullptr;
    for (Voice& candidate : s->voices)
        if (!candidate.inUse)
        {
            voice = &candidate;
            break;
        }
    if (!voice)
        return nullptr;
    voice->inUse = true;
    ++s->voicesInUse;
    voice->paused = paused;
    voice->frequency = frequency;
    // The counter is raised before use, so a voice started later has a higher order than one
    // started earlier.
    voice->order = ++s->playOrder;
    AttachVoice(s->master, voice);
    RankVoices(s);
    return voice;
}

// Handles one ended voice per pass: pick it under the lock, call back without the lock, then lock
// again and free it. The pool is searched afresh each time, since a callback may start or stop
// channels. It returns once no ended voice is left that is not already being reported.
void ReportEnds(SystemImpl* s)
{
    for (;;)
    {
        Voice* voice = nullptr;
        FMOD_CHANNEL_CALLBACK callback = nullptr;
        void* handle = nullptr;
        {
            Mutex::AutoLock lock(s->lock);
            VisitVoicesInUse(s, [&](Voice& candidate) {
                // A voice with reporting set is already being handled, either here or in
                // Channel::stop, so skipping it prevents a second end callback.
                if (!candidate.ended || candidate.reporting)
                    return false;
                voice = &candidate;
                return true;
            });
            if (!voice)
                return;
            // Set before the lock is dropped, so a stop made from inside the callback returns
            // early and does not free the voice under this loop.
            voice->reporting = true;
            callback = voice->callback;
            handle = HandleOf(s, voice);
        }
        // The handle stays valid while the callback runs (it may read user data).
        if (callback)
            callback(static_cast<FMOD_CHANNEL*>(handle), FMOD_CHANNEL_CALLBACKTYPE_END, nullptr, nullptr);
        // Since reporting is still set, neither stop nor another pass has freed this voice in the
        // meantime, and the pointer found earlier can still be used.
        Mutex::AutoLock lock(s->lock);
        FreeVoice(s, voice);
    }
}
}

namespace
{
// Turns a public handle back into a group, or null if it is null, of another kind, from another
// system, or if the table finds no match for its slot and generation.
Group* FindGroup(SystemImpl* s, const void* handle)
{
    HandleParts parts = DecodeHandle(handle);
    if (!handle || parts.kind != kKindGroup || parts.system != s->index)
        return nullptr;
    return s->groups.Find(parts.slot, parts.generation);
}

// The slot is checked against the pool size before it is used as an index. A match needs both
// inUse and the same generation, so a handle to a voice that has ended is refused even after its
// slot was given to a new channel.
Voice* FindVoice(SystemImpl* s, const void* handle)
{
    HandleParts parts = DecodeHandle(handle);
    if (!handle || parts.kind != kKindChannel || parts.system != s->index || parts.slot >= s->voices.size())
        return nullptr;
    Voice* voice = &s->voices[parts.slot];
    return voice->inUse && voice->generation == parts.generation ? voice : nullptr;
}

// Does the same lookup for DSP handles. As the name says, the system lock must already be held.
Unit* FindUnitLocked(SystemImpl* s, const void* handle)
{
    HandleParts parts = DecodeHandle(handle);
    if (!handle || parts.kind != kKindDSP || parts.system != s->index)
        return nullptr;
    return s->units.Find(parts.slot, parts.generation);
}

// A power of two has one bit set, so clearing the lowest bit leaves zero: 64 & 63 is 0, while 96 &
// 95 is 64. Zero and negative values are refused first.
bool IsPowerOfTwo(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

// In-place radix-2 FFT of n complex values (n a power of two).
void Fft(float* re, float* im, int n)
{
    // Puts the values in bit-reversed order, with j counting as i does but from the top bit down.
    // For n = 8 it swaps 1 with 4 and 3 with 6; the test i < j keeps a pair from being swapped
    // back.
    for (int i = 1, j = 0; i < n; ++i)
    {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
        {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    // Joins transforms of half the length into ones of length len, doubling until n is reached.
    // Each inner step combines entry i + k with the one len / 2 above it, using a rotation by
    // angle * k.
    for (int len = 2; len <= n; len <<= 1)
    {
        const double angle = -2.0 * M_PI / len;
        for (int i = 0; i < n; i += len)
            for (int k = 0; k < len / 2; ++k)
            {
                // The sine and cosine are computed in double and then narrowed, so no rounding
                // error builds up from one step to the next.
                const float wr = (float)std::cos(angle * k), wi = (float)std::sin(angle * k);
                float* ar = &re[i + k];
                float* ai = &im[i + k];
                float* br = &re[i + k + len / 2];
                float* bi = &im[i + k + len / 2];
                // The rotated value is held in locals because both outputs need it and the writes
                // below overwrite its source.
                const float tr = *br * wr - *bi * wi;
                const float ti = *br * wi + *bi * wr;
                *br = *ar - tr;
                *bi = *ai - ti;
                *ar += tr;
                *ai += ti;
            }
    }
}

// Gives the weight of sample i of n, with x running from 0 at the first sample to 1 at the last,
// so n must be above 1. The Hanning window, for example, gives 0 at both ends and 1 at x = 0.5;
// Hamming ends at 0.08. The rectangular type falls to the default and weighs all samples equally.
float Window(FMOD_DSP_FFT_WINDOW type, int i, int n)
{
    const double x = (double)i / (double)(n - 1);
    switch (type)
    {
        case FMOD_DSP_FFT_WINDOW_TRIANGLE:
            return (float)(1.0 - std::fabs(2.0 * x - 1.0));
        case FMOD_DSP_FFT_WINDOW_HAMMING:
            return (float)(0.54 - 0.46 * std::cos(2.0 * M_PI * x));
        case FMOD_DSP_FFT_WINDOW_HANNING:
            return (float)(0.5 - 0.5 * std::cos(2.0 * M_PI * x));
        case FMOD_DSP_FFT_WINDOW_BLACKMAN:
            return (float)(0.42 - 0.5 * std::cos(2.0 * M_PI * x) + 0.08 * std::cos(4.0 * M_PI * x));
        case FMOD_DSP_FFT_WINDOW_BLACKMANHARRIS:
            return (float)(0.35875 - 0.48829 * std::cos(2.0 * M_PI * x) + 0.14128 * std::cos(4.0 * M_PI * x) -
                           0.01168 * std::cos(6.0 * M_PI * x));
        default:
            return 1.0f;
    }
}

// Copies the last count frames of one channel of the group's output; false
// when no history was kept yet (it is kept from now on).
bool ReadHistory(SystemImpl* s, Group* group, int channel, float* values, int count)
{
    // History costs memory, so it is allocated on the first request and not when the group is
    // made. If the allocation fails, the pointer stays null and a later call tries again.
    if (!group->history)
    {
        const size_t bytes = sizeof(float) * kHistoryFrames * s->channels;
        group->history = static_cast<float*>(Alloc(bytes, FMOD_MEMORY_NORMAL));
        if (group->history)
            std::memset(group->history, 0, bytes);
        group->historyWrite = 0;
        return false;
    }
    // historyWrite marks the frame after the newest, so the read starts count frames before it.
    // Adding the ring size first keeps the unsigned subtraction from wrapping. In a ring of 8 with
    // historyWrite 2 and count 4, the start is (2 + 8 - 4) % 8 = 6, and frames 6, 7, 0 and 1 are
    // read.
    unsigned frame = (group->historyWrite + kHistoryFrames - (unsigned)count) % kHistoryFrames;
    for (int i = 0; i < count; ++i)
    {
        // Frames are interleaved: with 2 channels, frame 6 of channel 1 is at index 13.
        values[i] = group->history[(size_t)frame * s->channels + channel];
        frame = (frame + 1) % kHistoryFrames;
    }
    return true;
}
}

// Opens the ChannelGroup methods. It resolves this, which is an encoded handle and not a real
// object, and leaves guard, s and group declared for the rest of the enclosing scope. It returns
// from the method on failure, so it must come before outputs are written or state is changed.
#define KIT_GROUP()                                       \
    KIT_FORCED_RESULT();                                  \
    kit::Locked guard(this, kit::kKindGroup);             \
    if (guard.result != FMOD_OK)                          \
        return guard.result;                              \
    SystemImpl* s = guard.system;                         \
    Group* group = FindGroup(s, this);                    \
    if (!group)                                           \
        return FMOD_ERR_INVALID_HANDLE

// The counterpart for Channel methods, declaring voice in place of group. The guard lasts to the
// end of the scope the macro is used in; stop and set3DConeOrientation put it in an inner block to
// end it before they call back.
#define KIT_CHANNEL()                                     \
    KIT_FORCED_RESULT();                                  \
    kit::Locked guard(this, kit::kKindChannel);           \
    if (guard.result != FMOD_OK)                          \
        return guard.result;                              \
    SystemImpl* s = guard.system;                         \
    Voice* voice = FindVoice(s, this);                    \
    if (!voice)                                           \
        return FMOD_ERR_INVALID_HANDLE

namespace FMOD
{
// Plays a DSP unit on a free voice at the system's sample rate. Only FMOD_CHANNEL_FREE is
// accepted, so a caller cannot choose a channel. Once the parameters pass, the output is cleared,
// and a later failure leaves it null.
FMOD_RESULT System::playDSP(FMOD_CHANNELINDEX channelid, DSP* dsp, bool paused, Channel** channel)
{
    kit::Locked guard(this, kit::kKindSystem);
    if (guard.result != FMOD_OK)
        return guard.result;
    SystemImpl* s = guard.system;
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    if (!channel || channelid != FMOD_CHANNEL_FREE)
        return FMOD_ERR_INVALID_PARAM;
    *channel = nullptr;
    // The unit is looked up before a voice is taken, so a bad DSP handle does not use up a
    // channel.
    Unit* unit = FindUnitLocked(s, dsp);
    if (!unit)
        return FMOD_ERR_INVALID_HANDLE;
    Voice* voice = StartVoice(s, paused, (float)s->sampleRate);
    if (!voice)
        return FMOD_ERR_CHANNEL_ALLOC;  // every channel is taken; none is stolen
    voice->dsp = unit;
    *channel = static_cast<Channel*>(HandleOf(s, voice));
    return FMOD_OK;
}

// ---- ChannelGroup -------------------------------------------------------------

FMOD_RESULT ChannelGroup::release()
{
    KIT_GROUP();
    KIT_LOG_GRAPH("ChannelGroup::release %s", group->name);
    if (group == s->master)
        return FMOD_ERR_INVALID_PARAM;
    DestroyGroup(group, true);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getSystemObject(System** system)
{
    KIT_GROUP();
    if (!system)
        return FMOD_ERR_INVALID_PARAM;
    *system = static_cast<System*>(HandleOf(s));
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setVolume(float volume)
{
    KIT_GROUP();
    KIT_LOG_GRAPH("ChannelGroup::setVolume %s", group->name);
    // NaN is refused up front because it would pass through the clamp below unchanged. Other
    // values are accepted and limited: 1.5 is stored as 1 and -0.5 as 0.
    if (std::isnan(volume))
        return FMOD_ERR_INVALID_PARAM;
    group->volume = std::min(std::max(volume, 0.0f), 1.0f);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getVolume(float* volume)
{
    KIT_GROUP();
    if (!volume)
        return FMOD_ERR_INVALID_PARAM;
    *volume = group->volume;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setPitch(float pitch)
{
    KIT_GROUP();
    KIT_LOG_GRAPH("ChannelGroup::setPitch %s", group->name);
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too. Unlike volume, a value out of range is an error and is not clamped.
    if (!(pitch >= 0.0f && pitch <= 10.0f))
        return FMOD_ERR_INVALID_PARAM;
    group->pitch = pitch;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getPitch(float* pitch)
{
    KIT_GROUP();
    if (!pitch)
        return FMOD_ERR_INVALID_PARAM;
    *pitch = group->pitch;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setMute(bool mute)
{
    KIT_GROUP();
    KIT_LOG_GRAPH("ChannelGroup::setMute %s", group->name);
    group->mute = mute;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getMute(bool* mute)
{
    KIT_GROUP();
    if (!mute)
        return FMOD_ERR_INVALID_PARAM;
    *mute = group->mute;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setPaused(bool paused)
{
    KIT_GROUP();
    group->paused = paused;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getPaused(bool* paused)
{
    KIT_GROUP();
    if (!paused)
        return FMOD_ERR_INVALID_PARAM;
    *paused = group->paused;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setAudibilityFactor(float factor)
{
    KIT_GROUP();
    KIT_LOG_GRAPH("ChannelGroup::setAudibilityFactor %s", group->name);
    // The negated form refuses NaN along with negative values. There is no upper limit.
    if (!(factor >= 0.0f))
        return FMOD_ERR_INVALID_PARAM;
    group->audibilityFactor = factor;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::addGroup(ChannelGroup* child)
{
    KIT_GROUP();
    // The child must be a group of the same system, as FindGroup compares the system index. A
    // former parent is left behind when AttachGroup makes the new link.
    Group* other = FindGroup(s, child);
    if (!other)
        return FMOD_ERR_INVALID_HANDLE;
    // A group cannot become a child of itself or of one of its own children.
    for (Group* ancestor = group; ancestor; ancestor = ancestor->parent)
        if (ancestor == other)
            return FMOD_ERR_INVALID_PARAM;
    AttachGroup(group, other);
    return FMOD_OK;
}

// Gives null for a group without a parent, such as the master, and still returns FMOD_OK.
FMOD_RESULT ChannelGroup::getParentGroup(ChannelGroup** parent)
{
    KIT_GROUP();
    if (!parent)
        return FMOD_ERR_INVALID_PARAM;
    *parent = group->parent ? static_cast<ChannelGroup*>(HandleOf(group->parent)) : nullptr;
    return FMOD_OK;
}

// Counts direct children only; groups nested deeper are not included.
FMOD_RESULT ChannelGroup::getNumGroups(int* numgroups)
{
    KIT_GROUP();
    if (!numgroups)
        return FMOD_ERR_INVALID_PARAM;
    *numgroups = (int)group->children.size();
    return FMOD_OK;
}

// Indexes follow the order in which children were attached and shift when one leaves, so they
// should not be kept across changes to the group.
FMOD_RESULT ChannelGroup::getGroup(int index, ChannelGroup** child)
{
    KIT_GROUP();
    if (!child || index < 0 || index >= (int)group->children.size())
        return FMOD_ERR_INVALID_PARAM;
    *child = static_cast<ChannelGroup*>(HandleOf(group->children[(size_t)index]));
    return FMOD_OK;
}

// Counts the channels attached directly to this group, not those of its child groups.
FMOD_RESULT ChannelGroup::getNumChannels(int* numchannels)
{
    KIT_GROUP();
    if (!numchannels)
        return FMOD_ERR_INVALID_PARAM;
    *numchannels = (int)group->voices.size();
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getChannel(int index, Channel** channel)
{
    KIT_GROUP();
    if (!channel || index < 0 || index >= (int)group->voices.size())
        return FMOD_ERR_INVALID_PARAM;
    *channel = static_cast<Channel*>(HandleOf(s, group->voices[(size_t)index]));
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getDSPHead(DSP** dsp)
{
    KIT_GROUP();
    if (!dsp)
        return FMOD_ERR_INVALID_PARAM;
    *dsp = static_cast<DSP*>(HandleOf(group->head));
    return FMOD_OK;
}

// Inserts a custom unit between the head and the head's first input. A unit added later therefore
// sits above one added earlier, nearer to the head. The connection handed back is the one between
// head and unit.
FMOD_RESULT ChannelGroup::addDSP(DSP* dsp, DSPConnection** connection)
{
    KIT_GROUP();
    Unit* unit = FindUnitLocked(s, dsp);
    if (!unit)
        return FMOD_ERR_INVALID_HANDLE;
    // Head and mix units of groups are not custom, so they cannot be inserted by this path.
    if (unit->kind != UnitKind::Custom || Reaches(unit, group->head))
        return FMOD_ERR_INVALID_PARAM;
    // Insert directly below the head: head -> unit -> what the head pulled before.
    DisconnectAll(unit, false, true);
    Unit* below = nullptr;
    float mix = 1.0f;
    if (!group->head->inputs.empty())
    {
        // The input and the mix level are copied out first, because the connection must not be
        // read after Disconnect.
        Connection* old = group->head->inputs.front();
        below = old->input;
        mix = old->mix;
        Disconnect(old);
    }
    Connection* made = nullptr;
    FMOD_RESULT result = Connect(group->head, unit, &made);
    if (result != FMOD_OK)
        return result;
    // The new link takes over the old level. If the head pulled its mix at 0.5, it now pulls the
    // unit at 0.5, and the link from the unit to the mix keeps the level Connect gives it.
    made->mix = mix;
    // Keep the new unit as the head's first input.
    std::rotate(group->head->inputs.begin(), group->head->inputs.end() - 1, group->head->inputs.end());
    // Nothing is linked below when the head had no input before.
    if (below)
        Connect(unit, below, nullptr);
    if (connection)
        *connection = static_cast<DSPConnection*>(HandleOf(made));
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getName(char* name, int namelen)
{
    KIT_GROUP();
    if (!name || namelen <= 0)
        return FMOD_ERR_INVALID_PARAM;
    // namelen counts the terminator. With namelen 4, the name "Music" comes out as "Mus", and the
    // explicit zero ends the text even when strncpy had no room to write one.
    std::strncpy(name, group->name, (size_t)namelen - 1);
    name[namelen - 1] = 0;
    return FMOD_OK;
}

// Copies the newest samples of one output channel, oldest first. The first call for a group yields
// silence with FMOD_OK, because it only starts the history. A request for more frames than the
// ring holds is refused.
FMOD_RESULT ChannelGroup::getWaveData(float* wavearray, int numvalues, int channeloffset)
{
    KIT_GROUP();
    if (!wavearray || numvalues <= 0 || numvalues > (int)kHistoryFrames || channeloffset < 0 || channeloffset >= s->channels)
        return FMOD_ERR_INVALID_PARAM;
    if (!ReadHistory(s, group, channeloffset, wavearray, numvalues))
        std::memset(wavearray, 0, sizeof(float) * (size_t)numvalues);
    return FMOD_OK;
}

// Takes the latest 2 * numvalues samples, weighs them with the window, transforms them and returns
// the magnitudes of the lower half. The first call yields zeros while the history is being
// started.
FMOD_RESULT ChannelGroup::getSpectrum(float* spectrumarray, int numvalues, int channeloffset, FMOD_DSP_FFT_WINDOW windowtype)
{
    KIT_GROUP();
    if (!spectrumarray || !IsPowerOfTwo(numvalues) || numvalues < 64 || numvalues > 8192 || channeloffset < 0 ||
        channeloffset >= s->channels || windowtype < FMOD_DSP_FFT_WINDOW_RECT || windowtype >= FMOD_DSP_FFT_WINDOW_MAX)
        return FMOD_ERR_INVALID_PARAM;
    // For real input the upper half of the transform mirrors the lower, so twice as many samples
    // are needed as entries returned. With 64 entries n is 128, and at 48000 Hz neighbouring
    // entries lie 375 Hz apart.
    const int n = numvalues * 2;
    // The samples are real, so the imaginary part starts at zero.
    Vector<float> re((size_t)n), im((size_t)n, 0.0f);
    if (!ReadHistory(s, group, channeloffset, re.data(), n))
    {
        std::memset(spectrumarray, 0, sizeof(float) * (size_t)numvalues);
        return FMOD_OK;
    }
    double windowSum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const float w = Window(windowtype, i, n);
        re[(size_t)i] *= w;
        // The sum of the weights is kept to cancel the level lost to the window. With the
        // rectangular window and n = 128, a sine of amplitude 1 centred on an entry has magnitude
        // 64, and 64 * 2 / 128 gives 1.
        windowSum += w;
    }
    Fft(re.data(), im.data(), n);
    // Magnitudes scaled so that a full-scale sine reads about 1 in its entry.
    const float scale = windowSum > 0.0 ? (float)(2.0 / windowSum) : 0.0f;
    for (int k = 0; k < numvalues; ++k)
        spectrumarray[k] = std::sqrt(re[(size_t)k] * re[(size_t)k] + im[(size_t)k] * im[(size_t)k]) * scale;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setUserData(void* userdata)
{
    KIT_GROUP();
    group->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getUserData(void** userdata)
{
    KIT_GROUP();
    if (!userdata)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = group->userData;
    return FMOD_OK;
}

// ---- Channel -------------------------------------------------------------------

FMOD_RESULT Channel::getSystemObject(System** system)
{
    KIT_LOG_CALL(this, "getSystemObject");
    KIT_CHANNEL();
    if (!system)
        return FMOD_ERR_INVALID_PARAM;
    *system = static_cast<System*>(HandleOf(s));
    return FMOD_OK;
}

// Ends the channel in three steps: mark it under the lock, call back without the lock, then lock
// again and free it. Afterwards the handle is dead, and further calls with it return
// FMOD_ERR_INVALID_HANDLE.
FMOD_RESULT Channel::stop()
{
    KIT_LOG_CALL(this, "stop");
    // These copies outlive the inner block, whose guard and voice are gone by the time the
    // callback runs.
    FMOD_CHANNEL_CALLBACK callback;
    SystemImpl* system;
    Voice* target;
    {
        KIT_CHANNEL();
        if (voice->reporting)
            return FMOD_OK;  // stopped from inside its own end callback
        // With ended set, isPlaying answers false inside the callback. With reporting set,
        // ReportEnds passes over this voice, so the end is not reported a second time.
        voice->ended = true;
        voice->reporting = true;
        callback = voice->callback;
        system = s;
        target = voice;
    }
    // The end is reported before stop returns, with the handle still valid.
    if (callback)
        callback(reinterpret_cast<FMOD_CHANNEL*>(this), FMOD_CHANNEL_CALLBACKTYPE_END, nullptr, nullptr);
    Mutex::AutoLock lock(system->lock);
    FreeVoice(system, target);
    // A voice has left the pool, so the ranking of the remaining ones is worked out again.
    RankVoices(system);
    return FMOD_OK;
}

// A paused channel still counts as playing; only the end of the voice changes the answer.
FMOD_RESULT Channel::isPlaying(bool* isplaying)
{
    KIT_LOG_CALL(this, "isPlaying");
    KIT_CHANNEL();
    if (!isplaying)
        return FMOD_ERR_INVALID_PARAM;
    *isplaying = !voice->ended;
    return FMOD_OK;
}

FMOD_RESULT Channel::isVirtual(bool* isvirtual)
{
    KIT_LOG_CALL(this, "isVirtual");
    KIT_CHANNEL();
    if (!isvirtual)
        return FMOD_ERR_INVALID_PARAM;
    *isvirtual = voice->isVirtual;
    return FMOD_OK;
}

FMOD_RESULT Channel::getAudibility(float* audibility)
{
    KIT_LOG_CALL(this, "getAudibility");
    KIT_CHANNEL();
    if (!audibility)
        return FMOD_ERR_INVALID_PARAM;
    *audibility = Audibility(*voice);
    return FMOD_OK;
}

// A null group means the master, while a handle that does not resolve is an error and leaves the
// channel where it was.
FMOD_RESULT Channel::setChannelGroup(ChannelGroup* channelgroup)
{
    KIT_LOG_CALL(this, "setChannelGroup(%p)", (void*)channelgroup);
    KIT_CHANNEL();
    Group* group = channelgroup ? FindGroup(s, channelgroup) : s->master;
    if (!group)
        return FMOD_ERR_INVALID_HANDLE;
    AttachVoice(group, voice);
    return FMOD_OK;
}

FMOD_RESULT Channel::getChannelGroup(ChannelGroup** channelgroup)
{
    KIT_LOG_CALL(this, "getChannelGroup");
    KIT_CHANNEL();
    if (!channelgroup)
        return FMOD_ERR_INVALID_PARAM;
    *channelgroup = voice->group ? static_cast<ChannelGroup*>(HandleOf(voice->group)) : nullptr;
    return FMOD_OK;
}

// Sets the channel's own flag only. The group has a separate one, and getPaused reports this flag
// whatever the group's state is.
FMOD_RESULT Channel::setPaused(bool paused)
{
    KIT_LOG_CALL(this, "setPaused(%d)", (int)paused);
    KIT_CHANNEL();
    voice->paused = paused;
    return FMOD_OK;
}

FMOD_RESULT Channel::getPaused(bool* paused)
{
    KIT_LOG_CALL(this, "getPaused");
    KIT_CHANNEL();
    if (!paused)
        return FMOD_ERR_INVALID_PARAM;
    *paused = voice->paused;
    return FMOD_OK;
}

FMOD_RESULT Channel::setVolume(float volume)
{
    KIT_LOG_CALL(this, "setVolume(%g)", (double)volume);
    KIT_CHANNEL();
    if (std::isnan(volume))
        return FMOD_ERR_INVALID_PARAM;
    voice->volume = std::min(std::max(volume, 0.0f), 1.0f);
    return FMOD_OK;
}

FMOD_RESULT Channel::getVolume(float* volume)
{
    KIT_LOG_CALL(this, "getVolume");
    KIT_CHANNEL();
    if (!volume)
        return FMOD_ERR_INVALID_PARAM;
    *volume = voice->volume;
    return FMOD_OK;
}

FMOD_RESULT Channel::setFrequency(float frequency)
{
    KIT_LOG_CALL(this, "setFrequency(%g)", (double)frequency);
    KIT_CHANNEL();
    // Only NaN and infinities are refused; zero and negative rates are stored as given.
    if (!std::isfinite(frequency))
        return FMOD_ERR_INVALID_PARAM;
    voice->frequency = frequency;
    return FMOD_OK;
}

FMOD_RESULT Channel::getFrequency(float* frequency)
{
    KIT_LOG_CALL(this, "getFrequency");
    KIT_CHANNEL();
    if (!frequency)
        return FMOD_ERR_INVALID_PARAM;
    *frequency = voice->frequency;
    return FMOD_OK;
}

FMOD_RESULT Channel::setPan(float pan)
{
    KIT_LOG_CALL(this, "setPan(%g)", (double)pan);
    KIT_CHANNEL();
    // As with volume, NaN would slip through the clamp and is refused before it. Other values are
    // limited to the range from -1 to 1.
    if (std::isnan(pan))
        return FMOD_ERR_INVALID_PARAM;
    voice->pan = std::min(std::max(pan, -1.0f), 1.0f);
    return FMOD_OK;
}

FMOD_RESULT Channel::getPan(float* pan)
{
    KIT_LOG_CALL(this, "getPan");
    KIT_CHANNEL();
    if (!pan)
        return FMOD_ERR_INVALID_PARAM;
    *pan = voice->pan;
    return FMOD_OK;
}

FMOD_RESULT Channel::setMute(bool mute)
{
    KIT_LOG_CALL(this, "setMute(%d)", (int)mute);
    KIT_CHANNEL();
    voice->mute = mute;
    return FMOD_OK;
}

FMOD_RESULT Channel::getMute(bool* mute)
{
    KIT_LOG_CALL(this, "getMute");
    KIT_CHANNEL();
    if (!mute)
        return FMOD_ERR_INVALID_PARAM;
    *mute = voice->mute;
    return FMOD_OK;
}

// Accepts 0 to 256, both included, and ranks the voices at once so that the new priority counts
// straight away.
FMOD_RESULT Channel::setPriority(int priority)
{
    KIT_LOG_CALL(this, "setPriority(%d)", priority);
    KIT_CHANNEL();
    if (priority < 0 || priority > 256)
        return FMOD_ERR_INVALID_PARAM;
    voice->priority = priority;
    RankVoices(s);
    return FMOD_OK;
}

FMOD_RESULT Channel::getPriority(int* priority)
{
    KIT_LOG_CALL(this, "getPriority");
    KIT_CHANNEL();
    if (!priority)
        return FMOD_ERR_INVALID_PARAM;
    *priority = voice->priority;
    return FMOD_OK;
}

// Changes nothing but the loop bits. A channel with FMOD_3D | FMOD_LOOP_OFF that is given
// FMOD_LOOP_NORMAL ends up with FMOD_3D | FMOD_LOOP_NORMAL. A mode without a loop bit is accepted
// and has no effect.
FMOD_RESULT Channel::setMode(FMOD_MODE mode)
{
    KIT_LOG_CALL(this, "setMode(%u)", mode);
    KIT_CHANNEL();
    const FMOD_MODE loopBits = FMOD_LOOP_OFF | FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI;
    if (mode & loopBits)
        voice->mode = (voice->mode & ~loopBits) | (mode & loopBits);
    return FMOD_OK;
}

FMOD_RESULT Channel::getMode(FMOD_MODE* mode)
{
    KIT_LOG_CALL(this, "getMode");
    KIT_CHANNEL();
    if (!mode)
        return FMOD_ERR_INVALID_PARAM;
    *mode = voice->mode;
    return FMOD_OK;
}

FMOD_RESULT Channel::setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo)
{
    KIT_LOG_CALL(this, "setDelay(%d, %u, %u)", delaytype, delayhi, delaylo);
    KIT_CHANNEL();
    if (delaytype < 0 || delaytype >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    // The two halves form one 64-bit value: high 1 and low 5 give 4294967301. The cast comes
    // before the shift because shifting a 32-bit value by 32 is undefined.
    const uint64_t value = ((uint64_t)delayhi << 32) | delaylo;
    voice->delay[delaytype] = value;
    // A zero clock clears a clock delay; the end-in-ms delay is only kept.
    voice->hasDelay[delaytype] = delaytype != FMOD_DELAYTYPE_END_MS && value != 0;
    return FMOD_OK;
}

// Splits the stored value back into its halves. Either pointer may be null if that half is not
// wanted.
FMOD_RESULT Channel::getDelay(FMOD_DELAYTYPE delaytype, unsigned int* delayhi, unsigned int* delaylo)
{
    KIT_LOG_CALL(this, "getDelay(%d)", delaytype);
    KIT_CHANNEL();
    if (delaytype < 0 || delaytype >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    const uint64_t value = voice->delay[delaytype];
    if (delayhi)
        *delayhi = (unsigned)(value >> 32);
    if (delaylo)
        *delaylo = (unsigned)value;
    return FMOD_OK;
}

FMOD_RESULT Channel::setUserData(void* userdata)
{
    KIT_LOG_CALL(this, "setUserData");
    KIT_CHANNEL();
    voice->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT Channel::getUserData(void** userdata)
{
    KIT_LOG_CALL(this, "getUserData");
    KIT_CHANNEL();
    if (!userdata)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = voice->userData;
    return FMOD_OK;
}

FMOD_RESULT Channel::setCallback(FMOD_CHANNEL_CALLBACK callback)
{
    KIT_LOG_CALL(this, "setCallback");
    KIT_CHANNEL();
    voice->callback = callback;
    return FMOD_OK;
}

FMOD_RESULT Channel::getCurrentSound(Sound** sound)
{
    KIT_LOG_CALL(this, "getCurrentSound");
    KIT_CHANNEL();
    if (!sound)
        return FMOD_ERR_INVALID_PARAM;
    // Channels played from a DSP have no sound.
    *sound = voice->sound ? static_cast<Sound*>(SoundHandle(voice->sound)) : nullptr;
    return FMOD_OK;
}

FMOD_RESULT Channel::getCurrentDSP(DSP** dsp)
{
    KIT_LOG_CALL(this, "getCurrentDSP");
    KIT_CHANNEL();
    if (!dsp)
        return FMOD_ERR_INVALID_PARAM;
    *dsp = voice->dsp ? static_cast<DSP*>(HandleOf(voice->dsp)) : nullptr;
    return FMOD_OK;
}

// Channels with a sound leave the answer to SoundPosition. For a DSP channel the position counts
// frames at the system rate, so 72000 frames at 48000 Hz read as 1500 ms; units other than PCM and
// MS are refused.
FMOD_RESULT Channel::getPosition(unsigned int* position, FMOD_TIMEUNIT postype)
{
    KIT_LOG_CALL(this, "getPosition(%s)", kit::TimeUnitName(postype));
    KIT_CHANNEL();
    if (!position)
        return FMOD_ERR_INVALID_PARAM;
    if (voice->sound)
        return SoundPosition(voice, position, postype);
    if (postype == FMOD_TIMEUNIT_PCM)
        *position = (unsigned)voice->position;
    else if (postype == FMOD_TIMEUNIT_MS)
        *position = (unsigned)(voice->position * 1000 / (uint64_t)s->sampleRate);
    else
        return FMOD_ERR_INVALID_PARAM;
    return FMOD_OK;
}

FMOD_RESULT Channel::setPosition(unsigned int position, FMOD_TIMEUNIT postype)
{
    KIT_LOG_CALL(this, "setPosition(%u, %s)", position, kit::TimeUnitName(postype));
    KIT_CHANNEL();
    if (!voice->sound)
        return FMOD_ERR_UNSUPPORTED;  // a DSP channel has no place to move to
    return SetSoundPosition(voice, position, postype);
}
}

// ---- 3D channel settings ----------------------------------------------------------

namespace
{
// A null vector passes, since null means "leave unchanged" to set3DAttributes. A caller that needs
// a vector has to test for null itself.
bool FiniteVector(const FMOD_VECTOR* v)
{
    return !v || (std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z));
}
}

namespace FMOD
{
FMOD_RESULT Channel::set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel)
{
    KIT_LOG_CALL(this, "set3DAttributes(%s, %s)", pos ? "pos" : "null", vel ? "vel" : "null");
    KIT_CHANNEL();
    // A NaN must not reach the mix: the channel keeps its last values.
    if (!FiniteVector(pos) || !FiniteVector(vel))
        return FMOD_ERR_INVALID_PARAM;
    // Both vectors were checked before either is stored, so a refused call does not leave a new
    // position with an old velocity.
    if (pos)
        voice->position3D = *pos;
    if (vel)
        voice->velocity3D = *vel;
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DAttributes(FMOD_VECTOR* pos, FMOD_VECTOR* vel)
{
    KIT_LOG_CALL(this, "get3DAttributes");
    KIT_CHANNEL();
    if (pos)
        *pos = voice->position3D;
    if (vel)
        *vel = voice->velocity3D;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DMinMaxDistance(float mindistance, float maxdistance)
{
    KIT_LOG_CALL(this, "set3DMinMaxDistance(%g, %g)", (double)mindistance, (double)maxdistance);
    KIT_CHANNEL();
    // Equal distances and a minimum of 0 are allowed; a maximum below the minimum is not.
    if (!std::isfinite(mindistance) || !std::isfinite(maxdistance) || mindistance < 0.0f || maxdistance < mindistance)
        return FMOD_ERR_INVALID_PARAM;
    voice->minDistance = mindistance;
    voice->maxDistance = maxdistance;
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DMinMaxDistance(float* mindistance, float* maxdistance)
{
    KIT_LOG_CALL(this, "get3DMinMaxDistance");
    KIT_CHANNEL();
    if (mindistance)
        *mindistance = voice->minDistance;
    if (maxdistance)
        *maxdistance = voice->maxDistance;
    return FMOD_OK;
}

// Generates a setter and getter pair for one float field. The bounds are inclusive, and a value
// outside them is refused, not clamped as volume and pan are. The method names are also turned
// into text for the call log.
#define KIT_LEVEL(setter, getter, field, low, high)                  \
    FMOD_RESULT Channel::setter(float value)                          \
    {                                                                 \
        KIT_LOG_CALL(this, #setter "(%g)", (double)value);            \
        KIT_CHANNEL();                                                \
        if (!std::isfinite(value) || value < (low) || value > (high)) \
            return FMOD_ERR_INVALID_PARAM;                            \
        voice->field = value;                                         \
        return FMOD_OK;                                               \
    }                                                                 \
    FMOD_RESULT Channel::getter(float* value)                         \
    {                                                                 \
        KIT_LOG_CALL(this, #getter);                                  \
        KIT_CHANNEL();                                                \
        if (!value)                                                   \
            return FMOD_ERR_INVALID_PARAM;                            \
        *value = voice->field;                                        \
        return FMOD_OK;                                               \
    }

KIT_LEVEL(set3DPanLevel, get3DPanLevel, panLevel, 0.0f, 1.0f)
KIT_LEVEL(set3DSpread, get3DSpread, spread, 0.0f, 360.0f)
KIT_LEVEL(set3DDopplerLevel, get3DDopplerLevel, dopplerLevel, 0.0f, 5.0f)
#undef KIT_LEVEL

FMOD_RESULT Channel::set3DConeSettings(float insideconeangle, float outsideconeangle, float outsidevolume)
{
    KIT_LOG_CALL(this, "set3DConeSettings(%g, %g, %g)", (double)insideconeangle, (double)outsideconeangle, (double)outsidevolume);
    KIT_CHANNEL();
    // Only finiteness is checked, without a range for angles or volume. The three values are
    // stored together or not at all.
    if (!std::isfinite(insideconeangle) || !std::isfinite(outsideconeangle) || !std::isfinite(outsidevolume))
        return FMOD_ERR_INVALID_PARAM;
    voice->coneInside = insideconeangle;
    voice->coneOutside = outsideconeangle;
    voice->coneOutsideVolume = outsidevolume;
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DConeSettings(float* insideconeangle, float* outsideconeangle, float* outsidevolume)
{
    KIT_LOG_CALL(this, "get3DConeSettings");
    KIT_CHANNEL();
    if (insideconeangle)
        *insideconeangle = voice->coneInside;
    if (outsideconeangle)
        *outsideconeangle = voice->coneOutside;
    if (outsidevolume)
        *outsidevolume = voice->coneOutsideVolume;
    return FMOD_OK;
}

// Stores the orientation and, for a 3D channel with a rolloff callback on the system, asks that
// callback for a new rolloff. The callback runs outside the guard's block, so what it needs is
// copied out first.
FMOD_RESULT Channel::set3DConeOrientation(FMOD_VECTOR* orientation)
{
    KIT_LOG_CALL(this, "set3DConeOrientation");
    FMOD_3D_ROLLOFFCALLBACK callback = nullptr;
    SystemImpl* system = nullptr;
    float distance = 0.0f;
    {
        KIT_CHANNEL();
        if (!orientation || !FiniteVector(orientation))
            return FMOD_ERR_INVALID_PARAM;
        voice->coneOrientation = *orientation;
        if (voice->mode & FMOD_3D)
        {
            callback = s->rolloffCallback;
            system = s;
            const FMOD_VECTOR& p = voice->position3D;
            const FMOD_VECTOR& l = s->listener[0][0];
            // Straight-line distance from the channel to the listener position: a channel at (3,
            // 4, 0) and a listener at the origin give 5.
            distance = std::sqrt((p.x - l.x) * (p.x - l.x) + (p.y - l.y) * (p.y - l.y) + (p.z - l.z) * (p.z - l.z));
        }
    }
    // The rolloff is evaluated again at once, on the calling thread.
    if (callback)
    {
        const float answer = callback(reinterpret_cast<FMOD_CHANNEL*>(this), distance);
        Mutex::AutoLock lock(system->lock);
        // The voice is looked up again because the channel may have ended during the callback and
        // its slot may serve another one. An answer that is not finite is dropped, and the
        // previous rolloff stays.
        Voice* voice = FindVoice(system, this);
        if (voice && std::isfinite(answer))
        {
            voice->rolloff = answer;
            voice->hasRolloff = true;
        }
    }
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DConeOrientation(FMOD_VECTOR* orientation)
{
    KIT_LOG_CALL(this, "get3DConeOrientation");
    KIT_CHANNEL();
    if (!orientation)
        return FMOD_ERR_INVALID_PARAM;
    *orientation = voice->coneOrientation;
    return FMOD_OK;
}

FMOD_RESULT Channel::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* prop)
{
    KIT_LOG_CALL(this, "setReverbProperties");
    KIT_CHANNEL();
    if (!prop)
        return FMOD_ERR_INVALID_PARAM;
    // The whole structure is copied into the first entry, which is also the one
    // getReverbProperties reads back.
    voice->reverb[0] = *prop;  // the send itself is made by the reverb layer
    return FMOD_OK;
}

FMOD_RESULT Channel::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* prop)
{
    KIT_LOG_CALL(this, "getReverbProperties");
    KIT_CHANNEL();
    if (!prop)
        return FMOD_ERR_INVALID_PARAM;
    *prop = voice->reverb[0];
    return FMOD_OK;
}
}
