// The internal calls of the legacy particle components: emitter, animator and
// renderer (Runtime/ParticlesLegacy/ParticlesLegacyBindings.inc).
//
// Every call raises the null-reference exception for a null or destroyed
// receiver before any effect. The two array setters that need an array check
// it first ("(null)"). Size, energy, emission and random-spin setters keep
// values at or above 0; the others store what they are given (the components
// clamp on load).

#include "Runtime/ScriptingBindings/ParticlesLegacy/ParticlesLegacyBindings.h"

#include <cstdint>
#include <cstring>

#include <mono/metadata/object.h>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ScriptingModuleClasses.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/ParticlesLegacy/ParticleAnimator.h"
#include "Runtime/ParticlesLegacy/ParticleEmitter.h"
#include "Runtime/ParticlesLegacy/ParticleRenderer.h"

namespace
{
// Null means "not built yet". The fill sets it, the clear resets it, and the getter below builds
// the table on demand when it finds null here.
ParticlesLegacyScriptingClasses* s_ParticlesLegacyScriptingClasses = nullptr;
// Set at the first build and never reset, so a clear followed by another use rebuilds the table
// without adding the same callbacks a second time.
bool gParticlesLegacyClassesRegistered = false;

/// The arguments of an emission with given values: 14 floats.
struct MonoInternalEmitParticleArguments
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float energy;
    ColorRGBAf color;
    /// Degrees.
    float rotation;
    /// Degrees per second.
    float angularVelocity;
};
// Counted as 3 + 3 for the vectors, 1 + 1 for size and energy, 4 for the colour and 1 + 1 for the
// angles, which is 56 bytes without padding.
static_assert(sizeof(MonoInternalEmitParticleArguments) == 14 * sizeof(float), "the managed record is 14 floats");
// Colour and rect arrays are copied or viewed as raw memory below, so an element of another size
// would shift every entry after the first.
static_assert(sizeof(ColorRGBAf) == 16 && sizeof(RectT<float>) == 16, "managed Color and Rect elements");

/// A colour channel as a byte: below 0 (or not a number) 0, above 1 255, else rounded.
uint8_t LegacyChannelByte(float channel)
{
    // Written as a negated comparison so that not-a-number, which fails every comparison, also
    // lands here instead of reaching the cast.
    if (!(channel > 0.0f))
        return 0;
    // Without this bound a large channel would reach the cast outside the range of a byte, where
    // the conversion is undefined.
    if (channel > 1.0f)
        return 255;
    // The cast truncates, so adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 0.2
    // gives about 51.5, stored as 51.
    return (uint8_t)(channel * 255.0f + 0.5f);
}

// Used as the Store step of the property macro: -2 becomes 0 and 3 stays 3. Not-a-number fails the
// comparison and passes through unchanged.
float NotBelowZero(float value)
{
    return value < 0.0f ? 0.0f : value;
}
}

// Serves both as the first build and as the registered refill. Each run allocates a new table, so
// a pointer or reference taken before a refill or clear must not be used after it.
void InitializeParticlesLegacyScriptingClasses()
{
    ParticlesLegacyScriptingClasses* table = static_cast<ParticlesLegacyScriptingClasses*>(
        ORVEL_MALLOC_ALIGNED(kMemScriptManager, sizeof(ParticlesLegacyScriptingClasses), 16));
    // The allocation is raw memory; zeroing it makes every class pointer start as null.
    std::memset(static_cast<void*>(table), 0, sizeof(*table));
    // The lookup is optional, so this may stay null; the particles getter tests it before creating
    // an array.
    table->particle = OptionalType("OrvelEngine.dll", "OrvelEngine", "Particle");
    // The old table is freed only once the new one is filled, and before the pointer is
    // overwritten. Swapping this with the assignment below would free the new table and leak the
    // old one.
    CleanupParticlesLegacyScriptingClasses();
    s_ParticlesLegacyScriptingClasses = table;
}

void CleanupParticlesLegacyScriptingClasses()
{
    if (s_ParticlesLegacyScriptingClasses != nullptr)
        ORVEL_FREE(kMemScriptManager, s_ParticlesLegacyScriptingClasses);
    // Resetting the pointer makes a repeated clear harmless and sends the next getter call back to
    // the build.
    s_ParticlesLegacyScriptingClasses = nullptr;
}

ParticlesLegacyScriptingClasses* GetParticlesLegacyScriptingClassesPtr()
{
    // Taken on the first use and again after each clear; otherwise the existing table is returned
    // as it is.
    if (s_ParticlesLegacyScriptingClasses == nullptr)
    {
        InitializeParticlesLegacyScriptingClasses();
        // Registered once: later fills rebuild the table and clears free it.
        if (!gParticlesLegacyClassesRegistered)
        {
            gParticlesLegacyClassesRegistered = true;
            // Hands over the fill and clear as a pair, so this table follows the shared
            // FillModuleScriptingClasses and ClearModuleScriptingClasses passes.
            SetupModuleScriptingClasses(&InitializeParticlesLegacyScriptingClasses,
                                        &CleanupParticlesLegacyScriptingClasses);
        }
    }
    return s_ParticlesLegacyScriptingClasses;
}

ParticlesLegacyScriptingClasses& GetParticlesLegacyScriptingClasses()
{
    // The pointer getter builds a missing table first, so there is a table to dereference even
    // right after a clear.
    return *GetParticlesLegacyScriptingClassesPtr();
}

namespace
{
// ParticleEmitter.

#define ORVEL_LEGACY_PROPERTY(Class, Prop, Type, Field, Store)                                  \
    Type Class##_Get_Custom_Prop##Prop(MonoObject* self) { return Self<Class>(self).Field; }     \
    void Class##_Set_Custom_Prop##Prop(MonoObject* self, Type value) { Self<Class>(self).Field = Store(value); }
// Flags cross the managed boundary as one byte. Any nonzero value is stored as true and reads back
// as exactly 1, so 2 goes in and 1 comes out.
#define ORVEL_LEGACY_BOOL_PROPERTY(Class, Prop, Field)                                                         \
    unsigned char Class##_Get_Custom_Prop##Prop(MonoObject* self) { return Self<Class>(self).Field ? 1 : 0; }   \
    void Class##_Set_Custom_Prop##Prop(MonoObject* self, unsigned char value) { Self<Class>(self).Field = value != 0; }
// Vectors cross by address rather than by value: the getter writes into the caller's storage and
// the setter reads from it.
#define ORVEL_LEGACY_VECTOR(Class, name, Field)                                                                   \
    void Class##_CUSTOM_INTERNAL_get_##name(MonoObject* self, Vector3f* value) { *value = Self<Class>(self).Field; } \
    void Class##_CUSTOM_INTERNAL_set_##name(MonoObject* self, const Vector3f& value) { Self<Class>(self).Field = value; }
// The Store argument for fields that take the value unchanged; it lets clamped and unclamped
// properties share one macro.
#define ORVEL_LEGACY_AS_GIVEN(value) (value)

unsigned char ParticleEmitter_Get_Custom_PropEmit(MonoObject* self)
{
    return Self<ParticleEmitter>(self).IsEmitting() ? 1 : 0;
}
void ParticleEmitter_Set_Custom_PropEmit(MonoObject* self, unsigned char value)
{
    Self<ParticleEmitter>(self).SetEmit(value != 0);
}
// Expands to ParticleEmitter_Get_Custom_PropMinSize and its setter, names the call table relies
// on. Each bound is clamped by itself; setting a minimum neither reads nor adjusts its maximum.
ORVEL_LEGACY_PROPERTY(ParticleEmitter, MinSize, float, m_MinSize, NotBelowZero)
ORVEL_LEGACY_PROPERTY(ParticleEmitter, MaxSize, float, m_MaxSize, NotBelowZero)
ORVEL_LEGACY_PROPERTY(ParticleEmitter, MinEnergy, float, m_MinEnergy, NotBelowZero)
ORVEL_LEGACY_PROPERTY(ParticleEmitter, MaxEnergy, float, m_MaxEnergy, NotBelowZero)
ORVEL_LEGACY_PROPERTY(ParticleEmitter, MinEmission, float, m_MinEmission, NotBelowZero)
ORVEL_LEGACY_PROPERTY(ParticleEmitter, MaxEmission, float, m_MaxEmission, NotBelowZero)
ORVEL_LEGACY_PROPERTY(ParticleEmitter, EmitterVelocityScale, float, m_EmitterVelocityScale, ORVEL_LEGACY_AS_GIVEN)
ORVEL_LEGACY_VECTOR(ParticleEmitter, worldVelocity, m_WorldVelocity)
ORVEL_LEGACY_VECTOR(ParticleEmitter, localVelocity, m_LocalVelocity)
ORVEL_LEGACY_VECTOR(ParticleEmitter, rndVelocity, m_RndVelocity)
ORVEL_LEGACY_BOOL_PROPERTY(ParticleEmitter, UseWorldSpace, m_UseWorldSpace)
ORVEL_LEGACY_BOOL_PROPERTY(ParticleEmitter, RndRotation, m_RndRotation)
ORVEL_LEGACY_PROPERTY(ParticleEmitter, AngularVelocity, float, m_AngularVelocity, ORVEL_LEGACY_AS_GIVEN)
ORVEL_LEGACY_PROPERTY(ParticleEmitter, RndAngularVelocity, float, m_RndAngularVelocity, NotBelowZero)

MonoArray* ParticleEmitter_Get_Custom_PropParticles(MonoObject* self)
{
    const ParticleEmitter& emitter = Self<ParticleEmitter>(self);
    MonoClass* particleClass = GetParticlesLegacyScriptingClasses().particle;
    // Checked before the array is created, since the class determines the element type.
    if (particleClass == nullptr)
        Scripting::RaiseMonoException("The engine assembly has no Particle struct to hold the particles.");
    const int count = (int)emitter.GetParticles().size();
    SimpleParticle* elements = nullptr;
    // The particles are written straight into the array's storage, so the managed struct must
    // match SimpleParticle in layout. An emitter without particles yields an empty array, not
    // null.
    MonoArray* array = CreateScriptingArray(particleClass, (uint32_t)count, elements);
    if (count > 0)
        emitter.ReadParticles(elements, 0, count);
    return array;
}
void ParticleEmitter_Set_Custom_PropParticles(MonoObject* self, MonoArray* particles)
{
    ParticleEmitter& emitter = Self<ParticleEmitter>(self);
    ScriptingArrayView<SimpleParticle> view(particles);
    // The array's length becomes the particle count passed on, so the script controls how many are
    // written.
    emitter.WriteParticles(view.data, (int)view.length);
}
int ParticleEmitter_Get_Custom_PropParticleCount(MonoObject* self)
{
    return (int)Self<ParticleEmitter>(self).GetParticles().size();
}
void ParticleEmitter_CUSTOM_INTERNAL_CALL_ClearParticles(MonoObject* self)
{
    Self<ParticleEmitter>(self).ClearParticles();
}
void ParticleEmitter_CUSTOM_Emit2(MonoObject* self, int count)
{
    ParticleEmitter& emitter = Self<ParticleEmitter>(self);
    // Runs for every count, so a call with 0 or -3 still resets the position although it emits
    // nothing.
    emitter.ResetEmitterPos();
    // A negative count would wrap as unsigned and shrink the particle vector.
    if (count > 0)
        emitter.Emit((unsigned int)count, 0.0f);
}
void ParticleEmitter_CUSTOM_Emit3(MonoObject* self, MonoInternalEmitParticleArguments* args)
{
    ParticleEmitter& emitter = Self<ParticleEmitter>(self);
    // Float channels are reduced to bytes here: (1, 0.5, 0, 2) becomes (255, 128, 0, 255).
    const ColorRGBA32 color(LegacyChannelByte(args->color.r), LegacyChannelByte(args->color.g),
                            LegacyChannelByte(args->color.b), LegacyChannelByte(args->color.a));
    // Size and energy are passed as given; the clamp of the property setters does not apply to
    // this path.
    emitter.Emit(args->position, args->velocity, args->size, args->energy, color, args->rotation,
                 args->angularVelocity);
}
void ParticleEmitter_CUSTOM_Simulate(MonoObject* self, float deltaTime)
{
    Self<ParticleEmitter>(self).UpdateParticleSystem(deltaTime);
}
unsigned char ParticleEmitter_Get_Custom_PropEnabled(MonoObject* self)
{
    return Self<ParticleEmitter>(self).GetEnabled() ? 1 : 0;
}
void ParticleEmitter_Set_Custom_PropEnabled(MonoObject* self, unsigned char value)
{
    Self<ParticleEmitter>(self).SetEnabled(value != 0);
}

// ParticleAnimator.

ORVEL_LEGACY_BOOL_PROPERTY(ParticleAnimator, DoesAnimateColor, m_DoesAnimateColor)
ORVEL_LEGACY_VECTOR(ParticleAnimator, worldRotationAxis, m_WorldRotationAxis)
ORVEL_LEGACY_VECTOR(ParticleAnimator, localRotationAxis, m_LocalRotationAxis)
ORVEL_LEGACY_PROPERTY(ParticleAnimator, SizeGrow, float, m_SizeGrow, ORVEL_LEGACY_AS_GIVEN)
ORVEL_LEGACY_VECTOR(ParticleAnimator, rndForce, m_RndForce)
ORVEL_LEGACY_VECTOR(ParticleAnimator, force, m_Force)
ORVEL_LEGACY_PROPERTY(ParticleAnimator, Damping, float, m_Damping, ORVEL_LEGACY_AS_GIVEN)
unsigned char ParticleAnimator_Get_Custom_PropAutodestruct(MonoObject* self)
{
    // The component keeps a state rather than a flag, and every nonzero state reads as true.
    return Self<ParticleAnimator>(self).GetAutoDestructState() != 0 ? 1 : 0;
}
void ParticleAnimator_Set_Custom_PropAutodestruct(MonoObject* self, unsigned char value)
{
    Self<ParticleAnimator>(self).SetAutoDestruct(value != 0);
}
MonoArray* ParticleAnimator_Get_Custom_PropColorAnimation(MonoObject* self)
{
    const ParticleAnimator& animator = Self<ParticleAnimator>(self);
    ColorRGBAf colors[ParticleAnimator::kColorKeys];
    animator.GetColorAnimation(colors);
    ColorRGBAf* elements = nullptr;
    MonoArray* array = CreateScriptingArray(GetCoreScriptingClasses().color, ParticleAnimator::kColorKeys, elements);
    // The colours are gathered in a local buffer and copied in one block; the array was created
    // with the same kColorKeys length, so the sizes agree.
    std::memcpy(static_cast<void*>(elements), colors, sizeof(colors));
    return array;
}
void ParticleAnimator_Set_Custom_PropColorAnimation(MonoObject* self, MonoArray* colors)
{
    // The array is tested before the receiver, so with both null it is the array that raises.
    Scripting::RaiseIfNull(reinterpret_cast<MonoObject*>(colors));
    ScriptingArrayView<ColorRGBAf> view(colors);
    // SetColorAnimation receives only a pointer and no count, so the length has to be exact before
    // the call.
    if (view.length != (uint32_t)ParticleAnimator::kColorKeys)
        Scripting::RaiseMonoException(" Array needs to contain exactly 5 Colors for colorAnimation.");
    Self<ParticleAnimator>(self).SetColorAnimation(view.data);
}

// ParticleRenderer.

int ParticleRenderer_Get_Custom_PropParticleRenderMode(MonoObject* self)
{
    return Self<ParticleRenderer>(self).m_StretchParticles;
}
void ParticleRenderer_Set_Custom_PropParticleRenderMode(MonoObject* self, int value)
{
    // The mode is stored as a plain integer, with no range check at this point.
    Self<ParticleRenderer>(self).m_StretchParticles = value;
}
ORVEL_LEGACY_PROPERTY(ParticleRenderer, LengthScale, float, m_LengthScale, ORVEL_LEGACY_AS_GIVEN)
ORVEL_LEGACY_PROPERTY(ParticleRenderer, VelocityScale, float, m_VelocityScale, ORVEL_LEGACY_AS_GIVEN)
ORVEL_LEGACY_PROPERTY(ParticleRenderer, CameraVelocityScale, float, m_CameraVelocityScale, ORVEL_LEGACY_AS_GIVEN)
ORVEL_LEGACY_PROPERTY(ParticleRenderer, MaxParticleSize, float, m_MaxParticleSize, ORVEL_LEGACY_AS_GIVEN)
int ParticleRenderer_Get_Custom_PropUvAnimationXTile(MonoObject* self)
{
    // The tile and cycle properties go through the component's accessors, unlike the macro
    // properties, which touch the fields directly.
    return Self<ParticleRenderer>(self).GetUVAnimationXTile();
}
void ParticleRenderer_Set_Custom_PropUvAnimationXTile(MonoObject* self, int value)
{
    Self<ParticleRenderer>(self).SetUVAnimationXTile(value);
}
int ParticleRenderer_Get_Custom_PropUvAnimationYTile(MonoObject* self)
{
    return Self<ParticleRenderer>(self).GetUVAnimationYTile();
}
void ParticleRenderer_Set_Custom_PropUvAnimationYTile(MonoObject* self, int value)
{
    Self<ParticleRenderer>(self).SetUVAnimationYTile(value);
}
float ParticleRenderer_Get_Custom_PropUvAnimationCycles(MonoObject* self)
{
    return Self<ParticleRenderer>(self).GetUVAnimationCycles();
}
void ParticleRenderer_Set_Custom_PropUvAnimationCycles(MonoObject* self, float value)
{
    Self<ParticleRenderer>(self).SetUVAnimationCycles(value);
}
MonoArray* ParticleRenderer_Get_Custom_PropUvTiles(MonoObject* self)
{
    const ParticleRenderer& renderer = Self<ParticleRenderer>(self);
    // Sizes both the array and the copy: 4 frames make 4 * 16 = 64 bytes. With 0 frames the copy
    // is skipped and an empty array is returned.
    const int count = renderer.GetNumUVFrames();
    RectT<float>* elements = nullptr;
    MonoArray* array = CreateScriptingArray(GetCoreScriptingClasses().rect, (uint32_t)count, elements);
    if (count > 0)
        std::memcpy(static_cast<void*>(elements), renderer.GetUVFrames(), (size_t)count * sizeof(RectT<float>));
    return array;
}
void ParticleRenderer_Set_Custom_PropUvTiles(MonoObject* self, MonoArray* tiles)
{
    Scripting::RaiseIfNull(reinterpret_cast<MonoObject*>(tiles));
    ParticleRenderer& renderer = Self<ParticleRenderer>(self);
    ScriptingArrayView<RectT<float> > view(tiles);
    // The frame count comes from the array, so an empty array passes a count of 0.
    renderer.SetUVFrames(view.data, (int)view.length);
}

#undef ORVEL_LEGACY_AS_GIVEN
#undef ORVEL_LEGACY_VECTOR
#undef ORVEL_LEGACY_BOOL_PROPERTY
#undef ORVEL_LEGACY_PROPERTY
}

// These two macros parameterise the include below, which provides the s_ParticlesLegacy_ arrays
// and their count. It has to follow the functions above, because the table takes their addresses.
#define ORVEL_ICALL_GROUP ParticlesLegacy
#define ORVEL_ICALL_TABLE "Runtime/ParticlesLegacy/ParticlesLegacyBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

void ExportParticlesLegacyBindings()
{
    // Names and functions are parallel arrays: entry i of one belongs to entry i of the other, and
    // one count covers both.
    RegisterInternalCallTable(s_ParticlesLegacy_IcallNames, s_ParticlesLegacy_IcallFuncs, kParticlesLegacy_IcallCount);
}

// Adding or removing a call in the table stops the build until this number is updated too.
static_assert(kParticlesLegacy_IcallCount == 75, "the legacy emitter's, animator's and renderer's internal calls");
