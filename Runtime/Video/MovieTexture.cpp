/*
 * Connects a movie's bytes, either stored or still downloading, to a decoder that writes frames
 * into the texture's buffer and feeds an audio clip. SetMovieData and InitStream only choose the
 * source; TryLoadMovie opens it, called from awake, ReadyToPlay or Play. Once a stream is open,
 * Update steps the decoder and uploads the frames it reports. The playback, the texture and the
 * clip refer to one another, so a change of clip has to reach both the stored reference and the
 * playback.
 */
#include "Runtime/Video/MovieTexture.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/ObjectFileNote.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/WebRequest/WWW.h"

namespace
{
const TransferMetaFlags kMovieClipFlags = (TransferMetaFlags)16;
}

MovieTexture::MovieTexture(MemLabelIdentifier label, ObjectCreationMode mode)
    : BaseVideoTexture(label, mode), m_MovieData(MemLabel(label)), m_WWW(nullptr)
{
    m_MoviePlayback.SetMovieTexture(this);
    m_TextureSettings.m_WrapMode = 1;
}

MovieTexture::~MovieTexture()
{
    if (m_WWW)
        m_WWW->Release();
    m_WWW = nullptr;
}

void MovieTexture::MainThreadCleanup()
{
    if (AudioClip* clip = m_StreamAudioClip)
    {
        // Cleared before the destruction, so nothing reached from it can find the dying clip
        // through this reference.
        m_StreamAudioClip = PPtr<AudioClip>();
        DestroySingleObject(clip);
    }
    Super::MainThreadCleanup();
}

void MovieTexture::InitStream(WWW* www)
{
    // Retained before the old download is released: if both are the same object, releasing first
    // could drop its last reference.
    if (www)
        www->Retain();
    if (m_WWW)
        m_WWW->Release();  // a download an earlier stream held
    m_WWW = www;
    if (www)
    {
        // A clip an earlier stream made goes with that stream.
        if (AudioClip* earlier = m_StreamAudioClip)
            DestroySingleObject(earlier);
        AudioClip* clip = static_cast<AudioClip*>(
            Object::Produce(AudioClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        if (clip)
        {
            clip->Reset();
            // The clip gets the address of a member of this texture, not the download.
            clip->InitStream(nullptr, &m_MoviePlayback, false, false, (FMOD_SOUND_TYPE)0);
        }
        m_AudioClip = clip;
        m_StreamAudioClip = clip;
        m_MoviePlayback.SetMovieAudioClip(clip);
    }
    else
    {
        m_AudioClip = PPtr<AudioClip>();
        m_MoviePlayback.SetMovieAudioClip(nullptr);
    }
}

// Copies the bytes, so the caller keeps its own buffer. Null data or a size of zero or less leaves
// the movie empty. Nothing is decoded until the next load attempt.
void MovieTexture::SetMovieData(const unsigned char* data, long size)
{
    m_MovieData.clear();
    if (data != nullptr && size > 0)
        m_MovieData.assign(data, data + size);
}

void MovieTexture::TryLoadMovie()
{
    // A download takes precedence over stored bytes.
    if (m_WWW)
        m_MoviePlayback.LoadMovieData(m_WWW);
    else
        m_MoviePlayback.LoadMovieData(m_MovieData.empty() ? nullptr : m_MovieData.begin(), (long)m_MovieData.size());
    // A movie with sound only passes this test too, with a width and height of 0.
    if (HasStream())
        InitVideoMemory(m_MoviePlayback.GetMovieWidth(), m_MoviePlayback.GetMovieHeight());
}

bool MovieTexture::ReadyToPlay()
{
    // A download too short to open yet gives false here, and the next call tries again with
    // whatever has arrived.
    if (!HasStream())
    {
        TryLoadMovie();
        if (!HasStream())
            return false;
    }
    if (m_WWW == nullptr)
        return true;
    float duration = m_MoviePlayback.GetDuration();
    if (duration <= 0.0f)
    {
        // Estimated from the download so far; without progress or a bit rate there is no estimate yet.
        m_WWW->LockPartialData();
        const float progress = m_WWW->GetProgress();
        const int bitrate = m_MoviePlayback.GetMovieBitrate();
        // The flag lets both outcomes reach the unlock below before the method returns.
        bool estimated = false;
        if (progress > 0.0f && bitrate > 0)
        {
            // For example, 1,000,000 bytes at progress 0.25 give a total of 4,000,000; at 500,000
            // bits per second, which is 62,500 bytes, the movie lasts 64 seconds.
            const double total = (double)(int64_t)((float)m_WWW->GetPartialSize() / progress);
            duration = (float)(total / ((double)bitrate * 0.125));
            m_MoviePlayback.SetDuration(duration);
            estimated = true;
        }
        m_WWW->UnlockPartialData();
        if (!estimated)
            return false;
    }
    // With a duration of 64 seconds, the movie is ready once the download has less than 70.4
    // seconds to go.
    return (double)duration * 1.1 > m_WWW->GetETA();
}

void MovieTexture::Play()
{
    if (!HasStream())
        TryLoadMovie();
    if (!HasStream())
        return;
    m_MoviePlayback.Play();
    m_IsPlaying = true;
}

void MovieTexture::Pause()
{
    if (!HasStream())
        return;
    m_MoviePlayback.Pause();
    m_IsPlaying = false;
}

void MovieTexture::Stop()
{
    if (!HasStream())
        return;
    m_MoviePlayback.Stop();
    m_IsPlaying = false;
}

void MovieTexture::Rewind()
{
    if (HasStream())
        m_MoviePlayback.Rewind();
}

// Asks the decoder instead of m_IsPlaying, which records only the last Play, Pause or Stop here: a
// movie that does not loop ends by itself.
bool MovieTexture::IsPlaying() const
{
    return HasStream() && m_MoviePlayback.IsPlaying();
}

void MovieTexture::Update()
{
    if (HasStream() && m_MoviePlayback.Update())
        UploadTextureData();
}

AudioClip* MovieTexture::GetMovieAudioClip() const
{
    return m_AudioClip;
}

void MovieTexture::AwakeFromLoad(AwakeFromLoadMode)
{
    // Not redundant: Transfer stored only the flag, and this call passes the same value on to the
    // channel.
    m_MoviePlayback.SetLoop(m_MoviePlayback.GetLoop());
    if (AudioClip* clip = m_AudioClip)
    {
        clip->SetMoviePlayback(&m_MoviePlayback);
        m_MoviePlayback.SetMovieAudioClip(clip);
    }
    TryLoadMovie();
    // Stored bytes that give no stream without a logged reason are damaged:
    // said once here, with the file they came from, since every later Play
    // tries them again without a word.
    if (m_WWW == nullptr && !m_MovieData.empty() && !HasStream() && !m_MoviePlayback.LoadFailureWasLogged())
        ErrorStringObject(Format("The movie '%s' could not be loaded: its stored stream does not decode%s.", GetName(),
                                 FileNoteOfObject(GetInstanceID()).c_str()),
                          GetInstanceID());
}

void MovieTexture::SetMovieAudioClip(AudioClip* clip)
{
    // A null clip becomes ID 0, which resolves to null and so detaches the playback's clip as
    // well.
    m_AudioClip.SetInstanceID(clip ? clip->GetInstanceID() : 0);
    AudioClip* resolved = m_AudioClip;
    if (resolved)
        resolved->SetMoviePlayback(&m_MoviePlayback);
    m_MoviePlayback.SetMovieAudioClip(resolved);
}

void MovieTexture::UnloadFromGfxDevice(bool)
{
    // Only the device texture goes; the image buffer stays, so UploadToGfxDevice can build the
    // texture again from it.
    if (HasStream() && IsGfxDevice())
        GetGfxDevice().DeleteTexture(GetTextureID());
}

void MovieTexture::UploadToGfxDevice()
{
    if (!HasStream())
        return;
    const int width = m_MoviePlayback.GetMovieWidth(), height = m_MoviePlayback.GetMovieHeight();
    // A buffer that already has the movie's size is kept and only the device texture is recreated;
    // otherwise the video memory is made anew.
    if (width == GetDataWidth() && height == GetDataHeight() && GetImageBuffer())
        CreateGfxTextureAndUploadData();
    else
    {
        ReleaseVideoMemory();
        InitVideoMemory(width, height);
    }
    UploadTextureData();
}

template<class TransferFunction>
void MovieTexture::Transfer(TransferFunction& transfer)
{
    // The order of the transfers and alignments below is the stored layout, so reading and writing
    // must share it.
    Super::Transfer(transfer);
    bool loop = m_MoviePlayback.GetLoop();
    transfer.Transfer(loop, "m_Loop");
    transfer.Align();
    // Reading may run on the loading thread: only the flag is stored here,
    // the playing channel hears of it at awake, on the main thread.
    if constexpr (TransferFunction::IsReading())
        m_MoviePlayback.SetLoopFlag(loop);
    transfer.Transfer(m_AudioClip, "m_AudioClip", kMovieClipFlags);
    // Remapping concerns object references only, and none follow, so the movie's bytes are not
    // walked.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_MovieData, "m_MovieData", kHiddenFieldFlag);
    transfer.Align();
    // Goes through a 32-bit integer, so the stored width does not depend on the enum's type.
    int32_t colorSpace = (int32_t)m_ColorSpace;
    transfer.Transfer(colorSpace, "m_ColorSpace", kHiddenFieldFlag);
    if constexpr (TransferFunction::IsReading())
        m_ColorSpace = (TextureColorSpace)colorSpace;
}

IMPLEMENT_OBJECT_CLASS(MovieTexture, MovieTexture)
IMPLEMENT_OBJECT_SERIALIZE(MovieTexture)
