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
/// A managed OrvelEngine.WWW whose native pointer is `download`. The wrapper
/// holds no reference of its own: hand it to ForgetManagedDownload before the
/// download goes, or its finalizer releases a download that is gone.
inline MonoObject* ManagedDownload(void* download)
{
    MonoObject* managed = mono_object_new(mono_domain_get(), TestClass("OrvelEngine", "WWW"));
    std::memcpy(reinterpret_cast<char*>(managed) + 16, &download, sizeof(download));
    return managed;
}

/// Clears the native pointer of a wrapper made by ManagedDownload, so that
/// collecting it later (maybe in another test) releases nothing.
inline void ForgetManagedDownload(MonoObject* managed)
{
    void* none = nullptr;
    std::memcpy(reinterpret_cast<char*>(managed) + 16, &none, sizeof(none));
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
