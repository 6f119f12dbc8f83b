// Gradients for scripts: a managed Gradient owns a native gradient through
// its m_Ptr field; key arrays are converted in both directions and colours
// are evaluated in the gradient's 8-bit fixed point.

#include <vector>

#include "Runtime/Math/Gradient.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Core/Strings/Format.h"

namespace
{
typedef ScriptingObjectWithIntPtrField<GradientNEW> ManagedGradient;

/// GradientColorKey and GradientAlphaKey as scripts lay them out.
struct ScriptGradientColorKey
{
    ColorRGBAf color;
    float time;
};
// Key arrays are read and written in place through this struct, so its size must equal the managed
// element's: four colour floats and one time, 5 * 4 = 20 bytes.
static_assert(sizeof(ScriptGradientColorKey) == 20, "a colour and a time");

struct ScriptGradientAlphaKey
{
    float alpha;
    float time;
};
static_assert(sizeof(ScriptGradientAlphaKey) == 8, "an alpha and a time");

// Copies a managed key array into native keys. A null or oversized array is logged and answered
// with false instead of raising, and out is then left as it was. An empty array is accepted and
// gives an empty vector.
bool ConvertColorKeyArray(MonoArray* keys, std::vector<GradientNEW::ColorKey>& out)
{
    if (keys == nullptr)
    {
        ErrorString("SetKeys: Invalid input ColorKey array");
        return false;
    }
    ScriptingArrayView<ScriptGradientColorKey> view(keys);
    // Tested before anything is copied; exactly kMaxNumKeys keys still pass.
    if (view.length > GradientNEW::kMaxNumKeys)
    {
        ErrorString(Format("Max number of color keys is %d (given %d)", GradientNEW::kMaxNumKeys, (int)view.length).c_str());
        return false;
    }
    out.resize(view.length);
    for (uint32_t i = 0; i < view.length; ++i)
    {
        out[i].m_Color = view.data[i].color;
        out[i].m_Time = view.data[i].time;
    }
    return true;
}

// Follows the same contract as ConvertColorKeyArray: false means an error was logged and out is
// untouched.
bool ConvertAlphaKeyArray(MonoArray* keys, std::vector<GradientNEW::AlphaKey>& out)
{
    if (keys == nullptr)
    {
        ErrorString("SetKeys: Invalid input AlphaKey array");
        return false;
    }
    ScriptingArrayView<ScriptGradientAlphaKey> view(keys);
    if (view.length > GradientNEW::kMaxNumKeys)
    {
        ErrorString(Format("Max number of alpha keys is %d (given %d)", GradientNEW::kMaxNumKeys, (int)view.length).c_str());
        return false;
    }
    out.resize(view.length);
    for (uint32_t i = 0; i < view.length; ++i)
    {
        out[i].m_Alpha = view.data[i].alpha;
        out[i].m_Time = view.data[i].time;
    }
    return true;
}

GradientNEW& GradientOf(MonoObject* self)
{
    return ManagedGradient(self).GetRef();
}
} // namespace

void Gradient_CUSTOM_Init(MonoObject* self)
{
    // The managed object holds the only pointer to this allocation, which Gradient_CUSTOM_Cleanup
    // deletes.
    ManagedGradient(self).SetPtr(new GradientNEW());
}

void Gradient_CUSTOM_Cleanup(MonoObject* self)
{
    // The finaliser's call: m_Ptr keeps its value, nothing reads it afterwards.
    delete ManagedGradient(self).GetPtr();
}

void Gradient_CUSTOM_INTERNAL_CALL_Evaluate(MonoObject* self, float time, ColorRGBAf& value)
{
    value = GradientOf(self).Evaluate(time);
}

MonoArray* Gradient_Get_Custom_PropColorKeys(MonoObject* self)
{
    const GradientNEW& gradient = GradientOf(self);
    const int count = gradient.GetNumColorKeys();
    ScriptGradientColorKey* keys = nullptr;
    // CreateScriptingArray points keys at the new array's elements, so the loop below fills the
    // managed array directly.
    MonoArray* array = CreateScriptingArray(GetCoreScriptingClasses().gradientColorKey, (uint32_t)count, keys);
    for (int i = 0; i < count; ++i)
    {
        // Colour key i and alpha key i share one packed entry: this getter reads its r, g and b,
        // the alpha getter its a. The two lists have separate counts and times, so alpha is
        // reported here as a constant 1.
        const ColorRGBA32& key = gradient.GetKey(i);
        keys[i].color = ColorRGBAf(key.r / 255.0f, key.g / 255.0f, key.b / 255.0f, 1.0f);
        // Times are stored as 16-bit fractions: 0 reads back as 0.0, 65535 as 1.0 and 32768 as
        // about 0.500008, so a time set by a script may come back slightly changed.
        keys[i].time = gradient.GetColorTime(i) / 65535.0f;
    }
    return array;
}

MonoArray* Gradient_Get_Custom_PropAlphaKeys(MonoObject* self)
{
    const GradientNEW& gradient = GradientOf(self);
    const int count = gradient.GetNumAlphaKeys();
    ScriptGradientAlphaKey* keys = nullptr;
    MonoArray* array = CreateScriptingArray(GetCoreScriptingClasses().gradientAlphaKey, (uint32_t)count, keys);
    for (int i = 0; i < count; ++i)
    {
        // An 8-bit step is 1/255, so a stored 128 reads back as about 0.502.
        keys[i].alpha = gradient.GetKey(i).a / 255.0f;
        keys[i].time = gradient.GetAlphaTime(i) / 65535.0f;
    }
    return array;
}

void Gradient_Set_Custom_PropColorKeys(MonoObject* self, MonoArray* keys)
{
    std::vector<GradientNEW::ColorKey> colorKeys;
    // The conversion finishes before the gradient is touched, so rejected input keeps the old
    // colour keys.
    if (!ConvertColorKeyArray(keys, colorKeys))
        return;
    GradientOf(self).SetColorKeys(colorKeys.data(), (unsigned)colorKeys.size());
}

void Gradient_Set_Custom_PropAlphaKeys(MonoObject* self, MonoArray* keys)
{
    std::vector<GradientNEW::AlphaKey> alphaKeys;
    if (!ConvertAlphaKeyArray(keys, alphaKeys))
        return;
    GradientOf(self).SetAlphaKeys(alphaKeys.data(), (unsigned)alphaKeys.size());
}

void Gradient_CUSTOM_SetKeys(MonoObject* self, MonoArray* colorKeys, MonoArray* alphaKeys)
{
    // Both arrays are converted before the gradient changes. If the alpha keys are refused, the
    // colour keys already converted are dropped and the gradient keeps its previous keys of both
    // kinds.
    std::vector<GradientNEW::ColorKey> colors;
    if (!ConvertColorKeyArray(colorKeys, colors))
        return;
    std::vector<GradientNEW::AlphaKey> alphas;
    if (!ConvertAlphaKeyArray(alphaKeys, alphas))
        return;
    GradientOf(self).SetKeys(colors.data(), (unsigned)colors.size(), alphas.data(), (unsigned)alphas.size());
}

// Registered one call at a time.
void ExportGradientBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Core/GradientBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
