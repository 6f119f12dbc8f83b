// The canvas calls from a C# script against what they replace: one
// CanvasRenderer.SplitUIVertexStreams of 10,000 vertices (six channel lists
// and the indices, through the internal calls) against a C# loop filling the
// same seven lists; and 10,000 RectTransformUtility.PixelAdjustPoint calls
// against 10,000 UI::PixelAdjustPoint calls made natively on the same
// element. Each pair's ratio is the binding's cost.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/RectTransformUtility.h"

namespace
{
const int kCanvasBenchVertices = 10000;
const int kCanvasBenchSnaps = 10000;

/// An overlay canvas at scale 1 whose rectangle starts at (-960, -540), and
/// an element at its origin.
struct SnapCanvas
{
    // The name lists passed to CreateGameObject end with a null. The canvas pointer is fetched
    // from the finished root, which owns it, so the destructor does not destroy it separately.
    // Half of 1920 x 1080 is 960 x 540, which is where the rectangle's corner comes from.
    SnapCanvas()
    {
        root = &CreateGameObject("Canvas", "RectTransform", "Canvas", nullptr);
        canvas = static_cast<UI::Canvas*>(root->QueryComponentExactTypeImplementation(ClassTraits_Canvas::kClassID));
        canvas->m_RenderMode = UI::Canvas::kScreenSpaceOverlay;
        canvas->m_ScaleFactor = 1.0f;
        static_cast<UI::RectTransform&>(root->GetComponentTransform()).SetSizeDelta(Vector2f(1920, 1080));
        element = &CreateGameObject("Element", "RectTransform", nullptr);
        // The element keeps its local pose when it is attached, so it sits at the canvas's origin
        // and is not moved to preserve a world position.
        element->GetComponentTransform().SetParent(&root->GetComponentTransform(), Transform::kKeepLocalPose);
        static_cast<UI::RectTransform&>(element->GetComponentTransform()).SetSizeDelta(Vector2f(100, 100));
    }
    ~SnapCanvas()
    {
        // The child goes first, so its pointer is not used after its parent has been destroyed.
        DestroyObjectHighLevel(element, true);
        DestroyObjectHighLevel(root, true);
    }
    Orvel::GameObject* root = nullptr;
    Orvel::GameObject* element = nullptr;
    UI::Canvas* canvas = nullptr;
};

// Null when either the class or a method with that many parameters is missing.
MonoMethod* BenchMethod(const char* name, int parameters)
{
    MonoClass* bench = TestClass("CanvasUICalls", "Bench");
    return bench != nullptr ? mono_class_get_method_from_name(bench, name, parameters) : nullptr;
}

/// Invokes the script method once per iteration; false (the state skipped)
/// when it is missing or raised.
template<class Result>
bool RunCanvasScript(benchmark::State& state, const char* name, std::vector<void*> arguments, Result& result)
{
    // The size of the argument list doubles as the parameter count, so an empty list finds a
    // method without parameters.
    MonoMethod* method = BenchMethod(name, (int)arguments.size());
    if (method == nullptr)
    {
        state.SkipWithError("no script method");
        return false;
    }
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        MonoObject* boxed = mono_runtime_invoke(method, nullptr, arguments.data(), &exception);
        // A null result is treated like an exception, because there would be nothing to unbox. A
        // script method used here must therefore return a value.
        if (exception != nullptr || boxed == nullptr)
        {
            state.SkipWithError("the script raised");
            return false;
        }
        // The boxed bytes are read as Result unchecked, so the template type must match the
        // script's return type: int for the two splits, float for the pixel adjustment. The value
        // of the last iteration is the one that stays.
        result = *static_cast<Result*>(mono_object_unbox(boxed));
    }
    return true;
}

// Runs the script's Prepare once, outside the timed loop, to set up the vertices that both split
// benchmarks work on. On failure it marks the state as skipped. A skipped state runs no timed
// iterations, so callers carry on without a check.
void PrepareVertices(benchmark::State& state)
{
    MonoMethod* prepare = BenchMethod("Prepare", 1);
    int count = kCanvasBenchVertices;
    void* arguments[] = {&count};
    MonoObject* exception = nullptr;
    // The comma expression makes the call before exception is read, and the || keeps a missing
    // method from being invoked.
    if (prepare == nullptr || (mono_runtime_invoke(prepare, nullptr, arguments, &exception), exception != nullptr))
        state.SkipWithError("no vertices");
}

void BM_ScriptSplitUIVertexStreams10000(benchmark::State& state)
{
    PrepareVertices(state);
    int written = 0;
    // The count the script returns is published by both split benchmarks, so their output shows
    // whether they did the same amount of work.
    if (RunCanvasScript(state, "Split", {}, written))
        state.counters["positions"] = written;
}
BENCHMARK(BM_ScriptSplitUIVertexStreams10000)->Unit(benchmark::kMicrosecond);

void BM_ScriptSplitByHand10000(benchmark::State& state)
{
    PrepareVertices(state);
    int written = 0;
    if (RunCanvasScript(state, "SplitByHand", {}, written))
        state.counters["positions"] = written;
}
BENCHMARK(BM_ScriptSplitByHand10000)->Unit(benchmark::kMicrosecond);

void BM_ScriptPixelAdjustPoint10000(benchmark::State& state)
{
    SnapCanvas scene;
    int count = kCanvasBenchSnaps;
    float sum = 0;
    // The script receives the same element and canvas that the native benchmark passes directly.
    // The scene and count are locals here, so the pointers in the list stay valid for the whole
    // run.
    if (RunCanvasScript(state, "PixelAdjustMany",
                        {Scripting::ScriptingWrapperFor(&scene.element->GetComponentTransform()),
                         Scripting::ScriptingWrapperFor(scene.canvas), &count},
                        sum))
        state.counters["sum"] = sum;
}
BENCHMARK(BM_ScriptPixelAdjustPoint10000)->Unit(benchmark::kMicrosecond);

void BM_NativePixelAdjustPoint10000(benchmark::State& state)
{
    SnapCanvas scene;
    Transform* element = &scene.element->GetComponentTransform();
    float sum = 0;
    for (auto _ : state)
    {
        // Cleared on each iteration so the counter shows one pass and not a total that grows with
        // the iteration count.
        sum = 0;
        // The points step by 0.01 in x from 0 to 99.99 with y held at 0.5, so their fractional
        // parts vary. Summing the x results keeps every call's output in use.
        for (int i = 0; i < kCanvasBenchSnaps; ++i)
            sum += UI::PixelAdjustPoint(Vector2f((float)i * 0.01f, 0.5f), element, scene.canvas).x;
        benchmark::DoNotOptimize(sum);
    }
    state.counters["sum"] = sum;
}
BENCHMARK(BM_NativePixelAdjustPoint10000)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    if (!StartManagedTestRuntime())
    {
        fprintf(stderr, "the scripting runtime did not start\n");
        return 1;
    }
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    // Classes are registered and initialized only when the canvas class is not known yet, so
    // nothing is registered twice.
    if (Object::ClassIDToRTTI(ClassTraits_Canvas::kClassID) == nullptr)
    {
        TestClassRegistration()();
        Object::InitializeAllClasses();
    }
    // Done after the native classes exist, since the table maps their IDs to script classes.
    if (ScriptingManager* scripting = GetScriptingManagerPtr())
        scripting->RebuildClassIDToScriptingClass();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
