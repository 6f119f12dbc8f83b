/*
 * Random numbers for scripts, all drawn from one shared four-word state. Get advances that state
 * by a step; GetFloat and Range turn its bits into floats, and the shape and rotation functions
 * build on those. The wrappers at the end pass in the shared state, so a draw by one shifts what
 * the others return next. The number and order of draws in a function are therefore part of its
 * result for a given seed.
 */
#include <cmath>
#include <cstring>

#include "Runtime/Core/Diagnostics/DebugAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/ScriptingBindings/Core/ScriptingRandom.h"

namespace ScriptingRandom
{
namespace
{
const float kTwoPi = 6.2831855f;
const float kOneThird = 0.33333334f;

/// 1/8388607 rounded to float (bits 0x34000001): the largest draw maps to 1.
float DrawScale()
{
    // The factor sits one bit above 2^-23: 8388607 times it rounds to exactly 1, while 2^-23
    // itself would stop just below. Copying the bits avoids a cast that breaks aliasing rules.
    const uint32_t bits = 0x34000001u;
    float scale;
    std::memcpy(&scale, &bits, sizeof(scale));
    return scale;
}

// A quaternion and its negative are the same rotation; this picks the one whose w is not negative.
Quaternionf PositiveW(Quaternionf q)
{
    if (q.w < 0.0f)
        return Quaternionf(-q.x, -q.y, -q.z, -q.w);
    return q;
}
}

// An xorshift step: the oldest word is mixed into the newest and the others move down one place.
// Four zero words would give zero for ever, so seeding must leave at least one set.
uint32_t Get(ScriptingRandState& state)
{
    DebugAssertMainThread();
    uint32_t* w = state.words;
    const uint32_t t = w[0] ^ (w[0] << 11);
    w[0] = w[1];
    w[1] = w[2];
    w[2] = w[3];
    w[3] = w[3] ^ (w[3] >> 19) ^ t ^ (t >> 8);
    return w[3];
}

float GetFloat(ScriptingRandState& state)
{
    // Only 23 bits are kept, which a float holds exactly; the result runs from 0 to 1, both
    // included.
    return (float)(Get(state) & 0x7FFFFFu) * DrawScale();
}

float Range(ScriptingRandState& state, float min, float max)
{
    const float t = GetFloat(state);
    // The draw weighs min, not max: 0 gives max and 1 gives min. For 10 to 20, a draw of 0.25
    // gives 2.5 + 15 = 17.5.
    return min * t + (1.0f - t) * max;
}

int RangeInt(ScriptingRandState& state, int min, int max)
{
    // Unsigned arithmetic keeps the span right even where max - min would overflow an int. Max is
    // left out in both directions: 2 to 5 gives 2, 3 or 4, and 5 to 2 gives 5, 4 or 3.
    const uint32_t low = (uint32_t)min;
    const uint32_t high = (uint32_t)max;
    if (min < max)
        return (int)(low + Get(state) % (high - low));
    if (max < min)
        return (int)(low - Get(state) % (low - high));
    // An empty range takes no draw, so the state stays as it was.
    return min;
}

Vector3f OnUnitSphere(ScriptingRandState& state)
{
    // Slices of equal height on a sphere have equal area, so an even z with an even angle spreads
    // the points evenly.
    const float z = 1.0f - 2.0f * GetFloat(state);
    const float angle = Range(state, 0.0f, kTwoPi);
    const float s = std::sqrt(1.0f - z * z);
    return Vector3f(std::cos(angle) * s, std::sin(angle) * s, z);
}

Vector3f InsideUnitSphere(ScriptingRandState& state)
{
    const Vector3f onSphere = OnUnitSphere(state);
    // Volume grows with the cube of the radius, so the cube root keeps the centre from crowding: a
    // draw of 0.125 gives radius 0.5.
    const float radius = std::pow(GetFloat(state), kOneThird);
    return onSphere * radius;
}

void InsideUnitCircle(ScriptingRandState& state, float& x, float& y)
{
    const float angle = Range(state, 0.0f, kTwoPi);
    // Area grows with the square of the radius, hence the root: 0.25 gives radius 0.5.
    const float radius = std::sqrt(Range(state, 0.0f, 1.0f));
    x = std::cos(angle) * radius;
    y = std::sin(angle) * radius;
}

Quaternionf Rotation(ScriptingRandState& state)
{
    const float x = 1.0f - 2.0f * GetFloat(state);
    const float y = 1.0f - 2.0f * GetFloat(state);
    const float z = 1.0f - 2.0f * GetFloat(state);
    const float w = 1.0f - 2.0f * GetFloat(state);
    const float length = std::sqrt(x * x + y * y + z * z + w * w);
    // Four draws near the middle leave no usable direction, and dividing by their length would
    // blow up.
    if (length < 1e-05f)
        return Quaternionf::identity();
    return PositiveW(Quaternionf(x / length, y / length, z / length, w / length));
}

Quaternionf RotationUniform(ScriptingRandState& state)
{
    const float u = Range(state, 0.0f, 1.0f);
    const float a1 = Range(state, 0.0f, kTwoPi);
    const float a2 = Range(state, 0.0f, kTwoPi);
    const float inverse = std::sqrt(1.0f - u);
    const float root = std::sqrt(u);
    // The squares add up to (1 - u) + u = 1, so no normalising is needed.
    return PositiveW(Quaternionf(inverse * std::sin(a1), inverse * std::cos(a1), root * std::sin(a2), root * std::cos(a2)));
}
}

namespace
{
int Random_Get_Custom_PropSeed()
{
    // Each draw moves the second word into this place, so the value read changes as numbers are
    // drawn.
    return (int)GetScriptingRand().words[0];
}

void Random_Set_Custom_PropSeed(int value)
{
    SeedScriptingRand(GetScriptingRand(), (uint32_t)value);
}

float Random_Get_Custom_PropValue()
{
    return ScriptingRandom::GetFloat(GetScriptingRand());
}

float Random_CUSTOM_Range(float min, float max)
{
    return ScriptingRandom::Range(GetScriptingRand(), min, max);
}

int Random_CUSTOM_RandomRangeInt(int min, int max)
{
    return ScriptingRandom::RangeInt(GetScriptingRand(), min, max);
}

void Random_CUSTOM_INTERNAL_get_insideUnitSphere(Vector3f* value)
{
    *value = ScriptingRandom::InsideUnitSphere(GetScriptingRand());
}

void Random_CUSTOM_GetRandomUnitCircle(Vector2fIcall* value)
{
    ScriptingRandom::InsideUnitCircle(GetScriptingRand(), value->x, value->y);
}

void Random_CUSTOM_INTERNAL_get_onUnitSphere(Vector3f* value)
{
    *value = ScriptingRandom::OnUnitSphere(GetScriptingRand());
}

void Random_CUSTOM_INTERNAL_get_rotation(Quaternionf* value)
{
    *value = ScriptingRandom::Rotation(GetScriptingRand());
}

void Random_CUSTOM_INTERNAL_get_rotationUniform(Quaternionf* value)
{
    *value = ScriptingRandom::RotationUniform(GetScriptingRand());
}
}

void ExportOrvelEngineRandomBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Core/RandomBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
