// The internal calls of procedural materials and their generated textures.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/ScriptingBindings/Core/ResourcesLookup.h"
#include "Runtime/ScriptingBindings/Procedural/SubstanceUtilityBindings.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/ProceduralMaterialData.h"
#include "Runtime/Procedural/ProceduralTexture.h"
#include "Runtime/Procedural/SubstanceInput.h"
#include "Runtime/Procedural/SubstanceSystem.h"

namespace
{
void ProceduralMaterial_CUSTOM_INTERNAL_CALL_SetProceduralColor(MonoObject* self, MonoString* inputName, const ColorRGBAf& value)
{
    ProceduralMaterial& material = Self<ProceduralMaterial>(self);
    ICallString name(inputName);
    material.SetSubstanceColor(name.AsUTF8(), value);
}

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
    return MonoStringNew(Self<ProceduralMaterial>(self).GetPreset().c_str());
}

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
    return Self<ProceduralTexture>(self).GetGenerationState() == kProceduralTextureGenerated;
}
}

namespace
{
constexpr uint32_t kProceduralFlagLoadTimeGenerated = 0x4;
constexpr int kTextureClassID = 27;

MonoArray* NewProceduralStringArray(const std::vector<OrvelStr>& texts)
{
    MonoArray* array = scripting_array_new(GetScriptingManager().GetCommonClasses().systemString, sizeof(MonoObject*),
                                           (uint32_t)texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        mono_array_setref(array, i, MonoStringNew(std::string(texts[i].c_str(), texts[i].size())));
    return array;
}

MonoString* NewProceduralString(const OrvelStr& text)
{
    return MonoStringNew(std::string(text.c_str(), text.size()));
}

/// Stores into the named field of a managed object: value points at the
/// value of a value field and is the reference itself for a reference field.
/// Fields the class lacks are left alone.
void StoreProceduralField(MonoObject* object, const char* name, void* value)
{
    if (MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(object), name))
        mono_field_set_value(object, field, value);
}
}

void ProceduralPropertyDescriptionToMono(const SubstanceInput& input, MonoObject* record)
{
    if (record == nullptr)
        return;
    MonoString* name = NewProceduralString(input.name);
    MonoString* label = NewProceduralString(input.label);
    MonoString* group = NewProceduralString(input.group);
    StoreProceduralField(record, "name", name);
    StoreProceduralField(record, "label", label);
    StoreProceduralField(record, "group", group);
    int32_t type = input.type;
    StoreProceduralField(record, "type", &type);
    uint8_t hasRange = (input.flags & kSubstanceInputHasRange) != 0 ? 1 : 0;
    StoreProceduralField(record, "hasRange", &hasRange);
    float minimum = input.minimum;
    float maximum = input.maximum;
    float step = input.step;
    StoreProceduralField(record, "minimum", &minimum);
    StoreProceduralField(record, "maximum", &maximum);
    StoreProceduralField(record, "step", &step);
    std::vector<OrvelStr> options;
    options.reserve(input.enumValues.size());
    for (const SubstanceEnumItem& item : input.enumValues)
        options.push_back(item.text);
    MonoArray* enumOptions = NewProceduralStringArray(options);
    StoreProceduralField(record, "enumOptions", enumOptions);
    MonoArray* componentLabels = NewProceduralStringArray(input.componentLabels);
    StoreProceduralField(record, "componentLabels", componentLabels);
}

MonoArray* CreateScriptingArrayFromOrvelObjects(const std::vector<Object*>& objects, int classID)
{
    MonoArray* array = scripting_array_new(GetScriptingManager().ClassIDToScriptingClass(classID), sizeof(MonoObject*),
                                           (uint32_t)objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
        mono_array_setref(array, i, objects[i] != nullptr ? Scripting::ScriptingWrapperFor(objects[i]) : nullptr);
    return array;
}

namespace
{
MonoArray* ProceduralMaterial_CUSTOM_GetProceduralPropertyDescriptions(MonoObject* self)
{
    const ProceduralMaterial& material = Self<ProceduralMaterial>(self);
    MonoClass* klass = GetCoreScriptingClasses().proceduralPropertyDescription;
    const std::vector<SubstanceInput>& inputs = material.GetSubstanceInputs();
    MonoArray* array = scripting_array_new(klass, sizeof(MonoObject*), (uint32_t)inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        MonoObject* record = mono_object_new(mono_domain_get(), klass);
        ProceduralPropertyDescriptionToMono(inputs[i], record);
        mono_array_setref(array, i, record);
    }
    return array;
}

bool ProceduralMaterial_CUSTOM_HasProceduralProperty(MonoObject* self, MonoString* inputName)
{
    const ProceduralMaterial& material = Self<ProceduralMaterial>(self);
    ICallString name(inputName);
    return material.HasSubstanceProperty(name.AsUTF8());
}

bool ProceduralMaterial_CUSTOM_GetProceduralBoolean(MonoObject* self, MonoString* inputName)
{
    const ProceduralMaterial& material = Self<ProceduralMaterial>(self);
    ICallString name(inputName);
    return material.GetSubstanceBoolean(name.AsUTF8());
}

void ProceduralMaterial_CUSTOM_SetProceduralBoolean(MonoObject* self, MonoString* inputName, bool value)
{
    ProceduralMaterial& material = Self<ProceduralMaterial>(self);
    ICallString name(inputName);
    material.SetSubstanceBoolean(name.AsUTF8(), value);
}

float ProceduralMaterial_CUSTOM_GetProceduralFloat(MonoObject* self, MonoString* inputName)
{
    const ProceduralMaterial& material = Self<ProceduralMaterial>(self);
    ICallString name(inputName);
    return material.GetSubstanceFloat(name.AsUTF8());
}

void ProceduralMaterial_CUSTOM_INTERNAL_CALL_GetProceduralVector(MonoObject* self, MonoString* inputName, Vector4f& value)
{
    const ProceduralMaterial& material = Self<ProceduralMaterial>(self);
    ICallString name(inputName);
    value = material.GetSubstanceVector(name.AsUTF8());
}

void ProceduralMaterial_CUSTOM_INTERNAL_CALL_SetProceduralVector(MonoObject* self, MonoString* inputName, const Vector4f& value)
{
    ProceduralMaterial& material = Self<ProceduralMaterial>(self);
    ICallString name(inputName);
    material.SetSubstanceVector(name.AsUTF8(), value);
}

void ProceduralMaterial_CUSTOM_INTERNAL_CALL_GetProceduralColor(MonoObject* self, MonoString* inputName, ColorRGBAf& value)
{
    const ProceduralMaterial& material = Self<ProceduralMaterial>(self);
    ICallString name(inputName);
    value = material.GetSubstanceColor(name.AsUTF8());
}

int ProceduralMaterial_CUSTOM_GetProceduralEnum(MonoObject* self, MonoString* inputName)
{
    const ProceduralMaterial& material = Self<ProceduralMaterial>(self);
    ICallString name(inputName);
    return material.GetSubstanceEnum(name.AsUTF8());
}

void ProceduralMaterial_CUSTOM_SetProceduralEnum(MonoObject* self, MonoString* inputName, int value)
{
    ProceduralMaterial& material = Self<ProceduralMaterial>(self);
    ICallString name(inputName);
    material.SetSubstanceEnum(name.AsUTF8(), value);
}

MonoObject* ProceduralMaterial_CUSTOM_GetProceduralTexture(MonoObject* self, MonoString* inputName)
{
    const ProceduralMaterial& material = Self<ProceduralMaterial>(self);
    ICallString name(inputName);
    return Wrap(material.GetSubstanceTexture(name.AsUTF8()));
}

void ProceduralMaterial_CUSTOM_SetProceduralTexture(MonoObject* self, MonoString* inputName, MonoObject* texture)
{
    ProceduralMaterial& material = Self<ProceduralMaterial>(self);
    ICallString name(inputName);
    material.SetSubstanceTexture(name.AsUTF8(), ReadOnlyScriptingObjectOfType<Texture2D>(texture).GetPtr());
}

bool ProceduralMaterial_CUSTOM_IsProceduralPropertyCached(MonoObject* self, MonoString* inputName)
{
    const ProceduralMaterial& material = Self<ProceduralMaterial>(self);
    ICallString name(inputName);
    return material.IsSubstancePropertyCached(name.AsUTF8());
}

void ProceduralMaterial_CUSTOM_CacheProceduralProperty(MonoObject* self, MonoString* inputName, bool value)
{
    ProceduralMaterial& material = Self<ProceduralMaterial>(self);
    ICallString name(inputName);
    material.CacheSubstanceProperty(name.AsUTF8(), value);
}

void ProceduralMaterial_CUSTOM_ClearCache(MonoObject* self)
{
    Self<ProceduralMaterial>(self).ClearCache();
}

void ProceduralMaterial_CUSTOM_RebuildTexturesImmediately(MonoObject* self)
{
    Self<ProceduralMaterial>(self).RebuildTexturesImmediately();
}

void ProceduralMaterial_CUSTOM_StopRebuilds()
{
    ProceduralMaterial::StopProcessing(false);
}

int ProceduralMaterial_Get_Custom_PropSubstanceProcessorUsage()
{
    return (int)ProceduralMaterial::GetProceduralProcessorUsage();
}

void ProceduralMaterial_Set_Custom_PropSubstanceProcessorUsage(int value)
{
    ProceduralMaterial::SetProceduralProcessorUsage((ProceduralProcessorUsage)value);
}

bool ProceduralMaterial_Get_Custom_PropIsSupported()
{
    return IsSubstanceSupported();
}

int ProceduralMaterial_Get_Custom_PropCacheSize(MonoObject* self)
{
    const SubstanceData* data = Self<ProceduralMaterial>(self).GetData().m_SubstanceData;
    return data != nullptr ? (int)data->configuredSize : (int)kProceduralCacheNone;
}

void ProceduralMaterial_Set_Custom_PropCacheSize(MonoObject* self, int value)
{
    if (SubstanceData* data = Self<ProceduralMaterial>(self).GetData().m_SubstanceData)
        data->SetProceduralMemoryBudget((ProceduralCacheSize)value);
}

int ProceduralMaterial_Get_Custom_PropAnimationUpdateRate(MonoObject* self)
{
    return Self<ProceduralMaterial>(self).GetAnimationUpdateRate();
}

void ProceduralMaterial_Set_Custom_PropAnimationUpdateRate(MonoObject* self, int value)
{
    Self<ProceduralMaterial>(self).SetAnimationUpdateRate(value);
}

bool ProceduralMaterial_Get_Custom_PropIsCachedDataAvailable(MonoObject* self)
{
    return Self<ProceduralMaterial>(self).GetData().IsCachedDataAvailable();
}

int ProceduralMaterial_Get_Custom_PropLoadingBehavior(MonoObject* self)
{
    return Self<ProceduralMaterial>(self).GetLoadingBehavior();
}

bool ProceduralMaterial_Get_Custom_PropIsLoadTimeGenerated(MonoObject* self)
{
    const ProceduralMaterial& material = Self<ProceduralMaterial>(self);
    const int behavior = material.GetLoadingBehavior();
    return material.HasFlag(kProceduralFlagLoadTimeGenerated)
        || (behavior != kProceduralDoNothing && behavior != kProceduralDoNothingAndCache);
}

void ProceduralMaterial_Set_Custom_PropIsLoadTimeGenerated(MonoObject* self, bool value)
{
    Self<ProceduralMaterial>(self).SetLoadingBehavior(value ? kProceduralGenerateAtLoad : kProceduralDoNothing);
}

bool ProceduralMaterial_Get_Custom_PropIsReadable(MonoObject* self)
{
    return Self<ProceduralMaterial>(self).HasFlag(kProceduralReadable);
}

void ProceduralMaterial_Set_Custom_PropIsReadable(MonoObject* self, bool value)
{
    ProceduralMaterial& material = Self<ProceduralMaterial>(self);
    const uint32_t flags = material.GetFlags();
    material.SetFlags(value ? (flags | kProceduralReadable) : (flags & ~(uint32_t)kProceduralReadable));
}

MonoArray* ProceduralMaterial_CUSTOM_GetGeneratedTextures(MonoObject* self)
{
    const ProceduralMaterial& material = Self<ProceduralMaterial>(self);
    std::vector<Object*> textures;
    for (const ProceduralTextureData& entry : material.GetData().m_Textures)
        textures.push_back(entry.GetProceduralTexture());
    return CreateScriptingArrayFromOrvelObjects(textures, kTextureClassID);
}

int ProceduralTexture_CUSTOM_GetProceduralOutputType(MonoObject* self)
{
    return Self<ProceduralTexture>(self).GetProceduralData().Type;
}

MonoObject* ProceduralTexture_CUSTOM_GetProceduralMaterial(MonoObject* self)
{
    return Wrap(Self<ProceduralTexture>(self).GetSubstanceMaterial());
}

bool ProceduralTexture_Get_Custom_PropHasAlpha(MonoObject* self)
{
    return Self<ProceduralTexture>(self).GetProceduralData().Format < kSubstanceOutputCompressedNoAlpha;
}

int ProceduralTexture_Get_Custom_PropFormat(MonoObject* self)
{
    const ProceduralTexture& texture = Self<ProceduralTexture>(self);
    const ProceduralMaterial* owner = texture.GetSubstanceMaterial();
    if (owner != nullptr
        && (owner->GetLoadingBehavior() == kProceduralBakeAndKeep || owner->GetLoadingBehavior() == kProceduralBakeAndDiscard))
        return (int)texture.GetTextureParameters().textureFormat;
    return (int)texture.GetProceduralData().m_RuntimeFormat;
}

MonoArray* ProceduralTexture_CUSTOM_GetPixels32(MonoObject* self, int, int, int, int)
{
    const ProceduralTexture& texture = Self<ProceduralTexture>(self);
    const int width = std::max(texture.GetDataWidth(), 1);
    const int height = std::max(texture.GetDataHeight(), 1);
    ColorRGBA32* colors = nullptr;
    MonoArray* array = CreateScriptingArray(GetCoreScriptingClasses().color32, (uint32_t)width * (uint32_t)height, colors);
    texture.GetPixels32(0, 0, width, height, colors);
    return array;
}
}

void ExportSubstanceUtilityBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Procedural/SubstanceUtilityBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}

namespace
{
/// Loaded procedural materials finish generating their textures before a
/// script sees them: runs the procedural system until it is idle.
void WaitForProceduralTextures()
{
    SubstanceSystem* substance = GetSubstanceSystemPtr();
    if (substance != nullptr)
        substance->WaitFinished(static_cast<LoadProgress*>(nullptr));
}
}

void InstallProceduralBindingHooks()
{
    SetResourceLoadWaitHook(&WaitForProceduralTextures);
}
