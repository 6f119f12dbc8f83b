#pragma once

// The fixture of the rigid-body, constant-force, collider and physic-material
// binding tests: physics started on the fake or the Bullet back end with the
// scripting runtime started, and the managed callers of BodyCalls.cs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Physics/Tests/PhysicsMessageTestSupport.h"

class BodyBindingTestBase : public PhysicsMessageTestBase
{
protected:
    explicit BodyBindingTestBase(bool fake) : PhysicsMessageTestBase(fake) {}

    void SetUp() override
    {
        PhysicsMessageTestBase::SetUp();
        ASSERT_TRUE(ManagedRuntimeStarted());
    }

    static MonoObject* Wrap(Object* object) { return Scripting::ScriptingWrapperFor(object); }

    /// Calls.<method>(target, action) of the test scripts: what the action saw.
    static std::string Call(const char* method, Object* target, const char* action)
    {
        return CallOn(method, Wrap(target), action);
    }
    static std::string CallOn(const char* method, MonoObject* target, const char* action)
    {
        MonoString* text = mono_string_new(mono_domain_get(), action);
        return InvokeStaticString("BodyCalls", "Calls", method, {target, text});
    }

    /// The managed wrapper of an object that is then destroyed: its calls
    /// find no native object.
    static MonoObject* DestroyedWrapper(Object& object)
    {
        MonoObject* wrapper = Wrap(&object);
        DestroyObjectHighLevel(&object, true);
        return wrapper;
    }

    /// The native function registered for an engine-assembly method, to call
    /// it with a null receiver, which managed code cannot pass (the runtime
    /// tests the receiver of an instance call before the engine sees it).
    template<class Function>
    static Function NativeFunction(const char* className, const char* method, int parameters)
    {
        MonoClass* klass = TestClass("OrvelEngine", className);
        MonoMethod* target = klass != nullptr ? mono_class_get_method_from_name(klass, method, parameters) : nullptr;
        EXPECT_NE(nullptr, target) << className << "." << method;
        return target != nullptr ? reinterpret_cast<Function>(mono_lookup_internal_call(target)) : nullptr;
    }
};

class BodyBindingTest : public BodyBindingTestBase
{
protected:
    BodyBindingTest() : BodyBindingTestBase(true) {}
};

class BodyBindingBulletTest : public BodyBindingTestBase
{
protected:
    BodyBindingBulletTest() : BodyBindingTestBase(false) {}

    void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
            manager->FixedUpdate();
    }
};

/// The exception text of the callers for the null-reference exception the
/// calls raise on a null or destroyed object (its message is empty).
inline const char* kBodyNullReference = "NullReferenceException: ";
