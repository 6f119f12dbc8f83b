#pragma once

// The fixture of the camera, light, command-buffer and rect-transform binding
// tests: cameras on a recording device (the camera fixture) with the
// scripting runtime started, halos and the light list for lights, and the
// managed callers of CameraLightCalls.cs.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Lighting/HaloManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/ScriptingBindings/Camera/CameraBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/RenderCommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Rendering/Tests/CameraTestSupport.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/ShaderNames/ShaderKeywords.h"

class CameraLightBindingTest : public CameraTest
{
protected:
    static void SetUpTestSuite()
    {
        CameraTest::SetUpTestSuite();
        Lumora::CommonPropertyNames::StaticInitialize();
        keywords::Initialize();
    }

    void SetUp() override
    {
        CameraTest::SetUp();
        // Tests put stand-ins in the place of the raycast and 2D physics
        // modules: the ones the start-up made are put back after each test.
        m_PreviousRaycast = GetRaycastInterface();
        m_PreviousPhysics2D = GetIPhysics2D();
        ASSERT_TRUE(ManagedRuntimeStarted());
        InitializeHaloManager();
        if (GetLightManagerPtr() == nullptr)
        {
            LightManager::InitializeClass();
            m_OwnLights = true;
        }
    }

    void TearDown() override
    {
        SetCameraStandaloneRenderForTests(nullptr);
        SetRaycastInterface(m_PreviousRaycast);
        SetIPhysics2D(m_PreviousPhysics2D);
        CameraTest::TearDown();
        CleanupHaloManager();
        if (m_OwnLights)
            LightManager::CleanupClass();
        m_OwnLights = false;
    }

    static std::string Call(const char* method, std::vector<void*> arguments = {})
    {
        return InvokeStaticString("CameraLightCalls", "Calls", method, arguments);
    }
    static MonoObject* Invoke(const char* method, std::vector<void*> arguments = {})
    {
        return InvokeStatic("CameraLightCalls", "Calls", method, arguments);
    }
    template<class T>
    static T Unbox(MonoObject* boxed)
    {
        return *static_cast<T*>(mono_object_unbox(boxed));
    }
    static MonoObject* Wrap(Object* object) { return Scripting::ScriptingWrapperFor(object); }

    /// Invokes an engine-assembly method of the class by name and parameter
    /// count, private ones included; a raised exception goes to exception.
    static MonoObject* InvokeEngine(const char* nameSpace, const char* className, const char* method,
                                    std::vector<void*> arguments, MonoObject** exception)
    {
        return InvokeEngineOn(nullptr, nameSpace, className, method, arguments, exception);
    }
    /// The same on a receiver (null passes a null receiver to the internal call itself).
    static MonoObject* InvokeEngineOn(MonoObject* self, const char* nameSpace, const char* className, const char* method,
                                      std::vector<void*> arguments, MonoObject** exception)
    {
        MonoClass* klass = TestClass(nameSpace, className);
        EXPECT_NE(nullptr, klass) << className;
        MonoMethod* target = klass != nullptr ? mono_class_get_method_from_name(klass, method, (int)arguments.size()) : nullptr;
        EXPECT_NE(nullptr, target) << method;
        if (target == nullptr)
            return nullptr;
        *exception = nullptr;
        return mono_runtime_invoke(target, self, arguments.data(), exception);
    }
    /// The native function registered for an engine-assembly method, to call
    /// it with what managed code cannot pass (a null receiver: the runtime
    /// tests the receiver of an instance call before the engine sees it).
    /// Only for calls that raise nothing on that path.
    template<class Function>
    static Function NativeFunction(const char* nameSpace, const char* className, const char* method, int parameters)
    {
        MonoMethod* target = mono_class_get_method_from_name(TestClass(nameSpace, className), method, parameters);
        EXPECT_NE(nullptr, target) << method;
        return target != nullptr ? reinterpret_cast<Function>(mono_lookup_internal_call(target)) : nullptr;
    }
    /// A new managed array of an engine-assembly struct or class.
    static MonoArray* EngineArray(const char* nameSpace, const char* className, uintptr_t length)
    {
        return mono_array_new(mono_domain_get(), TestClass(nameSpace, className), length);
    }
    /// The class name of a raised exception, "" for none.
    static std::string ExceptionClass(MonoObject* exception)
    {
        return exception == nullptr ? std::string() : mono_class_get_name(mono_object_get_class(exception));
    }

    /// The native buffer a managed command buffer owns.
    static RenderingCommandBuffer* Native(MonoObject* buffer)
    {
        return ScriptingObjectWithIntPtrField<RenderingCommandBuffer>(buffer).GetPtr();
    }
    /// The 32-bit value at a byte offset of a buffer's stream.
    static int32_t StreamInt(const RenderingCommandBuffer& buffer, size_t offset)
    {
        int32_t value = 0;
        std::memcpy(&value, buffer.GetStreamData() + offset, 4);
        return value;
    }

    /// A light of the type on a new active game object.
    Light& NewLight(LightType type, const char* name, int layer = 0)
    {
        Orvel::GameObject& go = NewGameObject(name);
        go.SetLayer(layer);
        Light* light = static_cast<Light*>(AddComponentUnchecked(go, ClassTraits_Light::kClassID, nullptr, nullptr));
        light->SetType(type);
        return *light;
    }

private:
    bool m_OwnLights = false;
    IRaycast* m_PreviousRaycast = nullptr;
    IPhysics2D* m_PreviousPhysics2D = nullptr;
};
