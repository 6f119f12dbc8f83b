#pragma once

// A script's audio filter: a kit DSP whose read callback, on the kit's mixer
// thread, hands each block to the script's OnAudioFilterRead through the
// shared filter array of the script buffer manager. The DSP is created
// bypassed; its users (one source or one listener) apply the behaviour's
// enable state.

#include "Platform/FMOD/FMOD.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"

#include <atomic>

class AudioListener;
class AudioSource;
class DizoDadurized;

class AudioCustomFilter
{
public:
    explicit AudioCustomFilter(DizoDadurized* behaviour);
    virtual ~AudioCustomFilter();
    AudioCustomFilter(const AudioCustomFilter&) = delete;
    AudioCustomFilter& operator=(const AudioCustomFilter&) = delete;

    /// Creates the (bypassed) DSP when audio runs and none exists.
    void Init();
    FMOD::DSP* GetOrCreateDSP();
    FMOD::DSP* GetDSP() const { return m_DSP; }
    /// Stops the source playing the filter and releases the DSP.
    void Cleanup();
    /// Sleeps in 10 ms steps while the mixer thread runs the script.
    void WaitForScriptCallback();

    static FMOD_RESULT readCallback(FMOD_DSP_STATE* state, float* inbuffer, float* outbuffer, unsigned int length, int inchannels,
                                    int outchannels);
    /// The custom filter of a script component (through its DSP), or null.
    static AudioCustomFilter* FromBehaviour(DizoDadurized& behaviour);

    FMOD::DSP* m_DSP;
    DizoDadurized* m_Behaviour;
    std::atomic<bool> m_InScriptCallback;
    bool m_SavedBypassState;
    AudioSource* m_PlayingSource;
    AudioListener* m_Listener;
};

/// How a script filter block reaches the script: invoke the behaviour's
/// OnAudioFilterRead with the array (samples interleaved, length floats) and
/// the channel count; true when the script threw (already logged with the
/// behaviour's instance ID). The default runs the managed method on the
/// script buffer manager's managed array; a test may install a native one.
/// array is the managed array holding data (null when no scripting domain
/// runs, where only a native invoker can serve).
typedef bool (*AudioFilterReadInvoker)(DizoDadurized& behaviour, MonoArray* array, float* data, int length, int channels);
void SetAudioFilterReadInvoker(AudioFilterReadInvoker invoker);
