// Audio calls from C#: 100,000 sets of AudioSource.volume in a script loop
// against 100,000 calls of an internal call of the same signature that does
// nothing (the binding's own cost: the receiver check and the source's
// setter), and AudioClip.GetData of 48,000 mono frames into a managed array
// against a memcpy of the same 192,000 bytes (the call passes the array's
// storage to the sound layer with no buffer between).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include "Benchmarks/ObjectModelSetup.h"
#include "Platform/FMOD/KitTest.h"
#include "Platform/FMOD/Tests/SoundWriters.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Objects/ObjectDestruction.h"

#include <unistd.h>

namespace
{
// Each benchmark iteration makes this many calls, so the reported time covers the whole set: 1 ms
// per iteration means 10 ns per call.
const int kVolumeSets = 100000;
const unsigned kClipFrames = 48000;

// main registers this under BenchmarkLoops::EmptySetVolume. It takes an object and a float like
// the real setter, so the same arguments cross into native code and nothing is done with them.
void EmptySetVolume(MonoObject*, float) {}

/// A running audio manager on the kit's non-real-time output, a source and a 48 kHz mono clip in memory.
struct AudioBindingScene
{
    AudioManager* manager = nullptr;
    Object* previousManager = nullptr;
    AudioSource* source = nullptr;
    AudioClip* clip = nullptr;
    std::string path;

    // The kit is configured before InitFMOD so that the sound system starts with the "nrt" output
    // at 48 kHz. The manager in the context is remembered first, because this scene replaces it
    // for as long as it lives.
    AudioBindingScene()
    {
        EnsureObjectModelForBenchmarks();
        FMOD::KitTest::OutputSetup setup;
        setup.output = "nrt";
        setup.controlPanelRate = 48000;
        FMOD::KitTest::Configure(setup);
        previousManager = GetManagerPtrFromContext(ManagerContext::kAudioManager);
        manager = static_cast<AudioManager*>(Object::Produce(AudioManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
        manager->InitFMOD();
        Orvel::GameObject& go = CreateGameObject("Source", "Transform", nullptr);
        source = static_cast<AudioSource*>(AddComponentUnchecked(go, AudioSource::GetClassIDStatic(), nullptr, nullptr));
        // mkstemp writes the chosen name over the X's, so the template has to be a writable array,
        // and path is copied only after the call.
        char name[] = "/tmp/orvel-audio-bench-XXXXXX";
        const int fd = mkstemp(name);
        path = name;
        const std::vector<uint8_t> wav = kittest::WriteWav(1, 48000, 16, kittest::Pcm16(kittest::RampValues(kClipFrames, 1)));
        if (fd >= 0)
        {
            (void)!write(fd, wav.data(), wav.size());
            close(fd);
        }
        clip = static_cast<AudioClip*>(Object::Produce(AudioClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        // The clip is described by hand: its data is the whole temporary file, from offset 0, and
        // its length is 48,000 frames / 48,000 Hz = 1 second. These fields have to be set before
        // AwakeFromLoad runs.
        clip->m_Resource.m_Source = path;
        clip->m_Resource.m_Offset = 0;
        clip->m_Resource.m_Size = wav.size();
        clip->m_Channels = 1;
        clip->m_Frequency = 48000;
        clip->m_Length = 1.0f;
        clip->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
    // The source and the clip go first, while their manager is still running and registered. The
    // previous manager is put back before this one is destroyed, so the context does not hold a
    // pointer to a dead object. The file is removed last, once the clip that names it has gone.
    ~AudioBindingScene()
    {
        DestroyObjectHighLevel(&source->GetGameObject());
        DestroySingleObject(clip);
        manager->MainThreadCleanup();
        SetManagerPtrInContext(ManagerContext::kAudioManager, previousManager);
        DestroySingleObject(manager);
        FMOD::KitTest::ResetConfiguration();
        std::remove(path.c_str());
    }
};

// Finds a static loop of the fixture class by name and parameter count. It returns null when the
// class or the method is missing, and callers turn that into a skipped benchmark.
MonoMethod* LoopMethod(const char* name, int parameters)
{
    MonoClass* klass = FixtureAssemblyClass(ORVEL_AUDIO_BINDING_SCRIPTS, "AudioBindingFixtures", "BenchmarkLoops");
    return klass ? mono_class_get_method_from_name(klass, name, parameters) : nullptr;
}

// Both volume benchmarks run through here with the same scene, arguments and count. Only the
// loop's name differs, so the difference in their times comes from what each call does.
void RunVolumeLoop(benchmark::State& state, const char* loopName)
{
    AudioBindingScene scene;
    MonoMethod* loop = LoopMethod(loopName, 2);
    MonoObject* self = Scripting::ScriptingWrapperFor(scene.source);
    if (loop == nullptr || self == nullptr)
    {
        state.SkipWithError("no script loop or no source");
        return;
    }
    int count = kVolumeSets;
    // mono_runtime_invoke takes a reference argument as the object pointer itself and a value
    // argument as a pointer to the value, hence self beside &count.
    void* arguments[] = {self, &count};
    for (auto _ : state)
    {
        // With an exception slot passed, Mono stores a script exception there instead of letting
        // it propagate, so it has to be tested after each call.
        MonoObject* exception = nullptr;
        mono_runtime_invoke(loop, nullptr, arguments, &exception);
        if (exception != nullptr)
        {
            state.SkipWithError("the script's loop raised");
            return;
        }
    }
    state.counters["calls"] = kVolumeSets;
}

void BM_ScriptSourceVolumeSet100000(benchmark::State& state)
{
    RunVolumeLoop(state, "SetVolume");
}
BENCHMARK(BM_ScriptSourceVolumeSet100000)->Unit(benchmark::kMillisecond);

void BM_ScriptEmptyInternalCall100000(benchmark::State& state)
{
    RunVolumeLoop(state, "SetVolumeEmpty");
}
BENCHMARK(BM_ScriptEmptyInternalCall100000)->Unit(benchmark::kMillisecond);

void BM_ScriptClipGetData48000(benchmark::State& state)
{
    AudioBindingScene scene;
    MonoMethod* read = LoopMethod("GetData", 2);
    MonoObject* clip = Scripting::ScriptingWrapperFor(scene.clip);
    // The array is made once, outside the timed loop, so its allocation is not part of the
    // measured time.
    MonoArray* data = mono_array_new(mono_domain_get(), mono_get_single_class(), kClipFrames);
    if (read == nullptr || clip == nullptr || !scene.clip->m_Sound.IsValid())
    {
        state.SkipWithError("no clip or no script");
        return;
    }
    void* arguments[] = {clip, data};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(read, nullptr, arguments, &exception);
        // The order of the tests matters: the result is unboxed only when nothing was raised and
        // an object came back. A false from the script counts as a failure too.
        if (exception != nullptr || result == nullptr || !*static_cast<bool*>(mono_object_unbox(result)))
        {
            state.SkipWithError("GetData failed");
            return;
        }
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kClipFrames * sizeof(float));
}
BENCHMARK(BM_ScriptClipGetData48000)->Unit(benchmark::kMicrosecond);

void BM_MemcpyClipSamples48000(benchmark::State& state)
{
    // Both vectors are filled here, so their memory has already been written once before timing
    // starts.
    std::vector<float> from(kClipFrames, 0.25f);
    std::vector<float> to(kClipFrames);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), kClipFrames * sizeof(float));
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(to.data());
    state.SetBytesProcessed((int64_t)state.iterations() * kClipFrames * sizeof(float));
}
BENCHMARK(BM_MemcpyClipSamples48000)->Unit(benchmark::kMicrosecond);
}

// The runtime has to be up before the object model and the script class table are prepared, and
// the empty call has to be registered before a loop first calls it. The name has no parameter
// list, so Mono matches it by class and method name alone.
int main(int argc, char** argv)
{
    if (!StartManagedTestRuntime())
    {
        fprintf(stderr, "the scripting runtime did not start\n");
        return 1;
    }
    EnsureObjectModelForBenchmarks();
    if (ScriptingManager* scripting = GetScriptingManagerPtr())
        scripting->RebuildClassIDToScriptingClass();
    mono_add_internal_call("AudioBindingFixtures.BenchmarkLoops::EmptySetVolume", reinterpret_cast<const void*>(&EmptySetVolume));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
