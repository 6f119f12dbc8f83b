#pragma once

// What the graphics call tests share: the material fixture with the scripting
// runtime started and the shader pass context set up, the pass state that
// Material.SetPass leaves cleared when a test ends, and small helpers over the
// managed results and the log.

#include <string>

#include <mono/metadata/object.h>

#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/ScriptingBindings/Rendering/ScriptingPassState.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"

namespace graphicscalltest
{
/// The value type T a managed box holds.
template<class T>
T Unbox(MonoObject* boxed)
{
    return *static_cast<T*>(mono_object_unbox(boxed));
}

/// Whether a line of log holds text.
inline bool Logged(const LogRecorder& log, const std::string& text)
{
    for (const LogRecorder::Entry& entry : log.entries())
        if (entry.text.find(text) != std::string::npos)
            return true;
    return false;
}

class GraphicsCallTest : public MaterialTests::MaterialTest
{
protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        ASSERT_TRUE(ManagedRuntimeStarted());
        ShaderPassContextStaticInitialize();
    }
    void TearDown() override
    {
        s_ScriptingCurrentShader = 0;
        s_ScriptingCurrentChannels = nullptr;
        MaterialTest::TearDown();
    }

    /// The managed wrapper of an engine object.
    static MonoObject* W(Object* object) { return Scripting::ScriptingWrapperFor(object); }
};
}
