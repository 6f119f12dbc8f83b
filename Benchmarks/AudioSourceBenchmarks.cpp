// Audio sources: UpdateParameters of 256 playing sources (3D attributes,
// spatial blend, spread, pan, reverb send and volume per channel) against 256
// bare Channel::set3DAttributes calls of the kit, once with single-key curves
// (read, not evaluated) and once with three-key curves (evaluated).

#include "Benchmarks/ObjectModelSetup.h"
#include "Platform/FMOD/KitTest.h"
#include "Platform/FMOD/Tests/SoundWriters.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Objects/Transform.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
const int kSources = 256;

// Shared by the benchmarks below. Setup can stop early, so sources and channels may hold fewer
// than kSources entries, and callers must use their sizes rather than the constant. There is no
// destructor, so the manager and objects stay alive after the last benchmark.
struct SourceBench
{
    AudioManager* manager = nullptr;
    SoundHandle sound;
    std::vector<AudioSource*> sources;
    std::vector<FMOD::Channel*> channels;

    SourceBench()
    {
        EnsureObjectModelForBenchmarks();
        FMOD::KitTest::OutputSetup setup;
        setup.output = "nosound";
        FMOD::KitTest::Configure(setup);
        manager = static_cast<AudioManager*>(Object::Produce(AudioManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
        // Twice kSources and set ahead of InitFMOD, so the 256 voices stay well under the limit.
        manager->m_RealVoiceCount = 512;
        manager->InitFMOD();
        // One second of silent mono 16-bit sound: 48000 samples of 2 bytes, 96000 bytes of data.
        const std::vector<uint8_t> wav = kittest::WriteWav(1, 48000, 16, std::vector<uint8_t>(48000 * 2, 0));
        FMOD_CREATESOUNDEXINFO info;
        std::memset(&info, 0, sizeof(info));
        // FMOD rejects the structure unless cbsize is set, and it needs length because a memory
        // block carries no size of its own.
        info.cbsize = sizeof(info);
        info.length = (unsigned)wav.size();
        SoundManager* sounds = GetSoundManager();
        if (!sounds)
            return;
        // FMOD_3D is required here: set3DAttributes fails on a channel whose sound was made as 2D.
        sounds->CreateSoundInternal(reinterpret_cast<const char*>(wav.data()), FMOD_CREATESAMPLE | FMOD_OPENMEMORY | FMOD_3D, &info, sound, 0,
                                    nullptr);
        for (int i = 0; i < kSources && sound.IsValid(); ++i)
        {
            Orvel::GameObject& go = CreateGameObject("Source", "Transform", nullptr);
            go.GetComponentTransform().SetPosition(Vector3f((float)i, 0.0f, 5.0f));
            AudioSource* source = static_cast<AudioSource*>(AddComponent(go, AudioSource::GetClassIDStatic(), nullptr, nullptr));
            source->m_Channel = sound.CreateChannel(false);
            // The link is made in both directions: the source holds the channel, and the channel's
            // instance points back to the source.
            source->m_Channel->m_BoundSource = source;
            sources.push_back(source);
        }
        sounds->Update();  // the channels reach the kit
        // Instances without a kit channel are left out, so the baseline never calls through a null
        // pointer.
        for (AudioSource* source : sources)
            if (SoundChannelInstance* instance = source->m_Channel.Get())
                if (instance->GetFMODChannel())
                    channels.push_back(instance->GetFMODChannel());
    }
    // Replaces all three curves on each source, so a run does not depend on which benchmark came
    // before it. With multiKey the curve falls from 1 through 0.5 to 0; without it, one key holds
    // the value 1.
    void SetCurves(bool multiKey)
    {
        AnimationCurve curve;
        curve.AddKey(Keyframe(0.0f, 1.0f));
        if (multiKey)
        {
            curve.AddKey(Keyframe(0.5f, 0.5f));
            curve.AddKey(Keyframe(1.0f, 0.0f));
        }
        for (AudioSource* source : sources)
        {
            source->SetCustomSpatialBlendCurve(curve);
            source->SetCustomSpreadCurve(curve);
            source->SetCustomReverbZoneMixCurve(curve);
        }
    }
};

SourceBench& Bench()
{
    // Built on the first call and kept, because the library may call a benchmark function several
    // times while it looks for an iteration count.
    static SourceBench bench;
    return bench;
}

void UpdateParameters(benchmark::State& state, bool multiKey)
{
    SourceBench& bench = Bench();
    bench.SetCurves(multiKey);
    for (auto _ : state)
        for (AudioSource* source : bench.sources)
            source->UpdateParameters();
    // Counts sources rather than passes, so the items rate compares directly with the per-channel
    // rate of BM_KitSet3DAttributes.
    state.SetItemsProcessed(state.iterations() * (int64_t)bench.sources.size());
    state.counters["sources"] = (double)bench.sources.size();
}

void BM_AudioSourceUpdateParametersSingleKey(benchmark::State& state)
{
    UpdateParameters(state, false);
}
BENCHMARK(BM_AudioSourceUpdateParametersSingleKey);

void BM_AudioSourceUpdateParametersMultiKey(benchmark::State& state)
{
    UpdateParameters(state, true);
}
BENCHMARK(BM_AudioSourceUpdateParametersMultiKey);

void BM_KitSet3DAttributes(benchmark::State& state)
{
    SourceBench& bench = Bench();
    const FMOD_VECTOR position = {1.0f, 0.0f, 5.0f};
    const FMOD_VECTOR velocity = {0.0f, 0.0f, 0.0f};
    for (auto _ : state)
        for (FMOD::Channel* channel : bench.channels)
            channel->set3DAttributes(&position, &velocity);
    state.SetItemsProcessed(state.iterations() * (int64_t)bench.channels.size());
    state.counters["channels"] = (double)bench.channels.size();
}
BENCHMARK(BM_KitSet3DAttributes);
}
