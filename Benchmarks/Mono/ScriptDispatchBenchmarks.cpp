/*
 * Times component look-ups and the per-frame Update of script components, each beside a cheaper or
 * native way of doing the same. The Update rows for 10,000 empty scripts share the components
 * built by Scene, so they differ only in how Update is reached: through the behaviour, a runtime
 * invoke, a direct thunk or the manager's pass. The spinner rows build their own objects and
 * destroy them afterwards. main must first load the assemblies, set the two image globals and
 * install a time manager, because the benchmarks use all of these without checking.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/FileIO/File.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/ScriptingBindings/Registration/RegisterAllInternalCalls.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingGetComponents.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/TimeManager.h"

// Component queries and per-frame dispatch to script components, with the
// scripting runtime and the engine's class tables on the managed test fixture.

namespace
{
// Both images are set once by main, after the assemblies are loaded.
MonoImage* gScripts = nullptr;
MonoImage* gEngine = nullptr;

// Returns the System.Type object that C# typeof would give, which is the form in which the
// component queries take their search type.
MonoObject* TypeObject(MonoImage* image, const char* nameSpace, const char* name)
{
    MonoClass* klass = mono_class_from_name(image, nameSpace, name);
    return reinterpret_cast<MonoObject*>(mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)));
}

// The caller owns the object and ends it with DestroyObjectHighLevel; only Scene keeps its objects
// for the life of the process.
Orvel::GameObject& ActiveGameObject()
{
    Orvel::GameObject* gameObject = NewBenchmarkGameObject();
    gameObject->AwakeFromLoad(kDefaultAwakeFromLoad);
    gameObject->Activate();
    return *gameObject;
}

/// GetComponent<Transform> through the fast path; "managed bytes" counts what
/// the calls allocated in the managed heap (nothing, once the wrapper exists).
void GetComponentFastPath(benchmark::State& state)
{
    Orvel::GameObject& gameObject = ActiveGameObject();
    MonoObject* type = TypeObject(gEngine, "OrvelEngine", "Transform");
    // An untimed first call creates the Transform's wrapper, so its allocation falls before the
    // reading of the heap size.
    benchmark::DoNotOptimize(ScriptingGetComponentsOfTypeFromGameObjectFastPath(&gameObject, type));
    const int64_t before = mono_gc_get_used_size();
    for (auto _ : state)
        benchmark::DoNotOptimize(ScriptingGetComponentsOfTypeFromGameObjectFastPath(&gameObject, type));
    // This is the change in used heap size, not a sum of allocations: a collection during the loop
    // would lower it, even below zero.
    state.counters["managed bytes"] = (double)(mono_gc_get_used_size() - before);
    DestroyObjectHighLevel(&gameObject, true);
}
BENCHMARK(GetComponentFastPath);

/// The same query through the general routine and its argument record.
void GetComponentGeneralRoutine(benchmark::State& state)
{
    Orvel::GameObject& gameObject = ActiveGameObject();
    ScriptingGetComponentsArgs args;
    // The record is filled once and reused, so the loop measures the routine and not the setting
    // up of its arguments.
    args.gameObject = &gameObject;
    args.systemTypeInstance = TypeObject(gEngine, "OrvelEngine", "Transform");
    args.getOnlyOne = true;
    args.includeInactive = true;
    args.useSearchTypeAsArrayReturnType = true;
    // Creates the wrapper ahead of the measurement, as in the fast-path benchmark, so that the two
    // byte counts compare.
    benchmark::DoNotOptimize(ScriptingGetComponentsOfTypeFromGameObject(args));
    const int64_t before = mono_gc_get_used_size();
    for (auto _ : state)
        benchmark::DoNotOptimize(ScriptingGetComponentsOfTypeFromGameObject(args));
    state.counters["managed bytes"] = (double)(mono_gc_get_used_size() - before);
    DestroyObjectHighLevel(&gameObject, true);
}
BENCHMARK(GetComponentGeneralRoutine);

struct UpdateScene
{
    std::vector<DizoDadurized*> behaviours;
    // Also serves as the flag that the scene is built: Scene returns at once when it is set.
    MonoScript* script = nullptr;
};

// Whichever benchmark asks first pays for building the 10,000 components, and does so before its
// timed loop. They are never destroyed, so the raw pointers stay usable for the later benchmarks.
UpdateScene& Scene()
{
    static UpdateScene scene;
    if (scene.script != nullptr)
        return scene;
    scene.script = CreateMonoScriptFromScriptingType(mono_class_from_name(gScripts, "Dispatch", "EmptyUpdate"));
    for (int i = 0; i < 10000; ++i)
    {
        Orvel::GameObject& gameObject = ActiveGameObject();
        DizoDadurized* behaviour = static_cast<DizoDadurized*>(
            Object::Produce(ClassTraits_DizoDadurized::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        gameObject.AddComponentInternal(behaviour);
        behaviour->SetScript(PPtr<MonoScript>(scene.script));
        behaviour->AwakeFromLoad(kDidLoadFromDisk);
        // One untimed Update gets first-call work, such as Mono compiling the method, out of the
        // way before anything is measured.
        behaviour->Update();
        scene.behaviours.push_back(behaviour);
    }
    return scene;
}

/// One frame of Update for 10,000 script components.
void UpdateDispatchTenThousandScripts(benchmark::State& state)
{
    UpdateScene& scene = Scene();
    for (auto _ : state)
        for (DizoDadurized* behaviour : scene.behaviours)
            behaviour->Update();
    state.SetItemsProcessed(state.iterations() * (int64_t)scene.behaviours.size());
}
BENCHMARK(UpdateDispatchTenThousandScripts)->Unit(benchmark::kMicrosecond);

/// The same calls as bare runtime invocations: the floor under the dispatch.
void BareRuntimeInvokeTenThousandScripts(benchmark::State& state)
{
    UpdateScene& scene = Scene();
    MonoMethod* update = mono_class_get_method_from_name(
        mono_class_from_name(gScripts, "Dispatch", "EmptyUpdate"), "Update", 0);
    std::vector<MonoObject*> instances;
    // The managed instances are gathered beforehand, so the timed loop touches no behaviour and
    // holds only the invocations.
    for (DizoDadurized* behaviour : scene.behaviours)
        instances.push_back(behaviour->GetInstance());
    for (auto _ : state)
        for (MonoObject* instance : instances)
        {
            // With an exception slot, Mono hands a managed exception back through it instead of
            // letting it leave the call.
            MonoObject* exception = nullptr;
            mono_runtime_invoke(update, instance, nullptr, &exception);
        }
    state.SetItemsProcessed(state.iterations() * (int64_t)instances.size());
}
BENCHMARK(BareRuntimeInvokeTenThousandScripts)->Unit(benchmark::kMicrosecond);

/// The same calls through the class's direct entry alone, with no check of the
/// behaviour: the floor under the dispatch's own work.
void BareThunkTenThousandScripts(benchmark::State& state)
{
    UpdateScene& scene = Scene();
    std::vector<MonoObject*> instances;
    for (DizoDadurized* behaviour : scene.behaviours)
        instances.push_back(behaviour->GetInstance());
    // One thunk serves all the instances because every behaviour in the scene has the same script
    // class. It is taken from the first behaviour's method 0, the entry used here for Update.
    ScriptingVoidMethodThunk thunk = scripting_method_get_void_thunk(scene.behaviours.front()->GetMethod(0));
    if (thunk == nullptr)
    {
        state.SkipWithError("no direct entry for Update");
        return;
    }
    for (auto _ : state)
        for (MonoObject* instance : instances)
        {
            // The thunk reports a managed exception through this slot, so it is cleared before
            // each call.
            MonoException* exception = nullptr;
            thunk(instance, &exception);
        }
    state.SetItemsProcessed(state.iterations() * (int64_t)instances.size());
}
BENCHMARK(BareThunkTenThousandScripts)->Unit(benchmark::kMicrosecond);

/// One pass of the Update manager over the same 10,000 registered components:
/// the list walk and the dispatch, as a frame of the player runs them.
void UpdateManagerPassTenThousandScripts(benchmark::State& state)
{
    UpdateScene& scene = Scene();
    for (auto _ : state)
        GetBehaviourManager().Update();
    // The manager updates whatever is registered with it, while the item count covers only the
    // scene's components. The time per item is right only while no other behaviours are
    // registered, which is one reason why the spinner benchmark destroys its objects.
    state.SetItemsProcessed(state.iterations() * (int64_t)scene.behaviours.size());
}
BENCHMARK(UpdateManagerPassTenThousandScripts)->Unit(benchmark::kMicrosecond);

// The sample's spinner, as a script and as native code doing the same work:
// turn by 45 degrees a second of the frame's delta time, wrap at 360, write
// the transform's local Euler angles. One iteration is one frame of Update for
// every spinner; the ratio of the two per-item times is the cost of a
// scripted Update against a native one.
const float kSpinnerDegreesPerSecond = 45.0f;

// The timed loop calls Update through this base, so the native row pays for a virtual call per
// spinner, as an engine with native behaviours would.
struct NativeBehaviour
{
    virtual ~NativeBehaviour() = default;
    virtual void Update() = 0;
};

// Holds a reference to the Transform of a game object it does not own, so Update may be called
// only while that object lives.
struct NativeSpinner : NativeBehaviour
{
    explicit NativeSpinner(Transform& transform) : m_Transform(transform) {}
    void Update() override
    {
        // With main's fixed 0.02 s frame this adds 45 * 0.02 = 0.9 degrees, so a full turn takes
        // about 400 frames.
        m_Angle += kSpinnerDegreesPerSecond * GetTimeManager().GetDeltaTime();
        // A loop and not a single subtraction, so a long frame that adds more than one turn still
        // ends below 360; an angle of 800 becomes 80.
        while (m_Angle >= 360.0f)
            m_Angle -= 360.0f;
        m_Transform.SetLocalEulerAngles(Vector3f(0.0f, m_Angle, 0.0f), math::kOrderZXY);
    }
    Transform& m_Transform;
    float m_Angle = 0.0f;
};

void SpinnerUpdateScripted(benchmark::State& state)
{
    MonoScript* script = CreateMonoScriptFromScriptingType(mono_class_from_name(gScripts, "", "Spinner"));
    std::vector<Orvel::GameObject*> objects;
    std::vector<DizoDadurized*> spinners;
    for (int64_t i = 0; i < state.range(0); ++i)
    {
        Orvel::GameObject& gameObject = ActiveGameObject();
        DizoDadurized* behaviour = static_cast<DizoDadurized*>(
            Object::Produce(ClassTraits_DizoDadurized::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        gameObject.AddComponentInternal(behaviour);
        behaviour->SetScript(PPtr<MonoScript>(script));
        behaviour->AwakeFromLoad(kDidLoadFromDisk);
        // Untimed, like the first Update in Scene, so the loop below starts with warmed-up
        // scripts.
        behaviour->Update();
        objects.push_back(&gameObject);
        spinners.push_back(behaviour);
    }
    for (auto _ : state)
        for (DizoDadurized* spinner : spinners)
            spinner->Update();
    // Items are single Updates: 50 iterations over 100 spinners count as 5,000, which makes the
    // rows for 1, 100 and 10,000 comparable per item.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // Runs after the timed loop, and keeps these spinners out of later runs and out of the Update
    // manager's pass.
    for (Orvel::GameObject* gameObject : objects)
        DestroyObjectHighLevel(gameObject, true);
}
BENCHMARK(SpinnerUpdateScripted)->Arg(1)->Arg(100)->Arg(10000);

void SpinnerUpdateNative(benchmark::State& state)
{
    std::vector<Orvel::GameObject*> objects;
    std::vector<std::unique_ptr<NativeBehaviour>> spinners;
    for (int64_t i = 0; i < state.range(0); ++i)
    {
        Orvel::GameObject& gameObject = ActiveGameObject();
        // The spinner is not a component of the object: the vector owns it, and just the Transform
        // it writes to belongs to the engine.
        spinners.push_back(std::make_unique<NativeSpinner>(gameObject.GetComponentTransform()));
        objects.push_back(&gameObject);
    }
    // Reads the same clock and writes the same kind of Transform as the scripted loop, so the rows
    // differ in how the code is run and in the script's own calls into the engine.
    for (auto _ : state)
        for (const std::unique_ptr<NativeBehaviour>& spinner : spinners)
            spinner->Update();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    for (Orvel::GameObject* gameObject : objects)
        DestroyObjectHighLevel(gameObject, true);
}
BENCHMARK(SpinnerUpdateNative)->Arg(1)->Arg(100)->Arg(10000);
}

int main(int argc, char** argv)
{
    MemoryManager::StaticInitialize();
    FileSystem::Start();
    InitializeScriptingBindings();
    const std::string data = ORVEL_MANAGED_FIXTURE_DIR;
    const std::string managed = data + "/Managed";
    if (!InitializeMonoFromMain({managed}, data + "/etc", argc, const_cast<const char**>(argv)))
        return 1;
    EnsureObjectModelForBenchmarks();
    File::SetCurrentDirectory(data);
    MonoManager* manager = static_cast<MonoManager*>(Object::Produce(116, 0, kMemBaseObject, kCreateObjectDefault));
    manager->SetAssemblyNames({"OrvelEngine.dll", "", "ManagedTestScripts.dll"});
    // Anything short of a full load ends the process here, before a benchmark can look up a class
    // in an image that isn't there.
    if (manager->ReloadAssembly() != MonoManager::kEverythingLoaded)
        return 1;
    // The images are taken after ReloadAssembly, from the domain that is current once the manager
    // has finished loading.
    gEngine = mono_assembly_get_image(mono_domain_assembly_open(mono_domain_get(), (managed + "/OrvelEngine.dll").c_str()));
    gScripts = mono_assembly_get_image(
        mono_domain_assembly_open(mono_domain_get(), (managed + "/ManagedTestScripts.dll").c_str()));
    // The clock the spinners read: a fixed 0.02 s frame.
    TimeManager* time = static_cast<TimeManager*>(
        Object::Produce(ClassTraits_TimeManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // Set directly, and nothing here advances the clock, so every timed frame sees the same delta
    // and does the same work.
    time->m_ActiveTime.m_DeltaTime = 0.02f;
    // NativeSpinner gets its delta time from the manager installed here, so this has to come
    // before the benchmarks run.
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    SetIsWorldPlaying(true);
    // Mono has already been given the same arguments; the library now takes out the flags it
    // knows, and whatever is left over is reported as an error.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
