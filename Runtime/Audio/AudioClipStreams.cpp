// Clips whose samples come from a download, a movie's audio track or script
// code: the set-up of their stream, the table of file extensions and the
// kit's read and position callbacks of a script sound.

#include "Runtime/Audio/AudioClip.h"

#include "Runtime/Audio/AudioErrors.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioScriptBufferManager.h"
#include "Runtime/Audio/AudioScriptingClasses.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/WebRequest/WWW.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
// The reserved size of a clip's movie audio queue (which holds less).
const size_t kAudioQueueCapacity = 65536;

bool IsTrackerSoundType(FMOD_SOUND_TYPE type)
{
    return type == FMOD_SOUND_TYPE_IT || type == FMOD_SOUND_TYPE_MOD || type == FMOD_SOUND_TYPE_S3M || type == FMOD_SOUND_TYPE_XM;
}

std::string LowerAsciiExtension(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return text;
}

/// The extension of the path part of a URL (no query, no fragment), lower-cased.
std::string UrlPathExtension(const char* url)
{
    std::string path = url ? url : "";
    const size_t end = path.find_first_of("?#");
    if (end != std::string::npos)
        path.resize(end);
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    return LowerAsciiExtension(path.substr(dot + 1));
}

/// A new sound for the clip, marked open when there is one.
void RecreateStreamSound(AudioClip& clip)
{
    if (IsAudioDisabled())
        return;
    clip.m_Sound.Release();
    clip.m_Sound = clip.CreateSound();
    if (clip.m_Sound.IsValid())
        clip.m_LegacyData->m_OpenState = FMOD_OPENSTATE_READY;
}
}

FMOD_SOUND_TYPE AudioClip::GetFormatFromExtension(const std::string& extension)
{
    static const struct
    {
        const char* extension;
        FMOD_SOUND_TYPE type;
    } kTypes[] = {{"ogg", FMOD_SOUND_TYPE_OGGVORBIS}, {"mp2", FMOD_SOUND_TYPE_MPEG}, {"mp3", FMOD_SOUND_TYPE_MPEG},
                  {"wav", FMOD_SOUND_TYPE_WAV},       {"it", FMOD_SOUND_TYPE_IT},    {"xm", FMOD_SOUND_TYPE_XM},
                  {"s3m", FMOD_SOUND_TYPE_S3M},       {"mod", FMOD_SOUND_TYPE_MOD}};
    const std::string lower = LowerAsciiExtension(extension);
    for (const auto& row : kTypes)
        if (lower == row.extension)
            return row.type;
    return FMOD_SOUND_TYPE_UNKNOWN;
}

bool AudioClip::IsFormatSupportedByPlatform(const std::string& extension)
{
    const FMOD_SOUND_TYPE type = GetFormatFromExtension(extension);
    return type != FMOD_SOUND_TYPE_UNKNOWN && type != FMOD_SOUND_TYPE_MPEG;
}

bool AudioClip::InitStream(WWW* www, MoviePlayback* movie, bool stream, bool compressed, FMOD_SOUND_TYPE type)
{
    EnableLegacyMode();
    if (www)
    {
        const std::string extension = UrlPathExtension(www->GetUrl());
        m_LegacyData->m_Type = type != FMOD_SOUND_TYPE_UNKNOWN ? type : GetFormatFromExtension(extension);
        if (m_LegacyData->m_Type == FMOD_SOUND_TYPE_UNKNOWN)
        {
            const std::string message =
                Format("Unable to determine the audio type from the URL (%s) . Please specify the type.", www->GetUrl());
            DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
            return false;
        }
        if (stream && IsTrackerSoundType(m_LegacyData->m_Type))
        {
            DebugStringToFile("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they "
                              "can play.",
                              0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
            return false;
        }
        if (m_LegacyData->m_Type == FMOD_SOUND_TYPE_MPEG)
        {
            const std::string message = Format("Streaming of '%s' on this platform is not supported", extension.c_str());
            DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
            return false;
        }
        if (m_LegacyData->m_WWW != www)
        {
            if (m_LegacyData->m_WWW)
                m_LegacyData->m_WWW->Release();
            m_LegacyData->m_WWW = www;
            www->Retain();
        }
        www->SetAudioClip(this);
        m_LegacyData->m_ExternalStream = true;
        m_LegacyData->m_WWWStream = stream;
        m_LegacyData->m_WWWCompressed = compressed;
        {
            Mutex::AutoLock lock(LegacyData::m_AudioQueueMutex);
            if (m_LegacyData->m_AudioQueue.capacity() < kAudioQueueCapacity)
                m_LegacyData->m_AudioQueue.reserve(kAudioQueueCapacity);
        }
        RecreateStreamSound(*this);
    }
    m_LegacyData->m_MoviePlayback = movie;
    if (!movie)
        return true;
    m_LegacyData->m_ExternalStream = true;
    RecreateStreamSound(*this);
    return true;
}

bool AudioClip::CreateUserSound(const std::string& name, unsigned lengthSamples, short channels, unsigned frequency, bool stream)
{
    if (IsAudioDisabled())
        return false;
    EnableLegacyMode();
    Reset();
    m_Sound.Release();
    m_Channels = channels;
    m_Frequency = (int32_t)frequency;
    m_BitsPerSample = 32;
    m_LegacyData->m_IsUserSound = true;
    m_LegacyData->m_UserLengthSamples = lengthSamples;
    m_LegacyData->m_UserIsStream = stream;
    m_LegacyData->m_Format = FMOD_SOUND_FORMAT_PCMFLOAT;
    SetName(name.c_str());
    CreateScriptCallback();
    m_Sound = CreateSound();
    return true;
}

SoundHandle AudioClip::CreateUserSoundHandle()
{
    SoundManager* sounds = GetAudioManagerPtr() ? GetAudioManagerPtr()->GetSoundManager() : nullptr;
    if (!sounds)
        return SoundHandle();
    FMOD_CREATESOUNDEXINFO exinfo;
    std::memset(&exinfo, 0, sizeof(exinfo));
    exinfo.cbsize = (int)sizeof(FMOD_CREATESOUNDEXINFO);
    // The kit's length is 32 bits: a longer stream is held to the whole frames that fit, never wrapped.
    const uint64_t frameBytes = (uint64_t)std::max((int)m_Channels, 1) * 4u;
    exinfo.length = (unsigned)std::min<uint64_t>((uint64_t)m_LegacyData->m_UserLengthSamples * frameBytes,
                                                 UINT32_MAX / frameBytes * frameBytes);
    exinfo.numchannels = m_Channels;
    exinfo.defaultfrequency = m_Frequency;
    exinfo.format = m_LegacyData->m_Format;
    exinfo.pcmreadcallback = &AudioClip::ScriptPCMReadCallback;
    exinfo.pcmsetposcallback = &AudioClip::ScriptPCMSetPositionCallback;
    exinfo.suggestedsoundtype = m_LegacyData->m_Type;
    const FMOD_MODE common = FMOD_OPENUSER | FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_NORMAL;
    const FMOD_MODE mode = m_LegacyData->m_UserIsStream ? (FMOD_MODE)(common | FMOD_CREATESTREAM) : (FMOD_MODE)(common | FMOD_CREATESAMPLE);
    // A refused sound is logged by the sound layer; the clip then has none.
    SoundHandle handle;
    sounds->CreateSoundInternal(GetName(), mode, &exinfo, handle, 0, this);
    return handle;
}

void AudioClip::CreateScriptCallback()
{
    if (IsAudioDisabled())
        return;
    EnableLegacyMode();
    if (GetCachedScriptingObject() == nullptr)
        return;
    AudioScriptingClasses* classes = GetAudioScriptingClassesPtr();
    if (!classes)
        return;
    m_LegacyData->m_PCMReaderCallback = classes->invokePCMReaderCallback_Internal;
    m_LegacyData->m_PCMSetPositionCallback = classes->invokePCMSetPositionCallback_Internal;
}

AudioClip* GetAudioClipFromFMODSound(FMOD_SOUND* sound)
{
    void* userData = nullptr;
    if (!sound || reinterpret_cast<FMOD::Sound*>(sound)->getUserData(&userData) != FMOD_OK || !userData)
        return nullptr;
    SoundHandle::Instance* instance = static_cast<SoundUserDataGeneric*>(userData)->Get<SoundHandle::Instance>();
    return dynamic_cast<AudioClip*>(GetParentSampleClipFromInstance(instance));
}

namespace
{
/// The script buffers of a clip's managed callback, attached to this thread;
/// null when the clip has no script object, the callback is not set or there
/// is no audio manager.
AudioScriptBufferManager* AttachScriptSoundCall(const AudioClip& clip, const ScriptingMethodMono& callback)
{
    AudioManager* manager = GetAudioManagerPtr();
    AudioScriptBufferManager* buffers = manager ? manager->GetScriptBufferManager() : nullptr;
    if (!buffers || !clip.GetCachedScriptingObject() || callback.IsNull())
        return nullptr;
    buffers->AttachFilterThread();
    return buffers;
}

/// Runs the callback on the clip's script object; an exception is logged
/// with the clip's ID and never reaches the kit. True when it returned.
bool InvokeScriptSoundCall(const AudioClip& clip, ScriptingInvocation& invocation)
{
    invocation.objectInstanceIDContextForException = clip.GetInstanceID();
    invocation.logException = true;
    MonoObject* exception = nullptr;
    invocation.Invoke(&exception);
    return exception == nullptr;
}

void ReportNonLegacyScriptSound(const char* signature)
{
    const std::string message = std::string("Trying to call ") + signature + " on non-legacy AudioClip!";
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
}
}

FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD_SOUND* sound, void* data, unsigned int length)
{
    AudioClip* clip = GetAudioClipFromFMODSound(sound);
    if (!clip)
        return FMOD_ERR_FILE_EOF;
    if (!clip->m_LegacyData)
    {
        ReportNonLegacyScriptSound("static FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD_SOUND *, void *, unsigned int)");
        return FMOD_ERR_FILE_EOF;
    }
    AudioScriptBufferManager* buffers = AttachScriptSoundCall(*clip, clip->m_LegacyData->m_PCMReaderCallback);
    if (!buffers)
        return FMOD_OK;
    {
        Mutex::AutoLock lock(buffers->m_PCMReadArrayMutex);
        const int count = (int)(length / 4);
        if (MonoArray* array = buffers->GetPCMReadArray(count))
        {
            ScriptingInvocation invocation(clip->GetCachedScriptingObject(), clip->m_LegacyData->m_PCMReaderCallback);
            invocation.arguments.AddArray(array);
            // The array holds exactly length / 4 floats: no more is copied.
            if (InvokeScriptSoundCall(*clip, invocation))
                std::memcpy(data, AudioScriptBufferManager::GetArrayData(array), (size_t)count * sizeof(float));
        }
    }
    buffers->DetachFilterThreadIfNecessary();
    return FMOD_OK;
}

FMOD_RESULT AudioClip::ScriptPCMSetPositionCallback(FMOD_SOUND* sound, int, unsigned int position, FMOD_TIMEUNIT)
{
    AudioClip* clip = GetAudioClipFromFMODSound(sound);
    if (!clip)
        return FMOD_ERR_FILE_COULDNOTSEEK;
    if (!clip->m_LegacyData)
    {
        ReportNonLegacyScriptSound(
            "static FMOD_RESULT AudioClip::ScriptPCMSetPositionCallback(FMOD_SOUND *, int, unsigned int, FMOD_TIMEUNIT)");
        return FMOD_ERR_FILE_COULDNOTSEEK;
    }
    AudioScriptBufferManager* buffers = AttachScriptSoundCall(*clip, clip->m_LegacyData->m_PCMSetPositionCallback);
    if (!buffers)
        return FMOD_OK;
    ScriptingInvocation invocation(clip->GetCachedScriptingObject(), clip->m_LegacyData->m_PCMSetPositionCallback);
    invocation.arguments.AddInt((int)position);
    InvokeScriptSoundCall(*clip, invocation);
    buffers->DetachFilterThreadIfNecessary();
    return FMOD_OK;
}
