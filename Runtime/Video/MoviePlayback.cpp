/*
 * Plays one Ogg movie from bytes in memory, pulling 4 KiB chunks through a page synchroniser into
 * a Theora and a Vorbis packet stream. A load finds the streams, parses their headers and opens
 * the decoders. After that, Update runs one MovieStreamImage step per call, which fills the PCM
 * buffer, decodes the next picture and compares its time with GetMovieTime. The found and active
 * flags, the read position and the two ready flags are the state these steps share. Cleanup closes
 * the codecs but keeps the data pointer, and Rewind depends on that because it seeks by reopening
 * the movie from its first byte.
 */
#include "Runtime/Video/MoviePlayback.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Diagnostics/DebugAssert.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Video/BaseVideoTexture.h"
#include "Runtime/Video/TheoraLibrary.h"
#include "Runtime/WebRequest/WWW.h"

namespace
{
// A download holding fewer bytes than this is not opened; the WWW overload of LoadMovieData
// returns false.
const long kMinimumDownloadBytes = 16384;
// The furthest, in seconds, that the wall-clock branch of GetMovieTime lets the movie advance
// between two calls.
const double kMaxWallClockStep = 0.1;
/// The clip's queue holds under 64 KiB of 16-bit frames.
const double kAudioQueueBytes = 65536.0;

// Wall time for the movie clock, or 0 when there is no time manager.
double MovieRealtime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetRealtime() : 0.0;
}

double MovieFrameTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetCurTime() : 0.0;
}

// While a capture framerate is set, movies without an audio clock follow frame time, so that a
// slowly rendered capture still advances them by the captured time.
bool MovieClockOnFrameTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time && time->GetCaptureFramerate() > 0;
}

/// The largest coded Theora frame on either side: 4096 takes every movie up
/// to DCI 4K, and a header may announce up to 65520 x 65520 in a few bytes,
/// which the decoder and the texture would each allocate at once.
const uint32_t kMaxMovieFrameSide = 4096;

const char* PixelFormatName(theora_pixelformat format)
{
    switch (format)
    {
        case OC_PF_420: return "4:2:0";
        case OC_PF_422: return "4:2:2";
        case OC_PF_444: return "4:4:4";
        default: return "reserved";
    }
}

/// False, with the reason logged, for a Theora stream this decoder does not
/// play: its pictures are converted as 4:2:0, and its frame must fit the bound above.
bool IsPlayableTheora(const theora_info& info)
{
    if (info.pixelformat != OC_PF_420)
    {
        const std::string message = std::string("Theora movie in pixel format ") + PixelFormatName(info.pixelformat) +
                                    " cannot be played: only 4:2:0 movies are supported";
        DebugStringToFile(message.c_str(), 0, "", 0, kLogModeError);
        return false;
    }
    // The coded size is tested, not the visible one. Theora codes in multiples of 16, so a side of
    // 4096 passes and the next possible one, 4112, is refused.
    if (info.width > kMaxMovieFrameSide || info.height > kMaxMovieFrameSide)
    {
        const std::string message = "Theora movie frame of " + std::to_string(info.width) + " x " + std::to_string(info.height) +
                                    " is too large: at most " + std::to_string(kMaxMovieFrameSide) + " on a side can be played";
        DebugStringToFile(message.c_str(), 0, "", 0, kLogModeError);
        return false;
    }
    return true;
}

/// Where Vorbis channel c of a sound of channels goes in a PCM frame: the
/// movie's clip is a caller-made sound, whose frames the audio kit reads in
/// WAV's order (front left, front right, centre, low frequency, the backs,
/// the sides), while Vorbis puts the centre second and the low frequency last.
int WaveChannelOfVorbis(int channels, int c)
{
    // The row is the channel count and the column the Vorbis channel. With 6 channels, Vorbis
    // channel 1 (centre) goes to slot 2 and channel 5 (low frequency) to slot 3. Counts outside 1
    // to 8 keep their order.
    static const int kOrders[9][8] = {
        {0}, {0}, {0, 1}, {0, 2, 1}, {0, 1, 2, 3}, {0, 2, 1, 3, 4}, {0, 2, 1, 4, 5, 3}, {0, 2, 1, 5, 6, 4, 3},
        {0, 2, 1, 6, 7, 4, 5, 3}};
    return channels >= 1 && channels <= 8 && c < channels ? kOrders[channels][c] : c;
}

// Leaves duration untouched when the comment is absent or does not start with a number, so a value
// found earlier survives.
void ParseDurationComment(const char* value, float& duration)
{
    if (value == nullptr)
        return;
    float parsed;
    if (std::sscanf(value, "%f", &parsed) == 1)
        duration = parsed;
}
} // namespace

namespace OggComments
{
// The result points into the comment structure's own memory, so it is valid only until
// vorbis_comment_clear and must not be freed. With two "DURATION=" entries, count 0 gives the
// first, 1 the second and 2 null.
char* vorbis_comment_query(vorbis_comment* comment, const char* tag, int count)
{
    if (comment == nullptr || tag == nullptr || comment->user_comments == nullptr)
        return nullptr;
    const std::string prefix = std::string(tag) + "=";
    int found = 0;
    for (int i = 0; i < comment->comments; ++i)
    {
        char* text = comment->user_comments[i];
        // Entries shorter than the prefix cannot match; the stored length is checked before the
        // text is compared.
        if (text == nullptr || comment->comment_lengths[i] < (int)prefix.size())
            continue;
        if (std::strncmp(text, prefix.c_str(), prefix.size()) != 0)
            continue;
        if (found == count)
            return text + prefix.size();
        ++found;
    }
    return nullptr;
}
} // namespace OggComments

MoviePlayback::MoviePlayback()
{
    std::memset(&m_OggSync, 0, sizeof(m_OggSync));
    std::memset(&m_OggPage, 0, sizeof(m_OggPage));
    std::memset(&m_TheoraStream, 0, sizeof(m_TheoraStream));
    std::memset(&m_TheoraInfo, 0, sizeof(m_TheoraInfo));
    std::memset(&m_TheoraComment, 0, sizeof(m_TheoraComment));
    std::memset(&m_TheoraState, 0, sizeof(m_TheoraState));
    std::memset(&m_VorbisStream, 0, sizeof(m_VorbisStream));
    std::memset(&m_VorbisInfo, 0, sizeof(m_VorbisInfo));
    std::memset(&m_VorbisComment, 0, sizeof(m_VorbisComment));
    std::memset(&m_VorbisDSP, 0, sizeof(m_VorbisDSP));
    std::memset(&m_VorbisBlock, 0, sizeof(m_VorbisBlock));
    m_PlaybackStarted = false;
    m_VideoBufferReady = false;
    m_VideoBufferTime = 0.0;
    m_AudioBufferFill = 0;
    m_AudioBufferReady = false;
    // Allocated once for the object's lifetime and reused by every load: 16384 bytes, which is
    // 8192 samples over all channels together.
    m_AudioBuffer = static_cast<int16_t*>(ORVEL_MALLOC_ALIGNED(kMemAudioData, kAudioBufferSize, 16));
    // A position of -1 means that no audio position is known yet; GetMovieTime counts it as zero.
    m_AudioBufferGranulePos = -1;
    m_AudioBufferTime = 0.0;
    m_NoMoreData = false;
    m_LoadFailureLogged = false;
    m_Data = nullptr;
    m_DataSize = 0;
    m_DataPosition = 0;
    m_StartTime = 0.0;
    m_LastMovieTime = 0.0;
    m_IsPlaying = false;
    m_Loop = false;
    m_Initialized = m_VorbisActive = m_VorbisFound = m_TheoraActive = m_TheoraFound = false;
    // Negative until a DURATION comment or SetDuration supplies a length.
    m_Duration = -1.0f;
    m_Texture = nullptr;
    m_AudioClip = nullptr;
    m_WWW = nullptr;
    // libvorbis needs no one-time initialisation.
    ogg_sync_init(&m_OggSync);
}

MoviePlayback::~MoviePlayback()
{
    // The codecs are closed first, while the stream states they belong to still exist. Cleanup
    // does not free the synchroniser or the PCM buffer, so both are released below.
    Cleanup();
    // Whether audio runs or not: a clip left pointing here would read a freed movie.
    if (m_AudioClip)
        m_AudioClip->ForgetMoviePlayback(this);
    ORVEL_FREE(kMemAudioData, m_AudioBuffer);
    ogg_sync_clear(&m_OggSync);
    if (m_WWW)
        m_WWW->Release();
    m_AudioChannel.Reset();
}

SoundChannelInstance* MoviePlayback::ChannelInstance() const
{
    return m_AudioChannel.operator->();
}

int MoviePlayback::AudioRoomInFrames() const
{
    // The channel count is 0 when no Vorbis header has been read, and the lower bound of 1 avoids
    // a division by zero. With 6 channels an empty buffer has room for 8192 / 6 = 1365 frames, or
    // 16380 bytes.
    const int channels = std::max(1, m_VorbisInfo.channels);
    return ((kAudioBufferSize - m_AudioBufferFill) / 2) / channels;
}

// Only the pointer is stored, so the caller keeps the bytes alive while the movie reads them. As
// the read position stays, the new block has to begin with the bytes already consumed.
void MoviePlayback::ChangeMovieData(unsigned char* data, long size)
{
    m_Data = data;
    m_DataSize = size;
}

// Returns the number of bytes moved. Zero means that the present data is used up or that no buffer
// was available; for a running download more may follow later.
int MoviePlayback::ReadBufferIntoOggStream()
{
    if (m_Data == nullptr || m_DataPosition >= m_DataSize)
        return 0;
    // The last chunk may be short: 10000 bytes are read as 4096, 4096 and 1808. Space for a full
    // chunk is requested each time, and ogg_sync_wrote then reports how much was really filled.
    const int count = (int)std::min<int64_t>(m_DataSize - m_DataPosition, kReadChunkSize);
    char* buffer = ogg_sync_buffer(&m_OggSync, kReadChunkSize);
    if (buffer == nullptr)
        return 0;
    std::memcpy(buffer, m_Data + m_DataPosition, (size_t)count);
    ogg_sync_wrote(&m_OggSync, count);
    m_DataPosition += count;
    return count;
}

void MoviePlayback::QueueOggPageIntoStream()
{
    // Each page is offered to both streams without looking up its owner, because ogg_stream_pagein
    // refuses a page whose serial number is not its own.
    if (m_TheoraFound)
        ogg_stream_pagein(&m_TheoraStream, &m_OggPage);
    if (m_VorbisFound)
        ogg_stream_pagein(&m_VorbisStream, &m_OggPage);
}

// Ogg puts the first pages of all its streams ahead of any other page, so the search ends at the
// first page that does not begin a stream. It returns true even if neither codec was recognised;
// the found flags tell which streams exist.
bool MoviePlayback::InitStreams(int& theoraHeaders, int& vorbisHeaders)
{
    m_DataPosition = 0;
    for (;;)
    {
        if (ReadBufferIntoOggStream() == 0)
            return false;
        while (ogg_sync_pageout(&m_OggSync, &m_OggPage) > 0)
        {
            if (ogg_page_bos(&m_OggPage) == 0)
            {
                // This page already belongs to a stream and has left the synchroniser, so it is
                // queued here or its header packets would be lost.
                QueueOggPageIntoStream();
                return true;
            }
            // A temporary stream extracts the first packet, which identifies the codec. Each codec
            // takes the first stream it recognises, and further streams are dropped.
            ogg_stream_state probe;
            if (ogg_stream_init(&probe, ogg_page_serialno(&m_OggPage)) != 0)
                return false;
            ogg_packet packet;
            if (ogg_stream_pagein(&probe, &m_OggPage) != 0 || ogg_stream_packetout(&probe, &packet) != 1)
            {
                ogg_stream_clear(&probe);
                return false;
            }
            if (!m_TheoraFound && m_Theora->decode_header(&m_TheoraInfo, &m_TheoraComment, &packet) >= 0)
            {
                // The copy takes over the probe's heap buffers, so the probe is not cleared on
                // this path; clearing it would free memory that m_TheoraStream now uses. The
                // Vorbis branch works the same way.
                std::memcpy(&m_TheoraStream, &probe, sizeof(probe));
                theoraHeaders = 1;
                m_TheoraFound = true;
            }
            else if (!m_VorbisFound && vorbis_synthesis_headerin(&m_VorbisInfo, &m_VorbisComment, &packet) >= 0)
            {
                std::memcpy(&m_VorbisStream, &probe, sizeof(probe));
                vorbisHeaders = 1;
                m_VorbisFound = true;
            }
            else
            {
                ogg_stream_clear(&probe);
            }
        }
    }
}

bool MoviePlayback::LoadMovieData(unsigned char* data, long size)
{
    DebugAssertMainThread();
    Cleanup();
    // Failures before the data is looked at log their own reason, so the flag starts as true. It
    // is lowered below, once a failure can only come from the bytes.
    m_LoadFailureLogged = true;  // until the bytes themselves are read
    if (data == nullptr)
    {
        DebugStringToFile("LoadMoveData got NULL!", 0, "", 0, kLogModeError);
        return false;
    }
    const char* libraryError = nullptr;
    // Fetched before m_Initialized is set, because Cleanup calls through m_Theora whenever that
    // flag is true.
    m_Theora = GetTheoraLibrary(&libraryError);
    if (m_Theora == nullptr)
    {
        const std::string message = std::string(libraryError) + ": the movie does not open";
        DebugStringToFile(message.c_str(), 0, "", 0, kLogModeError);
        return false;
    }
    // A reload starts from the first byte: nothing of an earlier read stays in the synchroniser.
    ogg_sync_reset(&m_OggSync);
    m_Theora->info_init(&m_TheoraInfo);
    m_Theora->comment_init(&m_TheoraComment);
    vorbis_info_init(&m_VorbisInfo);
    vorbis_comment_init(&m_VorbisComment);
    // From here on Cleanup has something to release, and each failure path below calls it.
    m_Initialized = true;
    m_Data = data;
    m_DataSize = size;
    m_LoadFailureLogged = false;

    int theoraHeaders = 0, vorbisHeaders = 0;
    if (!InitStreams(theoraHeaders, vorbisHeaders))
    {
        Cleanup();
        return false;
    }
    // Both codecs start with three header packets. InitStreams has consumed the first of each
    // stream it found, so the counters start at 1 and two remain.
    while ((m_TheoraFound && theoraHeaders < 3) || (m_VorbisFound && vorbisHeaders < 3))
    {
        ogg_packet packet;
        while (m_TheoraFound && theoraHeaders < 3)
        {
            // Zero means that the packet needs another page, so the loop leaves to fetch one. A
            // negative result is a gap in the data, which is fatal among headers.
            const int result = ogg_stream_packetout(&m_TheoraStream, &packet);
            if (result == 0)
                break;
            if (result < 0 || m_Theora->decode_header(&m_TheoraInfo, &m_TheoraComment, &packet) != 0)
            {
                printf_console("Error parsing Theora stream headers; corrupt stream?\n");
                Cleanup();
                return false;
            }
            ++theoraHeaders;
        }
        while (m_VorbisFound && vorbisHeaders < 3)
        {
            const int result = ogg_stream_packetout(&m_VorbisStream, &packet);
            if (result == 0)
                break;
            if (result < 0 || vorbis_synthesis_headerin(&m_VorbisInfo, &m_VorbisComment, &packet) != 0)
            {
                printf_console("Error parsing Vorbis stream headers; corrupt stream?\n");
                Cleanup();
                return false;
            }
            ++vorbisHeaders;
        }
        // Checked again before fetching: otherwise a movie whose data ends with its last header
        // would fail for want of bytes it does not need.
        if (!((m_TheoraFound && theoraHeaders < 3) || (m_VorbisFound && vorbisHeaders < 3)))
            break;
        // Pages already in the synchroniser are used up before more bytes are read.
        if (ogg_sync_pageout(&m_OggSync, &m_OggPage) > 0)
            QueueOggPageIntoStream();
        else if (ReadBufferIntoOggStream() == 0)
        {
            std::fputs("End of file while searching for codec headers.\n", stderr);
            Cleanup();
            return false;
        }
    }

    // Tested after the headers have given the size and before decode_init, which allocates the
    // picture buffers from it.
    if (m_TheoraFound && !IsPlayableTheora(m_TheoraInfo))
    {
        m_LoadFailureLogged = true;
        Cleanup();
        return false;
    }
    if (m_TheoraFound)
    {
        // If the decoder does not open, the stream stays found but not active. Cleanup relies on
        // the difference: it clears the packet stream, but not a decoder state that was never set
        // up.
        if (m_Theora->decode_init(&m_TheoraState, &m_TheoraInfo) == 0)
        {
            ParseDurationComment(m_Theora->comment_query(&m_TheoraComment, const_cast<char*>("DURATION"), 0), m_Duration);
            m_TheoraActive = true;
        }
    }
    else
    {
        m_Theora->info_clear(&m_TheoraInfo);
        m_Theora->comment_clear(&m_TheoraComment);
    }
    if (m_VorbisFound)
    {
        if (vorbis_synthesis_init(&m_VorbisDSP, &m_VorbisInfo) == 0)
        {
            vorbis_block_init(&m_VorbisDSP, &m_VorbisBlock);
            // Read after the Theora comment, so when both streams carry a DURATION the Vorbis one
            // wins.
            ParseDurationComment(OggComments::vorbis_comment_query(&m_VorbisComment, "DURATION", 0), m_Duration);
            m_VorbisActive = true;
        }
    }
    else
    {
        vorbis_info_clear(&m_VorbisInfo);
        vorbis_comment_clear(&m_VorbisComment);
    }

    // Playback state starts afresh, but m_DataPosition stays behind the headers already read. The
    // playing and loop flags are also left alone, which lets Update rewind a looping movie without
    // stopping it.
    m_PlaybackStarted = m_VideoBufferReady = m_AudioBufferReady = m_NoMoreData = false;
    m_AudioBufferFill = 0;
    m_AudioBufferGranulePos = -1;
    m_VideoBufferTime = m_LastMovieTime = m_AudioBufferTime = 0.0;

    // With a clip and a live channel, the result of the load is whether the clip is ready to play.
    if (m_AudioClip && ChannelInstance())
    {
        m_AudioClip->SetMoviePlayback(this);
        return m_AudioClip->ReadyToPlay();
    }
    return true;
}

bool MoviePlayback::LoadMovieData(WWW* www)
{
    // The movie holds one reference to its download. Passing the same download again changes no
    // count, so it cannot be released to nothing before being reused.
    if (www != m_WWW)
    {
        if (m_WWW)
            m_WWW->Release();
        m_WWW = www;
        if (m_WWW)
            m_WWW->Retain();
    }
    if (www == nullptr)
        return false;
    // The lock covers the whole load, since the bytes are read straight from the download's
    // buffer. Update and Rewind fetch the pointer again under their own lock.
    www->LockPartialData();
    bool loaded = false;
    if ((long)www->GetPartialSize() >= kMinimumDownloadBytes)
        loaded = LoadMovieData(const_cast<unsigned char*>(www->GetPartialData()), (long)www->GetPartialSize());
    www->UnlockPartialData();
    return loaded;
}

void MoviePlayback::Cleanup()
{
    // Makes repeated calls harmless and guarantees that m_Theora is set for the calls below.
    if (!m_Initialized)
        return;
    if (m_VorbisActive)
    {
        // The order matters: the block belongs to the DSP state, and the DSP state refers to
        // m_VorbisInfo, so the info is cleared last.
        vorbis_block_clear(&m_VorbisBlock);
        vorbis_dsp_clear(&m_VorbisDSP);
    }
    if (m_VorbisFound)
        ogg_stream_clear(&m_VorbisStream);
    if (m_TheoraActive)
        m_Theora->clear(&m_TheoraState);
    if (m_TheoraFound)
        ogg_stream_clear(&m_TheoraStream);
    vorbis_comment_clear(&m_VorbisComment);
    vorbis_info_clear(&m_VorbisInfo);
    m_Theora->comment_clear(&m_TheoraComment);
    m_Theora->info_clear(&m_TheoraInfo);
    m_Initialized = m_VorbisActive = m_VorbisFound = m_TheoraActive = m_TheoraFound = false;
}

// Not a plain query: it stores the time it returns, and the wall-clock branch may also move
// m_StartTime.
double MoviePlayback::GetMovieTime(bool useAudio)
{
    double t;
    if (m_VorbisActive && useAudio)
    {
        if (!m_PlaybackStarted)
            return 0.0;
        const double rate = (double)m_VorbisInfo.rate;
        const double channels = (double)m_VorbisInfo.channels;
        // Position of the decoded audio, less the queue that is still to be heard, plus the time
        // since that audio was decoded. In stereo at 44100 Hz the queue counts as 65536 / 176400,
        // about 0.37 s, so granule 88200 gives 2.0 - 0.37 = 1.63 s plus the elapsed time.
        t = std::max(0.0, (double)m_AudioBufferGranulePos / rate) - kAudioQueueBytes / (2.0 * channels * rate) +
            ((MovieRealtime() - m_StartTime) - m_AudioBufferTime);
    }
    else
    {
        const double now = MovieClockOnFrameTime() ? MovieFrameTime() : MovieRealtime();
        t = now - m_StartTime;
        // A clock that ran backwards or jumped ahead moves the movie by 0.1 s only. After a stall
        // of 3 s at movie time 5.0, t becomes 5.1 and m_StartTime is shifted so that the next call
        // continues from there.
        if (t < m_LastMovieTime || t > m_LastMovieTime + kMaxWallClockStep)
        {
            t = m_LastMovieTime + kMaxWallClockStep;
            m_StartTime = now - t;
        }
    }
    m_LastMovieTime = t;
    return t;
}

bool MoviePlayback::MovieStreamImage()
{
    if (m_Data == nullptr && !m_VorbisActive && !m_TheoraActive)
        return false;
    // Sampled once for the whole step. While it is false no audio is decoded and the wall clock
    // times the pictures.
    bool audioPlaying = false;
    if (m_AudioClip)
    {
        if (SoundChannelInstance* instance = ChannelInstance())
        {
            bool playing = false;
            instance->isPlaying(&playing);
            audioPlaying = playing;
        }
    }
    bool frameDue = false;
    for (;;)
    {
        // A pass that moves nothing forward (no byte read, no packet or sample
        // taken, no buffer queued, no frame shown) ends the step; the next
        // update tries again.
        bool progress = false;

        // Audio: decoded samples into the PCM buffer, packets into the decoder.
        while (m_VorbisActive && audioPlaying && !m_AudioBufferReady)
        {
            float** pcm = nullptr;
            const int available = vorbis_synthesis_pcmout(&m_VorbisDSP, &pcm);
            if (available > 0)
            {
                const int channels = m_VorbisInfo.channels;
                const int take = std::min(available, AudioRoomInFrames());
                // The fill level counts bytes while the pointer counts 16-bit samples, hence the
                // halving.
                int16_t* out = m_AudioBuffer + m_AudioBufferFill / 2;
                for (int i = 0; i < take; ++i, out += channels)
                {
                    for (int c = 0; c < channels; ++c)
                        out[WaveChannelOfVorbis(channels, c)] = PcmFromSample(pcm[c][i]);
                }
                vorbis_synthesis_read(&m_VorbisDSP, take);
                m_AudioBufferFill += take * channels * 2;
                // Full: no whole frame fits any more (exactly 16384 bytes for 1, 2, 4 or 8 channels).
                if (AudioRoomInFrames() == 0)
                    m_AudioBufferReady = true;
                // The decoder's position lies behind all the samples it offered, so those not
                // taken are subtracted: at 10000 with 1024 offered and 500 taken, the buffer ends
                // at 9476. While the decoder knows no position, the frames taken are counted
                // instead.
                if (m_VorbisDSP.granulepos >= 0)
                    m_AudioBufferGranulePos = m_VorbisDSP.granulepos - available + take;
                else
                    m_AudioBufferGranulePos += take;
                m_AudioBufferTime = MovieRealtime() - m_StartTime;
                progress = progress || take > 0;
                if (take == 0)
                    break;
                continue;
            }
            ogg_packet packet;
            const int result = ogg_stream_packetout(&m_VorbisStream, &packet);
            if (result == 0)
                break;
            // A gap or a damaged packet counts as progress too, since the stream has moved past
            // it.
            progress = true;
            if (result < 0)
                continue;
            if (vorbis_synthesis(&m_VorbisBlock, &packet) == 0)
                vorbis_synthesis_blockin(&m_VorbisDSP, &m_VorbisBlock);
        }

        // Video: decode until a frame is not late; late frames are decoded but never shown.
        while (m_TheoraActive && !m_VideoBufferReady)
        {
            ogg_packet packet;
            const int result = ogg_stream_packetout(&m_TheoraStream, &packet);
            if (result == 0)
                break;
            progress = true;
            if (result < 0)
                continue;
            const int decoded = m_Theora->decode_packetin(&m_TheoraState, &packet);
            m_VideoBufferTime = m_Theora->granule_time(&m_TheoraState, m_TheoraState.granulepos);
            // With the clock at 2.00 s, a frame for 1.96 s is passed over and one for 2.04 s is
            // kept. Late frames still go through the decoder because later ones are predicted from
            // them.
            if (decoded == 0 && m_VideoBufferTime >= GetMovieTime(audioPlaying))
                m_VideoBufferReady = true;
        }

        // Reached when all present bytes are read and neither a picture nor a full audio buffer is
        // waiting.
        if (!m_VideoBufferReady && !(m_AudioBufferReady && audioPlaying) && m_DataPosition >= m_DataSize)
        {
            // Pages the synchroniser still holds (the header search may have
            // read every byte of a short movie) are not the end yet.
            bool queued = false;
            while (ogg_sync_pageout(&m_OggSync, &m_OggPage) > 0)
            {
                QueueOggPageIntoStream();
                queued = true;
            }
            if (!queued)
            {
                // Only the end of the bytes at hand; Update decides whether a download is still to
                // bring more.
                m_NoMoreData = true;
                return false;
            }
            progress = true;
            continue;
        }

        if ((m_TheoraActive && !m_VideoBufferReady) || (m_VorbisActive && audioPlaying && !m_AudioBufferReady))
        {
            // At most one chunk is read per pass, and every page it completes is queued at once,
            // so decoding gets its turn before more data is taken in.
            if (ReadBufferIntoOggStream() > 0)
                progress = true;
            while (ogg_sync_pageout(&m_OggSync, &m_OggPage) > 0)
            {
                QueueOggPageIntoStream();
                m_NoMoreData = false;
            }
        }

        if (m_PlaybackStarted)
        {
            if (m_VorbisActive && audioPlaying && m_AudioBufferReady)
            {
                // Only whole frames: less than 16384 bytes for 3, 5, 6 or 7 channels.
                if (m_AudioClip->QueueAudioData(m_AudioBuffer, (unsigned)m_AudioBufferFill))
                {
                    m_AudioBufferFill = 0;
                    m_AudioBufferReady = false;
                    progress = true;
                }
            }
            if (m_VideoBufferReady && GetMovieTime(audioPlaying) >= m_VideoBufferTime)
            {
                yuv_buffer yuv;
                if (m_Texture && m_Texture->GetImageBuffer() && m_Theora->decode_YUVout(&m_TheoraState, &yuv) == 0)
                {
                    YuvFrame frame;
                    frame.y = yuv.y;
                    frame.u = yuv.u;
                    frame.v = yuv.v;
                    // The visible picture, not the coded one: a 1920 x 1080 movie is coded as 1920
                    // x 1088, and the offsets locate the visible part inside it.
                    frame.width = (int32_t)m_TheoraInfo.frame_width;
                    frame.height = (int32_t)m_TheoraInfo.frame_height;
                    frame.yStride = yuv.y_stride;
                    frame.uvStride = yuv.uv_stride;
                    frame.offsetX = (int32_t)m_TheoraInfo.offset_x;
                    frame.offsetY = (int32_t)m_TheoraInfo.offset_y;
                    frame.uvStep = 1;
                    m_Texture->YuvToRgb(&frame);
                }
                // Cleared even when there was no texture to write to; otherwise the waiting frame
                // would block all further video decoding.
                m_VideoBufferReady = false;
                frameDue = true;
                progress = true;
            }
            // Audio still to decode, or video without a waiting frame: go on.
            const bool audioWaits = m_VorbisActive && audioPlaying && !m_AudioBufferReady;
            if (!audioWaits && (m_VideoBufferReady || !m_TheoraActive))
                return frameDue;
        }
        else
        {
            // Playback starts once each running stream has something ready or the present data is
            // used up. Starting the clock here keeps the time spent filling the buffers out of the
            // movie time.
            const bool waiting =
                (m_TheoraActive && !m_VideoBufferReady) || (m_VorbisActive && audioPlaying && !m_AudioBufferReady);
            if (!(waiting && m_DataPosition < m_DataSize))
            {
                m_StartTime = MovieRealtime();
                m_PlaybackStarted = true;
                progress = true;
            }
        }

        // One step shows at most one picture.
        if (frameDue)
            return true;
        if (!progress)
            return false;
    }
}

bool MoviePlayback::Update()
{
    DebugAssertMainThread();
    if ((!m_VorbisActive && !m_TheoraActive) || !m_IsPlaying)
        return false;
    if (m_WWW)
    {
        // The download may replace its buffer as it grows, so pointer and size are fetched anew
        // under the lock, which is held for the whole decoding step. The read position carries on
        // from the last step.
        m_WWW->LockPartialData();
        m_Data = m_WWW->GetPartialData();
        m_DataSize = (int64_t)m_WWW->GetPartialSize();
    }
    const bool result = MovieStreamImage() && m_Texture && m_Texture->GetImageBuffer();
    bool atEnd = m_NoMoreData;
    if (m_WWW)
    {
        m_WWW->UnlockPartialData();
        // Running out of bytes ends the movie only when the download has finished; until then the
        // next update tries again.
        atEnd = atEnd && m_WWW->IsDone();
    }
    if (atEnd)
    {
        // Rewind takes the download's lock itself, so it comes after the unlock above.
        if (m_Loop)
            Rewind();
        else
        {
            m_IsPlaying = false;
            if (SoundChannelInstance* instance = ChannelInstance())
            {
                instance->m_Paused = true;
                instance->UpdatePauseState();
            }
            if (m_AudioClip)
                m_AudioClip->ClearQueue();
        }
    }
    return result;
}

int MoviePlayback::GetMovieBitrate() const
{
    int bitrate = 0;
    // A header that names no target rate counts as 500000 bits per second. With a nominal audio
    // rate of 128000 the sum is then 628000.
    if (m_TheoraActive)
        bitrate = m_TheoraInfo.target_bitrate != 0 ? m_TheoraInfo.target_bitrate : 500000;
    if (m_VorbisActive)
    {
        if (m_VorbisInfo.bitrate_nominal > 0)
            bitrate += (int)m_VorbisInfo.bitrate_nominal;
        else if (m_VorbisInfo.bitrate_upper >= 0)
            bitrate += (int)m_VorbisInfo.bitrate_upper;
    }
    return bitrate;
}

void MoviePlayback::Play()
{
    DebugAssertMainThread();
    m_IsPlaying = true;
    if (m_AudioClip)
    {
        if (SoundChannelInstance* instance = ChannelInstance())
        {
            instance->m_Paused = false;
            instance->UpdatePauseState();
        }
    }
}

// The start time is not adjusted. On the wall clock, GetMovieTime's limit turns a pause of ten
// seconds into a step of 0.1 s.
void MoviePlayback::Pause()
{
    m_IsPlaying = false;
    PauseAudio();
}

// Leaves m_IsPlaying as it is, so Update keeps running the movie.
void MoviePlayback::PauseAudio()
{
    if (SoundChannelInstance* instance = ChannelInstance())
    {
        instance->m_Paused = true;
        instance->UpdatePauseState();
    }
}

void MoviePlayback::Stop()
{
    DebugAssertMainThread();
    m_IsPlaying = false;
    if (SoundChannelInstance* instance = ChannelInstance())
    {
        instance->Stop(); // may free the instance: only the reference is touched afterwards
        // An instance still waiting for its kit channel outlives the stop: its
        // record lets go of it now, so every reference to it reads null.
        if (SoundChannelInstance* waiting = m_AudioChannel.Get())
            WeakPtr<SoundChannelInstance>::SharedData::OwnerDestroyed(waiting->m_WeakData);
    }
    // The movie has no channel after a stop until SetAudioChannel provides one.
    m_AudioChannel.Reset();
    if (m_AudioClip)
        m_AudioClip->ClearQueue();
    Rewind();
}

// Reopens whatever data is present. A download is reopened without the minimum size that the WWW
// overload asks for.
void MoviePlayback::Rewind()
{
    DebugAssertMainThread();
    Cleanup();
    ogg_sync_reset(&m_OggSync);
    if (m_WWW)
    {
        m_WWW->LockPartialData();
        m_Data = m_WWW->GetPartialData();
        m_DataSize = (int64_t)m_WWW->GetPartialSize();
        LoadMovieData(const_cast<unsigned char*>(m_Data), (long)m_DataSize);
        m_WWW->UnlockPartialData();
    }
    else
        LoadMovieData(const_cast<unsigned char*>(m_Data), (long)m_DataSize);
    // Provisional: MovieStreamImage sets the start time again when playback begins.
    m_StartTime = MovieFrameTime();
}

void MoviePlayback::SetMovieAudioClip(AudioClip* clip)
{
    // The old clip drops its pointer to this movie first. The new clip is given its pointer by the
    // next load that finds a live channel.
    if (m_AudioClip && m_AudioClip != clip)
        m_AudioClip->ForgetMoviePlayback(this);
    m_AudioClip = clip;
}

void MoviePlayback::SetLoop(bool loop)
{
    m_Loop = loop;
    if (SoundChannelInstance* instance = ChannelInstance())
        instance->SetLoop(loop);
}

void MoviePlayback::SetAudioChannel(SoundChannel channel)
{
    m_AudioChannel = channel;
    // The loop flag may have been set while there was no channel, so it is applied to the new one
    // here.
    if (SoundChannelInstance* instance = ChannelInstance())
        instance->SetLoop(m_Loop);
}
