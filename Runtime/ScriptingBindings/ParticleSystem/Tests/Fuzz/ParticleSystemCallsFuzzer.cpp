// Fuzz entry of the particle system's internal calls as scripts make them,
// with the scripting runtime started: the input is a list of calls, each one
// byte choosing the call and then its arguments' bytes (array lengths, sizes,
// counts, curve and emission records, particle records, floats, indices), made
// on one particle system with a renderer (at most 200 particles) through the
// managed methods.
// Properties: no crash, hang or read outside the managed arrays given; a call
// either completes or raises a managed exception; after every call the store's
// arrays have one length, GetParticles and GetBursts return no more than their
// array holds (and at most four bursts), and the emission module holds at most
// four.
// Simulation times are taken modulo 8 seconds (a script's long Simulate is its
// own frame budget, not a fault), emission counts modulo 4096; the bools of an
// emission record are 0 or 1, as C# writes them.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemScriptValues.h"
#include "Runtime/ParticleSystem/Tests/Fuzz/ParticleFuzzReader.h"

namespace
{
// The store is capped at 200 while arrays for GetParticles go up to 299 elements, so the copy
// meets both bounds: an array shorter than the store and a store shorter than the array.
const int kFuzzMaxParticles = 200;
const uint32_t kFuzzMaxArray = 300;

// Aborts instead of returning an error, so a broken property ends the process as a crash does. It
// is a plain function, not an assert, and so also works in builds that compile asserts out.
void Check(bool condition, const char* what)
{
    if (condition)
        return;
    fprintf(stderr, "particle call property broken: %s\n", what);
    abort();
}

/// The managed ParticleSystem's nested class of that name.
MonoClass* NestedClass(const char* name)
{
    MonoClass* owner = TestClass("OrvelEngine", "ParticleSystem");
    // Mono keeps its place in the nested types through this pointer. It must start null and stay
    // the same variable over the whole loop, or the walk would begin again at the first type.
    void* iterator = nullptr;
    while (MonoClass* nested = owner ? mono_class_get_nested_types(owner, &iterator) : nullptr)
        if (std::string(mono_class_get_name(nested)) == name)
            return nested;
    // A missing owner and an unknown name both end here as null. Fixture() checks the results
    // together, so neither goes further.
    return nullptr;
}

// Class pointers looked up once and then shared by all inputs. Mono owns the classes; the fixture
// frees nothing.
struct CallsFixture
{
    MonoClass* system = nullptr;
    MonoClass* renderer = nullptr;
    MonoClass* emission = nullptr;
    MonoClass* shape = nullptr;
    MonoClass* collision = nullptr;
    MonoClass* subEmitters = nullptr;
    MonoClass* sheet = nullptr;
    MonoClass* burst = nullptr;
    MonoClass* particle = nullptr;
};

const CallsFixture& Fixture()
{
    // The static's initialiser runs once per process, on the first call, so the runtime is started
    // once and not per input. Later calls return the same filled record.
    static CallsFixture fixture = [] {
        if (!StartManagedTestRuntime())
        {
            // Without the runtime no managed method can be called, so going on would test nothing.
            // Aborting makes a broken setup visible.
            fprintf(stderr, "the scripting runtime did not start\n");
            abort();
        }
        // Comes after the runtime start, which it depends on, and before the first wrapper is
        // requested in the fuzz entry.
        if (ScriptingManager* scripting = GetScriptingManagerPtr())
            scripting->RebuildClassIDToScriptingClass();
        CallsFixture f;
        f.system = TestClass("OrvelEngine", "ParticleSystem");
        f.renderer = TestClass("OrvelEngine", "ParticleSystemRenderer");
        f.emission = NestedClass("EmissionModule");
        f.shape = NestedClass("ShapeModule");
        f.collision = NestedClass("CollisionModule");
        f.subEmitters = NestedClass("SubEmittersModule");
        f.sheet = NestedClass("TextureSheetAnimationModule");
        f.burst = NestedClass("Burst");
        f.particle = NestedClass("Particle");
        Check(f.system && f.renderer && f.emission && f.shape && f.collision && f.subEmitters && f.sheet && f.burst &&
                  f.particle,
              "the managed particle classes");
        return f;
    }();
    return fixture;
}

/// Invokes a method; a raised managed exception is an accepted outcome.
MonoObject* Invoke(MonoClass* klass, const char* method, MonoObject* self, std::vector<void*> arguments)
{
    // The overload is chosen by name and argument count, so the length of the vector must match
    // the managed declaration. A method that is not found aborts with its name, so a renamed call
    // can't drop out of the fuzzing unnoticed.
    MonoMethod* target = mono_class_get_method_from_name(klass, method, (int)arguments.size());
    Check(target != nullptr, method);
    // Passing this slot makes Mono hand a managed exception back here instead of treating it as
    // unhandled. In the argument list, values go as pointers to them and references as the object
    // pointer itself, with nullptr for a null reference.
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(target, self, arguments.data(), &exception);
    return exception != nullptr ? nullptr : result;
}

// Null stands for a call that raised. With 0 as the fallback, the count checks of the callers then
// hold without a special case.
int UnboxInt(MonoObject* boxed, int otherwise)
{
    return boxed != nullptr ? *static_cast<int*>(mono_object_unbox(boxed)) : otherwise;
}

/// A managed array of value records filled from the input.
MonoArray* FilledArray(MonoClass* klass, uint32_t length, size_t recordSize, ParticleFuzzReader& reader)
{
    MonoArray* array = mono_array_new(mono_domain_get(), klass, length);
    // Elements are addressed with the native record size, so that size must equal the managed
    // element size. For length 0 the loop below doesn't run and the address is not used.
    char* storage = mono_array_addr_with_size(array, (int)recordSize, 0);
    for (uint32_t i = 0; i < length; ++i)
        reader.Take(storage + i * recordSize, recordSize);
    return array;
}

// Runs after each call, whether it completed or raised, so a call that fails halfway must still
// leave the parallel arrays equally long.
void CheckStore(const ParticleSystem& system)
{
    const ParticleSystemParticles& ps = system.GetParticles();
    const size_t count = ps.array_size();
    Check(ps.velocity.size() == count && ps.size.size() == count && ps.color.size() == count &&
              ps.randomSeed.size() == count && ps.agePercent.size() == count,
          "the store's arrays have one length");
    Check(system.GetEmissionModule().GetEmissionDataRef().m_BurstCount <= ParticleSystemEmissionData::kMaxNumBursts,
          "at most four bursts");
}

// Takes one call's arguments from the reader and makes the call. The order of the reads in each
// case is the input format: the seed writer below must put the same types in the same order.
void RunCall(uint8_t op, ParticleFuzzReader& reader, ParticleSystem& system, MonoObject* self, MonoObject* renderer)
{
    const CallsFixture& f = Fixture();
    // Any byte is a valid call: 13 and 27 both reach the default case. 256 is not a multiple of
    // 14, so calls 0 to 3 have 19 byte values each and the others 18.
    switch (op % 14)
    {
    case 0:
    {
        // The size is any int and independent of the array's real length of 0 to 8, so negative
        // and too large sizes both occur. The length byte is read before FilledArray takes the
        // records.
        int size = reader.Value<int>();
        MonoArray* bursts = FilledArray(f.burst, reader.Byte() % 9, sizeof(MonoBurst), reader);
        // Module methods are static: the system is their first argument and the invoke target is
        // null.
        Invoke(f.emission, "SetBursts", nullptr, {self, bursts, &size});
        break;
    }
    case 1:
    {
        // Lengths 0 to 8 lie on both sides of the limit of four bursts, so either the array or the
        // limit can be the smaller bound.
        const uint32_t length = reader.Byte() % 9;
        MonoArray* bursts = mono_array_new(mono_domain_get(), f.burst, length);
        const int n = UnboxInt(Invoke(f.emission, "GetBursts", nullptr, {self, bursts}), 0);
        Check(n >= 0 && (uint32_t)n <= length && n <= ParticleSystemEmissionData::kMaxNumBursts, "GetBursts count");
        break;
    }
    case 2:
    {
        // Up to 32 records filled with raw input, so their floats may be NaN, infinite or negative
        // when they enter the store.
        int size = reader.Value<int>();
        MonoArray* records =
            FilledArray(f.particle, reader.Byte() % 33, sizeof(ParticleSystemParticle), reader);
        Invoke(f.system, "SetParticles", self, {records, &size});
        break;
    }
    case 3:
    {
        // Two bytes are read because one could not reach lengths above 255; the modulo gives 0 to
        // 299.
        const uint32_t length = reader.Value<uint16_t>() % kFuzzMaxArray;
        MonoArray* records = mono_array_new(mono_domain_get(), f.particle, length);
        const int n = UnboxInt(Invoke(f.system, "GetParticles", self, {records}), 0);
        Check(n >= 0 && (uint32_t)n <= length && (size_t)n <= system.GetParticleCount(), "GetParticles count");
        break;
    }
    case 4:
    {
        // Curves that name managed curves are refused (none is given here).
        MonoMinMaxCurve curve = reader.Value<MonoMinMaxCurve>();
        // The record was filled from raw bytes, so these two references would point anywhere. They
        // are cleared before the managed side sees them; the mode keeps its input value, even one
        // that needs curves.
        curve.curveMin = nullptr;
        curve.curveMax = nullptr;
        Invoke(f.emission, "SetRate", nullptr, {self, &curve});
        MonoMinMaxCurve back = {};
        // The read is made even when SetRate raised, so it also sees a rate that a refused write
        // left behind.
        Invoke(f.emission, "GetRate", nullptr, {self, &back});
        break;
    }
    case 5:
    {
        // The index goes in unreduced, because the call's own handling of values outside the slots
        // is under test. The null plane is an ordinary null reference.
        int index = reader.Value<int>();
        Invoke(f.collision, "SetPlane", nullptr, {self, &index, nullptr});
        Invoke(f.collision, "GetPlane", nullptr, {self, &index});
        break;
    }
    case 6:
    {
        // The index is read before the byte that picks setter or getter, and both get it
        // unreduced.
        int index = reader.Value<int>();
        if (reader.Byte() & 1)
            Invoke(f.subEmitters, "SetBirth", nullptr, {self, &index, nullptr});
        else
            Invoke(f.subEmitters, "GetBirth", nullptr, {self, &index});
        break;
    }
    case 7:
    {
        int cycles = reader.Value<int>();
        Invoke(f.sheet, "SetCycleCount", nullptr, {self, &cycles});
        Invoke(f.sheet, "GetCycleCount", nullptr, {self});
        break;
    }
    case 8:
    {
        // The mode comes first in the input and the selecting byte second. These are instance
        // methods, so the renderer's wrapper is the target.
        int mode = reader.Value<int>();
        Invoke(f.renderer, reader.Byte() & 1 ? "set_renderMode" : "set_sortMode", renderer, {&mode});
        break;
    }
    case 9:
    {
        int count = reader.Value<int>();
        // Only large positive counts are cut down: 5000 becomes 904, while -3 stays -3 so the
        // negative path is still reached.
        count = count < 0 ? count : count % 4096;
        Invoke(f.system, "INTERNAL_CALL_Emit", nullptr, {self, &count});
        break;
    }
    case 10:
    {
        ParticleSystemEmitParams params = reader.Value<ParticleSystemEmitParams>();
        for (bool* flag : {&params.positionSet, &params.velocitySet, &params.axisOfRotationSet, &params.rotationSet,
                           &params.rotationalSpeedSet, &params.startSizeSet, &params.startColorSet,
                           &params.randomSeedSet, &params.startLifetimeSet})
        {
            // A bool holding a byte other than 0 or 1 can't be read in C++ with a defined result.
            // The raw byte is therefore copied out first and its low bit stored back: 6 gives
            // false, 7 gives true.
            uint8_t byte;
            std::memcpy(&byte, flag, 1);
            *flag = (byte & 1) != 0;
        }
        int count = reader.Value<int>();
        count = count < 0 ? count : count % 4096;
        Invoke(f.system, "Internal_Emit", self, {&params, &count});
        break;
    }
    case 11:
    {
        float t = reader.Value<float>();
        // fmod keeps the sign, so -9.5 becomes -1.5 and negative times still occur. NaN and the
        // infinities bypass it, since fmod would turn an infinity into NaN and lose that case.
        t = std::isfinite(t) ? std::fmod(t, 8.0f) : t;
        bool restart = (reader.Byte() & 1) != 0;
        Invoke(f.system, "Internal_Simulate", self, {&t, &restart});
        break;
    }
    case 12:
    {
        // All of these take one float, so one read and one call serve them. The modulo below must
        // equal the number of names.
        static const char* const kSetters[] = {"set_startSize", "set_startLifetime", "set_startSpeed",
                                               "set_emissionRate", "set_playbackSpeed", "set_startDelay",
                                               "set_gravityModifier", "set_time"};
        const char* setter = kSetters[reader.Byte() % 8];
        float value = reader.Value<float>();
        Invoke(f.system, setter, self, {&value});
        break;
    }
    default:
    {
        // Case 13 of the switch. The value is not limited, so negative radii, huge arcs and NaN
        // reach the shape module.
        static const char* const kShapeSetters[] = {"SetRadius", "SetAngle", "SetArc", "SetLength", "SetNormalOffset"};
        const char* setter = kShapeSetters[reader.Byte() % 5];
        float value = reader.Value<float>();
        Invoke(f.shape, setter, nullptr, {self, &value});
        break;
    }
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Called before the size test and before any object is made, because the wrappers below need
    // the started runtime.
    const CallsFixture& fixture = Fixture();
    (void)fixture;
    // Inputs above 16384 bytes are skipped; together with the limit of 64 calls this bounds the
    // work for one input.
    if (size > (1u << 14))
        return 0;
    // A new object for each input keeps inputs independent, so a failure can be repeated from its
    // bytes alone. The nullptr ends the list of component names.
    Orvel::GameObject& go = CreateGameObject("FuzzCalls", "Transform", "ParticleSystem", nullptr);
    ParticleSystem* system =
        static_cast<ParticleSystem*>(go.QueryComponentExactTypeImplementation(ParticleSystem::GetClassIDStatic()));
    Check(system != nullptr, "a system");
    // The renderer is added only if creating the system didn't already bring one, so there is one
    // to wrap in either case.
    if (go.QueryComponentExactTypeImplementation(ParticleSystemRenderer::GetClassIDStatic()) == nullptr)
        system->AddParticleSystemRenderer();
    Object* renderer = go.QueryComponentExactTypeImplementation(ParticleSystemRenderer::GetClassIDStatic());
    Check(renderer != nullptr, "a system with a renderer");
    // Set before the first call, so that emission from the input is held to the cap from the
    // start.
    system->SetMaxNumParticles(kFuzzMaxParticles);
    MonoObject* self = Scripting::ScriptingWrapperFor(system);
    MonoObject* rendererSelf = Scripting::ScriptingWrapperFor(renderer);
    Check(self != nullptr && rendererSelf != nullptr, "the managed wrappers");

    ParticleFuzzReader reader{data, size};
    // Each round takes at least the call byte, so the loop ends at the end of the input or after
    // 64 calls.
    for (int calls = 0; calls < 64 && !reader.AtEnd(); ++calls)
    {
        RunCall(reader.Byte(), reader, *system, self, rendererSelf);
        CheckStore(*system);
    }
    DestroyObjectHighLevel(&go, true);
    return 0;
}

namespace
{
/// The bytes of a seed: call bytes and their arguments, in order.
struct CallsSeedWriter
{
    dynamic_array<uint8_t> bytes;
    void Put(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i)
            bytes.push_back(b[i]);
    }
    template<class T>
    CallsSeedWriter& Add(const T& value)
    {
        // Copies the value's memory as it lies, which is the form the reader takes back. The type
        // argument decides the width: Add<uint8_t>(0) writes one byte where Add(0) would write a
        // whole int and shift all that follows.
        Put(&value, sizeof(value));
        return *this;
    }
};
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    typedef CallsSeedWriter Writer;
    auto seed = [folder](const char* name, const Writer& w) { FuzzEntrySupport::WriteSeed(folder, name, w.bytes); };

    // Bursts: two of an array of five, a negative size, then read back.
    {
        Writer w;
        // Reads as call 0, size 2, array length 5, then the five records. All five must follow
        // although two are stored, since the array is filled to its length.
        w.Add<uint8_t>(0).Add<int>(2).Add<uint8_t>(5);
        for (int i = 0; i < 5; ++i)
            w.Add(MonoBurst{0.5f * (float)i, (uint16_t)(10 + i), (uint16_t)(12 + i)});
        w.Add<uint8_t>(0).Add<int>(-5).Add<uint8_t>(1).Add(MonoBurst{1.0f, 3, 3});
        // Two GetBursts calls, with arrays of one and of eight: one shorter than the burst limit
        // and one longer.
        w.Add<uint8_t>(1).Add<uint8_t>(1).Add<uint8_t>(1).Add<uint8_t>(8);
        seed("bursts", w);
    }
    // Particles written, emitted, simulated and read back.
    {
        Writer w;
        w.Add<uint8_t>(2).Add<int>(-1).Add<uint8_t>(3);
        for (int i = 0; i < 3; ++i)
        {
            ParticleSystemParticle particle = ParticleSystemParticle();
            particle.position = Vector3f((float)i, 1.0f, 0.0f);
            particle.size = 1.0f;
            particle.lifetime = 2.0f;
            particle.startLifetime = 3.0f;
            w.Add(particle);
        }
        w.Add<uint8_t>(9).Add<int>(40);
        w.Add<uint8_t>(11).Add<float>(1.5f).Add<uint8_t>(0);
        // A length of 250 exceeds the cap of 200 particles, so this read is bounded by the store;
        // the later one with length 1 is bounded by the array.
        w.Add<uint8_t>(3).Add<uint16_t>(250);
        w.Add<uint8_t>(11).Add<float>(3.0f).Add<uint8_t>(1);
        w.Add<uint8_t>(3).Add<uint16_t>(1);
        seed("particles", w);
    }
    // Script emission with some of the record's values set.
    {
        Writer w;
        ParticleSystemEmitParams params = ParticleSystemEmitParams();
        params.particle.position = Vector3f(1.0f, 2.0f, 3.0f);
        params.particle.size = 0.5f;
        params.particle.lifetime = 1.0f;
        params.particle.startLifetime = 1.0f;
        params.positionSet = true;
        params.startSizeSet = true;
        params.startLifetimeSet = true;
        // Asks for 250 particles where the cap is 200; the read after it uses 299, the longest
        // array the modulo lets through.
        w.Add<uint8_t>(10).Add(params).Add<int>(250);
        w.Add<uint8_t>(3).Add<uint16_t>(299);
        seed("emit-params", w);
    }
    // Curves, planes, sub-emitters, cycles, renderer modes and settings with odd values.
    {
        Writer w;
        // Mode 3 with constants -2 and 0.0005, a larger value below the smallest scale of 0.001.
        // The next seed line has mode 2, which needs curves, with both curves null.
        w.Add<uint8_t>(4).Add(MonoMinMaxCurve{3, 1.0f, nullptr, nullptr, -2.0f, 0.0005f});
        w.Add<uint8_t>(4).Add(MonoMinMaxCurve{2, 1.0f, nullptr, nullptr, 0.0f, 0.0f});
        // Indices -1 and 6 are the nearest ones outside the six plane slots. The sub-emitter index
        // 2 is likewise the first past its two slots.
        w.Add<uint8_t>(5).Add<int>(-1);
        w.Add<uint8_t>(5).Add<int>(6);
        w.Add<uint8_t>(6).Add<int>(2).Add<uint8_t>(1);
        w.Add<uint8_t>(7).Add<int>(-7);
        // 131076 is 2 * 65536 + 4, so its low 16 bits are 4. The final byte 1 picks
        // set_renderMode.
        w.Add<uint8_t>(8).Add<int>(131076).Add<uint8_t>(1);
        w.Add<uint8_t>(12).Add<uint8_t>(0).Add<float>(std::nanf(""));
        w.Add<uint8_t>(12).Add<uint8_t>(3).Add<float>(1e30f);
        w.Add<uint8_t>(13).Add<uint8_t>(2).Add<float>(-400.0f);
        w.Add<uint8_t>(9).Add<int>(-3);
        w.Add<uint8_t>(11).Add<float>(-1.0f).Add<uint8_t>(1);
        seed("settings", w);
    }
    // Renderer modes no enumerator names, then simulated: they are held as numbers.
    {
        Writer w;
        w.Add<uint8_t>(8).Add<int>(9).Add<uint8_t>(1);
        w.Add<uint8_t>(8).Add<int>(70000).Add<uint8_t>(0);
        w.Add<uint8_t>(8).Add<int>(-1).Add<uint8_t>(1);
        w.Add<uint8_t>(9).Add<int>(20);
        w.Add<uint8_t>(11).Add<float>(0.5f).Add<uint8_t>(0);
        seed("renderer-modes-outside-their-enums", w);
    }
}
