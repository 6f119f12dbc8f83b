// The legacy particle components' internal calls as scripts make them, with
// the scripting runtime started: the table's order and declarations, the
// clamping setters, particle, colour-key and sheet arrays, emission with
// given values and the null-reference rule.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Mono/Tests/Support/RegistrationTestSupport.h"
#include "Runtime/ParticlesLegacy/Tests/LegacyParticlesTestSupport.h"

namespace
{
// Checks both sides of each binding: a value set through a managed call is read from the native
// component, and a native value is read back through the managed getter. SetUp gives each fixture
// test one ellipsoid emitter object with an animator and a renderer. Wrap turns these into managed
// objects, and Call runs a method on them by name. Results come back boxed or as managed arrays,
// and Unbox and scripting_array_element_ptr open them. A test that expects an exception passes a
// slot to Call and reads it with ClassOf and MessageOf.
class LegacyParticleCallTest : public LegacyParticlesTest
{
protected:
    static void SetUpTestSuite()
    {
        LegacyParticlesTest::SetUpTestSuite();
        // The rebuild follows the base set-up, so the class table reflects the state that set-up
        // leaves. A null manager is passed over here, and the runtime check in SetUp reports the
        // failure.
        if (ScriptingManager* scripting = GetScriptingManagerPtr())
            scripting->RebuildClassIDToScriptingClass();
    }
    void SetUp() override
    {
        // A fatal failure here leaves SetUp before anything is created, and googletest then skips
        // the test body, which would otherwise use null component pointers.
        ASSERT_TRUE(ManagedRuntimeStarted());
        LegacyParticlesTest::SetUp();
        emitter = &NewEllipsoid("ParticleAnimator", "ParticleRenderer");
        // With automatic emission off, the exact particle counts compared below come only from
        // particles a test adds or emits itself.
        emitter->m_Emit = false;
        animator = emitter->GetGameObject().QueryComponent<ParticleAnimator>();
        renderer = emitter->GetGameObject().QueryComponent<ParticleRenderer>();
    }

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
    template<class T>
    static T Unbox(MonoObject* boxed)
    {
        // EXPECT is used because ASSERT cannot return from a function that yields a value. A null
        // result is recorded as a failure and T() is returned, so the test goes on without reading
        // through null.
        EXPECT_NE(nullptr, boxed);
        return boxed != nullptr ? *static_cast<T*>(mono_object_unbox(boxed)) : T();
    }
    static std::string ClassOf(MonoObject* object)
    {
        return object != nullptr ? mono_class_get_name(mono_object_get_class(object)) : "";
    }
    static std::string MessageOf(MonoObject* exception)
    {
        // The exception must not be null, because its class is read at once. The property lookup
        // also searches parent classes, so it finds Message on exceptions that only inherit it.
        MonoProperty* message = mono_class_get_property_from_name(mono_object_get_class(exception), "Message");
        MonoObject* text = message != nullptr ? mono_property_get_value(message, exception, nullptr, nullptr) : nullptr;
        // The marker differs from "(null)", which some tests expect as a real message, so an
        // exception without text cannot be taken for one of those.
        if (text == nullptr)
            return "<none>";
        // The UTF-8 text is allocated by Mono and must be released with mono_free, so it is copied
        // into the string first.
        char* utf8 = mono_string_to_utf8(reinterpret_cast<MonoString*>(text));
        std::string result(utf8);
        mono_free(utf8);
        return result;
    }
    static MonoArray* ArrayOf(const char* className, uint32_t length)
    {
        return mono_array_new(mono_domain_get(), TestClass("OrvelEngine", className), length);
    }

    // These pointers are borrowed from the game object that SetUp creates. Once a test destroys
    // that object they must not be used again.
    EllipsoidParticleEmitter* emitter = nullptr;
    ParticleAnimator* animator = nullptr;
    ParticleRenderer* renderer = nullptr;
};
}

TEST(LegacyParticleCallRegistration, TheTableInOrderEveryNameDeclaredOnce)
{
    // This test runs without the fixture, so it has to make the runtime check itself.
    ASSERT_TRUE(ManagedRuntimeStarted());
    const std::vector<std::string> names = registrationtests::RecordRegistration(&ExportParticlesLegacyBindings);
    // The size check is fatal because the samples below index names up to slot 74, the last of 75.
    ASSERT_EQ(75u, names.size());
    // The samples include both ends of each class's run: the emitter fills slots 0 to 38, the
    // animator 39 to 56 and the renderer 57 to 74. An entry added or removed in the middle shifts
    // the later samples and fails them.
    const std::pair<size_t, const char*> expected[] = {
        {0, "OrvelEngine.ParticleEmitter::get_emit"},
        {3, "OrvelEngine.ParticleEmitter::set_minSize"},
        {16, "OrvelEngine.ParticleEmitter::INTERNAL_get_worldVelocity"},
        {29, "OrvelEngine.ParticleEmitter::set_rndAngularVelocity"},
        {30, "OrvelEngine.ParticleEmitter::get_particles"},
        {32, "OrvelEngine.ParticleEmitter::get_particleCount"},
        {33, "OrvelEngine.ParticleEmitter::INTERNAL_CALL_ClearParticles"},
        {34, "OrvelEngine.ParticleEmitter::Emit2"},
        {35, "OrvelEngine.ParticleEmitter::Emit3"},
        {36, "OrvelEngine.ParticleEmitter::Simulate"},
        {38, "OrvelEngine.ParticleEmitter::set_enabled"},
        {39, "OrvelEngine.ParticleAnimator::get_doesAnimateColor"},
        {51, "OrvelEngine.ParticleAnimator::get_damping"},
        {56, "OrvelEngine.ParticleAnimator::set_colorAnimation"},
        {57, "OrvelEngine.ParticleRenderer::get_particleRenderMode"},
        {67, "OrvelEngine.ParticleRenderer::get_uvAnimationXTile"},
        {74, "OrvelEngine.ParticleRenderer::set_uvTiles"},
    };
    for (const auto& entry : expected)
        EXPECT_EQ(entry.second, names[entry.first]) << entry.first;
    // Missing declarations are collected first, so that one failure message lists all of them.
    std::vector<std::string> undeclared;
    for (const std::string& name : names)
        if (!registrationtests::IsDeclaredInternalCall(name))
            undeclared.push_back(name);
    EXPECT_EQ(std::vector<std::string>(), undeclared);
}

TEST_F(LegacyParticleCallTest, SettersClampWhereTheComponentsDo)
{
    MonoObject* e = Wrap(emitter);
    MonoObject* a = Wrap(animator);
    MonoObject* r = Wrap(renderer);
    float minusOne = -1.0f, two = 2.0f;
    int zero = 0;
    // All four setters receive -1. The minimum size, random angular velocity and maximum emission
    // are raised to 0, while the plain angular velocity keeps its sign and stays -1.
    Call("ParticleEmitter", e, "set_minSize", {&minusOne});
    Call("ParticleEmitter", e, "set_angularVelocity", {&minusOne});
    Call("ParticleEmitter", e, "set_rndAngularVelocity", {&minusOne});
    Call("ParticleEmitter", e, "set_maxEmission", {&minusOne});
    EXPECT_FLOAT_EQ(0.0f, emitter->m_MinSize);
    EXPECT_FLOAT_EQ(-1.0f, emitter->m_AngularVelocity);
    EXPECT_FLOAT_EQ(0.0f, emitter->m_RndAngularVelocity);
    EXPECT_FLOAT_EQ(0.0f, emitter->m_MaxEmission);
    EXPECT_FLOAT_EQ(-1.0f, Unbox<float>(Call("ParticleEmitter", e, "get_angularVelocity")));

    // The renderer's maximum size and the animator's damping keep out-of-range values as given, -1
    // and 2, but a tile count of 0 is raised to 1.
    Call("ParticleRenderer", r, "set_maxParticleSize", {&minusOne});
    Call("ParticleAnimator", a, "set_damping", {&two});
    Call("ParticleRenderer", r, "set_uvAnimationXTile", {&zero});
    EXPECT_FLOAT_EQ(-1.0f, renderer->m_MaxParticleSize);
    EXPECT_FLOAT_EQ(2.0f, animator->m_Damping);
    EXPECT_EQ(1, renderer->GetUVAnimationXTile());
    int mode = 9;
    Call("ParticleRenderer", r, "set_particleRenderMode", {&mode});
    EXPECT_EQ(9, renderer->m_StretchParticles) << "stored unchecked";

    // The native state has more values than the script's bool. The state for "had particles" reads
    // as true, and writing true replaces it with the plain on state instead of keeping it.
    animator->m_AutoDestruct = ParticleAnimator::kAutoDestructHadParticles;
    EXPECT_TRUE(Unbox<bool>(Call("ParticleAnimator", a, "get_autodestruct")));
    bool on = true;
    Call("ParticleAnimator", a, "set_autodestruct", {&on});
    EXPECT_EQ(ParticleAnimator::kAutoDestructOn, animator->GetAutoDestructState());

    Vector3f velocity(1, 2, 3);
    Call("ParticleEmitter", e, "INTERNAL_set_worldVelocity", {&velocity});
    EXPECT_EQ(velocity, emitter->m_WorldVelocity);
    // The vector starts at zero, so the comparison can only pass if the getter writes all three
    // components through the pointer.
    Vector3f back(0, 0, 0);
    Call("ParticleEmitter", e, "INTERNAL_get_worldVelocity", {&back});
    EXPECT_EQ(velocity, back);
}

TEST_F(LegacyParticleCallTest, ParticleArrays)
{
    MonoObject* e = Wrap(emitter);
    // An emitter without particles must return an array of length 0, not null.
    MonoArray* none = reinterpret_cast<MonoArray*>(Call("ParticleEmitter", e, "get_particles"));
    ASSERT_NE(nullptr, none);
    EXPECT_EQ(0u, mono_array_length(none));

    emitter->GetParticles().push_back(LegacyTestParticle(Vector3f(1, 2, 3), 2.0f, 4.0f));
    emitter->GetParticles().push_back(LegacyTestParticle(Vector3f(4, 5, 6), 1.0f, 4.0f));
    // The managed array is a copy. It still holds both particles after the emitter is emptied
    // below, and the test uses it to put them back.
    MonoArray* two = reinterpret_cast<MonoArray*>(Call("ParticleEmitter", e, "get_particles"));
    ASSERT_EQ(2u, mono_array_length(two));
    // The third argument is the element size, which does not move the address for index 0.
    // Stepping to read[1] uses the size of SimpleParticle, so the native and managed layouts must
    // match.
    const SimpleParticle* read = static_cast<const SimpleParticle*>(scripting_array_element_ptr(two, 0, 60));
    EXPECT_EQ(Vector3f(4, 5, 6), read[1].position);
    EXPECT_FLOAT_EQ(4.0f, read[1].startEnergy);
    EXPECT_EQ(2, Unbox<int>(Call("ParticleEmitter", e, "get_particleCount")));

    Call("ParticleEmitter", e, "set_particles", {nullptr});
    EXPECT_TRUE(emitter->GetParticles().empty()) << "null is an empty array";
    Call("ParticleEmitter", e, "set_particles", {two});
    EXPECT_EQ(2u, emitter->GetParticles().size());
    Call("ParticleEmitter", e, "ClearParticles");
    EXPECT_TRUE(emitter->GetParticles().empty());
}

TEST_F(LegacyParticleCallTest, EmissionWithGivenValuesAndCounts)
{
    MonoObject* e = Wrap(emitter);
    Vector3f position(1, 2, 3), velocity(0, 1, 0);
    float size = 0.5f, energy = 2.0f;
    // The channels cover clamping and rounding: 1.5 is limited to 1 and gives 255, 0.25 * 255 =
    // 63.75 rounds to 64, -0.5 is limited to 0, and 0.8 * 255 gives 204.
    const float color[4] = {1.5f, 0.25f, -0.5f, 0.8f};
    Call("ParticleEmitter", e, "Emit", {&position, &velocity, &size, &energy, const_cast<float*>(color)});
    ASSERT_EQ(1u, emitter->GetParticles().size());
    const ColorRGBA32 bytes = emitter->GetParticles()[0].color;
    EXPECT_EQ(255, bytes.r);
    EXPECT_EQ(64, bytes.g);
    EXPECT_EQ(0, bytes.b);
    EXPECT_EQ(204, bytes.a);
    EXPECT_EQ(position, emitter->GetParticles()[0].position);

    // Equal bounds leave no random range for the energy of the particles emitted by count.
    emitter->m_MinEnergy = emitter->m_MaxEnergy = 1.0f;
    int count = -3;
    Call("ParticleEmitter", e, "Emit", {&count});
    EXPECT_EQ(1u, emitter->GetParticles().size()) << "a negative count emits nothing";
    // The one particle from the first Emit is still there, so four more make five.
    count = 4;
    Call("ParticleEmitter", e, "Emit", {&count});
    EXPECT_EQ(5u, emitter->GetParticles().size());
}

TEST_F(LegacyParticleCallTest, ColorKeysAndSheetArrays)
{
    MonoObject* a = Wrap(animator);
    MonoObject* r = Wrap(renderer);
    ColorRGBA32 before[5];
    std::copy(animator->m_ColorAnimation, animator->m_ColorAnimation + 5, before);

    MonoObject* exception = nullptr;
    // Six colours are one too many. The leading space in the expected message is part of the text
    // and is compared too.
    Call("ParticleAnimator", a, "set_colorAnimation", {ArrayOf("Color", 6)}, &exception);
    ASSERT_EQ("OrvelException", ClassOf(exception));
    EXPECT_EQ(" Array needs to contain exactly 5 Colors for colorAnimation.", MessageOf(exception));
    Call("ParticleAnimator", a, "set_colorAnimation", {nullptr}, &exception);
    EXPECT_EQ("NullReferenceException", ClassOf(exception));
    EXPECT_EQ("(null)", MessageOf(exception));
    // Both rejected arrays must leave all five keys as they were. The packed 32-bit values are
    // compared, which covers the four channels at once.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(before[i].GetUInt32(), animator->m_ColorAnimation[i].GetUInt32()) << i;

    MonoArray* keys = reinterpret_cast<MonoArray*>(Call("ParticleAnimator", a, "get_colorAnimation"));
    ASSERT_EQ(5u, mono_array_length(keys));
    ColorRGBAf* colors = static_cast<ColorRGBAf*>(scripting_array_element_ptr(keys, 0, 16));
    // The edit changes only the managed copy. The animator sees it after set_colorAnimation, where
    // green 1.0 becomes byte 255.
    colors[2] = ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f);
    Call("ParticleAnimator", a, "set_colorAnimation", {keys});
    EXPECT_EQ(ColorRGBA32(0, 255, 0, 255).GetUInt32(), animator->m_ColorAnimation[2].GetUInt32());

    // Two columns give two frames, each half the texture wide, so the second rectangle starts at x
    // = 1/2 = 0.5.
    renderer->SetUVAnimationXTile(2);
    ASSERT_EQ(2, renderer->GetNumUVFrames());
    MonoArray* tiles = reinterpret_cast<MonoArray*>(Call("ParticleRenderer", r, "get_uvTiles"));
    ASSERT_EQ(2u, mono_array_length(tiles));
    EXPECT_FLOAT_EQ(0.5f, static_cast<RectT<float>*>(scripting_array_element_ptr(tiles, 0, 16))[1].x);
    // An empty array is valid and removes the frames, whereas the null passed further down raises
    // an exception.
    Call("ParticleRenderer", r, "set_uvTiles", {ArrayOf("Rect", 0)});
    EXPECT_EQ(0, renderer->GetNumUVFrames()) << "the whole texture";
    EXPECT_EQ(0u, mono_array_length(reinterpret_cast<MonoArray*>(Call("ParticleRenderer", r, "get_uvTiles"))));
    Call("ParticleRenderer", r, "set_uvTiles", {nullptr}, &exception);
    EXPECT_EQ("NullReferenceException", ClassOf(exception));
    EXPECT_EQ("(null)", MessageOf(exception));
}

TEST_F(LegacyParticleCallTest, DestroyedComponentsRaiseNullReference)
{
    // The wrappers must be made before the object is destroyed, because the native pointers cannot
    // be used afterwards. Destroying the game object takes all three components with it.
    MonoObject* e = Wrap(emitter);
    MonoObject* a = Wrap(animator);
    MonoObject* r = Wrap(renderer);
    ASSERT_EQ("ParticleEmitter", ClassOf(e)) << "the nearest managed class";
    DestroyObjectHighLevel(&emitter->GetGameObject(), true);

    // The cases store pointers to these locals, so the locals must outlive the loop that makes the
    // calls.
    float value = 2.0f;
    int count = 3;
    Vector3f vector(1, 1, 1);
    struct Case
    {
        const char* type;
        MonoObject* self;
        const char* method;
        std::vector<void*> arguments;
    };
    // The arrays passed here are not null, and the colour array has the required length of 5, so
    // the expected exception comes from the destroyed receiver and not from a rejected argument.
    const std::vector<Case> cases = {
        {"ParticleEmitter", e, "get_minSize", {}},
        {"ParticleEmitter", e, "set_minSize", {&value}},
        {"ParticleEmitter", e, "INTERNAL_set_rndVelocity", {&vector}},
        {"ParticleEmitter", e, "get_particles", {}},
        {"ParticleEmitter", e, "Emit", {&count}},
        {"ParticleEmitter", e, "Simulate", {&value}},
        {"ParticleAnimator", a, "get_colorAnimation", {}},
        {"ParticleAnimator", a, "set_colorAnimation", {ArrayOf("Color", 5)}},
        {"ParticleRenderer", r, "set_uvTiles", {ArrayOf("Rect", 1)}},
        {"ParticleRenderer", r, "get_lengthScale", {}},
    };
    for (const Case& c : cases)
    {
        // Each case gets a fresh slot, so an exception from an earlier case cannot satisfy a later
        // check.
        MonoObject* exception = nullptr;
        Call(c.type, c.self, c.method, c.arguments, &exception);
        EXPECT_EQ("NullReferenceException", ClassOf(exception)) << c.type << "::" << c.method;
    }
    MonoObject* exception = nullptr;
    // The receiver travels as the argument here, so the invoke itself has no self. A reference
    // that is plain null must raise the same exception as a destroyed component.
    Call("ParticleEmitter", nullptr, "INTERNAL_CALL_ClearParticles", {nullptr}, &exception);
    EXPECT_EQ("NullReferenceException", ClassOf(exception));
}
