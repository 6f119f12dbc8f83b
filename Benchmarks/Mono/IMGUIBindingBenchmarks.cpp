// The immediate-mode GUI's script calls against the native operations they
// forward to: 1,000 GUI.Label calls of one repaint event from C# (each
// converting its content and dispatching to the label) against the same
// 1,000 labels drawn natively from prepared contents, and GUIStyle.CalcSize
// from C# against GUIStyle::CalcSize. The ratios are the bindings' cost.
// They run in the text binding benchmarks' executable, whose main starts the
// scripting runtime.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Benchmarks/TextBenchmarkFont.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/TextRendering/TextRenderingModule.h"

using namespace TextBenchmarks;

namespace
{
constexpr int kLabels = 1000;

/// Display 0's GUI state in a repaint event, its clip stack showing the
/// screen, with the text module and the benchmark font.
struct RepaintSetup
{
    RepaintSetup()
    {
        font = NewBenchmarkFont();
        TextRendering::SetITextRendering(&module);
        GUIManager::InitGUIManager();
        GUIState& state = GetSpecificGUIState(0);
        InputEvent& event = *state.m_CurrentEvent;
        event.type = InputEvent::kMouseDown;
        state.m_ClipState.BeginOnGUI(event);
        state.m_ClipState.Push(event, RectT<float>(0, 0, 640, 480), Vector2f(0, 0), Vector2f(0, 0), false);
        event.type = InputEvent::kRepaint;
    }
    ~RepaintSetup()
    {
        GUIManager::CleanupGUIManager();
        TextRendering::SetITextRendering(nullptr);
        TextMeshGenerator::Flush();
    }
    Font* font = nullptr;
    TextRenderingPrivate::TextRenderingModule module;
};

/// The script method, or null with the benchmark skipped.
MonoMethod* BenchMethod(benchmark::State& state, const char* name, int arguments)
{
    MonoClass* bench = TestClass("IMGUIBench", "Bench");
    MonoMethod* method = bench != nullptr ? mono_class_get_method_from_name(bench, name, arguments) : nullptr;
    if (method == nullptr)
        state.SkipWithError("no script method");
    return method;
}

bool InvokeBench(benchmark::State& state, MonoMethod* method, void** arguments, MonoObject** result = nullptr)
{
    MonoObject* exception = nullptr;
    MonoObject* value = mono_runtime_invoke(method, nullptr, arguments, &exception);
    if (exception != nullptr)
    {
        state.SkipWithError("the script raised");
        return false;
    }
    if (result != nullptr)
        *result = value;
    return true;
}

void BM_ScriptGUILabel1000(benchmark::State& state)
{
    RepaintSetup setup;
    MonoMethod* labels = BenchMethod(state, "Labels", 2);
    if (labels == nullptr)
        return;
    int count = kLabels;
    void* arguments[] = {Scripting::ScriptingWrapperFor(setup.font), &count};
    for (auto _ : state)
        if (!InvokeBench(state, labels, arguments))
            return;
    state.SetItemsProcessed(state.iterations() * kLabels);
}
BENCHMARK(BM_ScriptGUILabel1000)->Unit(benchmark::kMicrosecond);

void BM_NativeGUILabel1000(benchmark::State& state)
{
    RepaintSetup setup;
    GUIStyle style;
    style.m_Font = setup.font->GetInstanceID();
    std::vector<GUIContent> contents(kLabels);
    for (int i = 0; i < kLabels; ++i)
        contents[i].m_Text = UTF16String(("Label " + std::to_string(i % 50)).c_str());
    GUIState& gui = GetSpecificGUIState(0);
    for (auto _ : state)
        for (int i = 0; i < kLabels; ++i)
            IMGUI::GUILabel(gui, Rectf(10, (float)((i % 40) * 2), 120, 20), contents[i], style);
    state.SetItemsProcessed(state.iterations() * kLabels);
}
BENCHMARK(BM_NativeGUILabel1000)->Unit(benchmark::kMicrosecond);

void BM_ScriptGUIStyleCalcSize(benchmark::State& state)
{
    RepaintSetup setup;
    MonoMethod* calcSize = BenchMethod(state, "CalcSize", 1);
    if (calcSize == nullptr)
        return;
    void* arguments[] = {Scripting::ScriptingWrapperFor(setup.font)};
    float width = 0.0f;
    for (auto _ : state)
    {
        MonoObject* result = nullptr;
        if (!InvokeBench(state, calcSize, arguments, &result))
            return;
        width = *static_cast<float*>(mono_object_unbox(result));
    }
    state.counters["width"] = width;
}
BENCHMARK(BM_ScriptGUIStyleCalcSize);

void BM_NativeGUIStyleCalcSize(benchmark::State& state)
{
    RepaintSetup setup;
    GUIStyle style;
    style.m_Font = setup.font->GetInstanceID();
    GUIContent content;
    content.m_Text = UTF16String("OK");
    float width = 0.0f;
    for (auto _ : state)
    {
        width = style.CalcSize(content).x;
        benchmark::DoNotOptimize(width);
    }
    state.counters["width"] = width;
}
BENCHMARK(BM_NativeGUIStyleCalcSize);
}

