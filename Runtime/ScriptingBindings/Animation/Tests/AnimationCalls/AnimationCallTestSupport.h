/*
 * Gives the animation call tests a fixture that finds managed methods through Mono, invokes them
 * and turns the results into C++ values. Invoke and InvokeOverload hand the raised exception back
 * to the test, while Call and CallOverload wrap them and fail the test when anything is raised.
 * Engine playables that a test creates are collected in m_Playables, and TearDown schedules them
 * and runs a Director stage before the base fixture is torn down.
 */
#pragma once

// Calling the engine assembly's animation classes from the tests, with the
// scripting runtime started: invocation by name or by signature, exceptions
// and their messages, boxed results, and the wrappers of engine objects.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/object.h>

#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/Playable.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

class AnimationCallTest : public GameObjectTest
{
protected:
    static void SetUpTestSuite()
    {
        // Runs once per suite, before its first test, and is skipped when there is no scripting
        // manager.
        if (ScriptingManager* scripting = GetScriptingManagerPtr())
            scripting->RebuildClassIDToScriptingClass();
    }
    void SetUp() override
    {
        // A fatal failure leaves SetUp before the base fixture is built, and gtest then skips the
        // test body.
        ASSERT_TRUE(ManagedRuntimeStarted());
        GameObjectTest::SetUp();
    }
    void TearDown() override
    {
        // The playables made here go back with the Director's pending list.
        for (Playable* playable : m_Playables)
            playable->ScheduleForDestruction();
        // The pointers are dropped before the stage runs, since the playables may not outlive it.
        m_Playables.clear();
        GetDirectorManager().ExecuteStage(kStageRenderImage);
        GameObjectTest::TearDown();
    }

    /// "Namespace.Class" split at its last dot.
    static MonoClass* ClassOf(const char* type)
    {
        const std::string name(type);
        // "OrvelEngine.Experimental.Director.Playable" gives the namespace
        // "OrvelEngine.Experimental.Director" and the class "Playable". The name must contain a
        // dot, or both parts become the whole text.
        const size_t dot = name.rfind('.');
        MonoClass* klass = TestClass(name.substr(0, dot).c_str(), name.substr(dot + 1).c_str());
        EXPECT_NE(nullptr, klass) << type;
        return klass;
    }
    /// Invokes the method of that name and argument count; the raised exception goes to exception.
    static MonoObject* Invoke(MonoObject* self, const char* type, const char* method, std::vector<void*> arguments,
                              MonoObject** exception)
    {
        MonoClass* klass = ClassOf(type);
        // The lookup sees only the name and the argument count. Overloads with equal counts need
        // InvokeOverload.
        MonoMethod* target = klass ? mono_class_get_method_from_name(klass, method, (int)arguments.size()) : nullptr;
        EXPECT_NE(nullptr, target) << type << "::" << method;
        *exception = nullptr;
        // Mono expects the address of the value for a value type and the object itself for a
        // reference type. A static method takes a null self.
        return target ? mono_runtime_invoke(target, self, arguments.data(), exception) : nullptr;
    }
    static MonoObject* Call(MonoObject* self, const char* type, const char* method, std::vector<void*> arguments = {})
    {
        MonoObject* exception = nullptr;
        MonoObject* result = Invoke(self, type, method, std::move(arguments), &exception);
        EXPECT_EQ(nullptr, exception) << type << "::" << method << " raised " << MessageOf(exception);
        return result;
    }
    /// Invokes the overload of the signature ("Play(int,int,single)").
    static MonoObject* InvokeOverload(MonoObject* self, const char* type, const char* signature,
                                      std::vector<void*> arguments, MonoObject** exception)
    {
        // The leading colon leaves the class name out of the description, as in
        // ":Play(int,int,single)"; the search below supplies the class.
        MonoMethodDesc* description = mono_method_desc_new((std::string(":") + signature).c_str(), false);
        MonoMethod* target = mono_method_desc_search_in_class(description, ClassOf(type));
        mono_method_desc_free(description);
        EXPECT_NE(nullptr, target) << signature;
        *exception = nullptr;
        return target ? mono_runtime_invoke(target, self, arguments.data(), exception) : nullptr;
    }
    static MonoObject* CallOverload(MonoObject* self, const char* type, const char* signature,
                                    std::vector<void*> arguments)
    {
        MonoObject* exception = nullptr;
        MonoObject* result = InvokeOverload(self, type, signature, std::move(arguments), &exception);
        EXPECT_EQ(nullptr, exception) << signature << " raised " << MessageOf(exception);
        return result;
    }
    template<class T>
    static T Unbox(MonoObject* boxed)
    {
        EXPECT_NE(nullptr, boxed);
        // T must have the layout of the boxed value, because the bytes are read without a type
        // check. A null result fails the test but still yields T(), so the test can go on.
        return boxed != nullptr ? *static_cast<T*>(mono_object_unbox(boxed)) : T();
    }
    static std::string MessageOf(MonoObject* exception)
    {
        if (exception == nullptr)
            return "<none>";
        MonoProperty* message = mono_class_get_property_from_name(mono_object_get_class(exception), "Message");
        MonoObject* text = message != nullptr ? mono_property_get_value(message, exception, nullptr, nullptr) : nullptr;
        return text != nullptr ? MonoStringToCpp(reinterpret_cast<MonoString*>(text)) : "<none>";
    }
    static std::string ExceptionClass(MonoObject* exception)
    {
        return exception != nullptr ? mono_class_get_name(mono_object_get_class(exception)) : "<none>";
    }
    // Null stays a null managed string, so tests can pass a missing string as well as an empty
    // one.
    static MonoString* Text(const char* text) { return text != nullptr ? MonoStringNew(text) : nullptr; }
    static MonoObject* Wrap(Object* object) { return Scripting::ScriptingWrapperFor(object); }
    static std::string String(MonoObject* text)
    {
        return text != nullptr ? MonoStringToCpp(reinterpret_cast<MonoString*>(text)) : "<null>";
    }

    // Filled by the derived fixtures as they construct playables; an entry must still be alive
    // when TearDown schedules it.
    std::vector<Playable*> m_Playables;
};
