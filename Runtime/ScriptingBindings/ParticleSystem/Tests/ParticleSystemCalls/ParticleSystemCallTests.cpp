// The particle system's and particle renderer's internal calls as scripts
// make them, with the scripting runtime started: the table's order and
// declarations, the null-reference rule, the array bounds of the particle
// copies, playback control, the renderer's 16-bit settings, and script calls
// made while the update jobs run on worker threads.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Platform/Mono/MonoExtensions.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Mono/Tests/Support/RegistrationTestSupport.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/ParticleSystem/Modules/SubModule.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/Modules/SizeBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/ParticleSystem/Modules/InheritVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemScriptValues.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestSupport.h"

namespace
{
// Adds managed calls to the native particle fixture, so a test can write through a script method
// and check the native field, or the reverse. Methods of top-level classes go through Call and
// System, methods of classes nested in ParticleSystem through Module and Emission, which need the
// nested lookup first.
class ParticleSystemCallTest : public ParticleSystemTest
{
protected:
    // Hides the base's static function of the same name, so the base version has to be called here
    // by hand. The rebuild follows it, before any test asks for a wrapper.
    static void SetUpTestSuite()
    {
        ParticleSystemTest::SetUpTestSuite();
        if (ScriptingManager* scripting = GetScriptingManagerPtr())
            scripting->RebuildClassIDToScriptingClass();
    }
    void SetUp() override
    {
        // A fatal failure here returns before the base setup and makes the test framework skip the
        // test body, so no test runs without the runtime.
        ASSERT_TRUE(ManagedRuntimeStarted());
        ParticleSystemTest::SetUp();
    }

    // Tests compare these results as pointers, for example a looked-up transform with
    // Wrap(transform), and so rely on one object giving the same wrapper each time.
    static MonoObject* Wrap(Object* object) { return Scripting::ScriptingWrapperFor(object); }

    /// Invokes a method of an engine class (private ones included) on self;
    /// the raised exception, if any, goes to exception, else fails the test.
    static MonoObject* Call(const char* type, MonoObject* self, const char* method, std::vector<void*> arguments,
                            MonoObject** exception)
    {
        return InvokeClassMethod("OrvelEngine", type, self, method, std::move(arguments), exception);
    }
    static MonoObject* Call(const char* type, MonoObject* self, const char* method, std::vector<void*> arguments = {})
    {
        return InvokeClassMethod("OrvelEngine", type, self, method, std::move(arguments));
    }
    static MonoObject* System(MonoObject* self, const char* method, std::vector<void*> arguments = {})
    {
        return Call("ParticleSystem", self, method, std::move(arguments));
    }
    template<class T>
    static T Unbox(MonoObject* boxed)
    {
        // A null result is recorded as a failure and a default value returned, so the test goes on
        // instead of reading through null. T must have the managed result's type and width: bool
        // for bool, int for an int or enum.
        EXPECT_NE(nullptr, boxed);
        return boxed != nullptr ? *static_cast<T*>(mono_object_unbox(boxed)) : T();
    }
    static std::string ClassOf(MonoObject* object)
    {
        // The name comes without its namespace. Null gives an empty string, so comparing a missing
        // exception with an expected class name fails with a readable message.
        return object != nullptr ? mono_class_get_name(mono_object_get_class(object)) : "";
    }
    /// A class nested in the managed ParticleSystem.
    static MonoClass* Nested(const char* name)
    {
        MonoClass* owner = TestClass("OrvelEngine", "ParticleSystem");
        // Mono's position in the list of nested types; it has to be null at the start and kept
        // between the calls.
        void* iterator = nullptr;
        while (MonoClass* nested = owner ? mono_class_get_nested_types(owner, &iterator) : nullptr)
            if (std::string(mono_class_get_name(nested)) == name)
                return nested;
        ADD_FAILURE() << "no ParticleSystem." << name;
        return nullptr;
    }
    /// A managed array of count particles.
    static MonoArray* Particles(uint32_t count) { return mono_array_new(mono_domain_get(), Nested("Particle"), count); }
    /// Invokes a static method of the emission module; the exception goes to exception.
    static MonoObject* Emission(const char* method, std::vector<void*> arguments, MonoObject** exception = nullptr)
    {
        return Module("EmissionModule", method, std::move(arguments), exception);
    }
    /// Invokes a static method of a module; the exception goes to exception.
    static MonoObject* Module(const char* module, const char* method, std::vector<void*> arguments,
                              MonoObject** exception = nullptr)
    {
        MonoClass* klass = Nested(module);
        // The argument count is part of the lookup, so the vector must be as long as the managed
        // parameter list, including the system passed first.
        MonoMethod* target = klass ? mono_class_get_method_from_name(klass, method, (int)arguments.size()) : nullptr;
        EXPECT_NE(nullptr, target) << method;
        MonoObject* raised = nullptr;
        // The target object is null because module methods are static. If the method was not found
        // the invoke is skipped, and the failure is already recorded above.
        MonoObject* result = target ? mono_runtime_invoke(target, nullptr, arguments.data(), &raised) : nullptr;
        // With a slot given, it is written on each call, to null when nothing was raised, so one
        // variable can serve several calls without keeping an old exception. Without a slot, a
        // raise fails the test.
        if (exception != nullptr)
            *exception = raised;
        else
            EXPECT_EQ(nullptr, raised) << "EmissionModule::" << method << " raised";
        return result;
    }
    ParticleSystemRenderer& RendererOf(ParticleSystem& system)
    {
        Object* renderer = system.GetGameObject().QueryComponentExactTypeImplementation(
            ParticleSystemRenderer::GetClassIDStatic());
        // Adds the renderer when the system's object has none, so callers get a valid reference in
        // both cases and a second call finds the same component.
        if (renderer == nullptr)
            renderer = AddComponent(system.GetGameObject(), ParticleSystemRenderer::GetClassIDStatic(), nullptr, nullptr);
        return *static_cast<ParticleSystemRenderer*>(renderer);
    }
};
}

TEST(ParticleSystemCallRegistration, TheTableInOrderEveryNameDeclaredOnce)
{
    // This is a plain TEST without the fixture, so it has to see to the runtime itself before the
    // declarations can be looked up.
    ASSERT_TRUE(ManagedRuntimeStarted());
    const std::vector<std::string> names = registrationtests::RecordRegistration(&ExportParticleSystemBindings);
    // Fatal on purpose: the fixed indices below would read past the end of a shorter list.
    ASSERT_EQ(270u, names.size());
    // The checks pin borders between groups, so an entry added, lost or moved shifts a border and
    // shows roughly where. The emission module holds indices 0 to 8, for example, and the shape
    // module 9 to 40, which is 32 entries.
    EXPECT_EQ("OrvelEngine.ParticleSystem/EmissionModule::SetEnabled", names.front());
    EXPECT_EQ("OrvelEngine.ParticleSystem/EmissionModule::GetBursts", names[8]);
    EXPECT_EQ("OrvelEngine.ParticleSystem/ShapeModule::SetEnabled", names[9]);
    EXPECT_EQ("OrvelEngine.ParticleSystem/ShapeModule::GetArc", names[40]);
    EXPECT_EQ("OrvelEngine.ParticleSystem/VelocityOverLifetimeModule::SetEnabled", names[41]);
    EXPECT_EQ("OrvelEngine.ParticleSystem/LimitVelocityOverLifetimeModule::SetEnabled", names[51]);
    EXPECT_EQ("OrvelEngine.ParticleSystem/InheritVelocityModule::SetEnabled", names[67]);
    EXPECT_EQ("OrvelEngine.ParticleSystem/ForceOverLifetimeModule::SetEnabled", names[73]);
    EXPECT_EQ("OrvelEngine.ParticleSystem/ForceOverLifetimeModule::GetRandomized", names[84]);
    EXPECT_EQ("OrvelEngine.ParticleSystem/ColorOverLifetimeModule::SetEnabled", names[85]);
    EXPECT_EQ("OrvelEngine.ParticleSystem/ColorBySpeedModule::INTERNAL_CALL_GetRange", names[94]);
    EXPECT_EQ("OrvelEngine.ParticleSystem/RotationBySpeedModule::SetEnabled", names[115]);
    EXPECT_EQ("OrvelEngine.ParticleSystem/ExternalForcesModule::GetMultiplier", names[130]);
    EXPECT_EQ("OrvelEngine.ParticleSystem/CollisionModule::SetEnabled", names[131]);
    EXPECT_EQ("OrvelEngine.ParticleSystem/CollisionModule::GetMaxPlaneCount", names[163]);
    EXPECT_EQ("OrvelEngine.ParticleSystem/SubEmittersModule::SetEnabled", names[164]);
    EXPECT_EQ("OrvelEngine.ParticleSystem/TextureSheetAnimationModule::GetRowIndex", names[187]);
    EXPECT_EQ("OrvelEngine.ParticleSystem/Particle::GetCurrentSize", names[188]);
    EXPECT_EQ("OrvelEngine.ParticleSystem/Particle::INTERNAL_CALL_GetCurrentColor", names[189]);
    // From here the names have no slash, because the calls belong to ParticleSystem itself and not
    // to a nested class. They take indices 190 to 241, followed by the renderer's.
    EXPECT_EQ("OrvelEngine.ParticleSystem::get_startDelay", names[190]);
    EXPECT_EQ("OrvelEngine.ParticleSystem::Internal_Emit", names[241]);
    EXPECT_EQ("OrvelEngine.ParticleSystemRenderer::get_renderMode", names[242]);
    EXPECT_EQ("OrvelEngine.ParticleSystemRenderer::set_mesh", names[265]);
    EXPECT_EQ("OrvelEngine.ParticleSystemExtensionsImpl::GetCollisionEvents", names.back());
    // Undeclared names are collected and compared with an empty list, so one failing run prints
    // all of them and not just the first.
    std::vector<std::string> undeclared;
    for (const std::string& name : names)
        if (!registrationtests::IsDeclaredInternalCall(name))
            undeclared.push_back(name);
    EXPECT_EQ(std::vector<std::string>(), undeclared);
}

// Every system and renderer call raises System.NullReferenceException for a
// destroyed component and changes nothing.
TEST_F(ParticleSystemCallTest, DestroyedComponentsRaiseNullReference)
{
    ParticleSystem& system = NewSystem();
    ParticleSystemRenderer& renderer = RendererOf(system);
    // Both wrappers are taken while the components live. The managed objects stay usable after the
    // native ones are destroyed, which is the state under test.
    MonoObject* systemWrapper = Wrap(&system);
    MonoObject* rendererWrapper = Wrap(&renderer);
    ASSERT_EQ("ParticleSystem", ClassOf(systemWrapper));
    ASSERT_EQ("ParticleSystemRenderer", ClassOf(rendererWrapper));
    DestroySystemObject(system);

    // The cases store pointers to these locals, so they must outlive the loop below.
    float value = 2.0f;
    int count = 3;
    struct Case
    {
        const char* type;
        MonoObject* self;
        const char* method;
        std::vector<void*> arguments;
    };
    // Getters, setters and methods of both classes. GetParticles gets a null array, which a living
    // system accepts and answers with 0, so the exception here can come from the destroyed system
    // alone.
    const std::vector<Case> cases = {
        {"ParticleSystem", systemWrapper, "get_time", {}},
        {"ParticleSystem", systemWrapper, "set_time", {&value}},
        {"ParticleSystem", systemWrapper, "get_loop", {}},
        {"ParticleSystem", systemWrapper, "get_particleCount", {}},
        {"ParticleSystem", systemWrapper, "GetParticles", {nullptr}},
        {"ParticleSystem", systemWrapper, "Internal_Pause", {}},
        {"ParticleSystem", systemWrapper, "Emit", {&count}},
        {"ParticleSystemRenderer", rendererWrapper, "get_renderMode", {}},
        {"ParticleSystemRenderer", rendererWrapper, "set_lengthScale", {&value}},
    };
    for (const Case& c : cases)
    {
        // Declared anew for each case, so an exception from the case before can't satisfy the
        // check.
        MonoObject* exception = nullptr;
        Call(c.type, c.self, c.method, c.arguments, &exception);
        EXPECT_EQ("NullReferenceException", ClassOf(exception)) << c.type << "::" << c.method;
    }
}

TEST_F(ParticleSystemCallTest, ParticleCopiesAreBoundedByTheArray)
{
    ParticleSystem& system = NewSystem();
    MonoObject* self = Wrap(&system);
    // Three particles with a lifetime value of 5; the count of three is the store's side of the
    // bound in the reads below.
    SetParticles(system, 3, 5.0f);
    ASSERT_EQ(3, Unbox<int>(System(self, "get_particleCount")));

    // Reading: the smaller of the count and the array's length; null is length 0.
    struct ReadCase
    {
        uint32_t length;
        int want;
    };
    // Length 1 is bounded by the array and length 8 by the three particles; 3 and 0 are the equal
    // and the empty case.
    for (const ReadCase& c : std::vector<ReadCase>{{1, 1}, {3, 3}, {8, 3}, {0, 0}})
        EXPECT_EQ(c.want, Unbox<int>(System(self, "GetParticles", {Particles(c.length)}))) << c.length;
    EXPECT_EQ(0, Unbox<int>(System(self, "GetParticles", {nullptr})));

    // Writing: the size, or the array's length for a negative or larger size.
    struct WriteCase
    {
        int size;
        uint32_t length;
        int want;
    };
    // Each write replaces the whole content, so the count after it doesn't depend on the row
    // before. Size -5 with two elements stores 2, and size 10 with four elements stores 4.
    for (const WriteCase& c : std::vector<WriteCase>{{-5, 2, 2}, {1, 4, 1}, {10, 4, 4}, {0, 4, 0}})
    {
        // A copy is needed because the argument list takes a pointer to a mutable int and the case
        // is const.
        int size = c.size;
        System(self, "SetParticles", {Particles(c.length), &size});
        EXPECT_EQ(c.want, Unbox<int>(System(self, "get_particleCount"))) << c.size << " of " << c.length;
    }
    int size = 3;
    // A null array counts as length 0, so the size of 3 is cut to 0 and the store ends up empty
    // without an exception.
    System(self, "SetParticles", {nullptr, &size});
    EXPECT_EQ(0, Unbox<int>(System(self, "get_particleCount")));
}

// The records cross byte for byte: a particle written by a script reads back
// with its position, lifetime and colour.
TEST_F(ParticleSystemCallTest, ParticleRecordsRoundTrip)
{
    ParticleSystem& system = NewSystem();
    MonoObject* self = Wrap(&system);
    MonoArray* records = Particles(2);
    // Points straight into the managed array, so the native struct is laid over the managed
    // elements. The test therefore depends on both having the same size and field order.
    ParticleSystemParticle* elements =
        static_cast<ParticleSystemParticle*>(scripting_array_element_ptr(records, 0, sizeof(ParticleSystemParticle)));
    for (int i = 0; i < 2; ++i)
    {
        elements[i] = ParticleSystemParticle();
        // The x value differs per record, 1 and then 2, so mixing up the two or stepping by a
        // wrong element size would show in the second record.
        elements[i].position = Vector3f(1.0f + i, 2.0f, 3.0f);
        elements[i].lifetime = elements[i].startLifetime = 4.0f;
        elements[i].color = ColorRGBA32(10, 20, 30, 40);
        elements[i].size = 0.5f;
    }
    // A negative size means the whole array, here both records.
    int size = -1;
    System(self, "SetParticles", {records, &size});
    MonoArray* back = Particles(2);
    // Fatal, because the elements read below only mean something if both were copied.
    ASSERT_EQ(2, Unbox<int>(System(self, "GetParticles", {back})));
    const ParticleSystemParticle* read =
        static_cast<const ParticleSystemParticle*>(scripting_array_element_ptr(back, 0, sizeof(ParticleSystemParticle)));
    // Checks the second record, whose place depends on the element size; alpha, the last colour
    // channel given, confirms that the colour came over in order.
    EXPECT_EQ(Vector3f(2.0f, 2.0f, 3.0f), read[1].position);
    EXPECT_FLOAT_EQ(4.0f, read[1].lifetime);
    EXPECT_EQ(40, read[1].color.a);
    EXPECT_FLOAT_EQ(0.5f, read[0].size);
}

TEST_F(ParticleSystemCallTest, PlaybackControlForwardsAndReturnsFalse)
{
    ParticleSystem& system = NewSystem();
    MonoObject* self = Wrap(&system);
    // False is the expected return of these internal calls even when they work. The effect is
    // therefore checked through a separate getter each time.
    EXPECT_FALSE(Unbox<bool>(System(self, "Internal_Play")));
    EXPECT_TRUE(Unbox<bool>(System(self, "get_isPlaying")));
    // Particles are added after Play so the later steps have something to keep or remove: Pause
    // must leave all four, Clear must bring the count to 0.
    SetParticles(system, 4, 5.0f);
    EXPECT_FALSE(Unbox<bool>(System(self, "Internal_Pause")));
    EXPECT_TRUE(Unbox<bool>(System(self, "get_isPaused")));
    EXPECT_EQ(4, Unbox<int>(System(self, "get_particleCount")));
    // Asked while the system is paused and still has particles, before Clear removes them.
    EXPECT_TRUE(Unbox<bool>(System(self, "Internal_IsAlive")));
    EXPECT_FALSE(Unbox<bool>(System(self, "Internal_Clear")));
    EXPECT_EQ(0, Unbox<int>(System(self, "get_particleCount")));
    EXPECT_FALSE(Unbox<bool>(System(self, "Internal_Stop")));
    EXPECT_TRUE(Unbox<bool>(System(self, "get_isStopped")));

    // Settings through the main module: the loop flag, seed and max particles.
    unsigned char off = 0;
    // A managed bool is one byte, hence the unsigned char behind the pointer.
    System(self, "set_loop", {&off});
    EXPECT_FALSE(Unbox<bool>(System(self, "get_loop")));
    uint32_t seed = 77;
    System(self, "set_randomSeed", {&seed});
    EXPECT_EQ(77u, Unbox<uint32_t>(System(self, "get_randomSeed")));
    // The native value is checked beside the managed getter, so a setter and getter that agree on
    // a wrong place would not pass.
    EXPECT_EQ(77u, system.GetRandomSeed());
    int maxParticles = 12;
    System(self, "set_maxParticles", {&maxParticles});
    EXPECT_EQ(12, system.GetMaxNumParticles());
}

TEST_F(ParticleSystemCallTest, RendererKeepsTheLow16BitsOfItsModes)
{
    ParticleSystem& system = NewSystem();
    ParticleSystemRenderer& renderer = RendererOf(system);
    MonoObject* self = Wrap(&renderer);
    struct Case
    {
        const char* setter;
        const char* getter;
        int value;
        int want;
    };
    // Each value is written as an int and read back from 16 bits: 131076 - 2 * 65536 is 4, and
    // 70000 - 65536 is 4464. For -1 all 16 bits are set, and it reads back as 65535 because the
    // getter doesn't extend the sign.
    for (const Case& c : std::vector<Case>{{"set_renderMode", "get_renderMode", 131076, 4},
                                           {"set_renderMode", "get_renderMode", 65537, 1},
                                           {"set_sortMode", "get_sortMode", 65538, 2},
                                           {"set_alignment", "get_alignment", 2, 2},
                                           // Numbers no enumerator names are kept as they are.
                                           {"set_renderMode", "get_renderMode", 9, 9},
                                           {"set_renderMode", "get_renderMode", 70000, 4464},
                                           {"set_sortMode", "get_sortMode", -1, 65535},
                                           {"set_alignment", "get_alignment", 7, 7},
                                           {"set_renderMode", "get_renderMode", 65537, 1}})
    {
        int value = c.value;
        Call("ParticleSystemRenderer", self, c.setter, {&value});
        EXPECT_EQ(c.want, Unbox<int>(Call("ParticleSystemRenderer", self, c.getter))) << c.setter << " " << c.value;
    }
    // Depends on the last row of the table, which sets the render mode to 65537 and so to 1. A row
    // added after it for the same setter would change what is expected here.
    EXPECT_EQ(kParticleRenderModeStretch, renderer.GetRenderMode());
    float fudge = 3.5f;
    Call("ParticleSystemRenderer", self, "set_sortingFudge", {&fudge});
    EXPECT_FLOAT_EQ(3.5f, Unbox<float>(Call("ParticleSystemRenderer", self, "get_sortingFudge")));
    // No mesh was ever assigned, so the reference reads as null without an exception.
    EXPECT_EQ(nullptr, Call("ParticleSystemRenderer", self, "get_mesh"));
}

// Bursts: the count taken is the size, or the array's length for a negative
// or larger size, at most four; slots from the new count on keep their values.
TEST_F(ParticleSystemCallTest, BurstsAreBoundedAndLaterSlotsKept)
{
    ParticleSystem& system = NewSystem();
    MonoObject* self = Wrap(&system);
    // A reference to the live native data: the checks below see each script write without fetching
    // it again.
    ParticleSystemEmissionData& data = system.GetEmissionModule().GetEmissionDataRef();
    for (int i = 0; i < 4; ++i)
    {
        // Old slots get times 10 to 13 and counts from 100, far from what the script writes, so
        // kept and overwritten slots can be told apart.
        data.time[i] = 10.0f + i;
        data.cnt[i] = data.cntmax[i] = (uint16_t)(100 + i);
    }
    data.m_BurstCount = 4;
    // Burst i has time i, minimum count i + 1 and maximum count i + 2. The fourth, for example, is
    // time 3 with counts 4 and 5.
    auto bursts = [](uint32_t length) {
        MonoArray* array = mono_array_new(mono_domain_get(), Nested("Burst"), length);
        MonoBurst* elements = static_cast<MonoBurst*>(scripting_array_element_ptr(array, 0, sizeof(MonoBurst)));
        for (uint32_t i = 0; i < length; ++i)
            elements[i] = MonoBurst{(float)i, (uint16_t)(i + 1), (uint16_t)(i + 2)};
        return array;
    };
    struct Case
    {
        int size;
        uint32_t length;
        int stored;
    };
    // The rows build on each other. Size 2 writes slots 0 and 1, size -5 with one element writes
    // slot 0, size 10 with six elements is cut to 6 and then to 4, and size 0 changes the count
    // alone.
    for (const Case& c : std::vector<Case>{{2, 5, 2}, {-5, 1, 1}, {10, 6, 4}, {0, 3, 0}})
    {
        int size = c.size;
        Emission("SetBursts", {self, bursts(c.length), &size});
        EXPECT_EQ(c.stored, Unbox<int>(Emission("GetBurstCount", {self}))) << c.size << " of " << c.length;
        if (c.size == 2)
        {
            // Must be checked right after the first row, since the third overwrites all four
            // slots. Times 0 and 1 are new, 12 and 13 are the old values of slots 2 and 3.
            EXPECT_EQ((std::vector<float>{0.0f, 1.0f, 12.0f, 13.0f}),
                      (std::vector<float>{data.time[0], data.time[1], data.time[2], data.time[3]}));
        }
    }
    // The size-0 write left every value; the size-2 write kept slots 2 and 3
    // until the size-10 write replaced all four.
    EXPECT_FLOAT_EQ(3.0f, data.time[3]);
    // The fourth script burst has index 3, so its maximum count is 3 + 2.
    EXPECT_EQ(5, data.cntmax[3]);

    // Three bursts are stored so that an array of one is the smaller bound. A null array reads
    // none and doesn't raise.
    int size = 3;
    Emission("SetBursts", {self, bursts(3), &size});
    MonoArray* one = mono_array_new(mono_domain_get(), Nested("Burst"), 1);
    EXPECT_EQ(1, Unbox<int>(Emission("GetBursts", {self, one})));
    EXPECT_EQ(0, Unbox<int>(Emission("GetBursts", {self, nullptr})));
}

// Rates written from script read back as written: constants, two constants
// scaled by the larger (at least 0.001); a missing native curve raises and
// keeps the old rate.
TEST_F(ParticleSystemCallTest, RateCurvesWriteAndReadBack)
{
    ParticleSystem& system = NewSystem();
    MonoObject* self = Wrap(&system);
    // Refers to the native rate itself, so its mode and scale can be checked after each script
    // write.
    const MinMaxCurve& rate = system.GetEmissionModule().GetEmissionDataRef().rate;
    struct Case
    {
        int mode;
        float min, max;
        float wantScalar;
        float readMin, readMax;
    };
    // In mode 0 the lower constant is ignored: 7 goes in and 0 comes back. In mode 3 the scale is
    // the larger constant, 6 in the second row. In the third the larger is 0.0005, so the scale
    // becomes 0.001, yet both constants still read back as given.
    for (const Case& c : std::vector<Case>{{0, 7.0f, -1.5f, -1.5f, 0.0f, -1.5f},
                                           {3, 3.0f, 6.0f, 6.0f, 3.0f, 6.0f},
                                           {3, -2.0f, 0.0005f, 0.001f, -2.0f, 0.0005f}})
    {
        MonoMinMaxCurve script = {};
        script.mode = c.mode;
        script.constantMin = c.min;
        script.constantMax = c.max;
        Emission("SetRate", {self, &script});
        EXPECT_EQ(c.mode, rate.minMaxState);
        EXPECT_FLOAT_EQ(c.wantScalar, rate.scalar);
        MonoMinMaxCurve back = {};
        // An impossible mode to begin with, so a getter that wrote nothing would be noticed.
        back.mode = -1;
        Emission("GetRate", {self, &back});
        EXPECT_EQ(c.mode, back.mode);
        // Compared with a tolerance because the constants pass through the scale on the way in and
        // out, which can cost a rounding step.
        EXPECT_NEAR(c.readMin, back.constantMin, 1e-6f) << c.min;
        EXPECT_NEAR(c.readMax, back.constantMax, 1e-6f) << c.max;
    }

    MonoMinMaxCurve curve = {};
    // Mode 1 needs a curve and none is set, so the write is refused.
    curve.mode = 1;
    curve.curveMultiplier = 2.0f;
    MonoObject* exception = nullptr;
    Emission("SetRate", {self, &curve}, &exception);
    EXPECT_EQ("ArgumentNullException", ClassOf(exception));
    // Mode 3 and scale 0.001 are what the last row of the table left. Seeing them again shows that
    // the curve is checked before anything is stored; changing that row means changing these
    // values.
    EXPECT_EQ(3, rate.minMaxState);
    EXPECT_FLOAT_EQ(0.001f, rate.scalar);
}

// Module setters take the system off the procedural path until it plays
// again; a destroyed system is ignored without an exception.
TEST_F(ParticleSystemCallTest, ModuleSettersInvalidateAndIgnoreDestroyedSystems)
{
    ParticleSystem& system = NewSystem();
    MonoObject* self = Wrap(&system);
    // Play clears the flag. The assertion after it makes sure that a later true comes from the
    // setter.
    system.Play();
    ASSERT_FALSE(system.GetState().invalidateProcedural);
    unsigned char on = 1;
    Emission("SetEnabled", {self, &on});
    EXPECT_TRUE(system.GetState().invalidateProcedural);
    EXPECT_TRUE(Unbox<bool>(Emission("GetEnabled", {self})));
    system.Play();
    EXPECT_FALSE(system.GetState().invalidateProcedural);

    DestroySystemObject(system);
    int type = 1;
    // No exception slot is passed to the calls from here on, so a raise on the destroyed system
    // would fail the test.
    Emission("SetType", {self, &type});
    Emission("SetEnabled", {self, &on});
    EXPECT_EQ(0, Unbox<int>(Emission("GetType", {self})));
    EXPECT_FALSE(Unbox<bool>(Emission("GetEnabled", {self})));
    EXPECT_EQ(0, Unbox<int>(Emission("GetBurstCount", {self})));
    MonoMinMaxCurve back = {};
    // For a destroyed system GetRate leaves the caller's record as it was, so the 7 survives. The
    // box and range getters differ: they write zeros.
    back.mode = 7;
    Emission("GetRate", {self, &back});
    EXPECT_EQ(7, back.mode);
}

// Collider lookups: only colliders pass the collider test, any object the
// component one; the event reads raise for a destroyed system or a null
// game object and bound the copy by the array.
TEST_F(ParticleSystemCallTest, CollisionLookupsAndEventReads)
{
    ParticleSystem& system = NewSystem();
    MonoObject* self = Wrap(&system);
    Transform* transform = system.GetGameObject().QueryComponentTransform();
    // A transform is a component but not a collider, so the same ID tells the two lookups apart.
    // ID 0 belongs to no object, and both return null for it.
    int transformID = transform->GetInstanceID();
    int none = 0;
    EXPECT_EQ(nullptr, Call("ParticleCollisionEvent", nullptr, "InstanceIDToCollider", {&transformID}));
    // Compares wrapper pointers: the lookup must return the transform's existing managed object
    // and not a second one.
    EXPECT_EQ(Wrap(transform), Call("ParticleCollisionEvent", nullptr, "InstanceIDToColliderComponent", {&transformID}));
    EXPECT_EQ(nullptr, Call("ParticleCollisionEvent", nullptr, "InstanceIDToCollider", {&none}));
    EXPECT_EQ(nullptr, Call("ParticleCollisionEvent", nullptr, "InstanceIDToColliderComponent", {&none}));

    MonoObject* gameObject = Wrap(&system.GetGameObject());
    MonoClass* eventClass = TestClass("OrvelEngine", "ParticleCollisionEvent");
    ASSERT_NE(nullptr, eventClass);
    // There is room for three events, but nothing has collided, so 0 is copied. A null array gives
    // 0 as well, without an exception.
    MonoArray* events = mono_array_new(mono_domain_get(), eventClass, 3);
    EXPECT_EQ(0, Unbox<int>(Call("ParticleSystemExtensionsImpl", nullptr, "GetCollisionEvents", {self, gameObject, events})));
    EXPECT_EQ(0, Unbox<int>(Call("ParticleSystemExtensionsImpl", nullptr, "GetCollisionEvents", {self, gameObject, nullptr})));
    EXPECT_EQ(0, Unbox<int>(Call("ParticleSystemExtensionsImpl", nullptr, "GetSafeCollisionEventSize", {self})));

    MonoObject* exception = nullptr;
    // The array is valid and the system is alive, so the null game object is the one reason to
    // raise.
    Call("ParticleSystemExtensionsImpl", nullptr, "GetCollisionEvents", {self, nullptr, events}, &exception);
    EXPECT_EQ("NullReferenceException", ClassOf(exception));
    DestroySystemObject(system);
    Call("ParticleSystemExtensionsImpl", nullptr, "GetSafeCollisionEventSize", {self}, &exception);
    EXPECT_EQ("NullReferenceException", ClassOf(exception));
}

// Shape values go to their fields as given and take the system off the
// procedural path; a destroyed system is ignored and reads as zero.
TEST_F(ParticleSystemCallTest, ShapeValuesStoreAsGivenAndDestroyedSystemsReadZero)
{
    ParticleSystem& system = NewSystem();
    MonoObject* self = Wrap(&system);
    const ShapeModule& shape = system.GetShapeModule();
    // Values no sensible shape has, chosen so that clamping or checking in a setter would show:
    // -7.5 as a radius or arc, 1234 as a shape type.
    float value = -7.5f;
    int number = 1234;
    unsigned char on = 1;
    struct Case
    {
        const char* name;
        void* value;
        // Run after the setter. The lambdas hold the shape by reference and so see the new value.
        std::function<bool()> stored;
    };
    const std::vector<Case> cases = {
        {"Radius", &value, [&] { return shape.radius == -7.5f; }},
        {"Angle", &value, [&] { return shape.angle == -7.5f; }},
        {"Length", &value, [&] { return shape.length == -7.5f; }},
        {"Arc", &value, [&] { return shape.arc == -7.5f; }},
        {"NormalOffset", &value, [&] { return shape.m_MeshNormalOffset == -7.5f; }},
        {"ShapeType", &number, [&] { return shape.type == 1234; }},
        {"MeshShapeType", &number, [&] { return shape.placementMode == 1234; }},
        {"MeshMaterialIndex", &number, [&] { return shape.m_MeshMaterialIndex == 1234; }},
        {"RandomDirection", &on, [&] { return shape.randomDirection; }},
        {"UseMeshColors", &on, [&] { return shape.m_UseMeshColors; }},
        {"UseMeshMaterialIndex", &on, [&] { return shape.m_UseMeshMaterialIndex; }},
        {"Enabled", &on, [&] { return shape.enabled; }},
    };
    for (const Case& c : cases)
    {
        // Play before each case clears the flag again, so each setter has to set it by itself and
        // can't profit from the one before.
        system.Play();
        ASSERT_FALSE(system.GetState().invalidateProcedural);
        // The method name is built from the case's name, so a row needs the managed name without
        // Set and the check of its native field.
        Module("ShapeModule", (std::string("Set") + c.name).c_str(), {self, c.value});
        EXPECT_TRUE(c.stored()) << c.name;
        EXPECT_TRUE(system.GetState().invalidateProcedural) << c.name;
    }
    EXPECT_FLOAT_EQ(-7.5f, Unbox<float>(Module("ShapeModule", "GetRadius", {self})));
    EXPECT_EQ(1234, Unbox<int>(Module("ShapeModule", "GetMeshShapeType", {self})));

    Vector3f box(1.0f, 2.0f, 3.0f);
    // The vector is passed by address, and its x, y and z land in three separate float fields.
    Module("ShapeModule", "INTERNAL_CALL_SetBox", {self, &box});
    EXPECT_EQ((std::vector<float>{1.0f, 2.0f, 3.0f}), (std::vector<float>{shape.boxX, shape.boxY, shape.boxZ}));

    // Object references: the instance ID, 0 for null, read back as the wrapper.
    MonoObject* transform = Wrap(system.GetGameObject().QueryComponentTransform());
    // A transform stands in for a mesh here: the setter stores the instance ID of whatever object
    // it is given and does not check its type.
    Module("ShapeModule", "SetMesh", {self, transform});
    EXPECT_EQ(system.GetGameObject().QueryComponentTransform()->GetInstanceID(), shape.m_Mesh.GetInstanceID());
    Module("ShapeModule", "SetMesh", {self, nullptr});
    EXPECT_EQ(0, shape.m_Mesh.GetInstanceID());
    EXPECT_EQ(nullptr, Module("ShapeModule", "GetMesh", {self}));

    DestroySystemObject(system);
    // The slot is passed so the test can state outright that nothing was raised.
    MonoObject* exception = nullptr;
    Module("ShapeModule", "SetArc", {self, &value}, &exception);
    EXPECT_EQ(nullptr, exception);
    // Filled with nines so that the zeros can only have been written by the getter.
    Vector3f read(9.0f, 9.0f, 9.0f);
    Module("ShapeModule", "INTERNAL_CALL_GetBox", {self, &read});
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), read);
    EXPECT_FLOAT_EQ(0.0f, Unbox<float>(Module("ShapeModule", "GetArc", {self})));
    EXPECT_FALSE(Unbox<bool>(Module("ShapeModule", "GetEnabled", {self})));
}

// Every curve accessor of the motion modules writes its own field and reads
// it back; a two-curve write without its lower curve raises naming it.
TEST_F(ParticleSystemCallTest, MotionModuleCurvesReachTheirFields)
{
    ParticleSystem& system = NewSystem();
    MonoObject* self = Wrap(&system);
    struct Case
    {
        const char* module;
        const char* name;
        // A reference to the native curve, so one loop can check a different module field for each
        // row.
        const MinMaxCurve& field;
    };
    const std::vector<Case> cases = {
        {"VelocityOverLifetimeModule", "X", system.GetVelocityModule().x},
        {"VelocityOverLifetimeModule", "Z", system.GetVelocityModule().z},
        {"LimitVelocityOverLifetimeModule", "Y", system.GetClampVelocityModule().y},
        {"LimitVelocityOverLifetimeModule", "Magnitude", system.GetClampVelocityModule().magnitude},
        {"InheritVelocityModule", "Curve", system.GetInheritVelocityModule().m_Curve},
        {"ForceOverLifetimeModule", "Y", system.GetForceModule().y},
    };
    // Grows by one per row, so no two rows write the same pair: the first uses -1 and 2, the sixth
    // -6 and 12. A setter that wrote another row's field would leave the wrong numbers.
    float next = 1.0f;
    for (const Case& c : cases)
    {
        MonoMinMaxCurve script = {};
        script.mode = 3;
        script.constantMin = -next;
        script.constantMax = 2.0f * next;
        Module(c.module, (std::string("Set") + c.name).c_str(), {self, &script});
        EXPECT_EQ(3, c.field.minMaxState) << c.module << "." << c.name;
        // The larger constant is always 2 * next here and becomes the scale; the lower one is
        // checked through the getter.
        EXPECT_FLOAT_EQ(2.0f * next, c.field.scalar) << c.module << "." << c.name;
        MonoMinMaxCurve back = {};
        Module(c.module, (std::string("Get") + c.name).c_str(), {self, &back});
        EXPECT_NEAR(-next, back.constantMin, 1e-5f) << c.module << "." << c.name;
        EXPECT_NEAR(2.0f * next, back.constantMax, 1e-5f) << c.module << "." << c.name;
        next += 1.0f;
    }

    MonoMinMaxCurve twoCurves = {};
    // Mode 2 needs two curves and both are null. The parameter name below shows that the lower
    // curve is checked first.
    twoCurves.mode = 2;
    MonoObject* exception = nullptr;
    Module("ForceOverLifetimeModule", "SetX", {self, &twoCurves}, &exception);
    ASSERT_EQ("ArgumentNullException", ClassOf(exception));
    MonoMethod* paramName = nullptr;
    // ParamName is declared on a base class of the raised exception, and Mono's lookup searches
    // one class at a time, so the loop climbs through the parents until it finds the getter.
    for (MonoClass* klass = mono_object_get_class(exception); klass != nullptr && paramName == nullptr;
         klass = mono_class_get_parent(klass))
        paramName = mono_class_get_method_from_name(klass, "get_ParamName", 0);
    ASSERT_NE(nullptr, paramName);
    MonoString* parameter = (MonoString*)mono_runtime_invoke(paramName, exception, nullptr, nullptr);
    ASSERT_NE(nullptr, parameter);
    // Mono allocates this UTF-8 copy for the caller, so it must be released with mono_free after
    // the comparison.
    char* text = mono_string_to_utf8(parameter);
    EXPECT_STREQ("curveMin", text);
    mono_free(text);
    // Still mode 0, the field's value before the refused write.
    EXPECT_EQ(0, system.GetForceModule().x.minMaxState);

    // Plain values beside the curves: each is set from script and checked in the native module.
    float dampen = 0.25f;
    unsigned char on = 1;
    Module("LimitVelocityOverLifetimeModule", "SetDampen", {self, &dampen});
    Module("ForceOverLifetimeModule", "SetRandomized", {self, &on});
    EXPECT_FLOAT_EQ(0.25f, system.GetClampVelocityModule().dampen);
    EXPECT_TRUE(system.GetForceModule().randomizePerFrame);
    EXPECT_TRUE(Unbox<bool>(Module("ForceOverLifetimeModule", "GetRandomized", {self})));
}

// Colours from script become bytes channel by channel (negatives 0, above 1
// 255, else rounded) and read back as the bytes / 255; a gradient mode
// without its native gradient raises naming it and keeps the old colours.
TEST_F(ParticleSystemCallTest, ColourGradientsConvertChannelsAndRanges)
{
    ParticleSystem& system = NewSystem();
    MonoObject* self = Wrap(&system);
    const MinMaxGradient& colour = system.GetColorModule().gradient;
    MonoMinMaxGradient script = {};
    script.mode = 2;
    // One channel for each rule: 0.2 * 255 is 51, 1.01 is cut to 255, -3 becomes 0, and 0.999 *
    // 255 is 254.745 and rounds to 255.
    script.colorMin = ColorRGBAf(0.2f, 1.01f, -3.0f, 0.999f);
    script.colorMax = ColorRGBAf(0.5f, 1.0f, 0.0f, 1.5f);
    Module("ColorOverLifetimeModule", "SetColor", {self, &script});
    EXPECT_EQ(ColorRGBA32(51, 255, 0, 255), colour.minColor);
    // 0.5 * 255 is 127.5 and rounds up to 128. Reading back therefore gives 128 / 255, about
    // 0.502, and not the 0.5 that was written.
    EXPECT_EQ(ColorRGBA32(128, 255, 0, 255), colour.maxColor);
    MonoMinMaxGradient back = {};
    Module("ColorOverLifetimeModule", "GetColor", {self, &back});
    EXPECT_EQ(2, back.mode);
    EXPECT_FLOAT_EQ(51.0f / 255.0f, back.colorMin.r);
    EXPECT_FLOAT_EQ(128.0f / 255.0f, back.colorMax.r);

    MonoMinMaxGradient gradient = {};
    // Mode 1 asks for a gradient and the record has none, so the mode must not reach the module.
    gradient.mode = 1;
    MonoObject* exception = nullptr;
    Module("ColorBySpeedModule", "SetColor", {self, &gradient}, &exception);
    EXPECT_EQ("ArgumentNullException", ClassOf(exception));
    EXPECT_NE(1, system.GetColorBySpeedModule().gradient.minMaxState);

    Vector2f range(2.0f, 7.0f);
    Module("SizeBySpeedModule", "INTERNAL_CALL_SetRange", {self, &range});
    EXPECT_EQ(range, system.GetSizeBySpeedModule().range);
    DestroySystemObject(system);
    // The fives must be overwritten: the range getter writes zeros for a destroyed system and
    // doesn't raise.
    Vector2f read(5.0f, 5.0f);
    Module("SizeBySpeedModule", "INTERNAL_CALL_GetRange", {self, &read});
    EXPECT_EQ(Vector2f(0.0f, 0.0f), read);
}

// Plane slots clamp their index and raise for a destroyed system; the count
// of slots needs no system; sub-emitter slots take 0 or 1 only and leave the
// procedural path alone; the cycle count is stored as a float and read back
// truncated.
TEST_F(ParticleSystemCallTest, PlaneSubEmitterAndCycleCountRules)
{
    ParticleSystem& system = NewSystem();
    ParticleSystem& other = NewSystem("Other");
    MonoObject* self = Wrap(&system);
    const CollisionModule& collision = system.GetCollisionModule();
    MonoObject* transform = Wrap(system.GetGameObject().QueryComponentTransform());
    const int transformID = system.GetGameObject().QueryComponentTransform()->GetInstanceID();
    struct PlaneCase
    {
        int index;
        int slot;
    };
    // Six slots, so the index is held to 0 to 5: -1 and -3 go to slot 0, 6 and 9 to slot 5, and 2
    // stays. The getter gets the same raw index and must clamp alike to find the transform again.
    for (const PlaneCase& c : std::vector<PlaneCase>{{-1, 0}, {6, 5}, {-3, 0}, {9, 5}, {2, 2}})
    {
        int index = c.index;
        Module("CollisionModule", "SetPlane", {self, &index, transform});
        EXPECT_EQ(transformID, collision.m_Primitives[c.slot].GetInstanceID()) << c.index;
        EXPECT_EQ(transform, Module("CollisionModule", "GetPlane", {self, &index})) << c.index;
    }
    // Passing null for the system shows that the count is a constant and not read from an object.
    EXPECT_EQ(6, Unbox<int>(Module("CollisionModule", "GetMaxPlaneCount", {nullptr})));

    // Clears the flag so the check after SetBirth can show that this setter, unlike the shape and
    // emission ones, leaves it clear.
    system.Play();
    int first = 0;
    Module("SubEmittersModule", "SetBirth", {self, &first, Wrap(&other)});
    EXPECT_EQ(other.GetInstanceID(), system.GetSubModule().subEmitterBirth.GetInstanceID());
    EXPECT_FALSE(system.GetState().invalidateProcedural);
    EXPECT_EQ(Wrap(&other), Module("SubEmittersModule", "GetBirth", {self, &first}));
    // Index 2 is the first past the two slots. It raises rather than clamping as the planes do,
    // and both death slots must stay empty.
    int outside = 2;
    MonoObject* exception = nullptr;
    Module("SubEmittersModule", "SetDeath", {self, &outside, Wrap(&other)}, &exception);
    EXPECT_EQ("ArgumentOutOfRangeException", ClassOf(exception));
    EXPECT_EQ(0, system.GetSubModule().subEmitterDeath.GetInstanceID());
    EXPECT_EQ(0, system.GetSubModule().subEmitterDeath1.GetInstanceID());

    int cycles = 7;
    Module("TextureSheetAnimationModule", "SetCycleCount", {self, &cycles});
    EXPECT_FLOAT_EQ(7.0f, system.GetUVModule().cycles);
    // Set natively, because the script setter takes whole numbers only. -1.5 reads as -1, which
    // shows truncation toward zero; rounding down would give -2.
    system.GetUVModule().cycles = -1.5f;
    EXPECT_EQ(-1, Unbox<int>(Module("TextureSheetAnimationModule", "GetCycleCount", {self})));

    ParticleSystemParticle particle = ParticleSystemParticle();
    particle.size = 0.75f;
    particle.color = ColorRGBA32(1, 2, 3, 4);
    particle.lifetime = particle.startLifetime = 1.0f;
    // With both size modules off nothing alters the size, so the current size must equal the 0.75
    // in the record.
    system.GetSizeModule().enabled = false;
    system.GetSizeBySpeedModule().enabled = false;
    EXPECT_FLOAT_EQ(0.75f, Unbox<float>(Module("Particle", "GetCurrentSize", {self, &particle})));

    DestroySystemObject(system);
    // With the system destroyed, these three calls raise where the shape and emission methods
    // return zero or do nothing. The plane count still answers 6.
    int index = 0;
    Module("CollisionModule", "SetPlane", {self, &index, transform}, &exception);
    EXPECT_EQ("NullReferenceException", ClassOf(exception));
    Module("SubEmittersModule", "GetBirth", {self, &first}, &exception);
    EXPECT_EQ("NullReferenceException", ClassOf(exception));
    Module("Particle", "GetCurrentSize", {self, &particle}, &exception);
    EXPECT_EQ("NullReferenceException", ClassOf(exception));
    EXPECT_EQ(6, Unbox<int>(Module("CollisionModule", "GetMaxPlaneCount", {self})));
}

// Reads wait for the update jobs too: a module getter, a renderer getter, a
// particle's current size and the collision-event size each finish the jobs
// in flight before they look.
TEST_F(ParticleSystemCallTest, ReadsFinishTheJobsInFlight)
{
    ParticleSystem& system = NewSystem();
    ParticleSystemRenderer& renderer = RendererOf(system);
    MonoObject* self = Wrap(&system);
    MonoObject* rendererSelf = Wrap(&renderer);
    ParticleSystemParticle particle = ParticleSystemParticle();
    system.Play();
    // Leaves the frame's jobs outstanding after BeginUpdateAll, so needSync stays set until
    // something waits for them. That makes the wait visible without worker threads.
    recorded.runJobs = false;
    SetDelta(0.1f);
    struct Case
    {
        const char* what;
        std::function<void()> read;
    };
    // One read from each group of bindings. The results are ignored; what counts is whether the
    // call cleared needSync.
    const std::vector<Case> cases = {
        {"ShapeModule.GetRadius", [&] { Module("ShapeModule", "GetRadius", {self}); }},
        {"EmissionModule.GetBurstCount", [&] { Module("EmissionModule", "GetBurstCount", {self}); }},
        {"ParticleSystemRenderer.get_lengthScale", [&] { Call("ParticleSystemRenderer", rendererSelf, "get_lengthScale"); }},
        {"Particle.GetCurrentSize", [&] { Module("Particle", "GetCurrentSize", {self, &particle}); }},
        {"GetSafeCollisionEventSize",
         [&] { Call("ParticleSystemExtensionsImpl", nullptr, "GetSafeCollisionEventSize", {self}); }},
    };
    for (const Case& c : cases)
    {
        // Each case gets its own frame, because the first read finishes the jobs and a second one
        // in the same frame would find nothing to wait for.
        ParticleSystem::BeginUpdateAll();
        // Guards the check after the read: if no jobs were pending, a false needSync would prove
        // nothing.
        ASSERT_TRUE(gParticleSystemManager->needSync) << c.what;
        c.read();
        EXPECT_FALSE(gParticleSystemManager->needSync) << c.what;
        ParticleSystem::EndUpdateAll();
    }
}

// Script calls made while the frame's update jobs run on worker threads: each
// call waits for them before it reads or writes a system, so the jobs and the
// calls never touch a system at the same time (the ThreadSanitizer tree
// reports any that does). Every call is the frame's first in turn.
TEST_F(ParticleSystemCallTest, ScriptCallsWhileUpdateJobsRunWaitForThem)
{
    ScopedJobQueue workers(3);
    // Puts the real scheduling and fence functions in place of the ones the fixture uses, so the
    // jobs run on the workers while the test thread makes its calls.
    gParticleSystemJobCalls.scheduleDifferentJobsConcurrent = &ScheduleDifferentJobsConcurrent;
    gParticleSystemJobCalls.completeFence = &CompleteFenceInternal;
    const int kMaxParticles = 3000;
    std::vector<ParticleSystem*> systems;
    std::vector<MonoObject*> selves, rendererSelves;
    for (int i = 0; i < 4; ++i)
    {
        ParticleSystem& system = NewSystem();
        system.SetMaxNumParticles(kMaxParticles);
        // At 40000 per second and 0.02 s per frame about 800 particles come per frame, so an
        // untouched system reaches the cap of 3000 in about four frames. The test covers 0.64 s,
        // well below the lifetime of 5 s, so they don't run out by age.
        system.SetEmissionRate(40000.0f);
        system.SetStartLifeTime(5.0f);
        // The enabled modules give the jobs work on each particle, which lengthens the time in
        // which a call that didn't wait would overlap them.
        system.GetVelocityModule().enabled = true;
        system.GetSizeModule().enabled = true;
        system.GetColorModule().enabled = true;
        system.GetRotationModule().enabled = true;
        system.Play();
        systems.push_back(&system);
        selves.push_back(Wrap(&system));
        rendererSelves.push_back(Wrap(&RendererOf(system)));
    }
    // As long as the particle cap, so GetParticles is never cut short by the array and its result
    // must equal the particle count. The cases share this one array.
    MonoArray* particles = Particles((uint32_t)kMaxParticles);
    ParticleSystemParticle particle = ParticleSystemParticle();
    float radius = 0.5f;
    float length = 2.0f;
    struct Case
    {
        const char* what;
        std::function<void(MonoObject*, MonoObject*)> call;
    };
    const std::vector<Case> cases = {
        {"ShapeModule.SetRadius", [&](MonoObject* self, MonoObject*) { Module("ShapeModule", "SetRadius", {self, &radius}); }},
        {"ShapeModule.GetRadius", [&](MonoObject* self, MonoObject*) { Module("ShapeModule", "GetRadius", {self}); }},
        {"GetParticles",
         [&](MonoObject* self, MonoObject*) {
             // Copy and count are taken in two calls. They agree only if the jobs are finished
             // before the first, since a job still emitting would change the count between them.
             const int copied = Unbox<int>(System(self, "GetParticles", {particles}));
             EXPECT_EQ(copied, Unbox<int>(System(self, "get_particleCount")));
         }},
        {"SetParticles",
         [&](MonoObject* self, MonoObject*) {
             // Writes back the first half of what was read, so this call both reads and resizes
             // the arrays the jobs work on. Emission fills the store again in later frames.
             int size = Unbox<int>(System(self, "GetParticles", {particles})) / 2;
             System(self, "SetParticles", {particles, &size});
         }},
        {"set_startSpeed", [&](MonoObject* self, MonoObject*) { System(self, "set_startSpeed", {&radius}); }},
        {"Particle.GetCurrentSize", [&](MonoObject* self, MonoObject*) { Module("Particle", "GetCurrentSize", {self, &particle}); }},
        {"ParticleSystemRenderer.set_lengthScale",
         [&](MonoObject*, MonoObject* renderer) { Call("ParticleSystemRenderer", renderer, "set_lengthScale", {&length}); }},
        {"GetSafeCollisionEventSize",
         [&](MonoObject* self, MonoObject*) { Call("ParticleSystemExtensionsImpl", nullptr, "GetSafeCollisionEventSize", {self}); }},
    };
    // Eight cases give 32 frames, so each case is the first call of a frame four times.
    for (int frame = 0; frame < 4 * (int)cases.size(); ++frame)
    {
        SetDelta(0.02f);
        ParticleSystem::BeginUpdateAll();
        ASSERT_TRUE(gParticleSystemManager->needSync);
        // An empty fence would mean the work was already done on this thread, and then no overlap
        // could happen.
        ASSERT_FALSE(gParticleSystemManager->jobsFence.IsEmpty()) << "the jobs went to the workers";
        for (size_t k = 0; k < cases.size(); ++k)
        {
            // The list is rotated by the frame number: frame 9 starts with case 1 and ends with
            // case 0, on system 1. The position matters because the first call is the one that
            // meets running jobs.
            const Case& c = cases[(frame + k) % cases.size()];
            const size_t s = (size_t)frame % systems.size();
            c.call(selves[s], rendererSelves[s]);
            // For the first call this shows that it waited; for the later ones, that they started
            // no new work which would need a wait.
            EXPECT_FALSE(gParticleSystemManager->needSync) << c.what;
        }
        ParticleSystem::EndUpdateAll();
    }
    // The counts below are read natively, not through a script call that waits, so the jobs are
    // finished here first.
    ParticleSystem::SyncJobs();
    // The repeated halving must not have emptied a system: emission has to have gone on in each of
    // them.
    for (ParticleSystem* system : systems)
        EXPECT_GT(system->GetParticleCount(), 0u);
}
