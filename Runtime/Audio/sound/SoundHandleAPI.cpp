/*
 * Answers queries about a sound (load state, length, format, memory) and copies sample data
 * between float arrays and the kit's sound. Each public method checks for the main thread, casts
 * itself to the Instance that holds the state, and asks the kit's sound there, falling back to
 * zero or false when there is nothing to ask. SetData and GetData share one path: LockData
 * validates the request and locks a byte range, WriteSamples or ReadSamples converts up to two
 * regions, and Unlock gives them back. Every successful LockData must be paired with an Unlock.
 */
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioErrors.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"

#include <cstring>

namespace
{
// A macro rather than a function, so that __PRETTY_FUNCTION__ names the method that was called on
// the wrong thread.
#define API_CHECK() AUDIO_MAINTHREAD_CHECK(__PRETTY_FUNCTION__)


typedef SoundHandle::Instance Instance;

// The cast has no runtime check: it holds only when the API object is the base part of an
// Instance.
const Instance* Self(const SoundHandleAPI* api)
{
    return static_cast<const Instance*>(api);
}

// Both conditions count: a sound pointer alone is not enough while the load state is anything but
// kLoaded.
bool Loaded(const Instance* instance)
{
    return instance && instance->m_LoadState == SoundHandle::kLoaded && instance->m_Sound;
}

int ClipID(const Instance* instance)
{
    return instance->m_ParentClip ? instance->m_ParentClip->GetInstanceID() : 0;
}

const char* ClipName(const Instance* instance)
{
    return instance->m_ParentClip ? instance->m_ParentClip->GetName() : "";
}

// Logs an error tied to the parent clip's instance ID, or to 0 without a clip. It only logs; the
// caller still has to return false.
void Refuse(const Instance* instance, const char* message)
{
    DebugStringToFile(message, 0, "", 0, kLogModeError, ClipID(instance));
}

// Floats to integers of a sample width: scaled, truncated toward zero, and
// saturated at the width's range (NaN stores 0).
template<int Bits>
inline int32_t ToSample(float value)
{
    // For 16 bits the scale is 32768: 0.5 becomes 16384, -1.0 becomes -32768, and 1.0 would be
    // 32768, one past the largest int16_t, so the upper limit is scale - 1 = 32767.
    const float scale = (float)(1 << (Bits - 1));
    float product = value * scale;
    product = product < -scale ? -scale : product;  // NaN compares false: stays NaN
    product = scale - 1.0f < product ? scale - 1.0f : product;
    // NaN is the only value unequal to itself. This has to come before the cast, since converting
    // NaN or an out-of-range float to an integer is undefined; building with finite-math
    // assumptions could remove the test.
    product = product == product ? product : 0.0f;
    return (int32_t)product;
}

// The sample loops run over whole lock regions: let the compiler vectorise them
// (gcc's cost model at -O2 seldom does unless asked; clang vectorises at -O2
// already and has no such attribute).
#if defined(__clang__)
#define SAMPLE_LOOP
#else
#define SAMPLE_LOOP __attribute__((optimize("tree-vectorize", "vect-cost-model=dynamic")))
#endif

// Converts count single samples, not frames, so interleaved channels need no special treatment.
// The region must have room for count samples of the given width.
SAMPLE_LOOP void WriteSamples(int bits, void* region, const float* from, unsigned count)
{
    switch (bits)
    {
        case 8:
        {
            int8_t* out = static_cast<int8_t*>(region);
            for (unsigned i = 0; i < count; ++i)
                out[i] = (int8_t)ToSample<8>(from[i]);
            break;
        }
        case 16:
        {
            int16_t* out = static_cast<int16_t*>(region);
            for (unsigned i = 0; i < count; ++i)
                out[i] = (int16_t)ToSample<16>(from[i]);
            break;
        }
        case 24:
        {
            uint8_t* out = static_cast<uint8_t*>(region);
            for (unsigned i = 0; i < count; ++i)
            {
                // Three bytes per sample, lowest first. -0.5 gives -4194304, or 0xFFC00000
                // unsigned, stored as 00 00 C0. The dropped top byte holds only copies of the sign
                // bit, because ToSample has already limited the value to 24 bits.
                const uint32_t v = (uint32_t)ToSample<24>(from[i]);
                out[3 * i] = (uint8_t)v;
                out[3 * i + 1] = (uint8_t)(v >> 8);
                out[3 * i + 2] = (uint8_t)(v >> 16);
            }
            break;
        }
        // LockData lets through only 8, 16 and 24 bit integers and floats, so what arrives here is
        // float data. It is copied bit for bit: values beyond -1..1 and NaN are not saturated as
        // in the integer widths.
        default:
            std::memcpy(region, from, (size_t)count * sizeof(float));
            break;
    }
}

// Inverse of WriteSamples, dividing by the same scale. The result lies in -1.0 up to just under
// 1.0: a 1.0 written as 16 bits reads back as 32767 / 32768.
SAMPLE_LOOP void ReadSamples(int bits, const void* region, float* to, unsigned count)
{
    switch (bits)
    {
        case 8:
        {
            const int8_t* in = static_cast<const int8_t*>(region);
            for (unsigned i = 0; i < count; ++i)
                to[i] = (float)in[i] / 128.0f;
            break;
        }
        case 16:
        {
            const int16_t* in = static_cast<const int16_t*>(region);
            for (unsigned i = 0; i < count; ++i)
                to[i] = (float)in[i] / 32768.0f;
            break;
        }
        case 24:
        {
            const uint8_t* in = static_cast<const uint8_t*>(region);
            for (unsigned i = 0; i < count; ++i)
            {
                uint32_t v = (uint32_t)in[3 * i] | ((uint32_t)in[3 * i + 1] << 8) | ((uint32_t)in[3 * i + 2] << 16);
                // Without this, negative samples would read as large positive ones: 00 00 C0
                // assembles to 0xC00000, becomes 0xFFC00000, and so yields -0.5 instead of +0.5.
                if (v & 0x800000u)
                    v |= 0xFF000000u;  // sign-extend
                to[i] = (float)(int32_t)v / 8388608.0f;
            }
            break;
        }
        default:
            std::memcpy(to, region, (size_t)count * sizeof(float));
            break;
    }
}

/// What writing and reading share (LockData): the checks, the clamping and the lock.
/// False when refused or when the lock failed.
struct LockedData
{
    void* ptr1 = nullptr;
    // Stays null when the lock gives one contiguous region; SetData and GetData test it to decide
    // whether there is a second part to convert.
    void* ptr2 = nullptr;
    unsigned len1 = 0, len2 = 0;
    unsigned lengthBytes = 0;
    unsigned samples = 0;  // frames x channels after clamping
    int bits = 0;
    int bytesPerSample = 0;
};

// Offset and frames count whole frames, each with one sample per channel. A missing instance or
// sound returns false without a message; the other refusals are logged. On false nothing is left
// locked, on true the caller must pass the same struct to Unlock.
bool LockData(const Instance* instance, bool writing, unsigned frames, unsigned offset, LockedData& locked)
{
    if (!instance || !instance->m_Sound)
        return false;
    if (instance->m_Mode & FMOD_CREATESTREAM)
    {
        Refuse(instance, writing ? "Cannot set data on streamed samples. If the AudioClip was created via AudioClip.Create and no PCM read "
                                   "callback was provided, the 'stream' argument must be false. For a disk-based AudioClip changing the "
                                   "load type to DecompressOnLoad on the AudioClip will allow modification of the data."
                                 : "Cannot get data from streamed samples. If the AudioClip was created via AudioClip.Create and no PCM read "
                                   "callback was provided, the 'stream' argument must be false. For a disk-based AudioClip changing the "
                                   "load type to DecompressOnLoad on the AudioClip will allow modification of the data.");
        return false;
    }
    // Applies to writing only; the samples of a shareable sound can still be read.
    if (writing && (instance->m_Flags & SoundHandle::kShareable))
    {
        Refuse(instance, "Cannot set data on shared sample");
        return false;
    }
    // Starting from NONE means that a format the kit never filled in fails the test below and is
    // refused.
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    int numChannels = 0, bitsPerSample = 0;
    FMOD_REPORT(instance->m_Sound->getFormat(NULL, &format, &numChannels, &bitsPerSample),
                "instance->m_Sound->getFormat(NULL, &format, &numChannels, &bitsPerSample)");
    if (format != FMOD_SOUND_FORMAT_PCM8 && format != FMOD_SOUND_FORMAT_PCM16 && format != FMOD_SOUND_FORMAT_PCM24 &&
        format != FMOD_SOUND_FORMAT_PCMFLOAT)
    {
        Refuse(instance, writing ? "Cannot set data on compressed samples. Changing the load type to DecompressOnLoad on the AudioClip will fix this."
                                 : "Cannot get data on compressed samples. Changing the load type to DecompressOnLoad on the AudioClip will fix this.");
        return false;
    }
    unsigned clipSampleCount = 0;
    FMOD_REPORT(instance->m_Sound->getLength(&clipSampleCount, FMOD_TIMEUNIT_PCM),
                "instance->m_Sound->getLength(&clipSampleCount, FMOD_TIMEUNIT_PCM)");
    // Compares frames with the whole clip, without regard to offset. With a 1000-frame clip and
    // 1500 requested, writing warns of 500 discarded, reading of 1000 copied, and both go on with
    // 1000.
    if (clipSampleCount < frames)
    {
        const std::string warning =
            writing ? Format("Data too long to fit the audioclip: %s. %i sample(s) discarded", ClipName(instance), (int)(frames - clipSampleCount))
                    : Format("Data longer than the AudioClip: %s. %i sample(s) copied", ClipName(instance), (int)clipSampleCount);
        DebugStringToFile(warning.c_str(), 0, "", 0, kLogModeWarning);
        frames = clipSampleCount;
    }
    locked.bits = bitsPerSample;
    locked.bytesPerSample = bitsPerSample / 8;
    // Bytes per frame, in 64 bits so that the products below can be range-checked. For 16-bit
    // stereo it is 4: 1000 frames at offset 500 lock 4000 bytes from byte 2000. An offset of
    // 0x40000000 would give 0x100000000, which cut to 32 bits would be byte 0.
    const uint64_t sampleBytes = (uint64_t)(numChannels > 0 ? numChannels : 0) * (uint64_t)locked.bytesPerSample;
    const uint64_t lengthBytes = (uint64_t)frames * sampleBytes;
    const uint64_t offsetBytes = (uint64_t)offset * sampleBytes;
    // Offsets come from scripts: a size past 32 bits is refused as the kit
    // refuses an offset past the end, never wrapped.
    const FMOD_RESULT result = lengthBytes > 0xFFFFFFFFull || offsetBytes > 0xFFFFFFFFull || locked.bytesPerSample == 0
                                   ? FMOD_ERR_INVALID_PARAM
                                   : instance->m_Sound->lock((unsigned)offsetBytes, (unsigned)lengthBytes, &locked.ptr1, &locked.ptr2,
                                                             &locked.len1, &locked.len2);
    if (result != FMOD_OK)
    {
        FMOD_REPORT(result, "result = instance->m_Sound->lock(offsetBytes, lengthBytes, &ptr1, &ptr2, &len1, &len2)");
        return false;
    }
    locked.lengthBytes = (unsigned)lengthBytes;
    // The division relies on the zero check made before the lock, as do those in SetData and
    // GetData.
    locked.samples = (unsigned)(lengthBytes / (unsigned)locked.bytesPerSample);
    return true;
}

// The kit needs back exactly the pointers and lengths that its lock returned, so they must not be
// altered in between.
void Unlock(const Instance* instance, const LockedData& locked)
{
    FMOD_REPORT(instance->m_Sound->unlock(locked.ptr1, locked.ptr2, locked.len1, locked.len2),
                "instance->m_Sound->unlock(ptr1, ptr2, len1, len2)");
}
}

// Returns the stored state without calling the kit, so it is meaningful before loading has
// finished, when the length and format getters still return 0.
unsigned SoundHandleAPI::GetLoadState() const
{
    API_CHECK();
    const Instance* instance = Self(this);
    return instance ? instance->m_LoadState : SoundHandle::kUnloaded;
}

unsigned SoundHandleAPI::GetLengthPCM() const
{
    API_CHECK();
    const Instance* instance = Self(this);
    unsigned length = 0;
    if (Loaded(instance))
        FMOD_REPORT(instance->m_Sound->getLength(&length, FMOD_TIMEUNIT_PCM), "m_Sound->getLength(&length, FMOD_TIMEUNIT_PCM)");
    return length;
}

// The kit reports whole milliseconds, so the float carries no fraction; above 16777216 ms, about
// 4.6 hours, it can no longer represent every millisecond.
float SoundHandleAPI::GetLengthMS() const
{
    API_CHECK();
    const Instance* instance = Self(this);
    unsigned length = 0;
    if (Loaded(instance))
        FMOD_REPORT(instance->m_Sound->getLength(&length, FMOD_TIMEUNIT_MS), "m_Sound->getLength(&length, FMOD_TIMEUNIT_MS)");
    return (float)length;
}

int SoundHandleAPI::GetNumChannels() const
{
    API_CHECK();
    const Instance* instance = Self(this);
    int channels = 0;
    if (Loaded(instance))
        FMOD_REPORT(instance->m_Sound->getFormat(NULL, NULL, &channels, NULL), "m_Sound->getFormat(NULL, NULL, &channels, NULL)");
    return channels;
}

int SoundHandleAPI::GetBitsPerSample() const
{
    API_CHECK();
    const Instance* instance = Self(this);
    int bits = 0;
    if (Loaded(instance))
        FMOD_REPORT(instance->m_Sound->getFormat(NULL, NULL, NULL, &bits), "m_Sound->getFormat(NULL, NULL, NULL, &bits)");
    return bits;
}

// The sound's default playback rate, taken from its defaults rather than its format; 0 until
// loaded.
float SoundHandleAPI::GetFrequency() const
{
    API_CHECK();
    const Instance* instance = Self(this);
    float frequency = 0.0f;
    if (Loaded(instance))
        FMOD_REPORT(instance->m_Sound->getDefaults(&frequency, NULL, NULL, NULL), "m_Sound->getDefaults(&frequency, NULL, NULL, NULL)");
    return frequency;
}

// Does not require the loaded state, and treats a kit error as 0 without reporting it, unlike the
// other getters.
int SoundHandleAPI::GetMusicChannelCount() const
{
    API_CHECK();
    const Instance* instance = Self(this);
    int channels = 0;
    if (!instance || !instance->m_Sound || instance->m_Sound->getMusicNumChannels(&channels) != FMOD_OK)
        return 0;
    return channels;
}

// Asks the bank object when there is one and the sound otherwise, never both. The size of the
// Instance itself is always included, even when nothing is loaded.
unsigned SoundHandle::Instance::GetMemoryInfoInternal() const
{
    unsigned size = 0;
    if (m_LoadState == kLoaded && (m_FSB || m_Sound))
    {
        const FMOD_RESULT result = m_FSB ? m_FSB->getMemoryInfo(FMOD_MEMORY_ALL, 0, &size, NULL)
                                         : m_Sound->getMemoryInfo(FMOD_MEMORY_ALL, 0, &size, NULL);
        if (result != FMOD_OK)
        {
            FMOD_REPORT(result, m_FSB ? "m_FSB->getMemoryInfo(FMOD_MEMORY_ALL, 0, &size, NULL)"
                                      : "m_Sound->getMemoryInfo(FMOD_MEMORY_ALL, 0, &size, NULL)");
            // Discards whatever a failed call may have left in size.
            size = 0;
        }
    }
    return (unsigned)sizeof(Instance) + size;
}

unsigned SoundHandleAPI::GetMemoryInfo(bool wholeRing) const
{
    API_CHECK();
    const Instance* instance = Self(this);
    if (!instance)
        return 0;
    if (!wholeRing)
        return instance->GetMemoryInfoInternal();
    uint32_t total = 0;
    SoundManagerWatchDog dog;
    const Instance* member = instance;
    // Siblings form a closed ring, so the loop ends on returning to its start. A lone instance
    // must link to itself, and a null link would crash here. The body runs before the test so that
    // the starting member is counted too.
    do
    {
        dog.Update(__FILE__, __LINE__);
        total += member->GetMemoryInfoInternal();  // 32-bit wrap-around
        member = member->m_NextSibling;
    } while (member != instance);
    return total;
}

// The array must hold frames x channels floats, less whatever LockData cuts off for a shorter
// clip.
bool SoundHandleAPI::SetData(const float* data, unsigned frames, unsigned offset)
{
    API_CHECK();
    const Instance* instance = Self(this);
    LockedData locked;
    if (!data || !LockData(instance, true, frames, offset, locked))
        return false;
    const unsigned first = locked.len1 / (unsigned)locked.bytesPerSample;
    if (locked.ptr2)
    {
        const unsigned second = locked.len2 / (unsigned)locked.bytesPerSample;
        WriteSamples(locked.bits, locked.ptr1, data, first);
        // The second region continues where the first ended: if 300 samples fit in the first, it
        // starts at data[300].
        WriteSamples(locked.bits, locked.ptr2, data + first, second);
    }
    else
        WriteSamples(locked.bits, locked.ptr1, data, first < locked.samples ? first : locked.samples);
    Unlock(instance, locked);
    return true;
}

bool SoundHandleAPI::GetData(float* data, unsigned frames, unsigned offset) const
{
    API_CHECK();
    const Instance* instance = Self(this);
    LockedData locked;
    if (!data || !LockData(instance, false, frames, offset, locked))
        return false;
    // Each sample becomes one float in data, so regions larger than the request would overrun the
    // array; in that case nothing is copied.
    if ((uint64_t)locked.len1 + locked.len2 > locked.lengthBytes)
    {
        const std::string warning =
            Format("Array can not hold the number of samples (%d)", (int)((uint64_t)locked.len1 + locked.len2 - locked.lengthBytes));
        DebugStringToFile(warning.c_str(), 0, "", 0, kLogModeWarning);
    }
    else
    {
        const unsigned first = locked.len1 / (unsigned)locked.bytesPerSample;
        ReadSamples(locked.bits, locked.ptr1, data, first);
        if (locked.ptr2)
            ReadSamples(locked.bits, locked.ptr2, data + first, locked.len2 / (unsigned)locked.bytesPerSample);
    }
    Unlock(instance, locked);
    return true;
}
