#pragma once

// The coroutine tests' fixture: a behaviour running the "Coroutines.Runner"
// test script, a frame driver over the delayed calls, and the script's statics.

#include <cstring>
#include <initializer_list>
#include <memory>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"

namespace CoroutineTestSupport
{
/// A managed OrvelEngine.WWW whose native pointer is `download`. The test owns
/// the download and releases it itself: the wrapper is never finalized, or
/// its finalizer, run whenever a later collection comes, would release the
/// download a second time.
inline MonoObject* ManagedDownload(void* download)
{
    MonoObject* managed = mono_object_new(mono_domain_get(), TestClass("OrvelEngine", "WWW"));
    std::memcpy(reinterpret_cast<char*>(managed) + 16, &download, sizeof(download));
    void* arguments[] = {managed};
    mono_runtime_invoke(mono_class_get_method_from_name(mono_class_from_name(mono_get_corlib(), "System", "GC"),
                                                        "SuppressFinalize", 1),
                        nullptr, arguments, nullptr);
    return managed;
}

inline MonoString* Text(const char* text)
{
    return mono_string_new(mono_domain_get(), text);
}

/// Sets a static field of the runner script.
inline void SetStatic(const char* field, MonoObject* value)
{
    MonoClass* klass = TestClass("Coroutines", "Runner");
    MonoClassField* found = mono_class_get_field_from_name(klass, field);
    mono_field_static_set_value(mono_class_vtable(mono_domain_get(), klass), found, value);
}

class CoroutineTest : public ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        m_Calls = &WithDelayedCalls();
        m_Frames.reset(new TestFrameDriver(*m_Calls));
        m_Frames->BeginFrame();
    }

    void TearDown() override
    {
        InvokeStatic("Coroutines", "Runner", "Forget");
        ScriptComponentTest::TearDown();
    }

    DizoDadurized& Runner(GameObject& go)
    {
        DizoDadurized& runner = Loaded(go, "Runner", true, "Coroutines");
        TakeJournal();
        return runner;
    }

    void Start(DizoDadurized& runner, const char* name)
    {
        InvokeInstance(runner.GetInstance(), "Begin", {Text(name)});
    }

    bool StartedIsNull(DizoDadurized& runner)
    {
        return *static_cast<bool*>(mono_object_unbox(InvokeInstance(runner.GetInstance(), "StartedIsNull")));
    }

    DelayedCallManager* m_Calls = nullptr;
    std::unique_ptr<TestFrameDriver> m_Frames;
};
}
