/*
 * Opens kit sounds, shares them between requests or opens extra ones, and destroys them once they
 * are unused and their opening is over. LoadFMODSound opens a sound into a new instance, and
 * IntegrateFMODSound files that instance in m_Loaded or m_Loading. DisposeSound moves it on to
 * m_Disposed, where Update deletes it as soon as its load state is final. A channel asked for on a
 * loaded instance starts at once; otherwise it waits in m_PendingChannels for
 * StartPendingChannels. Background opens, waiting channels and deferred deletions therefore depend
 * on Update being called repeatedly.
 */
#include "Runtime/Audio/sound/SoundManager.h"

#include "Platform/Linux/GetTimeSinceStartup.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioErrors.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Hash/CRC32.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/FileIO/FileUtilities.h"

#include <cstdlib>
#include <cstring>

namespace
{
#define SOUND_CHECK() AUDIO_MAINTHREAD_CHECK(__PRETTY_FUNCTION__)
#define WATCHDOG_UPDATE(dog) (dog).Update(__FILE__, __LINE__)

// Added to both ends of the loop range in SetLoopPointsForClip, so the loop is shifted by this
// many samples and keeps its length.
const unsigned kAACPriming = 2112;

// Null selects the defaults. Both pointers are shared by all watchdogs, so replacing the clock
// while a loop runs mixes two time bases in one measurement.
SoundManagerWatchDog::ClockFunction s_WatchDogClock = nullptr;
SoundManagerWatchDog::ExitFunction s_WatchDogExit = nullptr;

FMOD::System* KitSystem()
{
    // Null without an audio manager. The play and open paths turn a null system into
    // FMOD_ERR_UNINITIALIZED, and the waiting loops skip the kit's update.
    AudioManager* manager = GetAudioManagerPtr();
    return manager ? manager->GetFMODSystem() : nullptr;
}

int ClipInstanceID(const SampleClip* clip)
{
    return clip ? clip->GetInstanceID() : 0;
}

/// What a refused sound is named by: a path as it is; a download read through
/// the web file callbacks, whose name is the download object, by its address;
/// sound data in memory and other callers' opaque names not at all.
const char* RefusedSoundName(const char* nameOrData, bool nameIsPath, const FMOD_CREATESOUNDEXINFO* exinfo)
{
    if (!nameOrData)
        return "";
    if (nameIsPath)
        return nameOrData;
    // exinfo is not null here even if the caller of LoadFMODSound passed none, because that
    // function points it at its own struct before it can report anything.
    return exinfo->useropen == &AudioClip::WWWOpen ? AudioClip::WWWSoundName(nameOrData) : "";
}

/// The messages of a playSound that did not start a channel; false for the
/// results that keep the channel waiting (not ready).
void ReportPlayFailure(FMOD_RESULT result, const SampleClip* clip)
{
    if (result == FMOD_ERR_CHANNEL_ALLOC)
        DebugStringToFile("Ran out of virtual channels. Sound will not be played.", 0, "", 0, kLogModeWarning, ClipInstanceID(clip));
    else if (result == FMOD_ERR_NOTREADY)
        DebugStringToFile(Format("Streaming system overload -- deferring playback. FMOD Error: %s", FMODResultText(result)).c_str(), 0, "", 0,
                          kLogModeWarning, ClipInstanceID(clip));
    else
        DebugStringToFile(Format("Sound could not be played. FMOD Error: %s", FMODResultText(result)).c_str(), 0, "", 0, kLogModeError,
                          ClipInstanceID(clip));
}

SoundHandle::Instance* InstanceOf(ListNode<SoundHandle::Instance>* node)
{
    return node->GetData();
}
}

uint32_t SoundUserDataGeneric::ComputeUserDataType(const char* text)
{
    // The hash covers the characters without the terminating zero, so equal type names give equal
    // type values wherever the strings are stored.
    return CRCDone(CRCFeed(CRCBegin(), text, std::strlen(text)));
}

// ---- Watchdog -------------------------------------------------------------------

SoundManagerWatchDog::SoundManagerWatchDog() : m_Start(s_WatchDogClock ? s_WatchDogClock() : GetTimeSinceStartup()) {}

void SoundManagerWatchDog::Update(const char* file, int line)
{
    // Time counts from construction, not from the previous Update, so a loop that makes steady
    // progress is ended too. With m_Start at 100.0, a round at 115.0 still passes and one at 115.1
    // ends the process.
    const double now = s_WatchDogClock ? s_WatchDogClock() : GetTimeSinceStartup();
    if (now - m_Start <= 15.0)
        return;
    const std::string message = Format("Stuck in loop at %s line %d", file, line);
    printf_console("%s\n", message.c_str());
    DebugStringToFile(message.c_str(), 0, file, line, kLogModeError);
    // A replacement exit function may return. The loop then goes on, and each later round past the
    // limit reports and calls it again.
    if (s_WatchDogExit)
        s_WatchDogExit(1);
    else
        std::exit(1);
}

void SoundManagerWatchDog::SetClock(ClockFunction clock)
{
    s_WatchDogClock = clock;
}

void SoundManagerWatchDog::SetExit(ExitFunction exitFunction)
{
    s_WatchDogExit = exitFunction;
}

// ---- SoundHandle ----------------------------------------------------------------

SoundHandle::~SoundHandle()
{
    // The pointer is read before Reset, which clears it, and the reference is dropped before the
    // check, because ReleaseIfNotReferenced looks for a count that has already fallen to 1.
    Instance* instance = m_Ptr.Get();
    m_Ptr.Reset();
    if (instance)
        instance->ReleaseIfNotReferenced();
}

SoundHandle& SoundHandle::operator=(const SoundHandle& other)
{
    // Covers self-assignment and two handles to one instance: the count would not change, so there
    // is nothing to release.
    if (m_Ptr.GetSharedData() == other.m_Ptr.GetSharedData())
        return *this;
    // The old instance is checked after the new reference is taken, when this handle no longer
    // counts towards it.
    Instance* old = m_Ptr.Get();
    m_Ptr = other.m_Ptr;
    if (old)
        old->ReleaseIfNotReferenced();
    return *this;
}

SoundChannel SoundHandle::CreateChannel(bool paused)
{
    Instance* instance = m_Ptr.Get();
    if (!instance || instance->m_LoadState == kFailed)
        return SoundChannel();
    // The handle passes itself by reference because the instance may redirect it to a newly opened
    // sibling.
    return instance->CreateChannel(*this, paused);
}

SoundHandleAPI* SoundHandle::operator->() const
{
    // The result is null for an empty handle or one whose instance is gone.
    AUDIO_MAINTHREAD_CHECK("SoundHandleAPI *SoundHandle::operator->() const");
    return m_Ptr.Get();
}

// ---- SoundHandle::Instance --------------------------------------------------------

SoundHandle::Instance::Instance()
    : m_Node(this)
    , m_SubSoundIndex(-1)
    , m_FSB(nullptr)
    , m_Sound(nullptr)
    , m_LoadState(kUnloaded)
    , m_Mode(0)
    , m_ParentClip(nullptr)
    , m_Flags(0)
    , m_PrevSibling(this)
    , m_NextSibling(this)
    , m_Disposed(false)
    , m_WeakData(WeakPtr<Instance>::SharedData::Create(this, kMemAudio))
{
    // The kit is given the address of m_UserData, and this object leads back from it to the
    // instance. The instance must therefore stay at one address for as long as its kit sound
    // exists, which the deleted copy operations help to keep.
    m_UserData.Set(this);
}

SoundHandle::Instance::~Instance()
{
    SOUND_CHECK();
    SoundManagerWatchDog dog;
    while (!m_Channels.empty())
    {
        WATCHDOG_UPDATE(dog);
        // The head is fetched afresh each round, since both Stop and the deletion can change the
        // list. A channel that survives Stop is marked stopped and deleted one round later, so
        // each channel takes at most two rounds.
        SoundChannelInstance* channel = m_Channels.begin()->GetData();
        if (channel->m_Stopped)
        {
            ORVEL_DELETE(channel, kMemAudio);
            continue;
        }
        channel->Stop();
        // A kit channel that could not report its end stays: the next round
        // destroys it as stopped.
        if (!m_Channels.empty() && m_Channels.begin()->GetData() == channel)
            channel->m_Stopped = true;
    }
    // Remaining handles read null from here on. An instance that came through DisposeSound without
    // Dispose can still have its weak data at this point.
    WeakPtr<Instance>::SharedData::OwnerDestroyed(m_WeakData);
    LeaveSiblingRing();
    // When m_FSB is set, m_Sound is null or a sub-sound of it and goes with the container. Without
    // a container m_Sound is the owned sound. One release covers either case; releasing both would
    // free the sub-sound twice.
    if (m_FSB)
        FMOD_REPORT(m_FSB->release(), "m_FSB->release()");
    else if (m_Sound)
        FMOD_REPORT(m_Sound->release(), "m_Sound->release()");
    m_FSB = m_Sound = nullptr;
    m_Node.RemoveFromList();
}

void SoundHandle::Instance::InsertSibling(Instance* next)
{
    // next must leave its old ring first, or its former neighbours would keep pointing at it. In a
    // ring A, B, inserting C after A gives A, C, B. The old neighbour's back link is set before
    // m_NextSibling is overwritten, since it is reached through that field.
    next->LeaveSiblingRing();
    next->m_PrevSibling = this;
    next->m_NextSibling = m_NextSibling;
    m_NextSibling->m_PrevSibling = next;
    m_NextSibling = next;
}

void SoundHandle::Instance::LeaveSiblingRing()
{
    // For an instance alone in its ring these assignments only write its own address again, so
    // Dispose and later the destructor can both call this.
    m_PrevSibling->m_NextSibling = m_NextSibling;
    m_NextSibling->m_PrevSibling = m_PrevSibling;
    m_PrevSibling = m_NextSibling = this;
}

bool SoundHandle::Instance::SelectSubSound()
{
    FMOD::Sound* container = m_FSB;
    int numSubSounds = 0;
    FMOD_REPORT(container->getNumSubSounds(&numSubSounds), "sound->getNumSubSounds (&numSubSounds)");
    FMOD::Sound* subSound = nullptr;
    // A container without sub-sounds is not asked for one, and a refused index counts as no
    // sub-sound, so both end in the fallback below.
    if (numSubSounds >= 1 && container->getSubSound(m_SubSoundIndex, &subSound) != FMOD_OK)
        subSound = nullptr;
    if (subSound)
    {
        m_Sound = subSound;
        return true;
    }
    // Ownership moves from m_FSB to m_Sound. If both kept the container, the code that prefers
    // m_FSB could not tell a plain sound from a sub-sound with its container.
    m_Sound = container;
    m_FSB = nullptr;
    return false;
}

void SoundHandle::Instance::UpdateLoadState()
{
    SOUND_CHECK();
    // Each call advances the state by at most one step: kLoading to kLoadingSubSound, then to
    // kLoaded, or straight from kLoading to kLoaded when the container itself is the sound. If the
    // kit call fails the state stays as it is and the next poll tries again.
    FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
    switch (m_LoadState)
    {
        case kLoading:
            if (!m_FSB || m_FSB->getOpenState(&state, nullptr, nullptr, nullptr) != FMOD_OK)
                return;
            if (state == FMOD_OPENSTATE_READY)
                m_LoadState = SelectSubSound() ? kLoadingSubSound : kLoaded;
            else if (state == FMOD_OPENSTATE_ERROR)
                m_LoadState = kFailed;
            return;
        case kLoadingSubSound:
            if (!m_Sound || m_Sound->getOpenState(&state, nullptr, nullptr, nullptr) != FMOD_OK)
                return;
            if (state == FMOD_OPENSTATE_READY)
            {
                // The creation info gave m_UserData to the container. The sub-sound is a kit
                // object of its own, so it gets the pointer here before it counts as loaded.
                FMOD_REPORT(m_Sound->setUserData(&m_UserData), "m_Sound->setUserData(&m_UserData)");
                m_LoadState = kLoaded;
            }
            else if (state == FMOD_OPENSTATE_ERROR)
                m_LoadState = kFailed;
            return;
        default:
            return;
    }
}

SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle& handle, bool paused)
{
    SOUND_CHECK();
    if (m_LoadState == kFailed)
        return SoundChannel();
    if (m_Disposed)
    {
        DebugStringToFile("Error: Trying to play disposed sound!\n", 0, "", 0, kLogModeError, ClipInstanceID(m_ParentClip));
        return SoundChannel();
    }
    SoundManager* manager = GetSoundManager();
    // The first channel uses this instance, and a further one needs a sound of its own. The last
    // argument of GetHandle forces a new open; otherwise the search of m_Loaded could hand back
    // this same instance.
    if ((m_Flags & kOneInstancePerChannel) && !m_Channels.empty() && manager)
    {
        SoundHandle fresh = manager->GetHandle(m_Resource, m_SubSoundIndex, m_Mode, m_Flags, m_ParentClip, true);
        Instance* sibling = fresh.GetInstance();
        if (!sibling)
            return SoundChannel();
        // The sibling joins the ring so that DynamicUnload on one member reaches the others.
        InsertSibling(sibling);
        if (sibling->m_LoadState == kFailed)
        {
            sibling->Dispose();
            return SoundChannel();
        }
        // The caller's handle now refers to the sibling. Dropping its reference to this instance
        // may dispose it, but deletion waits for the manager's Update, so the current call can
        // finish.
        handle = fresh;
        // The recursion goes one level deep: the sibling has no channels yet, so it does not open
        // another instance.
        if (sibling->m_LoadState == kLoaded)
            return sibling->CreateChannel(handle, paused);
        // A sibling still opening gets the channel in both lists: m_PendingChannels is the queue
        // of starts still to make, while m_Channels lets Dispose and the destructor find the
        // channel.
        SoundChannelInstance* waiting = ORVEL_NEW(SoundChannelInstance, kMemAudio)(handle, paused);
        sibling->m_PendingChannels.push_back(waiting->m_PendingNode);
        sibling->m_Channels.push_back(waiting->m_SoundChannelNode);
        return waiting->GetSoundChannel();
    }

    SoundChannelInstance* channel = ORVEL_NEW(SoundChannelInstance, kMemAudio)(handle, paused);
    SoundChannel result = channel->GetSoundChannel();
    // The caller gets a usable channel object before any kit channel exists. Update starts it once
    // the sound is loaded.
    if (m_LoadState != kLoaded)
    {
        m_PendingChannels.push_back(channel->m_PendingNode);
        m_Channels.push_back(channel->m_SoundChannelNode);
        return result;
    }
    FMOD::System* system = KitSystem();
    FMOD::Channel* fmodChannel = nullptr;
    // The kit channel starts paused, so nothing is heard before the channel object has taken it
    // over.
    const FMOD_RESULT played = system ? system->playSound(FMOD_CHANNEL_FREE, m_Sound, true, &fmodChannel) : FMOD_ERR_UNINITIALIZED;
    if (played == FMOD_OK && fmodChannel)
    {
        channel->SetFMODChannel(fmodChannel);
        m_Channels.push_back(channel->m_SoundChannelNode);
        return result;
    }
    // FMOD_OK without a channel is reported as an internal error, since there is nothing to play
    // on.
    ReportPlayFailure(played == FMOD_OK ? FMOD_ERR_INTERNAL : played, m_ParentClip);
    // Only "not ready" keeps the channel waiting here. Setting m_StartFailureReported stops
    // StartPendingChannels from repeating the message on every retry.
    if (played == FMOD_ERR_NOTREADY)
    {
        channel->m_StartFailureReported = true;
        m_PendingChannels.push_back(channel->m_PendingNode);
        m_Channels.push_back(channel->m_SoundChannelNode);
        return result;
    }
    // Other failures drop the channel, so the caller gets an empty one. This differs from
    // StartPendingChannels, which keeps a waiting channel after a failure of any kind.
    ORVEL_DELETE(channel, kMemAudio);
    return SoundChannel();
}

void SoundHandle::Instance::Dispose()
{
    SOUND_CHECK();
    // Holds a reference while the channels stop: a handle dropped by Stop then cannot bring the
    // count down to 1 and start a release in the middle of this loop. OwnerDestroyed runs before
    // self is destroyed, so self no longer finds an instance to release.
    SoundHandle self(this);
    SoundManagerWatchDog dog;
    ListNode<SoundChannelInstance>* node = &*m_Channels.begin();
    while (node != &m_Channels.root())
    {
        WATCHDOG_UPDATE(dog);
        // Read before Stop, which may take the channel off the list.
        ListNode<SoundChannelInstance>* next = node->GetNext();
        node->GetData()->Stop();
        node = next;
    }
    WeakPtr<Instance>::SharedData::OwnerDestroyed(m_WeakData);
    LeaveSiblingRing();
    // This queues the instance rather than deleting it, so the object is still readable after
    // Dispose returns, which DynamicUnload relies on.
    if (SoundManager* manager = GetSoundManager())
        manager->DisposeSound(this);
}

void SoundHandle::Instance::ReleaseIfNotReferenced()
{
    // A count of 1 is the instance's own m_WeakData, meaning no handle is left. An instance still
    // opening is left alone even without handles.
    if (!m_WeakData || m_WeakData->GetRefCount() != 1 || !IsFinal())
        return;
    if (SoundManager* manager = GetSoundManager())
        manager->DisposeSound(this);
}

// ---- Opening ------------------------------------------------------------------------

namespace
{
/// Why a clip's bytes in a resource file cannot be had, before the kit
/// opens it: the file is not there (FMOD_ERR_FILE_NOTFOUND), or it ends
/// before offset + length (FMOD_ERR_FILE_EOF); else FMOD_OK. Cut short, the
/// kit would play what is left of the bytes, or take those after the cut as
/// another format's, and say nothing of the file; opening in the background,
/// it would find a missing file only there, where nothing names it.
FMOD_RESULT CheckResourceFile(const char* path, unsigned offset, unsigned length)
{
    FileSystemEntry entry(PathToAbsolutePath(path).c_str());
    if (!entry.Exists())
        return FMOD_ERR_FILE_NOTFOUND;
    // The sum is made in 64 bits because it could wrap in 32: offset 4294967290 plus length 10
    // would become 4 and pass for a small file. Bytes that end exactly at the file size are
    // accepted, such as offset 100 and length 50 in a file of 150.
    return (uint64_t)offset + length > entry.Size() ? FMOD_ERR_FILE_EOF : FMOD_OK;
}
}

FMOD_RESULT LoadFMODSound(SoundHandle::Instance** instance, const char* nameOrData, FMOD_MODE mode, SampleClip* clip, unsigned length,
                          unsigned fileOffset, FMOD_CREATESOUNDEXINFO* exinfo)
{
    if (!instance)
        return FMOD_ERR_INVALID_PARAM;
    FMOD_CREATESOUNDEXINFO local;
    const bool ownInfo = exinfo == nullptr;
    if (ownInfo)
    {
        std::memset(&local, 0, sizeof(local));
        local.cbsize = sizeof(FMOD_CREATESOUNDEXINFO);
        local.length = length;
        local.fileoffset = fileOffset;
        // A blocking open first tells the kit to expect an FSB. If that gives FMOD_ERR_FORMAT, the
        // retry below sets the type to unknown so the kit can try its other formats.
        if (!(mode & FMOD_NONBLOCKING))
            local.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
        exinfo = &local;
    }
    SoundHandle::Instance* created = ORVEL_NEW(SoundHandle::Instance, kMemAudio)();
    // A provisional state: IntegrateFMODSound overwrites it with the one its caller chooses.
    created->m_LoadState = (mode & FMOD_NONBLOCKING) ? SoundHandle::kLoading : SoundHandle::kLoadingSubSound;
    created->m_Mode = mode;
    created->m_ParentClip = clip;
    // Written into the caller's struct too when one was passed. Its userdata then points into the
    // instance and must not be used after that instance is deleted.
    exinfo->userdata = &created->m_UserData;

    // Only a path is text: sound data in memory and a download handed to the
    // file callbacks are not checked against a file (a refusal names the
    // download by its address).
    const bool nameIsPath =
        !(mode & (FMOD_OPENMEMORY | FMOD_OPENMEMORY_POINT | FMOD_OPENUSER)) && !(exinfo->useropen && exinfo->userread);
    FMOD::System* system = KitSystem();
    FMOD::Sound* sound = nullptr;
    FMOD_RESULT result = FMOD_OK;
    // The check needs a known byte range, so it is skipped for a length of 0, as
    // CreateSoundInternal passes, and whenever the caller brings its own creation info.
    if (ownInfo && length != 0 && nameOrData && nameIsPath)
        result = CheckResourceFile(nameOrData, fileOffset, length);
    if (result == FMOD_OK)
    {
        result = system ? system->createSound(nameOrData, mode, exinfo, &sound) : FMOD_ERR_UNINITIALIZED;
        if (result == FMOD_ERR_FORMAT && system)
        {
            if (ownInfo)
                local.suggestedsoundtype = FMOD_SOUND_TYPE_UNKNOWN;
            result = system->createSound(nameOrData, mode, exinfo, &sound);
        }
    }
    if (result != FMOD_OK)
    {
        DebugStringToFile(Format("Error: Cannot create FMOD::Sound instance for resource %s, (%s)", RefusedSoundName(nameOrData, nameIsPath, exinfo),
                                 FMODResultText(result)).c_str(),
                          0, "", 0, kLogModeError, ClipInstanceID(clip));
        // No kit sound was stored yet, so the destructor has none to release. The output is set to
        // null so that the caller holds no pointer to the deleted instance.
        ORVEL_DELETE(created, kMemAudio);
        *instance = nullptr;
        return result;
    }
    // The sound is kept in m_FSB even if it is not a container. SelectSubSound,
    // CreateSoundInternal or GetHandleFromFMODSound settles later which field holds it. Until it
    // is integrated the instance is in no list and belongs to the caller.
    created->m_FSB = sound;
    created->m_Sound = nullptr;
    *instance = created;
    return FMOD_OK;
}

void DestroySoundHandleInstance(SoundHandle::Instance* instance)
{
    // Deletes at once, without waiting for a final state. The destructor stops the channels and
    // takes the instance off whatever list it is in.
    if (instance)
        ORVEL_DELETE(instance, kMemAudio);
}

FMOD_RESULT StartFMODRecord(FMOD::System* system, int driver, SoundHandle::Instance* instance, bool loop)
{
    if (!system || !instance)
        return FMOD_ERR_INVALID_PARAM;
    return system->recordStart(driver, instance->m_FSB ? instance->m_FSB : instance->m_Sound, loop);
}

SampleClip* GetParentSampleClipFromInstance(SoundHandle::Instance* instance)
{
    return instance ? instance->m_ParentClip : nullptr;
}

SoundManager* GetSoundManager()
{
    AUDIO_MAINTHREAD_CHECK("SoundManager *GetSoundManager()");
    AudioManager* manager = GetAudioManagerPtr();
    return manager ? manager->GetSoundManager() : nullptr;
}

// ---- SoundManager ------------------------------------------------------------------------

SoundManager::SoundManager()
{
    // The callback carries no object, so the static function is registered and looks the manager
    // up when called. The destructor has to unregister the same function.
    GlobalCallbacks::Get().exitPlayMode.Register(&SoundManager::OnExitPlayModeStatic);
}

SoundManager::~SoundManager()
{
    GlobalCallbacks::Get().exitPlayMode.Unregister(&SoundManager::OnExitPlayModeStatic);
    FMOD::System* system = KitSystem();
    {
        // Opening sounds are drained first: each Update can move them to m_Loaded or m_Disposed.
        // The loaded ones are then disposed, and the flush deletes everything queued. In another
        // order, instances could still arrive in a list that had already been emptied.
        SoundManagerWatchDog dog;
        while (!m_Loading.empty())
        {
            WATCHDOG_UPDATE(dog);
            Update();
            if (system)
                system->update();
        }
    }
    {
        SoundManagerWatchDog dog;
        while (!m_Loaded.empty())
        {
            WATCHDOG_UPDATE(dog);
            // Dispose finds the manager through GetSoundManager, so that function must still
            // return this object during destruction. Otherwise the instance would not leave
            // m_Loaded and the loop would run into its watchdog.
            InstanceOf(&*m_Loaded.begin())->Dispose();
        }
    }
    FlushDisposedSounds();
    // What is left here is not owned by the manager. Unlinking keeps those nodes from pointing
    // into lists that are about to disappear.
    m_Channels.UnlinkAll();
    m_ModifiedClips.UnlinkAll();
}

SoundHandle SoundManager::GetHandle(const StreamedResource& resource, int subSoundIndex, FMOD_MODE mode, uint32_t flags, SampleClip* clip,
                                    bool forceNew)
{
    SOUND_CHECK();
    if (!forceNew)
    {
        SoundManagerWatchDog dog;
        // Only loaded instances are searched, so a second request for a sound that is still
        // opening opens it again.
        for (auto it = m_Loaded.begin(); it != m_Loaded.end(); ++it)
        {
            WATCHDOG_UPDATE(dog);
            SoundHandle::Instance* instance = it->GetData();
            // The instance found must have been opened as shareable; the flags and clip of the new
            // request are not compared. A shared instance thus keeps the clip it was first opened
            // for as m_ParentClip.
            if ((instance->m_Flags & SoundHandle::kShareable) && instance->m_Resource == resource &&
                instance->m_SubSoundIndex == subSoundIndex && instance->m_Mode == mode)
                return SoundHandle(instance);
        }
    }
    SoundHandle::Instance* instance = nullptr;
    if (LoadFMODSound(&instance, resource.m_Source.c_str(), mode, clip, (unsigned)resource.m_Size, (unsigned)resource.m_Offset, nullptr) != FMOD_OK)
        return SoundHandle();
    // Set before SelectSubSound, which reads it. A background open makes that selection later, in
    // UpdateLoadState, once the container is ready.
    instance->m_SubSoundIndex = subSoundIndex;
    const bool nonBlocking = (mode & FMOD_NONBLOCKING) != 0;
    if (!nonBlocking)
        instance->SelectSubSound();
    return IntegrateFMODSound(instance, resource, flags, subSoundIndex, nonBlocking ? SoundHandle::kLoading : SoundHandle::kLoaded);
}

SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource, uint32_t flags, int subSoundIndex,
                                             uint32_t loadState)
{
    SOUND_CHECK();
    instance->m_Flags = flags;
    instance->m_SubSoundIndex = subSoundIndex;
    instance->m_LoadState = loadState;
    instance->m_Resource = resource;
    // Any state other than kLoaded goes to m_Loading, the list whose load state Update polls.
    if (loadState == SoundHandle::kLoaded)
        m_Loaded.push_back(instance->m_Node);
    else
        m_Loading.push_back(instance->m_Node);
    FMOD::Sound* sound = instance->m_FSB ? instance->m_FSB : instance->m_Sound;
    if (sound && instance->m_ParentClip)
        SetLoopPointsForClip(instance->m_ParentClip, sound);
    // The manager's lists hold no counted reference. If the caller drops this handle at once and
    // no other exists, a loaded instance is queued for disposal again.
    return SoundHandle(instance);
}

void SoundManager::SetLoopPointsForClip(const SampleClip* clip, FMOD::Sound* sound)
{
    if (!clip || !sound || clip->GetCompressionFormat() != 7)
        return;
    // Single precision, truncated toward zero.
    const float end = (float)clip->m_Frequency * clip->m_Length + (float)kAACPriming;
    // For 44100 Hz and 2.0 seconds the end is 88200 + 2112 = 90312, so the loop runs from 2112 to
    // 90312. Clips of other compression formats returned above and keep the kit's loop points.
    FMOD_REPORT(sound->setLoopPoints(kAACPriming, FMOD_TIMEUNIT_PCM, (unsigned)end, FMOD_TIMEUNIT_PCM),
                "sound->setLoopPoints(2112, FMOD_TIMEUNIT_PCM, loopEnd, FMOD_TIMEUNIT_PCM)");
}

SoundHandle SoundManager::GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags, SampleClip*)
{
    SOUND_CHECK();
    if (!instance)
        return SoundHandle();
    FMOD::Sound* sound = instance->m_FSB ? instance->m_FSB : instance->m_Sound;
    if (!sound)
        return SoundHandle();
    SoundManagerWatchDog dog;
    for (auto it = m_Loaded.begin(); it != m_Loaded.end(); ++it)
    {
        WATCHDOG_UPDATE(dog);
        SoundHandle::Instance* loaded = it->GetData();
        // A kit sound that already belongs to a loaded instance must not get a second owner, so
        // the existing one is returned and the passed instance is left as it was.
        if (loaded->m_LoadState == SoundHandle::kLoaded && loaded->m_Sound == sound)
            return SoundHandle(loaded);
    }
    // The sound is held in one field and used whole; the index -1 below goes with having no
    // sub-sound.
    instance->m_FSB = nullptr;
    instance->m_Sound = sound;
    return IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandle::kLoaded);
}

FMOD_RESULT SoundManager::CreateSoundInternal(const char* nameOrData, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, SoundHandle& handle,
                                              uint32_t flags, SampleClip* clip)
{
    SOUND_CHECK();
    SoundHandle::Instance* instance = nullptr;
    const FMOD_RESULT result = LoadFMODSound(&instance, nameOrData, mode, clip, 0, 0, exinfo);
    if (result != FMOD_OK)
    {
        handle = SoundHandle();
        return result;
    }
    // The opened sound is used whole and counts as loaded without its open state being polled.
    // With FMOD_NONBLOCKING a first playSound may answer "not ready"; the channel then waits, and
    // Update tries again.
    instance->m_Sound = instance->m_FSB;
    instance->m_FSB = nullptr;
    handle = IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandle::kLoaded);
    return result;
}

void SoundManager::UpdateChannels()
{
    SOUND_CHECK();
    ListNode<SoundChannelInstance>* node = &*m_Channels.begin();
    while (node != &m_Channels.root())
    {
        // Read first, because updating a channel may take it off the list.
        ListNode<SoundChannelInstance>* next = node->GetNext();
        node->GetData()->Update();
        node = next;
    }
}

bool SoundManager::StartPendingChannels(SoundHandle::Instance* instance)
{
    // False here keeps a sound that nobody has tried to play apart from one whose waiting channels
    // were all stopped. Update disposes only the second kind.
    if (instance->m_PendingChannels.empty())
        return false;
    FMOD::System* system = KitSystem();
    bool allStopped = true;
    ListNode<SoundChannelInstance>* node = &*instance->m_PendingChannels.begin();
    while (node != &instance->m_PendingChannels.root())
    {
        ListNode<SoundChannelInstance>* next = node->GetNext();
        SoundChannelInstance* channel = node->GetData();
        if (channel->m_Stopped)
        {
            // Leaves only the queue of starts; m_Channels is a separate list and is not changed
            // here.
            node->RemoveFromList();
            node = next;
            continue;
        }
        allStopped = false;
        FMOD::Channel* fmodChannel = nullptr;
        // Started paused so that the settings made while the channel waited are in place before it
        // is heard. The pause state is applied last for the same reason.
        FMOD_RESULT result = system ? system->playSound(FMOD_CHANNEL_FREE, instance->m_Sound, true, &fmodChannel) : FMOD_ERR_UNINITIALIZED;
        if (result == FMOD_OK && !fmodChannel)
            result = FMOD_ERR_INTERNAL;
        if (result == FMOD_OK)
        {
            channel->SetFMODChannel(fmodChannel);
            channel->ApplyBufferedParameters();
            channel->UpdateVolume();
            channel->UpdatePauseState();
            // Removed only after a successful start, so a failed channel is tried again at the
            // next Update.
            node->RemoveFromList();
        }
        else if (!channel->m_StartFailureReported)
        {
            // A channel that keeps failing is reported once, not every frame.
            channel->m_StartFailureReported = true;
            ReportPlayFailure(result, instance->m_ParentClip);
        }
        node = next;
    }
    return allStopped;
}

void SoundManager::Update()
{
    SOUND_CHECK();
    UpdateChannels();

    // Channels of loaded instances that a not-ready or failed start left waiting.
    for (auto it = m_Loaded.begin(); it != m_Loaded.end(); ++it)
        StartPendingChannels(it->GetData());

    // Each loop's watchdog starts when the loop does: none (and no clock read) for an empty list.
    if (!m_Loading.empty())
    {
        SoundManagerWatchDog dog;
        ListNode<SoundHandle::Instance>* node = &*m_Loading.begin();
        while (node != &m_Loading.root())
        {
            WATCHDOG_UPDATE(dog);
            // The current node may move to m_Loaded or m_Disposed below. Reading its successor
            // afterwards would continue in the wrong list.
            ListNode<SoundHandle::Instance>* next = node->GetNext();
            SoundHandle::Instance* instance = node->GetData();
            instance->UpdateLoadState();
            if (instance->m_LoadState == SoundHandle::kFailed)
                DisposeSound(instance);
            else if (instance->m_LoadState == SoundHandle::kLoaded)
            {
                // True means every waiting channel was stopped before the sound was ready, so the
                // sound is dropped instead of kept loaded.
                if (StartPendingChannels(instance))
                    DisposeSound(instance);
                else
                    m_Loaded.push_back(instance->m_Node);
            }
            node = next;
        }
    }

    if (!m_Disposed.empty())
    {
        // An instance disposed while its sound still opens stays here and is
        // polled until its state is final.
        SoundManagerWatchDog dog;
        ListNode<SoundHandle::Instance>* node = &*m_Disposed.begin();
        while (node != &m_Disposed.root())
        {
            WATCHDOG_UPDATE(dog);
            ListNode<SoundHandle::Instance>* next = node->GetNext();
            SoundHandle::Instance* instance = node->GetData();
            if (!instance->IsFinal())
                instance->UpdateLoadState();
            // Instances that the loading loop has just disposed are already final, so they are
            // deleted in this same Update.
            if (instance->IsFinal())
                ORVEL_DELETE(instance, kMemAudio);
            node = next;
        }
    }
}

void SoundManager::FlushDisposedSounds()
{
    SOUND_CHECK();
    FMOD::System* system = KitSystem();
    SoundManagerWatchDog dog;
    for (bool first = true; !m_Disposed.empty(); first = false)
    {
        WATCHDOG_UPDATE(dog);
        // The first round does not sleep, so a list holding only final instances is emptied
        // without delay. Later rounds give background opens time to finish.
        if (!first)
            Thread::Sleep(0.01);
        Update();
        if (system)
            system->update();
    }
}

void SoundManager::DisposeSound(SoundHandle::Instance* instance)
{
    SOUND_CHECK();
    // The flag makes repeated disposal harmless, for example when Dispose is followed by the last
    // handle going away.
    if (!instance || instance->m_Disposed)
        return;
    // An instance has one list node, so this also takes it out of m_Loading or m_Loaded. The
    // destructor's loop over m_Loaded ends because of that.
    m_Disposed.push_back(instance->m_Node);
    instance->m_Disposed = true;
}

void SoundManager::UnloadSound(SoundHandle::Instance* instance)
{
    SOUND_CHECK();
    if (instance && instance->m_LoadState != SoundHandle::kFailed)
    {
        FMOD::System* system = KitSystem();
        SoundManagerWatchDog dog;
        // Blocks until the open has succeeded or failed, so that the instance can be deleted here
        // rather than queued for Update.
        for (bool first = true; !instance->IsFinal(); first = false)
        {
            WATCHDOG_UPDATE(dog);
            if (!first)
                Thread::Sleep(0.01);
            instance->UpdateLoadState();
            if (system)
                system->update();
        }
    }
    if (instance)
        ORVEL_DELETE(instance, kMemAudio);
    FlushDisposedSounds();
}

void SoundManager::UnloadSound(SoundHandle& handle)
{
    // An empty handle gives null, which still flushes the sounds already disposed.
    UnloadSound(handle.GetInstance());
}

bool SoundManager::AwaitLoading(SoundHandle::Instance* instance)
{
    SOUND_CHECK();
    if (!instance)
        return true;
    if (!instance->IsFinal())
    {
        // Polls at most twice and does not block: one step for the container and one for the
        // sub-sound. The result is false only for a failed sound, so true can also mean that it is
        // still opening or that there was no instance.
        instance->UpdateLoadState();
        if (!instance->IsFinal())
            instance->UpdateLoadState();
    }
    return instance->m_LoadState != SoundHandle::kFailed;
}

void SoundManager::RegisterModifiedClip(SampleClip& clip)
{
    SOUND_CHECK();
    m_ModifiedClips.push_back(clip.m_ModifiedClipNode);
}

void SoundManager::DynamicUnload(SoundHandle::Instance* instance)
{
    SOUND_CHECK();
    if (!instance)
        return;
    SoundManagerWatchDog dog;
    // Read before Dispose, which takes the instance out of the ring and makes it its own
    // neighbour.
    SoundHandle::Instance* next = instance->m_NextSibling;
    instance->Dispose();
    // In a ring A, B, C, disposing A leaves B and C linked. B is disposed with C remembered; C is
    // then alone, so its successor is C itself, now disposed, and the loop ends. An instance
    // without siblings skips the loop.
    while (next != instance && !next->m_Disposed)
    {
        WATCHDOG_UPDATE(dog);
        SoundHandle::Instance* after = next->m_NextSibling;
        next->Dispose();
        next = after;
    }
}

void SoundManager::UnloadDynamicClip(SampleClip& clip)
{
    SOUND_CHECK();
    // Without a live sound the clip only leaves the list of modified clips.
    if (SoundHandle::Instance* instance = clip.m_Sound.GetInstance())
        DynamicUnload(instance);
    clip.m_ModifiedClipNode.RemoveFromList();
}

void SoundManager::OnExitPlayMode()
{
    SOUND_CHECK();
    SoundManagerWatchDog dog;
    ListNode<SampleClip>* node = &*m_ModifiedClips.begin();
    while (node != &m_ModifiedClips.root())
    {
        WATCHDOG_UPDATE(dog);
        // Both calls take the clip off the list: read the next one first.
        ListNode<SampleClip>* next = node->GetNext();
        SampleClip* clip = node->GetData();
        // A clip that was loaded only on request goes back to being unloaded; any other is
        // reloaded. The cast is unchecked, so each registered clip has to be an AudioClip.
        if (!clip->m_PreloadAudioData && clip->m_LoadedOnRequest)
            clip->UnloadAudioData();
        else
            static_cast<AudioClip*>(clip)->Reload();
        node = next;
    }
}

void SoundManager::OnExitPlayModeStatic()
{
    // The callback may fire when there is no audio manager, and then nothing is done.
    if (SoundManager* manager = GetSoundManager())
        manager->OnExitPlayMode();
}
