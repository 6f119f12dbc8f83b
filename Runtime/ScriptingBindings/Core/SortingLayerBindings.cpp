// The internal calls of SortingLayer (the project's sorting layers, kept by
// the tag manager), of Rendering.SphericalHarmonicsL2 (operations on a
// managed value, in place) and of ColorUtility (HTML colour parsing).

#include <string>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Objects/TagManager.h"

namespace
{
// Passes the length along with the text, so the engine string is built from the whole conversion
// and not from a scan for the terminator.
OrvelStr LayerName(MonoString* name)
{
    const std::string text = ICallString(name).AsUTF8();
    return OrvelStr(text.c_str(), text.size());
}

// OrvelEngine.SortingLayer

MonoArray* SortingLayer_CUSTOM_GetSortingLayerIDsInternal()
{
    TagManager& tags = GetTagManager();
    const int count = tags.GetSortingLayerCount();
    int* ids = nullptr;
    // The call points ids at the new array's own elements, so the loop below fills the managed
    // array directly. Entry i is the unique ID of the layer at position i, which keeps the tag
    // manager's order.
    MonoArray* array = CreateScriptingArray<int>(GetScriptingManager().GetCommonClasses().systemInt32, (uint32_t)count, ids);
    for (int i = 0; i < count; ++i)
        ids[i] = tags.GetSortingLayerUniqueID(i);
    return array;
}

// Takes a unique ID, not a position in the array of IDs; the value returned is a separate number
// from both.
int SortingLayer_CUSTOM_GetLayerValueFromID(int id)
{
    return GetTagManager().GetSortingLayerValueFromUniqueID(id);
}

int SortingLayer_CUSTOM_GetLayerValueFromName(MonoString* name)
{
    return GetTagManager().GetSortingLayerValueFromName(LayerName(name));
}

// Gives the unique ID, whereas the call above gives the layer value for the same name.
int SortingLayer_CUSTOM_NameToID(MonoString* name)
{
    return GetTagManager().GetSortingLayerUniqueIDFromName(LayerName(name));
}

MonoString* SortingLayer_CUSTOM_IDToName(int id)
{
    // Held as a local copy so that the characters stay alive until the managed string has been
    // made.
    const OrvelStr name = GetTagManager().GetSortingLayerNameFromUniqueID(id);
    return scripting_string_new(std::string(name.c_str(), name.size()).c_str());
}

bool SortingLayer_CUSTOM_IsValid(int id)
{
    return GetTagManager().IsSortingLayerUniqueIDValid(id);
}

// OrvelEngine.Rendering.SphericalHarmonicsL2

void SphericalHarmonicsL2_CUSTOM_INTERNAL_CALL_ClearInternal(SphericalHarmonicsL2* sh)
{
    sh->SetZero();
}

// Adds to the coefficients already present, so a script that wants only this light must clear the
// value first.
void SphericalHarmonicsL2_CUSTOM_INTERNAL_CALL_AddAmbientLightInternal(const ColorRGBAf& color, SphericalHarmonicsL2* sh)
{
    sh->AddAmbientLight(color);
}

// Accumulates like the ambient call, so several lights can be summed into one value by repeated
// calls.
void SphericalHarmonicsL2_CUSTOM_INTERNAL_CALL_AddDirectionalLightInternal(const Vector3f& direction,
                                                                           const ColorRGBAf& color,
                                                                           SphericalHarmonicsL2* sh)
{
    sh->AddDirectionalLight(direction, color);
}

// OrvelEngine.ColorUtility

bool ColorUtility_CUSTOM_DoTryParseHtmlColor(MonoString* htmlString, ColorRGBA32* color)
{
    // The parser writes into the caller's colour by reference; the returned flag alone tells
    // whether the text was understood.
    return TryParseHtmlColor(ICallString(htmlString).AsUTF8(), *color);
}
}

void ExportSortingLayerBindings()
{
// Each export function names its own table before including the shared registration code, which
// expands in the function body.
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Core/SortingLayerBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}

void ExportSphericalHarmonicsL2Bindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Core/SphericalHarmonicsL2Bindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}

void ExportColorUtilityBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Core/ColorUtilityBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
