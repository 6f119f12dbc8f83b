// The internal calls of procedural materials and their generated textures.

#include "Runtime/Mono/ScriptingBindings/BindingObjects.h"
#include "Runtime/Mono/ScriptingBindings/ExportBindings.h"
#include "Runtime/Mono/Types/ICallString.h"
#include "Runtime/Mono/Types/MonoString.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/ProceduralTexture.h"

namespace
{
void ProceduralMaterial_CUSTOM_INTERNAL_CALL_SetProceduralColor(MonoObject* self, MonoString* inputName, const ColorRGBAf& value)
{
    ProceduralMaterial& material = Self<ProceduralMaterial>(self);
    // A named local keeps the converted text alive until the material has used it.
    ICallString name(inputName);
    material.SetSubstanceColor(name.AsUTF8(), value);
}

// Returns nothing to the script; the processing state is read separately through the getter below.
void ProceduralMaterial_CUSTOM_RebuildTextures(MonoObject* self)
{
    Self<ProceduralMaterial>(self).RebuildTextures();
}

bool ProceduralMaterial_Get_Custom_PropIsProcessing(MonoObject* self)
{
    return Self<ProceduralMaterial>(self).IsProcessing();
}

MonoObject* ProceduralMaterial_CUSTOM_GetGeneratedTexture(MonoObject* self, MonoString* textureName)
{
    ProceduralMaterial& material = Self<ProceduralMaterial>(self);
    ICallString name(textureName);
    return Wrap(material.GetGeneratedTexture(name.AsUTF8()));
}

bool ProceduralMaterial_CUSTOM_IsProceduralPropertyVisible(MonoObject* self, MonoString* inputName)
{
    ICallString name(inputName);
    return Self<ProceduralMaterial>(self).IsProceduralInputVisible(name.AsUTF8());
}

MonoString* ProceduralMaterial_Get_Custom_PropPreset(MonoObject* self)
{
    // The managed string is a copy, so later changes to the material's preset do not reach a
    // string the script already holds.
    return MonoStringNew(Self<ProceduralMaterial>(self).GetPreset().c_str());
}

// The preset text goes to the material as it came, without being parsed or checked here.
void ProceduralMaterial_Set_Custom_PropPreset(MonoObject* self, MonoString* value)
{
    ICallString text(value);
    Self<ProceduralMaterial>(self).SetPreset(text.AsUTF8());
}

void ProceduralMaterial_CUSTOM_SetProceduralFloat(MonoObject* self, MonoString* inputName, float value)
{
    ICallString name(inputName);
    Self<ProceduralMaterial>(self).SetSubstanceFloat(name.AsUTF8(), value);
}

bool ProceduralTexture_CUSTOM_HasBeenGenerated(MonoObject* self)
{
    // Only the generated state gives true. Every other state reads as false, so a script cannot
    // tell those states apart through this call.
    return Self<ProceduralTexture>(self).GetGenerationState() == kProceduralTextureGenerated;
}
}

void ExportSubstanceUtilityBindings()
{
// The include reads this path and expands inside the body, so the calls register when this
// function runs, not at static initialisation. The functions the table refers to have to be
// declared above this point.
#define ORVEL_ICALL_TABLE "Runtime/Mono/ScriptingBindings/SubstanceUtilityBindings.inc"
#include "Runtime/Mono/ScriptingBindings/InternalCallRegistration.h"
}
