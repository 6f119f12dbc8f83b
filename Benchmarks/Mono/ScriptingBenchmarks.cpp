/*
 * Times string conversion, calls in both directions across the managed boundary, key reads and
 * property-block access on a Mono runtime that main starts step by step. main stores the image of
 * the test scripts in gScripts, and the benchmarks that call scripts find their methods through
 * it, so it has to be set before the benchmarks run. Look-ups and argument arrays are made ahead
 * of each timed loop, which leaves the call itself inside. Results mean most in pairs: runtime
 * conversion against engine conversion, raw invoke against wrapped invoke, property block against
 * empty calls.
 */
#include <benchmark/benchmark.h>

#include <string>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Benchmarks/ObjectModelSetup.h"
#include "Platform/Mono/MonoExtensions.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Modules/ModuleManager.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/ScriptingBindings/Registration/RegisterAllInternalCalls.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"

// Managed strings to UTF-8 and calls across the managed boundary, with the
// scripting runtime started on the managed test fixture.

namespace
{
// Null until main has opened ManagedTestScripts.dll; not changed after that.
MonoImage* gScripts = nullptr;

// The body stays empty so that a call to it costs only the passage between managed and native
// code.
void TestProbe_CUSTOM_Empty() {}

// Passed to ModuleManager as a callback, so its signature has to stay a plain void function. The
// string must match the managed namespace, class and method, because an internal call is bound by
// name.
void ExportBenchmarkBindings()
{
    scripting_add_internal_call("OrvelEngine.TestProbe::Empty", ORVEL_ICALL(TestProbe_CUSTOM_Empty));
}

// Searches the test scripts' image, even though the namespace is OrvelEngine. The 0 accepts only a
// method without parameters.
MonoMethod* ProbeMethod(const char* name)
{
    MonoClass* probe = mono_class_from_name(gScripts, "OrvelEngine", "TestProbe");
    return mono_class_get_method_from_name(probe, name, 0);
}

void MonoStringToCppAscii(benchmark::State& state)
{
    // Each 'a' is one byte in UTF-8, so Arg(256) converts to 256 bytes. The managed string is
    // built once, outside the timing.
    MonoString* managed = MonoStringNew(std::string((size_t)state.range(0), 'a'));
    for (auto _ : state)
        benchmark::DoNotOptimize(MonoStringToCpp(managed));
}
BENCHMARK(MonoStringToCppAscii)->Arg(16)->Arg(256);

// The runtime's conversion with the copy and the free that it needs.
void RuntimeStringToUtf8(benchmark::State& state)
{
    MonoString* managed = MonoStringNew(std::string((size_t)state.range(0), 'a'));
    for (auto _ : state)
    {
        // The caller owns this buffer. It is freed on every pass, and only after the copy has read
        // it up to its terminator.
        char* utf8 = mono_string_to_utf8(managed);
        std::string copy(utf8);
        mono_free(utf8);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(RuntimeStringToUtf8)->Arg(16)->Arg(256);

void InternalCallRoundTrip(benchmark::State& state)
{
    // The null target in the invoke fits a static method, and the null argument array fits one
    // without parameters.
    MonoMethod* call = ProbeMethod("CallEmpty");
    for (auto _ : state)
        mono_runtime_invoke(call, nullptr, nullptr, nullptr);
}
BENCHMARK(InternalCallRoundTrip);

// The scripts' random numbers: the same round trip with the generator's work.
void RandomValueRoundTrip(benchmark::State& state)
{
    MonoMethod* call =
        mono_class_get_method_from_name(mono_class_from_name(gScripts, "ServiceCalls", "Calls"), "Value", 0);
    for (auto _ : state)
        mono_runtime_invoke(call, nullptr, nullptr, nullptr);
}
BENCHMARK(RandomValueRoundTrip);

void RandomRangeIntRoundTrip(benchmark::State& state)
{
    MonoMethod* call =
        mono_class_get_method_from_name(mono_class_from_name(gScripts, "ServiceCalls", "Calls"), "RangeInt", 2);
    int min = 0;
    int max = 100;
    // Mono takes value-type arguments as pointers to their storage, so min and max must outlive
    // the loop. The array needs one entry per parameter, matching the 2 in the look-up.
    void* arguments[] = {&min, &max};
    for (auto _ : state)
        mono_runtime_invoke(call, nullptr, arguments, nullptr);
}
BENCHMARK(RandomRangeIntRoundTrip);

void EmptyManagedMethod(benchmark::State& state)
{
    MonoMethod* call = ProbeMethod("EmptyManaged");
    for (auto _ : state)
        mono_runtime_invoke(call, nullptr, nullptr, nullptr);
}
BENCHMARK(EmptyManagedMethod);

// The same empty method through the engine's invocation, which adds the
// exception handling every engine call into scripts has.
void EmptyManagedMethodThroughInvocation(benchmark::State& state)
{
    // Wraps the same method that EmptyManagedMethod invokes directly, so the difference between
    // the two timings is the wrapper. It is built once, outside the loop.
    ScriptingInvocationNoArgs invocation(scripting_produce_method_from_backend(ProbeMethod("EmptyManaged")));
    MonoObject* exception = nullptr;
    for (auto _ : state)
        benchmark::DoNotOptimize(invocation.Invoke(&exception));
}
BENCHMARK(EmptyManagedMethodThroughInvocation);

// A key read from a script by code and by name: the name costs the string
// conversion and the name-table look-up.
InputManager* BenchmarkInputManager()
{
    // Both key benchmarks come through here, and the library may run each more than once; later
    // calls get the manager that the first one stored.
    if (InputManager* input = GetInputManagerPtr())
        return input;
    // The object model has to exist before Object::Produce can make an InputManager, and the key
    // names must be mapped before a script asks for a key by name.
    EnsureObjectModelForBenchmarks();
    SetupKeyNameMapping();
    InputManager* input = static_cast<InputManager*>(
        Object::Produce(InputManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    SetInputManagerPtr(input);
    // Marks key 32 as held, the same code that GetKeyByCodeRoundTrip passes.
    input->SetKeyState(32, true);
    return input;
}

void GetKeyByCodeRoundTrip(benchmark::State& state)
{
    BenchmarkInputManager();
    MonoMethod* call =
        mono_class_get_method_from_name(mono_class_from_name(gScripts, "InputCalls", "Calls"), "GetKeyByCode", 1);
    int code = 32;
    void* arguments[] = {&code};
    for (auto _ : state)
        mono_runtime_invoke(call, nullptr, arguments, nullptr);
}
BENCHMARK(GetKeyByCodeRoundTrip);

void GetKeyByNameRoundTrip(benchmark::State& state)
{
    BenchmarkInputManager();
    MonoMethod* call =
        mono_class_get_method_from_name(mono_class_from_name(gScripts, "InputCalls", "Calls"), "GetKeyByName", 1);
    // A string is a reference type, so the object pointer itself goes into the array, not the
    // address of a variable as with the int in GetKeyByCodeRoundTrip.
    void* arguments[] = {MonoStringNew("space")};
    for (auto _ : state)
        mono_runtime_invoke(call, nullptr, arguments, nullptr);
}
BENCHMARK(GetKeyByNameRoundTrip);
// A property block's SetFloat + GetFloat round trip from a script (two
// internal calls, each finding the name in the block's sheet), against two
// internal calls that do nothing. Each iteration runs kBlockCalls round trips
// in one managed loop, so the cost of entering managed code is shared.
const int kBlockCalls = 1000;

// The second parameter is the managed method's parameter count, which must match exactly: 0 for
// NewBlock, 2 for RoundTrips.
MonoMethod* BlockMethod(const char* name, int arguments)
{
    return mono_class_get_method_from_name(mono_class_from_name(gScripts, "GraphicsTableCalls", "Blocks"), name,
                                           arguments);
}

void PropertyBlockSetGetRoundTrip(benchmark::State& state)
{
    MonoObject* block = mono_runtime_invoke(BlockMethod("NewBlock", 0), nullptr, nullptr, nullptr);
    MonoMethod* call = BlockMethod("RoundTrips", 2);
    int count = kBlockCalls;
    // Mixes both conventions: the block is passed as its object pointer, the int by address.
    void* arguments[] = {block, &count};
    for (auto _ : state)
        benchmark::DoNotOptimize(mono_runtime_invoke(call, nullptr, arguments, nullptr));
    // Counts round trips instead of invokes: 50 iterations report 50,000 items. The cast makes the
    // product 64-bit.
    state.SetItemsProcessed((int64_t)state.iterations() * kBlockCalls);
}
BENCHMARK(PropertyBlockSetGetRoundTrip);

void TwoEmptyInternalCalls(benchmark::State& state)
{
    MonoMethod* call = BlockMethod("EmptyCalls", 1);
    int count = kBlockCalls;
    void* arguments[] = {&count};
    for (auto _ : state)
        benchmark::DoNotOptimize(mono_runtime_invoke(call, nullptr, arguments, nullptr));
    state.SetItemsProcessed((int64_t)state.iterations() * kBlockCalls);
}
BENCHMARK(TwoEmptyInternalCalls);
}

// Order matters here: the allocator and file system come first, the internal-call callback is
// added before the bindings are initialized, and Mono must be running before mono_domain_get has a
// domain to return.
int main(int argc, char** argv)
{
    MemoryManager::StaticInitialize();
    FileSystem::Start();
    ModuleManager::Get().AddFunction(ModuleManager::kRegisterICallsList, &ExportBenchmarkBindings);
    InitializeScriptingBindings();
    const std::string managed = ORVEL_MANAGED_FIXTURE_DIR "/Managed";
    if (!InitializeMonoFromMain({managed}, ORVEL_MANAGED_FIXTURE_DIR "/etc", argc, const_cast<const char**>(argv)))
        return 1;
    mono_domain_assembly_open(mono_domain_get(), (managed + "/OrvelEngine.dll").c_str());
    MonoAssembly* scripts = mono_domain_assembly_open(mono_domain_get(), (managed + "/ManagedTestScripts.dll").c_str());
    if (scripts == nullptr)
        return 1;
    gScripts = mono_assembly_get_image(scripts);
    // Removes the flags it recognizes from argv, so whatever is left counts as unrecognized and
    // ends the run with 1. Mono was given the arguments earlier, with those flags still in place.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
