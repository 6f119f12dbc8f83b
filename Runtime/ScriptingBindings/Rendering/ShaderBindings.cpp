/*
 * Implements the native side of the script calls for shaders, global shader state, materials and
 * shader variant collections. Small helpers turn managed arguments into native objects, strings,
 * property IDs or keyword indices; the call then goes to the engine object, and object results are
 * wrapped again for managed code. Global keywords and properties live in the shared pass context,
 * which SetPass hands to the material. SetPass also records the selected shader and channels in
 * the scripting pass state. The table at the end supplies the names and functions for
 * registration.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/ScriptingBindings/Rendering/ScriptingPassState.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Rendering/RenderSetup.h"
#include "Runtime/Serialize/AwakeFromLoadMode.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ScriptingStringToProperty.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/ShaderNames/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Textures/ComputeBuffer.h"
#include "Runtime/Textures/Texture.h"

namespace
{
typedef Orvel::Material Material;

// Resolves a managed argument to a native pointer that may be null. The material creation and copy
// calls test the result themselves; the setters pass it on as it is.
template<class T>
T* Pointer(MonoObject* object)
{
    return ReadOnlyScriptingObjectOfType<T>(object).GetPtr();
}

// Maps a property name to the integer that property sheets and materials use as a key.
// PropertyToID returns the same number, so a script can look a name up once and then use the calls
// that take a nameID.
int PropertyOf(MonoString* name)
{
    ICallString text(name);
    return ScriptingStringToProperty(text);
}

/// The device buffer of a managed compute buffer; 0 for null or a released one.
ComputeBufferID BufferIDOf(MonoObject* buffer)
{
    ComputeBuffer* native = ScriptingObjectWithIntPtrField<ComputeBuffer>(buffer).GetPtr();
    // Passing null to SetGlobalBuffer or SetBuffer therefore stores the empty handle under the
    // property name.
    return native != nullptr ? native->GetBufferHandle() : ComputeBufferID();
}

// Copies a managed string array into UTF-8 strings, keeping the order and any duplicates.
std::vector<std::string> StringArrayToVector(MonoArray* array)
{
    std::vector<std::string> names;
    const uint32_t length = mono_array_length_safe(array);
    names.reserve(length);
    for (uint32_t i = 0; i < length; ++i)
    {
        MonoString* element = Scripting::GetScriptingArrayStringElementNoRefImpl(array, (int)i);
        names.push_back(ICallString(element).AsUTF8());
    }
    return names;
}

MonoArray* VectorToStringArray(const std::vector<std::string>& names)
{
    // The array is made at its full size and then filled. Its elements are managed references, so
    // they are stored through mono_array_setref, which tells the garbage collector about each
    // store; a plain write would not.
    MonoArray* array = scripting_array_new(mono_get_string_class(), sizeof(MonoString*), (uint32_t)names.size());
    for (size_t i = 0; i < names.size(); ++i)
        mono_array_setref(array, i, scripting_string_new(names[i].c_str()));
    return array;
}

// Returned by reference, so enabling or disabling a keyword changes the shared pass context at
// once.
ShaderKeywordSet& GlobalKeywords()
{
    return g_SharedPassContext->keywords;
}

ShaderPropertySheet& GlobalProperties()
{
    return g_SharedPassContext->properties;
}

// The three global keyword calls share this lookup, so they agree on the index of a name. Queries
// and disabling use Create too, so a name need not have been enabled earlier to get an index.
int KeywordIndex(MonoString* name)
{
    return keywords::Create(ICallString(name).AsUTF8().c_str());
}

// Shader

MonoObject* Shader_CUSTOM_Find(MonoString* name)
{
    return Wrap(GetScriptMapper().FindShader(ICallString(name).AsUTF8()));
}

// Looks the shader up among the built-in resources by class and name, whereas Find asks the script
// mapper.
MonoObject* Shader_CUSTOM_FindBuiltin(MonoString* name)
{
    return Wrap(GetBuiltinResourceManager().GetResource(ClassTraits_Shader::kClassID, ICallString(name).AsUTF8()));
}

bool Shader_Get_Custom_PropIsSupported(MonoObject* self)
{
    return Self<Shader>(self).IsSupported();
}

int Shader_Get_Custom_PropMaximumLOD(MonoObject* self)
{
    return Self<Shader>(self).GetMaximumShaderLOD();
}

void Shader_Set_Custom_PropMaximumLOD(MonoObject* self, int lod)
{
    Self<Shader>(self).SetMaximumShaderLOD(lod);
}

int Shader_Get_Custom_PropGlobalMaximumLOD()
{
    return Shader::GetGlobalMaximumShaderLOD();
}

void Shader_Set_Custom_PropGlobalMaximumLOD(int lod)
{
    Shader::SetGlobalMaximumShaderLOD(lod);
}

int Shader_Get_Custom_PropRenderQueue(MonoObject* self)
{
    Lumora::IntShader* parsed = Self<Shader>(self).GetParsedShader();
    // A shader without a parsed form reports queue 0 instead of failing.
    return parsed != nullptr ? parsed->GetRenderQueue() : 0;
}

int Shader_Get_Custom_PropDisableBatching(MonoObject* self)
{
    Lumora::IntShader* parsed = Self<Shader>(self).GetParsedShader();
    // Here too, 0 is the answer when there is no parsed shader.
    return parsed != nullptr ? parsed->GetDisableBatching() : 0;
}

void Shader_CUSTOM_EnableKeyword(MonoString* keyword)
{
    GlobalKeywords().Enable(KeywordIndex(keyword));
}

void Shader_CUSTOM_DisableKeyword(MonoString* keyword)
{
    GlobalKeywords().Disable(KeywordIndex(keyword));
}

bool Shader_CUSTOM_IsKeywordEnabled(MonoString* keyword)
{
    return GlobalKeywords().IsEnabled(KeywordIndex(keyword));
}

void Shader_CUSTOM_INTERNAL_CALL_SetGlobalColor(int nameID, const ColorRGBAf& color)
{
    // Colours are stored as plain vectors, with red in x, green in y, blue in z and alpha in w.
    // Half-transparent red (1, 0, 0, 0.5) becomes the vector (1, 0, 0, 0.5).
    GlobalProperties().SetVector(nameID, Vector4f(color.r, color.g, color.b, color.a), false);
}

void Shader_CUSTOM_SetGlobalFloat(int nameID, float value)
{
    GlobalProperties().SetFloat(nameID, value, false);
}

void Shader_CUSTOM_SetGlobalTexture(int nameID, MonoObject* texture)
{
    GlobalProperties().SetTexture(nameID, Pointer<Texture>(texture));
}

void Shader_CUSTOM_INTERNAL_CALL_SetGlobalMatrix(int nameID, const Matrix4x4f& matrix)
{
    GlobalProperties().SetMatrix(nameID, matrix);
}

void Shader_CUSTOM_SetGlobalBuffer(MonoString* propertyName, MonoObject* buffer)
{
    // The sheet receives the device handle read at this moment and no link to the ComputeBuffer
    // object itself.
    GlobalProperties().SetComputeBuffer(PropertyOf(propertyName), BufferIDOf(buffer));
}

void Shader_CUSTOM_SetGlobalTexGenMode(MonoString*, int) {}

void Shader_CUSTOM_SetGlobalTextureMatrixName(MonoString*, MonoString*) {}

int Shader_CUSTOM_PropertyToID(MonoString* name)
{
    return PropertyOf(name);
}

void Shader_CUSTOM_WarmupAllShaders()
{
    WarmupAllShaders();
}

// Material

MonoObject* Material_Get_Custom_PropShader(MonoObject* self)
{
    return Wrap(Self<Material>(self).GetShader());
}

void Material_Set_Custom_PropShader(MonoObject* self, MonoObject* shader)
{
    Self<Material>(self).SetShader(Pointer<Shader>(shader));
}

void Material_CUSTOM_INTERNAL_CALL_SetColor(MonoObject* self, int nameID, const ColorRGBAf& color)
{
    Self<Material>(self).SetColor(nameID, color);
}

void Material_CUSTOM_INTERNAL_CALL_GetColor(MonoObject* self, int nameID, ColorRGBAf* value)
{
    *value = Self<Material>(self).GetColor(nameID);
}

void Material_CUSTOM_SetTexture(MonoObject* self, int nameID, MonoObject* texture)
{
    Self<Material>(self).SetTexture(nameID, Pointer<Texture>(texture));
}

MonoObject* Material_CUSTOM_GetTexture(MonoObject* self, int nameID)
{
    return Wrap(Self<Material>(self).GetTexture(nameID));
}

void Material_CUSTOM_SetFloat(MonoObject* self, int nameID, float value)
{
    Self<Material>(self).SetFloat(nameID, value);
}

float Material_CUSTOM_GetFloat(MonoObject* self, int nameID)
{
    return Self<Material>(self).GetFloat(nameID);
}

void Material_CUSTOM_INTERNAL_CALL_SetMatrix(MonoObject* self, int nameID, const Matrix4x4f& matrix)
{
    Self<Material>(self).SetMatrix(nameID, matrix);
}

void Material_CUSTOM_INTERNAL_CALL_GetMatrix(MonoObject* self, int nameID, Matrix4x4f* value)
{
    *value = Self<Material>(self).GetMatrix(nameID);
}

// The result packs the scale into x and y and the offset into z and w. The two setters below rely
// on this layout.
void Material_CUSTOM_Internal_GetTextureScaleAndOffset(MonoObject* self, MonoString* name, Vector4f* output)
{
    Material& material = Self<Material>(self);
    *output = material.GetTextureScaleAndOffset(PropertyOf(name));
}

void Material_CUSTOM_INTERNAL_CALL_SetTextureOffset(MonoObject* self, MonoString* propertyName, const Vector2fIcall& offset)
{
    Material& material = Self<Material>(self);
    const int name = PropertyOf(propertyName);
    // Scale and offset can only be written together here, so the current scale is read back and
    // passed on unchanged. With scale (2, 2) and offset (0, 0), setting the offset to (0.5, 0)
    // writes (2, 2) and (0.5, 0).
    const Vector4f current = material.GetTextureScaleAndOffset(name);
    material.SetTextureScaleAndOffset(name, Vector2f(current.x, current.y), Vector2f(offset.x, offset.y));
}

void Material_CUSTOM_INTERNAL_CALL_SetTextureScale(MonoObject* self, MonoString* propertyName, const Vector2fIcall& scale)
{
    Material& material = Self<Material>(self);
    const int name = PropertyOf(propertyName);
    // The mirror of the offset setter: z and w are read back to keep the offset. From (2, 2, 0.5,
    // 0), setting the scale to (4, 1) writes (4, 1) and (0.5, 0).
    const Vector4f current = material.GetTextureScaleAndOffset(name);
    material.SetTextureScaleAndOffset(name, Vector2f(scale.x, scale.y), Vector2f(current.z, current.w));
}

void Material_CUSTOM_SetBuffer(MonoObject* self, MonoString* propertyName, MonoObject* buffer)
{
    Material& material = Self<Material>(self);
    material.SetComputeBuffer(PropertyOf(propertyName), BufferIDOf(buffer));
}

bool Material_CUSTOM_HasProperty(MonoObject* self, int nameID)
{
    return Self<Material>(self).HasProperty(nameID);
}

MonoString* Material_CUSTOM_GetTag(MonoObject* self, MonoString* tag, bool searchFallbacks, MonoString* defaultValue)
{
    Material& material = Self<Material>(self);
    // The native flag has the opposite sense to the script's, hence the negation: searchFallbacks
    // true is passed as false. The result stays in a local so that its characters are still valid
    // while the managed string is made from them.
    const std::string value =
        material.GetTag(ICallString(tag).AsUTF8(), !searchFallbacks, ICallString(defaultValue).AsUTF8());
    return scripting_string_new(value.c_str());
}

void Material_CUSTOM_SetOverrideTag(MonoObject* self, MonoString* tag, MonoString* value)
{
    Self<Material>(self).SetOverrideTag(ICallString(tag).AsUTF8(), ICallString(value).AsUTF8());
}

int Material_Get_Custom_PropPassCount(MonoObject* self)
{
    return Self<Material>(self).GetPassCount();
}

int Material_Get_Custom_PropRenderQueue(MonoObject* self)
{
    // This getter and the setter below are not a plain pair. The setter stores a custom queue,
    // while this reads the queue actually in effect, so the value need not come from an earlier
    // set.
    return Self<Material>(self).GetActualRenderQueue();
}

void Material_Set_Custom_PropRenderQueue(MonoObject* self, int queue)
{
    Self<Material>(self).SetCustomRenderQueue(queue);
}

void Material_CUSTOM_EnableKeyword(MonoObject* self, MonoString* keyword)
{
    Self<Material>(self).EnableKeyword(ICallString(keyword).AsUTF8());
}

void Material_CUSTOM_DisableKeyword(MonoObject* self, MonoString* keyword)
{
    Self<Material>(self).DisableKeyword(ICallString(keyword).AsUTF8());
}

bool Material_CUSTOM_IsKeywordEnabled(MonoObject* self, MonoString* keyword)
{
    Material& material = Self<Material>(self);
    return material.IsKeywordEnabled(ICallString(keyword).AsUTF8().c_str());
}

MonoArray* Material_Get_Custom_PropShaderKeywords(MonoObject* self)
{
    std::vector<std::string> names;
    Self<Material>(self).GetShaderKeywordNames(names);
    return VectorToStringArray(names);
}

void Material_Set_Custom_PropShaderKeywords(MonoObject* self, MonoArray* names)
{
    Material& material = Self<Material>(self);
    material.SetShaderKeywordNames(StringArrayToVector(names));
}

int Material_Get_Custom_PropGlobalIlluminationFlags(MonoObject* self)
{
    return (int)Self<Material>(self).GetGlobalIlluminationFlags();
}

void Material_Set_Custom_PropGlobalIlluminationFlags(MonoObject* self, int flags)
{
    // The cast keeps the bit pattern, so -1 from a script arrives as 0xFFFFFFFF.
    Self<Material>(self).SetGlobalIlluminationFlags((uint32_t)flags);
}

/// The end of the three creation calls: the fresh managed object becomes the
/// new material's wrapper, then the property drawers run.
void ConnectCreatedMaterial(MonoObject* mono, Material* material)
{
    // The wrapper is connected first, so the material already has its managed object when the
    // property drawers run.
    Scripting::ConnectScriptingWrapperToObject(mono, material);
    material->ApplyMaterialPropertyDrawers();
}

void Material_CUSTOM_Internal_CreateWithString(MonoObject* mono, MonoString* contents)
{
    // Null is refused before the text is converted or a material is made. The code below counts on
    // the raise leaving this function.
    if (contents == nullptr)
        Scripting::RaiseNullExceptionObject(nullptr);
    const std::string text = ICallString(contents).AsUTF8();
    ConnectCreatedMaterial(mono, Material::CreateMaterialFromString(text.c_str(), 0, true));
}

void Material_CUSTOM_Internal_CreateWithShader(MonoObject* mono, MonoObject* shader)
{
    Shader* native = Pointer<Shader>(shader);
    // The test is on the native pointer, so a managed wrapper that yields no native shader is
    // refused just like a plain null.
    if (native == nullptr)
        Scripting::RaiseNullExceptionObject(shader);
    ConnectCreatedMaterial(mono, Material::CreateMaterial(native, 0, true));
}

void Material_CUSTOM_Internal_CreateWithMaterial(MonoObject* mono, MonoObject* source)
{
    Material* native = Pointer<Material>(source);
    // The source is dereferenced right below, so this test has to come first and the raise must
    // not return.
    if (native == nullptr)
        Scripting::RaiseNullExceptionObject(source);
    ConnectCreatedMaterial(mono, Material::CreateMaterial(*native, 0, true));
}

void Material_CUSTOM_CopyPropertiesFromMaterial(MonoObject* self, MonoObject* other)
{
    Material* source = Pointer<Material>(other);
    // A null source is logged and the target stays as it was, whereas the creation calls raise an
    // exception. The target is resolved only after this test.
    if (source == nullptr)
    {
        DebugStringToFile("Trying to copy properties from null material.", 0, __FILE__, __LINE__, 1);
        return;
    }
    Self<Material>(self).CopyPropertiesFromMaterial(*source);
}

/// Makes the material's properties readable: shared data made and properties built.
void BuildLerpEnd(Material& material)
{
    // The shared data is fetched first because the built flag lives in it. Properties that are
    // already built are left alone, so repeated interpolation between the same materials does not
    // rebuild them while the flag stays set.
    SharedMaterialData& data = material.GetSharedMaterialData();
    if (!data.GetFlag(SharedMaterialData::kPropertiesBuilt))
        material.BuildProperties();
}

void Material_CUSTOM_Lerp(MonoObject* self, MonoObject* start, MonoObject* end, float t)
{
    Material& from = Self<Material>(start);
    Material& to = Self<Material>(end);
    // Both property sheets are handed to the interpolation below as plain members, so nothing
    // there would build them on demand. Skipping this step could interpolate from properties that
    // were not built yet.
    BuildLerpEnd(from);
    BuildLerpEnd(to);
    Material& material = Self<Material>(self);
    // Limits t to the range 0 to 1, so the result does not go past either end: 1.5 becomes 1 and
    // -0.25 becomes 0.
    const float clamped = std::min(std::max(t, 0.0f), 1.0f);
    material.GetWritableProperties().LerpProperties(from.GetSharedMaterialData().m_Properties,
                                                    to.GetSharedMaterialData().m_Properties, clamped);
}

// Selects a pass for the script calls that draw at once. It returns true only when the material
// yields channel assignments for the pass, and a script should draw only then.
bool Material_CUSTOM_SetPass(MonoObject* self, int pass)
{
    Material& material = Self<Material>(self);
    const int passCount = material.GetPassCount();
    // Valid indices run from 0 to passCount - 1. With two passes, 0 and 1 go on, while 2 logs the
    // message with the material's instance ID and returns false.
    if (pass < 0 || pass >= passCount)
    {
        const std::string message =
            Format("Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.", pass,
                   material.GetName(), passCount);
        DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 1, material.GetInstanceID());
        return false;
    }
    // Both early returns come before the pass state is written, so a refused pass leaves the
    // earlier selection in place.
    if (!CheckShouldRenderPass(pass, material))
        return false;
    // The shader and its channels are recorded as a pair. If SetPassSlow returns null, the state
    // holds the new shader with no channels and the script gets false.
    s_ScriptingCurrentShader = material.GetShaderPPtr().GetInstanceID();
    s_ScriptingCurrentChannels = material.SetPassSlow(pass, *g_SharedPassContext, 0, true);
    return s_ScriptingCurrentChannels != nullptr;
}

// ShaderVariantCollection

void ShaderVariantCollection_CUSTOM_Internal_Create(MonoObject* mono)
{
    ShaderVariantCollection* collection = static_cast<ShaderVariantCollection*>(Object::Produce(
        ClassTraits_ShaderVariantCollection::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // The order is reset, connect, awake: AwakeFromLoad then runs on an object that has been reset
    // and already has its managed wrapper.
    collection->Reset();
    Scripting::ConnectScriptingWrapperToObject(mono, collection);
    collection->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

int ShaderVariantCollection_Get_Custom_PropShaderCount(MonoObject* self)
{
    return Self<ShaderVariantCollection>(self).GetShaderCount();
}

int ShaderVariantCollection_Get_Custom_PropVariantCount(MonoObject* self)
{
    return Self<ShaderVariantCollection>(self).GetVariantCount();
}

bool ShaderVariantCollection_Get_Custom_PropIsWarmedUp(MonoObject* self)
{
    return Self<ShaderVariantCollection>(self).IsWarmedUp();
}

bool ShaderVariantCollection_CUSTOM_AddInternal(MonoObject* self, MonoObject* shader, int passType, MonoArray* names)
{
    ShaderVariantCollection& collection = Self<ShaderVariantCollection>(self);
    // Adding hands over the keyword names themselves, and the collection's own answer tells the
    // script whether the variant was added.
    return collection.AddVariant(Pointer<Shader>(shader), passType, StringArrayToVector(names));
}

bool ShaderVariantCollection_CUSTOM_RemoveInternal(MonoObject* self, MonoObject* shader, int passType, MonoArray* names)
{
    ShaderVariantCollection& collection = Self<ShaderVariantCollection>(self);
    // Removing, like the contains test below, first turns the names into a keyword set, because
    // these two native methods take a set where AddVariant takes names.
    return collection.RemoveVariant(Pointer<Shader>(shader), passType,
                                    ShaderVariantCollection::KeywordSetFromNames(StringArrayToVector(names)));
}

bool ShaderVariantCollection_CUSTOM_ContainsInternal(MonoObject* self, MonoObject* shader, int passType,
                                                     MonoArray* names)
{
    ShaderVariantCollection& collection = Self<ShaderVariantCollection>(self);
    return collection.ContainsVariant(Pointer<Shader>(shader), passType,
                                      ShaderVariantCollection::KeywordSetFromNames(StringArrayToVector(names)));
}

void ShaderVariantCollection_CUSTOM_Clear(MonoObject* self)
{
    Self<ShaderVariantCollection>(self).ClearVariants();
}

void ShaderVariantCollection_CUSTOM_WarmUp(MonoObject* self)
{
    Self<ShaderVariantCollection>(self).WarmupShaders();
}

void ShaderVariantCollection_ShaderVariant_CUSTOM_Internal_CheckVariant(MonoObject*, int, MonoArray*) {}
}

// The group name and the table path must be defined before the include, which uses them to build
// the s_Shader_ arrays and their count.
#define ORVEL_ICALL_GROUP Shader
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Rendering/ShaderBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"
// Pins the table's size at compile time: adding or dropping an entry in the table without changing
// this number stops the build.
static_assert(kShader_IcallCount == 64, "64 internal calls");

void ExportShaderBindings()
{
    // Names and functions are two separate arrays with one shared count, so an entry's position is
    // what ties a name to its function.
    RegisterInternalCallTable(s_Shader_IcallNames, s_Shader_IcallFuncs, kShader_IcallCount);
}
