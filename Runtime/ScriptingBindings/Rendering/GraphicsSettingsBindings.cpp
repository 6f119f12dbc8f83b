// The internal calls of the scene's render settings, the quality settings,
// the lightmap settings and the light probes, registered by the Graphics
// group's table. All but the LightProbes calls are static.

#include "Runtime/ScriptingBindings/Rendering/GraphicsSettingsBindings.h"

#include <algorithm>
#include <string>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoManagerLookups.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
enum
{
    // Byte offsets of the two texture references inside a managed LightmapData. A Mono object
    // starts with two pointers, 16 bytes in a 64-bit build, so the first field lies at 16 and the
    // next reference at 24. Reordering the fields of the managed class, or putting one before
    // them, would make these offsets point at the wrong data.
    kLightmapDataLightmapOffset = 16,
    kLightmapDataIndirectLightmapOffset = 24,
    kMinQueuedFrames = -1,
    kMaxQueuedFrames = 10,
    // The number of accepted modes, not the highest one: 0, 1 and 2 pass and 3 is refused.
    kLightmapsModeCount = 3
};

// Returns a reference to the slot itself, so one helper serves both the reading in
// LightmapDataToCpp and the taking of the slot's address when the lightmaps getter stores into it.
// The object must be a LightmapData instance, since the offset is applied without any check.
MonoObject*& LightmapDataField(MonoObject* managed, int offset)
{
    // The cast to char* makes the offset count in bytes; added to a MonoObject* it would be scaled
    // by the size of that struct.
    return *reinterpret_cast<MonoObject**>(reinterpret_cast<char*>(managed) + offset);
}

// Turns an instance ID into the managed object scripts see. ID 0 stands for no object and becomes
// null without a lookup.
MonoObject* WrapInstanceID(int instanceID)
{
    return instanceID == 0 ? nullptr : Scripting::GetScriptingWrapperForInstanceID(instanceID);
}
}

// Converts one array element for the lightmaps setter, which passes this function to
// ScriptingClassArrayToDynamicArray. The native record receives instance IDs, not pointers, and
// the getter later turns those IDs back into wrappers.
void LightmapDataToCpp(MonoObject* managed, LightmapData& native)
{
    native.m_Lightmap.SetInstanceID(ReadOnlyScriptingObjectOfType<Texture2D>(
                                        LightmapDataField(managed, kLightmapDataLightmapOffset))
                                        .GetInstanceIDFromNativeObject());
    native.m_IndirectLightmap.SetInstanceID(ReadOnlyScriptingObjectOfType<Texture2D>(
                                                LightmapDataField(managed, kLightmapDataIndirectLightmapOffset))
                                                .GetInstanceIDFromNativeObject());
}

// RenderSettings: plain properties (the getter reads the field, the setter
// calls the render settings' own setter).

#define ORVEL_RENDER_SETTING(Name, Type, Getter, Setter, Cast)             \
    Type RenderSettings_Get_Custom_Prop##Name()                            \
    {                                                                      \
        return (Type)GetRenderSettings().Getter();                         \
    }                                                                      \
    void RenderSettings_Set_Custom_Prop##Name(Type value)                  \
    {                                                                      \
        GetRenderSettings().Setter((Cast)value);                           \
    }
// Each line expands to one getter and one setter. FogMode, for example, yields
// RenderSettings_Get_Custom_PropFogMode, which returns the enum as an int, and
// RenderSettings_Set_Custom_PropFogMode, which casts the int back to FogMode. The cast accepts any
// int, so this layer applies no range check.
ORVEL_RENDER_SETTING(Fog, bool, GetUseFog, SetUseFog, bool)
ORVEL_RENDER_SETTING(FogMode, int, GetFogMode, SetFogMode, FogMode)
ORVEL_RENDER_SETTING(FogDensity, float, GetFogDensity, SetFogDensity, float)
ORVEL_RENDER_SETTING(FogStartDistance, float, GetLinearFogStart, SetLinearFogStart, float)
ORVEL_RENDER_SETTING(FogEndDistance, float, GetLinearFogEnd, SetLinearFogEnd, float)
ORVEL_RENDER_SETTING(AmbientMode, int, GetAmbientMode, SetAmbientMode, RenderSettings::AmbientMode)
ORVEL_RENDER_SETTING(AmbientIntensity, float, GetAmbientIntensity, SetAmbientIntensity, float)
ORVEL_RENDER_SETTING(ReflectionIntensity, float, GetReflectionIntensity, SetReflectionIntensity, float)
ORVEL_RENDER_SETTING(ReflectionBounces, int, GetReflectionBounces, SetReflectionBounces, int)
ORVEL_RENDER_SETTING(HaloStrength, float, GetHaloStrength, SetHaloStrength, float)
ORVEL_RENDER_SETTING(FlareStrength, float, GetFlareStrength, SetFlareStrength, float)
ORVEL_RENDER_SETTING(FlareFadeSpeed, float, GetFlareFadeSpeed, SetFlareFadeSpeed, float)
ORVEL_RENDER_SETTING(DefaultReflectionMode, int, GetDefaultReflectionMode, SetDefaultReflectionMode,
                     RenderSettings::DefaultReflectionMode)
ORVEL_RENDER_SETTING(DefaultReflectionResolution, int, GetDefaultReflectionResolution,
                     SetDefaultReflectionResolution, int)
#undef ORVEL_RENDER_SETTING

// Colours and the ambient probe, through a reference argument.

#define ORVEL_RENDER_SETTING_COLOR(Name, Getter, Setter)                   \
    void RenderSettings_CUSTOM_INTERNAL_get_##Name(ColorRGBAf* value)      \
    {                                                                      \
        *value = GetRenderSettings().Getter();                             \
    }                                                                      \
    void RenderSettings_CUSTOM_INTERNAL_set_##Name(const ColorRGBAf* value) \
    {                                                                      \
        GetRenderSettings().Setter(*value);                                \
    }
ORVEL_RENDER_SETTING_COLOR(fogColor, GetFogColor, SetFogColor)
ORVEL_RENDER_SETTING_COLOR(ambientSkyColor, GetAmbientSkyColor, SetAmbientSkyColor)
ORVEL_RENDER_SETTING_COLOR(ambientEquatorColor, GetAmbientEquatorColor, SetAmbientEquatorColor)
ORVEL_RENDER_SETTING_COLOR(ambientGroundColor, GetAmbientGroundColor, SetAmbientGroundColor)
// The older name of the sky colour: the same field.
ORVEL_RENDER_SETTING_COLOR(ambientLight, GetAmbientSkyColor, SetAmbientSkyColor)
#undef ORVEL_RENDER_SETTING_COLOR

void RenderSettings_CUSTOM_INTERNAL_get_ambientProbe(SphericalHarmonicsL2* value)
{
    *value = GetRenderSettings().GetAmbientProbe();
}

void RenderSettings_CUSTOM_INTERNAL_set_ambientProbe(const SphericalHarmonicsL2* value)
{
    GetRenderSettings().SetAmbientProbe(*value);
}

MonoObject* RenderSettings_Get_Custom_PropSkybox()
{
    // The material is looked up by its instance ID and not through a pointer, so having no skybox
    // (ID 0) comes back as null.
    return WrapInstanceID(GetRenderSettings().GetSkyboxMaterialInstanceID());
}

void RenderSettings_Set_Custom_PropSkybox(MonoObject* material)
{
    GetRenderSettings().SetSkyboxMaterial(ReadOnlyScriptingObjectOfType<Orvel::Material>(material).GetPtr());
}

MonoObject* RenderSettings_Get_Custom_PropCustomReflection()
{
    return Scripting::ScriptingWrapperFor(GetRenderSettings().GetCustomReflection());
}

void RenderSettings_Set_Custom_PropCustomReflection(MonoObject* cubemap)
{
    // The argument is unwrapped as a general Texture, so this call does not itself require a cube
    // map.
    GetRenderSettings().SetCustomReflection(ReadOnlyScriptingObjectOfType<Texture>(cubemap).GetPtr());
}

void RenderSettings_CUSTOM_Reset()
{
    RenderSettings& settings = GetRenderSettings();
    // The order matters: AwakeFromLoad has to run on the values Reset leaves behind. The other way
    // round it would work from the old settings, and the reset ones would not have been through
    // it.
    settings.Reset();
    settings.AwakeFromLoad(kDefaultAwakeFromLoad);
}

MonoObject* RenderSettings_CUSTOM_GetRenderSettings()
{
    // Wraps the settings object itself, not a copy, so scripts get a handle to the same instance
    // the other calls here work on.
    return Scripting::ScriptingWrapperFor(&GetRenderSettings());
}

// QualitySettings.

MonoArray* QualitySettings_Get_Custom_PropNames()
{
    // The names are held in a local vector, so the count used for the allocation and the loop
    // below cannot drift apart.
    const std::vector<std::string> names = GetQualitySettings().GetQualitySettingsNames();
    // The elements are string references, so the element size is that of a pointer and not of any
    // text. With no names the loop is skipped and the array has length 0.
    MonoArray* array = scripting_array_new(mono_get_string_class(), sizeof(MonoString*), (uint32_t)names.size());
    // Creating each string can trigger a collection while the array is only partly filled. The
    // store goes through mono_array_setref because it applies the write barrier a generational
    // collector relies on; a plain assignment would bypass it.
    for (size_t i = 0; i < names.size(); ++i)
        mono_array_setref(array, i, scripting_string_new(names[i].c_str()));
    return array;
}

int QualitySettings_CUSTOM_GetQualityLevel()
{
    return GetQualitySettings().GetCurrentIndex();
}

void QualitySettings_CUSTOM_SetQualityLevel(int index, bool applyExpensiveChanges)
{
    // The index is passed on as it came, so any limit on it has to be applied by SetCurrentIndex.
    GetQualitySettings().SetCurrentIndex(index, applyExpensiveChanges);
}

int QualitySettings_Get_Custom_PropCurrentLevel()
{
    return GetQualitySettings().GetCurrentIndex();
}

void QualitySettings_Set_Custom_PropCurrentLevel(int index)
{
    // The property form has no flag to pass, so assigning it always asks for the expensive changes
    // too. A caller who wants to avoid them has to use SetQualityLevel.
    GetQualitySettings().SetCurrentIndex(index, true);
}

void QualitySettings_CUSTOM_IncreaseLevel(bool applyExpensiveChanges)
{
    QualitySettings& settings = GetQualitySettings();
    // From level 2 this asks for level 3. The last level is not treated specially here: the
    // request for one more goes to SetCurrentIndex all the same.
    settings.SetCurrentIndex(settings.GetCurrentIndex() + 1, applyExpensiveChanges);
}

void QualitySettings_CUSTOM_DecreaseLevel(bool applyExpensiveChanges)
{
    QualitySettings& settings = GetQualitySettings();
    // The mirror of the increase: from level 0 the index asked for is -1, and SetCurrentIndex
    // decides what becomes of it.
    settings.SetCurrentIndex(settings.GetCurrentIndex() - 1, applyExpensiveChanges);
}

// The getter reads a field of the current quality level, while the setter goes through a
// QualitySettings method and never writes the field from here. After a level change the same
// getter therefore reports the new level's value. The value is handed over without a cast, so each
// setter must accept what the managed type converts to: int, float or bool.
#define ORVEL_QUALITY_SETTING(Name, Type, field, Setter)                   \
    Type QualitySettings_Get_Custom_Prop##Name()                           \
    {                                                                      \
        return (Type)GetQualitySettings().GetCurrent().field;              \
    }                                                                      \
    void QualitySettings_Set_Custom_Prop##Name(Type value)                 \
    {                                                                      \
        GetQualitySettings().Setter(value);                                \
    }
// The script name and the native field can differ: MasterTextureLimit reads textureQuality and
// AnisotropicFiltering reads anisotropicTextures. Search for both when tracing a setting.
ORVEL_QUALITY_SETTING(PixelLightCount, int, pixelLightCount, SetPixelLightCount)
ORVEL_QUALITY_SETTING(ShadowProjection, int, shadowProjection, SetShadowProjection)
ORVEL_QUALITY_SETTING(ShadowCascades, int, shadowCascades, SetShadowCascades)
ORVEL_QUALITY_SETTING(ShadowDistance, float, shadowDistance, SetShadowDistance)
ORVEL_QUALITY_SETTING(ShadowNearPlaneOffset, float, shadowNearPlaneOffset, SetShadowNearPlaneOffset)
ORVEL_QUALITY_SETTING(ShadowCascade2Split, float, shadowCascade2Split, SetShadowCascade2Split)
ORVEL_QUALITY_SETTING(MasterTextureLimit, int, textureQuality, SetMasterTextureLimit)
ORVEL_QUALITY_SETTING(AnisotropicFiltering, int, anisotropicTextures, SetAnisotropicTextures)
ORVEL_QUALITY_SETTING(LodBias, float, lodBias, SetLODBias)
ORVEL_QUALITY_SETTING(MaximumLODLevel, int, maximumLODLevel, SetMaximumLODLevel)
ORVEL_QUALITY_SETTING(ParticleRaycastBudget, int, particleRaycastBudget, SetParticleRaycastBudget)
ORVEL_QUALITY_SETTING(SoftVegetation, bool, softVegetation, SetSoftVegetation)
ORVEL_QUALITY_SETTING(RealtimeReflectionProbes, bool, realtimeReflectionProbes, SetRealtimeReflectionProbes)
ORVEL_QUALITY_SETTING(BillboardsFaceCameraPosition, bool, billboardsFaceCameraPosition,
                      SetBillboardsFaceCameraPosition)
ORVEL_QUALITY_SETTING(VSyncCount, int, vSyncCount, SetVSyncCount)
ORVEL_QUALITY_SETTING(AntiAliasing, int, antiAliasing, SetAntiAliasing)
ORVEL_QUALITY_SETTING(BlendWeights, int, blendWeights, SetBlendWeights)
ORVEL_QUALITY_SETTING(AsyncUploadTimeSlice, int, asyncUploadTimeSlice, SetAsyncUploadTimeSlice)
ORVEL_QUALITY_SETTING(AsyncUploadBufferSize, int, asyncUploadBufferSize, SetAsyncUploadBufferSize)
#undef ORVEL_QUALITY_SETTING

void QualitySettings_CUSTOM_INTERNAL_get_shadowCascade4Split(Vector3f* value)
{
    *value = GetQualitySettings().GetCurrent().shadowCascade4Split;
}

// Sets the whole vector at once. The getter hands out a copy, so a script that wants to change one
// split has to read the vector, alter it and assign it back.
void QualitySettings_CUSTOM_INTERNAL_set_shadowCascade4Split(const Vector3f* value)
{
    GetQualitySettings().SetShadowCascade4Split(*value);
}

int QualitySettings_Get_Custom_PropMaxQueuedFrames()
{
    // This value lives on the graphics device and not in the current quality level, unlike the
    // settings generated above.
    return GetGfxDevice().GetMaxBufferedFrames();
}

void QualitySettings_Set_Custom_PropMaxQueuedFrames(int value)
{
    // Clamps to the range -1 to 10: 25 becomes 10, -5 becomes -1 and 3 stays 3. The casts to int
    // are needed because std::min and std::max deduce one type from both arguments, and the limits
    // are enumerators.
    GetGfxDevice().SetMaxBufferedFrames(std::min(std::max(value, (int)kMinQueuedFrames), (int)kMaxQueuedFrames));
}

int QualitySettings_Get_Custom_PropDesiredColorSpace()
{
    // Despite its name, the m_ActiveColorSpace field supplies the desired colour space, exactly as
    // stored. The active one below comes from GetValidatedColorSpace, so the two can differ.
    return (int)GetPlayerSettings().m_ActiveColorSpace;
}

int QualitySettings_Get_Custom_PropActiveColorSpace()
{
    return (int)GetPlayerSettings().GetValidatedColorSpace();
}

// LightmapSettings.

MonoArray* LightmapSettings_Get_Custom_PropLightmaps()
{
    const dynamic_array<LightmapData>& lightmaps = GetLightmapSettings().GetLightmaps();
    // The class found here must match the two field offsets at the top of the file, as the loop
    // fills its instances by offset and not by field name.
    MonoClass* dataClass = mono_class_from_name(GetEngineImage(), "OrvelEngine", "LightmapData");
    MonoArray* array = scripting_array_new(dataClass, sizeof(MonoObject*), (uint32_t)lightmaps.size());
    for (size_t i = 0; i < lightmaps.size(); ++i)
    {
        // mono_object_new allocates zeroed memory without running a constructor, so both
        // references are null until stored below. Every read of the property builds new objects;
        // changing an element has no effect on the settings until the array is assigned back.
        MonoObject* data = mono_object_new(mono_domain_get(), dataClass);
        // A lightmap entry whose texture ID is 0 leaves a null in this field, through
        // WrapInstanceID. The indirect texture is handled the same way, independently of this one.
        mono_orvel_store_field(data, &LightmapDataField(data, kLightmapDataLightmapOffset),
                               WrapInstanceID(lightmaps[i].m_Lightmap.GetInstanceID()));
        mono_orvel_store_field(data, &LightmapDataField(data, kLightmapDataIndirectLightmapOffset),
                               WrapInstanceID(lightmaps[i].m_IndirectLightmap.GetInstanceID()));
        mono_array_setref(array, i, data);
    }
    return array;
}

void LightmapSettings_Set_Custom_PropLightmaps(MonoArray* lightmaps)
{
    // A temporary list that is destroyed when this function returns, so it only serves to carry
    // the converted entries into SetLightmaps.
    dynamic_array<LightmapData> list(kMemTempAlloc);
    ScriptingClassArrayToDynamicArray(lightmaps, list, LightmapDataToCpp);
    GetLightmapSettings().SetLightmaps(list);
}

int LightmapSettings_Get_Custom_PropLightmapsModeLegacy()
{
    // Reads as 0 whatever was assigned before, because the setter below stores nothing: after
    // setting 2, the getter still gives 0.
    return 0;
}

// Accepts the value and drops it. The function still has to exist, since Mono throws when managed
// code calls an internal call that has no native function.
void LightmapSettings_Set_Custom_PropLightmapsModeLegacy(int)
{
}

int LightmapSettings_Get_Custom_PropLightmapsMode()
{
    return GetLightmapSettings().GetLightmapsMode();
}

void LightmapSettings_Set_Custom_PropLightmapsMode(int mode)
{
    // The cast to unsigned covers both ends with one comparison: -1 turns into 4294967295 and
    // fails just as 3 does. The line after the raise relies on it leaving this function, so that a
    // bad mode is not stored.
    if ((unsigned)mode >= kLightmapsModeCount)
        Scripting::RaiseArgumentException("Invalid value for lightmaps mode");
    GetLightmapSettings().SetLightmapsMode(mode);
}

MonoObject* LightmapSettings_Get_Custom_PropLightProbes()
{
    return Scripting::ScriptingWrapperFor(GetLightmapSettings().GetLightProbes());
}

void LightmapSettings_Set_Custom_PropLightProbes(MonoObject* probes)
{
    GetLightmapSettings().SetLightProbes(ReadOnlyScriptingObjectOfType<LightProbes>(probes).GetPtr());
}

void LightmapSettings_CUSTOM_Reset()
{
    LightmapSettings& settings = GetLightmapSettings();
    // Same sequence as RenderSettings_CUSTOM_Reset: the defaults first, then AwakeFromLoad working
    // on them.
    settings.Reset();
    settings.AwakeFromLoad(kDefaultAwakeFromLoad);
}

// LightProbes.

void LightProbes_CUSTOM_INTERNAL_CALL_GetInterpolatedProbe(const Vector3f* position, MonoObject* renderer,
                                                           SphericalHarmonicsL2* probe)
{
    // Uses the pointer form of the accessor so that missing settings can be tested for; the other
    // calls here use the reference form. Missing settings and missing probes end up in the same
    // null check.
    LightmapSettings* settings = GetLightmapSettingsPtr();
    LightProbes* probes = settings != nullptr ? settings->GetLightProbes() : nullptr;
    // On this path *probe is not written, so the caller keeps whatever it held before the call.
    // Code that needs a known result without probes has to initialise it first.
    if (probes == nullptr)
        return;
    probes->GetInterpolatedLightProbe(*position, ReadOnlyScriptingObjectOfType<Renderer>(renderer).GetPtr(), *probe);
}

MonoArray* LightProbes_Get_Custom_PropPositions(MonoObject* self)
{
    const LightProbes& probes = ReadOnlyScriptingObjectOfType<LightProbes>(self).GetReference();
    // This count sizes the managed array and also bounds the copy, so the two agree. It requires
    // m_Positions to hold at least that many entries.
    const int count = probes.GetNumProbes();
    Vector3f* elements = nullptr;
    // CreateScriptingArray takes elements by reference and points it at the new array's storage.
    // The copy then writes into the managed array directly, which works only while Vector3f has
    // the same layout as the managed struct. Nothing else is allocated before the copy, so the raw
    // pointer is used at once.
    MonoArray* array = CreateScriptingArray(GetCoreScriptingClasses().vector3, (uint32_t)count, elements);
    std::copy(probes.GetData().m_Positions.begin(), probes.GetData().m_Positions.begin() + count, elements);
    return array;
}

MonoArray* LightProbes_Get_Custom_PropBakedProbes(MonoObject* self)
{
    const LightProbes& probes = ReadOnlyScriptingObjectOfType<LightProbes>(self).GetReference();
    const dynamic_array<SphericalHarmonicsL2>& baked = probes.GetBakedCoefficients();
    SphericalHarmonicsL2* elements = nullptr;
    // Here the length comes from the coefficient array itself and not from the probe count, so the
    // copy covers exactly what is stored.
    MonoArray* array =
        CreateScriptingArray(GetCoreScriptingClasses().sphericalHarmonicsL2, (uint32_t)baked.size(), elements);
    std::copy(baked.begin(), baked.end(), elements);
    return array;
}

void LightProbes_Set_Custom_PropBakedProbes(MonoObject* self, MonoArray* coefficients)
{
    LightProbes& probes = ReadOnlyScriptingObjectOfType<LightProbes>(self).GetReference();
    ScriptingArrayView<SphericalHarmonicsL2> view(coefficients);
    // There must be one set of coefficients per probe: with 8 probes, an array of 7 or 9 raises
    // the exception. The check comes before the store because SetBakedCoefficients is given only a
    // pointer and a length.
    if ((int)view.length != probes.GetNumProbes())
        Scripting::RaiseArgumentException("Coefficients array must have the same amount of elements as the probe count.");
    probes.SetBakedCoefficients(view.data, (int)view.length);
}

int LightProbes_Get_Custom_PropCount(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<LightProbes>(self).GetReference().GetNumProbes();
}

int LightProbes_Get_Custom_PropCellCount(MonoObject* self)
{
    // Cells are the tetrahedra between the probes, so this number is separate from the probe count
    // above and cannot be used to index positions or coefficients.
    return ReadOnlyScriptingObjectOfType<LightProbes>(self).GetReference().GetNumTetrahedra();
}
