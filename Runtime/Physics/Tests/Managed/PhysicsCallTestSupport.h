#pragma once

// The fixture of the physics call tests: physics started on the fake or the
// Bullet back end with the scripting runtime, box colliders placed in the
// scene, and the engine assembly's internal calls invoked as scripts call
// them (private externs included).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Settings/TimeManager.h"

class PhysicsCallTest : public PhysicsTestBase
{
protected:
    explicit PhysicsCallTest(bool fake) : PhysicsTestBase(fake) {}

    void SetUp() override
    {
        PhysicsTestBase::SetUp();
        ASSERT_TRUE(ManagedRuntimeStarted());
        SetIsWorldPlaying(true);
        InvokeStaticString("Lifecycle", "Journal", "Take");
        InitializeModule_Physics();
        m_PreviousTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        TimeManager* time = NewObject<TimeManager>(TimeManager::GetClassIDStatic());
        time->m_FixedTime.m_DeltaTime = 0.02f;
        time->m_ActiveTime.m_DeltaTime = 0.02f;
        time->m_ActiveTime.m_InvDeltaTime = 50.0f;
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    }

    void TearDown() override
    {
        PhysicsTestBase::TearDown();
        for (MonoScript* script : m_Scripts)
            DestroySingleObject(script);
        m_Scripts.clear();
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_PreviousTime);
        CleanupModule_Physics();
        InvokeStaticString("Lifecycle", "Journal", "Take");
    }

    /// A box collider of the size on a new game object at the place.
    BoxCollider& PlacedBox(const char* name, const Vector3f& at, const Vector3f& size = Vector3f(1.0f, 1.0f, 1.0f))
    {
        Orvel::GameObject& go = NewGameObject(name);
        go.GetComponentTransform().SetPosition(at);
        BoxCollider& box =
            *static_cast<BoxCollider*>(AddComponentUnchecked(go, ClassTraits_BoxCollider::kClassID, nullptr, nullptr));
        box.SetSize(size);
        return box;
    }

    /// A script component as the loader makes it: attached, its script read, awoken.
    void AddScript(Orvel::GameObject& go, const char* nameSpace, const char* className)
    {
        MonoScript* script = CreateMonoScriptFromScriptingType(TestClass(nameSpace, className));
        ASSERT_NE(nullptr, script);
        m_Scripts.push_back(script);
        DizoDadurized* behaviour = static_cast<DizoDadurized*>(
            Object::Produce(ClassTraits_DizoDadurized::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        behaviour->SetEnabled(true);
        go.AddComponentInternal(behaviour);
        behaviour->SetScript(PPtr<MonoScript>(script));
        behaviour->AwakeFromLoad(kDidLoadFromDisk);
    }

    /// Invokes a method of an engine-assembly class (private ones included)
    /// by name and parameter count, on self (null for a static method); a
    /// raised exception goes to exception.
    static MonoObject* Engine(const char* className, const char* method, std::vector<void*> arguments,
                              MonoObject** exception, MonoObject* self = nullptr)
    {
        MonoClass* klass = TestClass("OrvelEngine", className);
        EXPECT_NE(nullptr, klass) << className;
        MonoMethod* target = klass != nullptr ? mono_class_get_method_from_name(klass, method, (int)arguments.size()) : nullptr;
        EXPECT_NE(nullptr, target) << className << "::" << method;
        *exception = nullptr;
        if (target == nullptr)
            return nullptr;
        return mono_runtime_invoke(target, self, arguments.data(), exception);
    }
    /// The same where no exception is expected.
    static MonoObject* Engine(const char* className, const char* method, std::vector<void*> arguments = {},
                              MonoObject* self = nullptr)
    {
        MonoObject* exception = nullptr;
        MonoObject* result = Engine(className, method, arguments, &exception, self);
        EXPECT_EQ(nullptr, exception) << className << "::" << method << " raised " << ExceptionClass(exception);
        return result;
    }
    template<class T>
    static T Unbox(MonoObject* boxed)
    {
        EXPECT_NE(nullptr, boxed);
        return boxed != nullptr ? *static_cast<T*>(mono_object_unbox(boxed)) : T();
    }
    /// The class name of a raised exception, "" for none.
    static std::string ExceptionClass(MonoObject* exception)
    {
        return exception == nullptr ? std::string() : mono_class_get_name(mono_object_get_class(exception));
    }
    static MonoObject* Wrap(Object* object) { return Scripting::ScriptingWrapperFor(object); }
    /// A new managed array of an engine-assembly struct or class.
    static MonoArray* EngineArray(const char* className, uintptr_t length)
    {
        return mono_array_new(mono_domain_get(), TestClass("OrvelEngine", className), length);
    }

    std::vector<MonoScript*> m_Scripts;
    Object* m_PreviousTime = nullptr;
};

class PhysicsCallFakeTest : public PhysicsCallTest
{
protected:
    PhysicsCallFakeTest() : PhysicsCallTest(true) {}
};

class PhysicsCallBulletTest : public PhysicsCallTest
{
protected:
    PhysicsCallBulletTest() : PhysicsCallTest(false) {}
};
