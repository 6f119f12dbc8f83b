// The sound devices of this system, through ALSA (libasound). A device is
// listed only when it opens: ALSA's "default" first (on a desktop it leads to
// the sound server), then each device hint of the direction that names a
// card. Hints without a card are plug-ins over another device or clients of
// other servers (rate converters, "jack", "oss", "pulse" beside the default
// that already reaches it), and "null" discards: none is a device of its own.
// Streams are opened non-blocking and waited on with a time-out, so that a
// device that stops taking frames never holds its caller.

#include "Platform/FMOD/SoundDevices.h"
#include "Platform/FMOD/SoundInternal.h"
#include "Runtime/Core/Logging/LogAssert.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace
{
// Lists, opens and drives PCM devices behind the kit::SoundDevices interface. Listing and
// capability queries open a device briefly under a Probing guard and close it again, while Open
// negotiates a format and hands back an AlsaStream that lives until Close. Write and Read wait for
// the device, then convert between the caller's interleaved floats and the device's format through
// the stream's scratch buffer; an error they return can be given to Recover. The functions at the
// end choose between this implementation and an installed replacement.
struct AlsaStream : kit::DeviceStream
{
    snd_pcm_t* pcm = nullptr;
    kit::Direction direction = kit::Direction::Output;
    snd_pcm_format_t format = SND_PCM_FORMAT_FLOAT_LE;
    int channels = 0;
    unsigned capacity = 0;  // frames the scratch buffer holds
    uint8_t* scratch = nullptr;
};

using kit::DeviceCaps;
using kit::DeviceEntry;
using kit::DeviceStream;
using kit::Direction;

// Off until SetDeviceErrorLines turns it on, so by default the installed handler swallows ALSA's
// messages.
std::atomic<bool> g_ErrorLines{false};
// Probing opens devices that may not be there: what ALSA says then is expected.
std::atomic<int> g_Probing{0};

// Replaces ALSA's own handler, which prints to stderr. The message is formatted into a fixed
// buffer first, so a line longer than 511 characters is cut. A zero error means ALSA gave no error
// code, and then no error text is appended.
void ErrorLine(const char* file, int line, const char* function, int error, const char* format, ...)
{
    if (!g_ErrorLines.load() || g_Probing.load() > 0)
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (error != 0)
        printf_console("ALSA lib %s:%d:(%s) %s: %s\n", file, line, function, text, snd_strerror(error));
    else
        printf_console("ALSA lib %s:%d:(%s) %s\n", file, line, function, text);
}

void InstallErrorHandler()
{
    // The handler is global to the library, and List, Caps and Open each ask for it on entry,
    // possibly from several threads. The once flag lets the first caller set it and makes the
    // others wait until it is in place.
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(ErrorLine); });
}

// Silences ErrorLine for its scope. It counts instead of setting a flag, so that when two probes
// overlap, the end of the first does not bring the messages of the second back. The count is
// shared, so errors from streams on other threads are silent meanwhile too.
struct Probing
{
    Probing() { ++g_Probing; }
    ~Probing() { --g_Probing; }
};

snd_pcm_stream_t StreamOf(Direction direction)
{
    return direction == Direction::Output ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE;
}

// Non-blocking mode makes a device that is in use fail at once instead of holding the caller until
// it is free. Such a device counts as not opening, so it is absent from the list while it is busy.
bool Opens(Direction direction, const char* id)
{
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, id, StreamOf(direction), SND_PCM_NONBLOCK) < 0)
        return false;
    snd_pcm_close(pcm);
    return true;
}

void CopyText(char* destination, size_t size, const char* text)
{
    // A null text becomes an empty string, and a longer one is cut to size - 1 characters with its
    // terminator kept.
    std::snprintf(destination, size, "%s", text ? text : "");
}

/// The first line of a hint's description, or its name.
void DisplayName(char* destination, size_t size, const char* name, const char* description)
{
    if (!description || !*description)
    {
        CopyText(destination, size, name);
        return;
    }
    // ALSA separates the lines of a description with newlines: "USB Audio\nFront speakers" gives
    // "USB Audio". The precision in the format stops the copy there without changing the hint's
    // string.
    const char* end = std::strchr(description, '\n');
    const size_t length = end ? (size_t)(end - description) : std::strlen(description);
    std::snprintf(destination, size, "%.*s", (int)length, description);
}

bool IoMatches(const char* ioid, Direction direction)
{
    // ALSA leaves IOID out of a hint when the device serves both directions, so null matches
    // either one.
    return !ioid || std::strcmp(ioid, direction == Direction::Output ? "Output" : "Input") == 0;
}

// Knows just the three formats SetHardware may choose; anything else falls through to 16-bit. A
// format added there needs a case here as well, since the scratch buffer's size and the sample
// conversion both follow this answer.
FMOD_SOUND_FORMAT KitFormat(snd_pcm_format_t format)
{
    return format == SND_PCM_FORMAT_FLOAT_LE ? FMOD_SOUND_FORMAT_PCMFLOAT
                                             : (format == SND_PCM_FORMAT_S32_LE ? FMOD_SOUND_FORMAT_PCM32 : FMOD_SOUND_FORMAT_PCM16);
}

/// Hardware parameters for frames of channels at rate, in the best format the
/// device takes (float, 32-bit, then 16-bit); false when it refuses them.
bool SetHardware(snd_pcm_t* pcm, int rate, int channels, unsigned periodFrames, unsigned periods, snd_pcm_format_t* format)
{
    snd_pcm_hw_params_t* hw = nullptr;
    if (snd_pcm_hw_params_malloc(&hw) < 0)
        return false;
    // Starts from every configuration the device has; each later call narrows that set, and a
    // negative answer means nothing is left. Resampling is allowed so that a device with a
    // converting plug-in can accept a rate its hardware lacks.
    bool ok = snd_pcm_hw_params_any(pcm, hw) >= 0 &&
              snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
              snd_pcm_hw_params_set_rate_resample(pcm, hw, 1) >= 0;
    if (ok)
    {
        const snd_pcm_format_t formats[] = {SND_PCM_FORMAT_FLOAT_LE, SND_PCM_FORMAT_S32_LE, SND_PCM_FORMAT_S16_LE};
        ok = false;
        for (snd_pcm_format_t candidate : formats)
        {
            // The test answers 0 when the format is still possible and leaves the set as it was,
            // so a refused candidate does not spoil the attempt with the next one.
            if (snd_pcm_hw_params_test_format(pcm, hw, candidate) == 0 && snd_pcm_hw_params_set_format(pcm, hw, candidate) >= 0)
            {
                *format = candidate;
                ok = true;
                break;
            }
        }
    }
    // The rate is asked for exactly (direction 0): the caller mixes at this rate, so a device that
    // can only come near it is refused here.
    ok = ok && snd_pcm_hw_params_set_channels(pcm, hw, (unsigned)channels) >= 0 &&
         snd_pcm_hw_params_set_rate(pcm, hw, (unsigned)rate, 0) >= 0;
    if (ok)
    {
        // Period and buffer are wishes: ALSA takes the nearest sizes it can, and the outcome is
        // not passed back to the caller. At least two periods are asked for, so that one can be
        // filled while the other plays: 1024 frames with periods 1 asks for a buffer of 2048.
        snd_pcm_uframes_t period = periodFrames;
        snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, nullptr);
        snd_pcm_uframes_t buffer = (snd_pcm_uframes_t)periodFrames * (periods < 2 ? 2 : periods);
        snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer);
        ok = snd_pcm_hw_params(pcm, hw) >= 0;
    }
    snd_pcm_hw_params_free(hw);
    return ok;
}

/// Playback starts once two periods wait, so that the first block does not
/// run dry while the second is mixed.
bool SetSoftware(snd_pcm_t* pcm, unsigned periodFrames)
{
    snd_pcm_sw_params_t* sw = nullptr;
    if (snd_pcm_sw_params_malloc(&sw) < 0)
        return false;
    snd_pcm_uframes_t buffer = 0, period = 0;
    // Asks for the sizes the device really settled on, which may differ from those requested.
    // SetHardware must therefore have succeeded before this runs.
    snd_pcm_get_params(pcm, &buffer, &period);
    snd_pcm_uframes_t start = (snd_pcm_uframes_t)periodFrames * 2;
    // A threshold above the buffer size could never be reached, and playback would not start by
    // itself. With periods of 1024 frames the start is 2048, but a buffer of 1500 lowers it to
    // 1500.
    if (start > buffer)
        start = buffer;
    bool ok = snd_pcm_sw_params_current(pcm, sw) >= 0 && snd_pcm_sw_params_set_start_threshold(pcm, sw, start) >= 0 &&
              snd_pcm_sw_params_set_avail_min(pcm, sw, period ? period : periodFrames) >= 0 && snd_pcm_sw_params(pcm, sw) >= 0;
    snd_pcm_sw_params_free(sw);
    return ok;
}

class AlsaDevices : public kit::SoundDevices
{
public:
    int List(Direction direction, DeviceEntry* list, int capacity) override
    {
        InstallErrorHandler();
        Probing probing;
        int count = 0;
        void** hints = nullptr;
        // With capacity 0 nothing is probed here and list[0] is never touched; the loop below is
        // skipped as well.
        const bool defaultOpens = capacity > 0 && Opens(direction, "default");
        // The hints only name the default device and the cards' devices: on a
        // system without a card whose default does not open there is nothing
        // to hint at, and reading them costs a walk of the whole configuration.
        int card = -1;
        // Starting from -1, snd_card_next gives the first card's index, or leaves -1 when there is
        // none.
        const bool anyCard = snd_card_next(&card) >= 0 && card >= 0;
        const bool hinted = (defaultOpens || anyCard) && snd_device_name_hint(-1, "pcm", &hints) >= 0;
        if (defaultOpens)
        {
            CopyText(list[0].id, sizeof(list[0].id), "default");
            CopyText(list[0].name, sizeof(list[0].name), "default");
            count = 1;
        }
        // The hints form an array ended by a null pointer. The default entry already holds slot 0
        // if it opened, so with capacity 4 at most three card devices follow it.
        for (void** hint = hinted ? hints : nullptr; hint && *hint && count < capacity; ++hint)
        {
            char* name = snd_device_name_get_hint(*hint, "NAME");
            char* description = snd_device_name_get_hint(*hint, "DESC");
            char* ioid = snd_device_name_get_hint(*hint, "IOID");
            // The default's own hint only improves the name shown in slot 0 and adds no entry. If
            // the default did not open, its hint falls to the next branch, which asks for a card
            // in the name. There the opening comes last, because it is the costly test.
            if (name && std::strcmp(name, "default") == 0 && count > 0 && std::strcmp(list[0].id, "default") == 0)
                DisplayName(list[0].name, sizeof(list[0].name), name, description);
            else if (name && std::strcmp(name, "null") != 0 && std::strstr(name, "CARD=") && IoMatches(ioid, direction) &&
                     Opens(direction, name))
            {
                CopyText(list[count].id, sizeof(list[count].id), name);
                DisplayName(list[count].name, sizeof(list[count].name), name, description);
                ++count;
            }
            // snd_device_name_get_hint allocates each string for the caller, who must free it; the
            // ones a hint lacks are null, which free accepts.
            std::free(name);
            std::free(description);
            std::free(ioid);
        }
        if (hinted)
            snd_device_name_free_hint(hints);
        return count;
    }

    bool Caps(Direction direction, const char* id, DeviceCaps* caps) override
    {
        InstallErrorHandler();
        Probing probing;
        snd_pcm_t* pcm = nullptr;
        if (!id || snd_pcm_open(&pcm, id, StreamOf(direction), SND_PCM_NONBLOCK) < 0)
            return false;
        snd_pcm_hw_params_t* hw = nullptr;
        bool ok = snd_pcm_hw_params_malloc(&hw) >= 0;
        if (ok && snd_pcm_hw_params_any(pcm, hw) >= 0)
        {
            // Gathered in a local and copied at the end, so the caller's record stays untouched
            // when the query fails. The format tests do not narrow hw, so each one sees the
            // device's full range.
            DeviceCaps found;
            if (snd_pcm_hw_params_test_format(pcm, hw, SND_PCM_FORMAT_U8) == 0 || snd_pcm_hw_params_test_format(pcm, hw, SND_PCM_FORMAT_S8) == 0)
                found.caps |= FMOD_CAPS_OUTPUT_FORMAT_PCM8;
            if (snd_pcm_hw_params_test_format(pcm, hw, SND_PCM_FORMAT_S16_LE) == 0)
                found.caps |= FMOD_CAPS_OUTPUT_FORMAT_PCM16;
            if (snd_pcm_hw_params_test_format(pcm, hw, SND_PCM_FORMAT_S24_3LE) == 0)
                found.caps |= FMOD_CAPS_OUTPUT_FORMAT_PCM24;
            if (snd_pcm_hw_params_test_format(pcm, hw, SND_PCM_FORMAT_S32_LE) == 0)
                found.caps |= FMOD_CAPS_OUTPUT_FORMAT_PCM32;
            if (snd_pcm_hw_params_test_format(pcm, hw, SND_PCM_FORMAT_FLOAT_LE) == 0)
                found.caps |= FMOD_CAPS_OUTPUT_FORMAT_PCMFLOAT;
            unsigned rateMin = 0, rateMax = 0, channelsMax = 0;
            snd_pcm_hw_params_get_rate_min(hw, &rateMin, nullptr);
            snd_pcm_hw_params_get_rate_max(hw, &rateMax, nullptr);
            snd_pcm_hw_params_get_channels_max(hw, &channelsMax);
            found.minRate = (int)rateMin;
            // Converting plug-ins can report huge limits. A maximum rate of 4294967295 would turn
            // negative as an int, so it becomes 2147483647, and 10000 channels become 64.
            found.maxRate = rateMax > 0x7fffffffu ? 0x7fffffff : (int)rateMax;
            found.maxChannels = channelsMax > 64 ? 64 : (int)channelsMax;
            if (found.maxChannels > 2)
                found.caps |= FMOD_CAPS_OUTPUT_MULTICHANNEL;
            *caps = found;
        }
        else
            ok = false;
        if (hw)
            snd_pcm_hw_params_free(hw);
        snd_pcm_close(pcm);
        return ok;
    }

    DeviceStream* Open(Direction direction, const char* id, int rate, int channels, unsigned periodFrames, unsigned periods) override
    {
        InstallErrorHandler();
        if (!id || rate <= 0 || channels <= 0 || periodFrames == 0)
            return nullptr;
        snd_pcm_t* pcm = nullptr;
        if (snd_pcm_open(&pcm, id, StreamOf(direction), SND_PCM_NONBLOCK) < 0)
            return nullptr;
        snd_pcm_format_t format = SND_PCM_FORMAT_FLOAT_LE;
        // The order matters: the software settings read the negotiated buffer size, and a stream
        // must be prepared before it can start. Capture is started here because Read waits before
        // it reads, and a stream that is not running would give no frames to wait for. Playback
        // starts itself at SetSoftware's threshold.
        if (!SetHardware(pcm, rate, channels, periodFrames, periods, &format) ||
            (direction == Direction::Output && !SetSoftware(pcm, periodFrames)) || snd_pcm_prepare(pcm) < 0 ||
            (direction == Direction::Input && snd_pcm_start(pcm) < 0))
        {
            snd_pcm_close(pcm);
            return nullptr;
        }
        AlsaStream* stream = kit::New<AlsaStream>();
        // The most frames one Write or Read can move, taken from the requested sizes, not the
        // negotiated ones. For 1024 frames, 4 periods, 2 channels and 4-byte samples this is 4096
        // frames and 32768 bytes of scratch.
        const unsigned capacity = periodFrames * (periods < 2 ? 2 : periods);
        uint8_t* scratch =
            static_cast<uint8_t*>(kit::Alloc((size_t)capacity * channels * kit::BytesPerSample(KitFormat(format)), FMOD_MEMORY_NORMAL));
        if (!stream || !scratch)
        {
            // Either allocation can fail without the other, so both are given back along with the
            // device.
            kit::Delete(stream);
            kit::Free(scratch, FMOD_MEMORY_NORMAL);
            snd_pcm_close(pcm);
            return nullptr;
        }
        stream->pcm = pcm;
        stream->direction = direction;
        stream->format = format;
        stream->channels = channels;
        stream->capacity = capacity;
        stream->scratch = scratch;
        return stream;
    }

    /// Waits up to timeoutMs for the stream of that direction to take or give
    /// frames, count cut to its capacity: snd_pcm_wait's answer (0 when it timed
    /// out, negative on error), -EINVAL for no stream or one of the other direction.
    static int WaitForFrames(AlsaStream* stream, Direction direction, unsigned& count, int timeoutMs)
    {
        if (!stream || stream->direction != direction)
            return -EINVAL;
        // Keeps the conversion inside the scratch buffer. Since count is a reference, the callers
        // go on with the cut value: 5000 frames against a capacity of 4096 become 4096.
        if (count > stream->capacity)
            count = stream->capacity;
        return snd_pcm_wait(stream->pcm, timeoutMs);
    }

    long Write(DeviceStream* handle, const float* frames, unsigned count, int timeoutMs) override
    {
        // The cast is unchecked, here and in the other stream methods: the handle must be one that
        // this class's Open returned and Close has not yet ended.
        AlsaStream* stream = static_cast<AlsaStream*>(handle);
        const int ready = WaitForFrames(stream, Direction::Output, count, timeoutMs);
        // A time-out returns 0 and an error its negative code, before any sample is converted.
        if (ready <= 0)
            return ready;
        const FMOD_SOUND_FORMAT format = KitFormat(stream->format);
        for (unsigned f = 0; f < count; ++f)
            for (int c = 0; c < stream->channels; ++c)
                kit::StoreSample(format, stream->channels, stream->scratch, f, c, frames[(size_t)f * stream->channels + c]);
        // The device may take fewer frames than offered. The return value counts frames, not
        // samples, and the caller has to offer the rest again. -EAGAIN means no room after all,
        // which is reported like a time-out.
        const snd_pcm_sframes_t written = snd_pcm_writei(stream->pcm, stream->scratch, count);
        return written == -EAGAIN ? 0 : (long)written;
    }

    long Read(DeviceStream* handle, float* frames, unsigned count, int timeoutMs) override
    {
        AlsaStream* stream = static_cast<AlsaStream*>(handle);
        const int ready = WaitForFrames(stream, Direction::Input, count, timeoutMs);
        if (ready <= 0)
            return ready;
        const snd_pcm_sframes_t read = snd_pcm_readi(stream->pcm, stream->scratch, count);
        if (read == -EAGAIN)
            return 0;
        const FMOD_SOUND_FORMAT format = KitFormat(stream->format);
        // The index is signed like read, so a negative error code runs no pass, leaves frames
        // untouched and is returned below.
        for (snd_pcm_sframes_t f = 0; f < read; ++f)
            for (int c = 0; c < stream->channels; ++c)
                frames[(size_t)f * stream->channels + c] = kit::SampleAt(format, stream->channels, stream->scratch, (unsigned)f, c);
        return (long)read;
    }

    int Recover(DeviceStream* handle, int error) override
    {
        AlsaStream* stream = static_cast<AlsaStream*>(handle);
        if (!stream)
            return -EINVAL;
        // Takes the negative code that Write or Read returned; the last argument keeps ALSA from
        // printing the reason. Codes it does not handle come back unchanged.
        int result = snd_pcm_recover(stream->pcm, error, 1);
        // After an overrun the stream is only prepared again, so capture needs a new start before
        // Read can wait on it. Playback starts again once enough frames have been written.
        if (result == 0 && stream->direction == Direction::Input)
            result = snd_pcm_start(stream->pcm);
        return result < 0 ? result : 0;
    }

    void Close(DeviceStream* handle) override
    {
        AlsaStream* stream = static_cast<AlsaStream*>(handle);
        if (!stream)
            return;
        // Drops the frames still queued instead of letting them play out, so closing does not wait
        // for the device.
        snd_pcm_drop(stream->pcm);
        snd_pcm_close(stream->pcm);
        kit::Free(stream->scratch, FMOD_MEMORY_NORMAL);
        kit::Delete(stream);
    }
};

AlsaDevices g_Alsa;
std::atomic<kit::SoundDevices*> g_Installed{nullptr};
}

namespace kit
{
SoundDevices& CurrentSoundDevices()
{
    // Loaded once into a local, so that a change by another thread between the test and the use
    // cannot yield a null reference.
    SoundDevices* installed = g_Installed.load();
    return installed ? *installed : g_Alsa;
}

// Stores the bare pointer without taking ownership, so the object must outlive its use; null
// brings the ALSA devices back. Streams already open stay with the implementation that opened them
// and must be passed to that one.
void SetSoundDevices(SoundDevices* devices)
{
    g_Installed.store(devices);
}

void SetDeviceErrorLines(bool on)
{
    g_ErrorLines.store(on);
}
}
