// The internal calls of the renderers and the small scene components that
// render or cull (Renderer, Projector, Skybox, TrailRenderer, LineRenderer,
// LensFlare, OcclusionArea, OcclusionPortal) and of MaterialPropertyBlock, registered by the Graphics group's table.

#include "Runtime/ScriptingBindings/Rendering/GraphicsRendererBindings.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"

#include <algorithm>
#include <cstring>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Lighting/Flare.h"
#include "Runtime/Lighting/LensFlare.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Lighting/Projector.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/Lighting/Skybox.h"
#include "Runtime/Math/Color.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/GameObjectBounds.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/OcclusionArea.h"
#include "Runtime/Rendering/OcclusionPortal.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture.h"

namespace
{
enum
{
    // Passed to ClassIDToScriptingType so that the arrays returned by the materials getters have
    // the managed material type as their element type.
    kMaterialClassID = 21
};

// Turns a stored reference into what managed code sees. ID 0 stands for no object and gives null
// without a lookup, so the getters can pass an unset reference straight through.
MonoObject* WrapInstanceID(int instanceID)
{
    return instanceID == 0 ? nullptr : Scripting::GetScriptingWrapperForInstanceID(instanceID);
}

/// An array of wrappers of the objects behind instance IDs (resolved, loaded on demand).
template<class Reference>
MonoArray* WrapReferences(int classID, const Reference* references, size_t count)
{
    // Sized from count even when that is 0, so an empty set of references gives an empty array and
    // not null.
    MonoArray* array = scripting_array_new(Scripting::ClassIDToScriptingType(classID), sizeof(MonoObject*), (uint32_t)count);
    // Unset references become null elements instead of being skipped, which keeps array index i
    // equal to slot i. The elements are references, so they are stored with mono_array_setref,
    // which lets the garbage collector know of the write.
    for (size_t i = 0; i < count; ++i)
        mono_array_setref(array, i, WrapInstanceID(references[i].GetInstanceID()));
    return array;
}

// Reaches the native sheet whose pointer InitBlock stored in the managed block. Calls that handle
// a missing sheet themselves, such as DestroyBlock and SetPropertyBlock, use GetPtr instead.
ShaderPropertySheet& Block(MonoObject* block)
{
    return ScriptingObjectWithIntPtrField<ShaderPropertySheet>(block).GetRef();
}

/// The value offset of the first property of kind type named name; -1 when absent or valueless.
int FindBlockValue(const ShaderPropertySheet& sheet, int name, ShaderPropertySheet::PropertyType type)
{
    const dynamic_array<int>& names = sheet.GetNames();
    // Names are grouped by type, so the search covers just the half-open range of the wanted type.
    // If floats fill slots 0 and 1 and vectors 2 to 4, a vector lookup tests 2, 3 and 4, and a
    // float of the same name is not found. Names and value offsets are parallel arrays, so the
    // matching index serves both.
    for (int i = sheet.GetTypeBegin(type); i < sheet.GetTypeEnd(type); ++i)
        if (names[i] == name)
            return sheet.GetValueOffsets()[i];
    return -1;
}

uint8_t ColorChannelToByte(float channel)
{
    // The argument order matters: std::max returns its first argument when the comparison fails,
    // so a NaN channel becomes 0. With the arguments swapped the NaN would pass through and its
    // conversion to int would be undefined.
    const float c = std::max(0.0f, channel);
    // Values above 1 are capped before the conversion, and adding 0.5 rounds to the nearest step.
    // For example, 0.5 gives 127.5 + 0.5 = 128, and exactly 1 gives 255.5, which truncates to 255.
    return c > 1.0f ? 255 : (uint8_t)(int)(c * 255.0f + 0.5f);
}

ColorRGBA32 ColorToBytes(const ColorRGBAf& color)
{
    return ColorRGBA32(ColorChannelToByte(color.r), ColorChannelToByte(color.g), ColorChannelToByte(color.b),
                       ColorChannelToByte(color.a));
}
}

// Renderer.

bool Renderer_Get_Custom_PropEnabled(MonoObject* self)
{
    return Self<Renderer>(self).GetEnabled();
}

void Renderer_Set_Custom_PropEnabled(MonoObject* self, bool value)
{
    Self<Renderer>(self).SetEnabled(value);
}

int Renderer_Get_Custom_PropShadowCastingMode(MonoObject* self)
{
    return Self<Renderer>(self).GetShadowCastingMode();
}

void Renderer_Set_Custom_PropShadowCastingMode(MonoObject* self, int value)
{
    // Keeps the low eight bits of the managed value, so 257 would be stored as 1.
    Self<Renderer>(self).SetShadowCastingMode(value & 0xFF);
}

bool Renderer_Get_Custom_PropCastShadows(MonoObject* self)
{
    // Any nonzero mode counts as casting shadows, so this flag cannot tell the modes apart. The
    // full value comes from the shadowCastingMode getter.
    return Self<Renderer>(self).GetShadowCastingMode() != 0;
}

void Renderer_Set_Custom_PropCastShadows(MonoObject* self, bool value)
{
    // Writing true stores mode 1 whatever nonzero mode was set before, so reading this flag and
    // writing it back can change the mode.
    Self<Renderer>(self).SetShadowCastingMode(value ? 1 : 0);
}

bool Renderer_Get_Custom_PropReceiveShadows(MonoObject* self)
{
    return Self<Renderer>(self).GetReceiveShadows();
}

void Renderer_Set_Custom_PropReceiveShadows(MonoObject* self, bool value)
{
    Self<Renderer>(self).SetReceiveShadows(value);
}

MonoObject* Renderer_Get_Custom_PropMaterial(MonoObject* self)
{
    // Reading this property can change the renderer: the call obtains an instantiated material for
    // slot 0 and assigns it. Use the sharedMaterial getter to read the stored reference as it
    // stands.
    return Scripting::ScriptingWrapperFor(Self<Renderer>(self).GetAndAssignInstantiatedMaterial(0, false));
}

MonoArray* Renderer_Get_Custom_PropMaterials(MonoObject* self)
{
    Renderer& renderer = Self<Renderer>(self);
    const int count = renderer.GetMaterialCount();
    MonoArray* array = scripting_array_new(Scripting::ClassIDToScriptingType(kMaterialClassID), sizeof(MonoObject*), count);
    // Goes through the same instantiating call as the single material getter, once per slot, so
    // reading the whole array can replace materials in several slots.
    for (int i = 0; i < count; ++i)
        mono_array_setref(array, i, Scripting::ScriptingWrapperFor(renderer.GetAndAssignInstantiatedMaterial(i, false)));
    return array;
}

void Renderer_Set_Custom_PropMaterial(MonoObject* self, MonoObject* material)
{
    Renderer& renderer = Self<Renderer>(self);
    // Slot 0 has to exist before it is written. A renderer without materials grows to one slot,
    // while one with three keeps three and has just its first replaced.
    renderer.SetMaterialCount(std::max(renderer.GetMaterialCount(), 1));
    PPtr<Orvel::Material> reference;
    reference.SetInstanceID(ReadOnlyScriptingObjectOfType<Orvel::Material>(material).GetInstanceIDFromWrapper());
    renderer.SetMaterial(reference, 0);
}

void Renderer_Set_Custom_PropSharedMaterial(MonoObject* self, MonoObject* material)
{
    // Assigning does not instantiate anything, so the shared and the plain setter are the same
    // operation. The two properties differ only when read.
    Renderer_Set_Custom_PropMaterial(self, material);
}

MonoObject* Renderer_Get_Custom_PropSharedMaterial(MonoObject* self)
{
    Renderer& renderer = Self<Renderer>(self);
    // Slot 0 may not exist, so an empty renderer answers null before the slot is read.
    if (renderer.GetMaterialCount() == 0)
        return nullptr;
    return WrapInstanceID(renderer.GetMaterial(0).GetInstanceID());
}

MonoArray* Renderer_Get_Custom_PropSharedMaterials(MonoObject* self)
{
    const dynamic_array<PPtr<Orvel::Material> >& materials = Self<Renderer>(self).GetMaterialArray();
    // Wraps the stored references without instantiating materials, unlike the materials getter.
    return WrapReferences(kMaterialClassID, materials.data(), materials.size());
}

void Renderer_Set_Custom_PropMaterials(MonoObject* self, MonoArray* materials)
{
    // Checked before the length is read. The code below relies on the raise call not returning.
    if (materials == nullptr)
        Scripting::RaiseNullException("material array is null");
    Renderer& renderer = Self<Renderer>(self);
    const int count = (int)mono_array_length_safe(materials);
    // The slot count becomes exactly the array length, so a shorter array drops the trailing
    // slots: two elements on a renderer with three slots leave two. An empty array leaves none.
    renderer.SetMaterialCount(count);
    for (int i = 0; i < count; ++i)
    {
        MonoObject* element = mono_array_get(materials, MonoObject*, i);
        PPtr<Orvel::Material> reference;
        reference.SetInstanceID(ReadOnlyScriptingObjectOfType<Orvel::Material>(element).GetInstanceIDFromNativeObject());
        renderer.SetMaterial(reference, i);
    }
}

void Renderer_Set_Custom_PropSharedMaterials(MonoObject* self, MonoArray* materials)
{
    Renderer_Set_Custom_PropMaterials(self, materials);
}

void Renderer_CUSTOM_SetSubsetIndex(MonoObject* self, int index, int subsetIndex)
{
    Renderer& renderer = Self<Renderer>(self);
    // Grows the material slots so that index is valid, and does not shrink them. Index 4 on a
    // renderer with two slots gives max(5, 2) = 5, while index 0 on one with three keeps three.
    renderer.SetMaterialCount(std::max(index + 1, renderer.GetMaterialCount()));
    renderer.SetSubsetIndex(index, subsetIndex);
}

int Renderer_Get_Custom_PropStaticBatchIndex(MonoObject* self)
{
    return Self<Renderer>(self).GetStaticBatchIndex();
}

bool Renderer_Get_Custom_PropIsPartOfStaticBatch(MonoObject* self)
{
    // Batch index 0 means the renderer is in no static batch, so real batches have to use other
    // numbers.
    return Self<Renderer>(self).GetStaticBatchIndex() != 0;
}

MonoObject* Renderer_Get_Custom_PropStaticBatchRootTransform(MonoObject* self)
{
    return WrapInstanceID(Self<Renderer>(self).GetStaticBatchRoot().GetInstanceID());
}

void Renderer_Set_Custom_PropStaticBatchRootTransform(MonoObject* self, MonoObject* transform)
{
    Renderer& renderer = Self<Renderer>(self);
    PPtr<Transform> root;
    // The root is kept as an instance ID, not as a pointer, and the getter above turns it back
    // into a wrapper when asked.
    root.SetInstanceID(ReadOnlyScriptingObjectOfType<Transform>(transform).GetInstanceIDFromWrapper());
    renderer.SetStaticBatchRoot(root);
}

void Renderer_CUSTOM_INTERNAL_get_worldToLocalMatrix(MonoObject* self, Matrix4x4f* value)
{
    *value = Self<Renderer>(self).GetWorldToLocalMatrix();
}

void Renderer_CUSTOM_INTERNAL_get_localToWorldMatrix(MonoObject* self, Matrix4x4f* value)
{
    *value = Self<Renderer>(self).GetLocalToWorldMatrix();
}

void Renderer_CUSTOM_INTERNAL_get_bounds(MonoObject* self, AABB* value)
{
    *value = CalculateWorldAABB(Self<Renderer>(self).GetGameObject());
}

int Renderer_Get_Custom_PropLightmapIndex(MonoObject* self)
{
    // Static and realtime lightmaps share the same native accessors and are told apart by the slot
    // constant. The getter and setter of one property must name the same slot, or a value written
    // through it would not be read back.
    return Self<Renderer>(self).GetLightmapIndexInt(kStaticLightmap);
}

void Renderer_Set_Custom_PropLightmapIndex(MonoObject* self, int value)
{
    Self<Renderer>(self).SetLightmapIndexInt(value, kStaticLightmap);
}

int Renderer_Get_Custom_PropRealtimeLightmapIndex(MonoObject* self)
{
    return Self<Renderer>(self).GetLightmapIndexInt(kDynamicLightmap);
}

void Renderer_Set_Custom_PropRealtimeLightmapIndex(MonoObject* self, int value)
{
    Self<Renderer>(self).SetLightmapIndexInt(value, kDynamicLightmap);
}

void Renderer_CUSTOM_INTERNAL_get_lightmapScaleOffset(MonoObject* self, Vector4f* value)
{
    *value = Self<Renderer>(self).GetLightmapST(kStaticLightmap);
}

void Renderer_CUSTOM_INTERNAL_set_lightmapScaleOffset(MonoObject* self, const Vector4f* value)
{
    // The setter receives the vector by address and dereferences it without a null test, so the
    // caller has to pass a valid one.
    Self<Renderer>(self).SetLightmapST(*value, kStaticLightmap);
}

void Renderer_CUSTOM_INTERNAL_get_realtimeLightmapScaleOffset(MonoObject* self, Vector4f* value)
{
    *value = Self<Renderer>(self).GetLightmapST(kDynamicLightmap);
}

void Renderer_CUSTOM_INTERNAL_set_realtimeLightmapScaleOffset(MonoObject* self, const Vector4f* value)
{
    Self<Renderer>(self).SetLightmapST(*value, kDynamicLightmap);
}

bool Renderer_Get_Custom_PropIsVisible(MonoObject* self)
{
    return Self<Renderer>(self).IsVisibleInScene();
}

bool Renderer_Get_Custom_PropUseLightProbes(MonoObject* self)
{
    // Reports true for usage value 1 alone; any other stored usage reads as false.
    return Self<Renderer>(self).GetLightProbeUsage() == 1;
}

void Renderer_Set_Custom_PropUseLightProbes(MonoObject* self, bool value)
{
    Self<Renderer>(self).SetLightProbeUsage(value ? 1 : 0);
}

MonoObject* Renderer_Get_Custom_PropProbeAnchor(MonoObject* self)
{
    return WrapInstanceID(Self<Renderer>(self).GetProbeAnchor().GetInstanceID());
}

void Renderer_Set_Custom_PropProbeAnchor(MonoObject* self, MonoObject* transform)
{
    Renderer& renderer = Self<Renderer>(self);
    PPtr<Transform> anchor;
    anchor.SetInstanceID(ReadOnlyScriptingObjectOfType<Transform>(transform).GetInstanceIDFromWrapper());
    renderer.SetProbeAnchor(anchor);
}

int Renderer_Get_Custom_PropReflectionProbeUsage(MonoObject* self)
{
    return Self<Renderer>(self).GetReflectionProbeUsage();
}

void Renderer_Set_Custom_PropReflectionProbeUsage(MonoObject* self, int value)
{
    Self<Renderer>(self).SetReflectionProbeUsage(value);
}

MonoString* Renderer_Get_Custom_PropSortingLayerName(MonoObject* self)
{
    return scripting_string_new(Self<Renderer>(self).GetSortingLayerName().c_str());
}

void Renderer_Set_Custom_PropSortingLayerName(MonoObject* self, MonoString* name)
{
    Renderer& renderer = Self<Renderer>(self);
    // The converted name is a temporary that lasts until the end of this statement, so a pointer
    // to its text must not be kept beyond the call.
    renderer.SetSortingLayerName(ICallString(name).AsUTF8());
}

int Renderer_Get_Custom_PropSortingLayerID(MonoObject* self)
{
    return Self<Renderer>(self).GetSortingLayerID();
}

void Renderer_Set_Custom_PropSortingLayerID(MonoObject* self, int value)
{
    Self<Renderer>(self).SetSortingLayerID(value);
}

int Renderer_Get_Custom_PropSortingOrder(MonoObject* self)
{
    return Self<Renderer>(self).GetSortingOrder();
}

void Renderer_Set_Custom_PropSortingOrder(MonoObject* self, int value)
{
    // The native order is 16 bits wide. Values from -32768 to 32767 survive, while 40000 would
    // wrap to -25536 and sort behind everything at 0.
    Self<Renderer>(self).SetSortingOrder((int16_t)value);
}

void Renderer_CUSTOM_SetPropertyBlock(MonoObject* self, MonoObject* properties)
{
    Renderer& renderer = Self<Renderer>(self);
    ShaderPropertySheet* sheet = ScriptingObjectWithIntPtrField<ShaderPropertySheet>(properties).GetPtr();
    // A null block, or one whose sheet has been destroyed, removes the renderer's own properties
    // instead of raising an error.
    if (sheet == nullptr)
    {
        renderer.ClearCustomProperties();
        return;
    }
    // The hash is brought up to date before the renderer takes the properties, because the block
    // setters below do not call ComputeHash themselves.
    sheet->ComputeHash();
    renderer.CopyCustomPropertiesFrom(sheet);
}

void Renderer_CUSTOM_GetPropertyBlock(MonoObject* self, MonoObject* destination)
{
    Renderer& renderer = Self<Renderer>(self);
    ShaderPropertySheet* sheet = ScriptingObjectWithIntPtrField<ShaderPropertySheet>(destination).GetPtr();
    // There is no sheet to write into, so this is an error here, whereas SetPropertyBlock takes
    // the same state as a request to clear.
    if (sheet == nullptr)
        Scripting::RaiseNullException("dest property block is null");
    const ShaderPropertySheet* custom = renderer.GetCustomProperties();
    // A renderer without properties of its own still empties the destination; otherwise values
    // from an earlier use of the block would look like this renderer's.
    if (custom == nullptr)
        sheet->Clear(true);
    else
        sheet->CopyFrom(*custom);
}

// Fills a managed list in place by writing its backing array, size and version directly through
// the layout offsets. A null list is ignored. With capacity 4 and two probes the array is reused
// and the size becomes 2; with no probes the size becomes 0.
void WriteReflectionProbeBlendList(MonoObject* result, const dynamic_array<ReflectionProbeBlendInfo>& probes)
{
    if (result == nullptr)
        return;
    MonoArray* items = GetScriptingListItems(result);
    const uint32_t count = (uint32_t)probes.size();
    MonoClass* infoClass = GetCoreScriptingClasses().reflectionProbeBlendInfo;
    // A new array is made only when the present one is missing or too short. It has exactly count
    // elements, so it carries no spare capacity.
    if (items == nullptr || mono_array_length_safe(items) < count)
    {
        items = scripting_array_new(infoClass, sizeof(ReflectionProbeBlendInfoIcall), count);
        mono_orvel_store_field(result, reinterpret_cast<char*>(result) + MonoGetListLayout().items,
                               reinterpret_cast<MonoObject*>(items));
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        ReflectionProbeBlendInfoIcall* element =
            static_cast<ReflectionProbeBlendInfoIcall*>(scripting_array_element_ptr(items, i, sizeof(ReflectionProbeBlendInfoIcall)));
        // The probe is a managed reference inside a struct element, so it goes through the
        // runtime's store call to keep the garbage collector informed. The weight is a plain
        // number and can be assigned directly.
        mono_orvel_store_array_element(items, &element->probe, Scripting::ScriptingWrapperFor(probes[i].probe));
        element->weight = probes[i].weight;
    }
    *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(result) + MonoGetListLayout().size) = (int32_t)count;
    // A managed list changes its version on every modification so that a running enumeration can
    // notice it. Writing behind the list's back has to do the same.
    ++*reinterpret_cast<int32_t*>(reinterpret_cast<char*>(result) + MonoGetListLayout().version);
}

void Renderer_CUSTOM_GetClosestReflectionProbesInternal(MonoObject* self, MonoObject* result)
{
    Renderer& renderer = Self<Renderer>(self);
    // Uses the same bounds calculation as the bounds property, so the probes are chosen for the
    // box that scripts can read.
    const AABB bounds = CalculateWorldAABB(renderer.GetGameObject());
    Transform* anchor = renderer.GetProbeAnchor();
    dynamic_array<ReflectionProbeBlendInfo> probes(kMemTempAlloc);
    // Without a probe manager the array stays empty, and the write below then sets the caller's
    // list to size 0 instead of leaving old entries in it.
    if (ReflectionProbes* all = GetReflectionProbes())
        all->GetClosestProbes(bounds, anchor, renderer.GetReflectionProbeUsage(), probes);
    WriteReflectionProbeBlendList(result, probes);
}

// Projector: fields.

#define ORVEL_PROJECTOR_FIELD(Name, Type, field)                               \
    Type Projector_Get_Custom_Prop##Name(MonoObject* self)                     \
    {                                                                          \
        return Self<Projector>(self).field;                                    \
    }                                                                          \
    void Projector_Set_Custom_Prop##Name(MonoObject* self, Type value)         \
    {                                                                          \
        Self<Projector>(self).field = value;                                   \
    }
// Each line produces a getter and a setter that touch the member directly, with no range check or
// notification. The first argument becomes part of the function names, so it must match the
// registered call.
ORVEL_PROJECTOR_FIELD(NearClipPlane, float, m_NearClipPlane)
ORVEL_PROJECTOR_FIELD(FarClipPlane, float, m_FarClipPlane)
ORVEL_PROJECTOR_FIELD(FieldOfView, float, m_FieldOfView)
ORVEL_PROJECTOR_FIELD(AspectRatio, float, m_AspectRatio)
ORVEL_PROJECTOR_FIELD(Orthographic, bool, m_Orthographic)
ORVEL_PROJECTOR_FIELD(OrthographicSize, float, m_OrthographicSize)
#undef ORVEL_PROJECTOR_FIELD

int Projector_Get_Custom_PropIgnoreLayers(MonoObject* self)
{
    // The mask's 32 bits are carried over unchanged in both directions. A managed -1 becomes
    // 0xFFFFFFFF, which is every layer, and reads back as -1.
    return (int)Self<Projector>(self).m_IgnoreLayers.m_Bits;
}

void Projector_Set_Custom_PropIgnoreLayers(MonoObject* self, int value)
{
    Self<Projector>(self).m_IgnoreLayers.m_Bits = (uint32_t)value;
}

MonoObject* Projector_Get_Custom_PropMaterial(MonoObject* self)
{
    return WrapInstanceID(Self<Projector>(self).m_Material.GetInstanceID());
}

void Projector_Set_Custom_PropMaterial(MonoObject* self, MonoObject* material)
{
    Projector& projector = Self<Projector>(self);
    // Stores just the instance ID, so the material need not be resolved until the property is
    // read.
    projector.m_Material.SetInstanceID(ReadOnlyScriptingObjectOfType<Orvel::Material>(material).GetInstanceIDFromWrapper());
}

// Skybox.

MonoObject* Skybox_Get_Custom_PropMaterial(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor(Self<Skybox>(self).GetMaterial());
}

void Skybox_Set_Custom_PropMaterial(MonoObject* self, MonoObject* material)
{
    // Unlike the projector, the skybox is handed a resolved material pointer, so the managed
    // reference is looked up at this point.
    Self<Skybox>(self).SetMaterial(ReadOnlyScriptingObjectOfType<Orvel::Material>(material).GetPtr());
}

// TrailRenderer: fields and Clear.

#define ORVEL_TRAIL_FIELD(Name, Type, field)                                   \
    Type TrailRenderer_Get_Custom_Prop##Name(MonoObject* self)                 \
    {                                                                          \
        return Self<TrailRenderer>(self).field;                                \
    }                                                                          \
    void TrailRenderer_Set_Custom_Prop##Name(MonoObject* self, Type value)     \
    {                                                                          \
        Self<TrailRenderer>(self).field = value;                               \
    }
// Members are written directly, as for the projector. The two widths live in the nested line
// parameters, not in the trail itself.
ORVEL_TRAIL_FIELD(Time, float, m_Time)
ORVEL_TRAIL_FIELD(StartWidth, float, m_LineParameters.startWidth)
ORVEL_TRAIL_FIELD(EndWidth, float, m_LineParameters.endWidth)
ORVEL_TRAIL_FIELD(Autodestruct, bool, m_Autodestruct)
#undef ORVEL_TRAIL_FIELD

void TrailRenderer_CUSTOM_Clear(MonoObject* self)
{
    Self<TrailRenderer>(self).Clear();
}

// LineRenderer.

void LineRenderer_CUSTOM_INTERNAL_CALL_SetWidth(MonoObject* self, float start, float end)
{
    Self<LineRenderer>(self).SetWidth(start, end);
}

void LineRenderer_CUSTOM_INTERNAL_CALL_SetColors(MonoObject* self, const ColorRGBAf* start, const ColorRGBAf* end)
{
    // Colours are reduced to eight bits per channel before they reach the line, so values outside
    // 0 to 1 are clamped and finer differences are lost.
    Self<LineRenderer>(self).SetColors(ColorToBytes(*start), ColorToBytes(*end));
}

void LineRenderer_CUSTOM_INTERNAL_CALL_SetVertexCount(MonoObject* self, int count)
{
    Self<LineRenderer>(self).SetVertexCount(count);
}

void LineRenderer_CUSTOM_INTERNAL_CALL_SetPosition(MonoObject* self, int index, const Vector3f* position)
{
    Self<LineRenderer>(self).SetPosition(index, *position);
}

void LineRenderer_CUSTOM_SetPositions(MonoObject* self, MonoArray* positions)
{
    // A null array is reported as an argument error, before the view is built on it. An empty
    // array passes this test and arrives as length 0.
    if (positions == nullptr)
        Scripting::RaiseArgumentException("positions is null");
    LineRenderer& line = Self<LineRenderer>(self);
    ScriptingArrayView<Vector3f> view(positions);
    // Passes the array's elements as a pointer and a length. The vertex count is not set here;
    // that is a separate call.
    line.SetPositions(view.data, (int)view.length);
}

bool LineRenderer_Get_Custom_PropUseWorldSpace(MonoObject* self)
{
    return Self<LineRenderer>(self).GetUseWorldSpace();
}

void LineRenderer_Set_Custom_PropUseWorldSpace(MonoObject* self, bool value)
{
    Self<LineRenderer>(self).SetUseWorldSpace(value);
}

// LensFlare.

MonoObject* LensFlare_Get_Custom_PropFlare(MonoObject* self)
{
    return WrapInstanceID(Self<LensFlare>(self).GetFlare().GetInstanceID());
}

void LensFlare_Set_Custom_PropFlare(MonoObject* self, MonoObject* flare)
{
    // Read as a plain Object because the argument may be of another class, so the class has to be
    // tested before the cast. Anything that is not a flare clears the reference instead of raising
    // an error.
    Object* asset = ReadOnlyScriptingObjectOfType<Object>(flare).GetPtr();
    Self<LensFlare>(self).SetFlare(asset != nullptr && asset->IsDerivedFrom(ClassTraits_Flare::kClassID)
                                       ? static_cast<Flare*>(asset)
                                       : nullptr);
}

float LensFlare_Get_Custom_PropBrightness(MonoObject* self)
{
    return Self<LensFlare>(self).GetBrightness();
}

void LensFlare_Set_Custom_PropBrightness(MonoObject* self, float value)
{
    Self<LensFlare>(self).SetBrightness(value);
}

float LensFlare_Get_Custom_PropFadeSpeed(MonoObject* self)
{
    return Self<LensFlare>(self).GetFadeSpeed();
}

void LensFlare_Set_Custom_PropFadeSpeed(MonoObject* self, float value)
{
    Self<LensFlare>(self).SetFadeSpeed(value);
}

void LensFlare_CUSTOM_INTERNAL_get_color(MonoObject* self, ColorRGBAf* value)
{
    *value = Self<LensFlare>(self).GetColor();
}

void LensFlare_CUSTOM_INTERNAL_set_color(MonoObject* self, const ColorRGBAf* value)
{
    Self<LensFlare>(self).SetColor(*value);
}

// OcclusionArea, OcclusionPortal.

void OcclusionArea_CUSTOM_INTERNAL_get_center(MonoObject* self, Vector3f* value)
{
    *value = Self<OcclusionArea>(self).m_Center;
}

void OcclusionArea_CUSTOM_INTERNAL_set_center(MonoObject* self, const Vector3f* value)
{
    // Writes the member directly, without going through a setter of the component.
    Self<OcclusionArea>(self).m_Center = *value;
}

void OcclusionArea_CUSTOM_INTERNAL_get_size(MonoObject* self, Vector3f* value)
{
    *value = Self<OcclusionArea>(self).m_Size;
}

void OcclusionArea_CUSTOM_INTERNAL_set_size(MonoObject* self, const Vector3f* value)
{
    Self<OcclusionArea>(self).m_Size = *value;
}

bool OcclusionPortal_Get_Custom_PropOpen(MonoObject* self)
{
    return Self<OcclusionPortal>(self).GetIsOpen();
}

void OcclusionPortal_Set_Custom_PropOpen(MonoObject* self, bool value)
{
    Self<OcclusionPortal>(self).SetIsOpen(value);
}

// MaterialPropertyBlock.

void MaterialPropertyBlock_CUSTOM_InitBlock(MonoObject* self)
{
    // The sheet is created with 16-byte alignment and the shader memory label, which is also
    // passed to its constructor. The managed block holds it until DestroyBlock releases it. The
    // pointer stored here replaces the old one without releasing it, so this must run once per
    // block, before the calls that use the sheet.
    ShaderPropertySheet* sheet = ORVEL_NEW_ALIGNED(ShaderPropertySheet, kMemShader, 16)(kMemShader);
    ScriptingObjectWithIntPtrField<ShaderPropertySheet>(self).SetPtr(sheet);
}

void MaterialPropertyBlock_CUSTOM_DestroyBlock(MonoObject* self)
{
    ScriptingObjectWithIntPtrField<ShaderPropertySheet> block(self);
    ShaderPropertySheet* sheet = block.GetPtr();
    if (sheet == nullptr)
        return;
    // Cleared as the reference goes: a second destroy (the finaliser after
    // Dispose) or a later call then finds no sheet instead of a freed one.
    block.SetPtr(nullptr);
    sheet->Release();
}

bool MaterialPropertyBlock_Get_Custom_PropIsEmpty(MonoObject* self)
{
    return Block(self).GetPropertyCount() == 0;
}

void MaterialPropertyBlock_CUSTOM_SetFloat(MonoObject* self, int nameID, float value)
{
    Block(self).SetFloat(nameID, value, false);
}

void MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_SetVector(MonoObject* self, int nameID, const Vector4f* value)
{
    Block(self).SetVector(nameID, *value, false);
}

void MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_SetColor(MonoObject* self, int nameID, const ColorRGBAf* value)
{
    // A colour is stored as a vector property, so it shares the vector range of names and
    // GetVector finds it. Just the last flag sets it apart from SetVector.
    const Vector4f color(value->r, value->g, value->b, value->a);
    Block(self).SetVector(nameID, color, true);
}

void MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_SetMatrix(MonoObject* self, int nameID, const Matrix4x4f* value)
{
    Block(self).SetMatrix(nameID, *value);
}

void MaterialPropertyBlock_CUSTOM_SetTexture(MonoObject* self, int nameID, MonoObject* texture)
{
    Texture* value = ReadOnlyScriptingObjectOfType<Texture>(texture).GetPtr();
    // The null test has to come before the texture's ID and dimension are read. A texture entry
    // therefore cannot be removed by setting null; Clear empties the block.
    if (value == nullptr)
        Scripting::RaiseArgumentException("texture is null");
    // The sheet keeps the texture's ID and dimension, not a pointer, which is why GetTexture has
    // to look the object up again.
    Block(self).SetTextureWithNoAuxiliaryProperties(nameID, value->GetTextureID(), value->GetDimension());
}

float MaterialPropertyBlock_CUSTOM_GetFloat(MonoObject* self, int nameID)
{
    const ShaderPropertySheet& sheet = Block(self);
    const int offset = FindBlockValue(sheet, nameID, ShaderPropertySheet::kFloat);
    // A missing property reads as 0, so the caller cannot tell it from one that was set to 0.
    return offset < 0 ? 0.0f : *sheet.GetFloatAt(offset);
}

void MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_GetVector(MonoObject* self, int nameID, Vector4f* value)
{
    const ShaderPropertySheet& sheet = Block(self);
    const int offset = FindBlockValue(sheet, nameID, ShaderPropertySheet::kVector);
    *value = offset < 0 ? Vector4f(0.0f, 0.0f, 0.0f, 0.0f) : *sheet.GetVectorAt(offset);
}

void MaterialPropertyBlock_CUSTOM_INTERNAL_CALL_GetMatrix(MonoObject* self, int nameID, Matrix4x4f* value)
{
    const ShaderPropertySheet& sheet = Block(self);
    const int offset = FindBlockValue(sheet, nameID, ShaderPropertySheet::kMatrix);
    // A missing matrix reads as identity, not as zeros like the other numeric getters, so using it
    // as a transform changes nothing.
    if (offset < 0)
        value->SetIdentity();
    else
        *value = *sheet.GetMatrixAt(offset);
}

MonoObject* MaterialPropertyBlock_CUSTOM_GetTexture(MonoObject* self, int nameID)
{
    const ShaderPropertySheet& sheet = Block(self);
    const int offset = FindBlockValue(sheet, nameID, ShaderPropertySheet::kTexture);
    if (offset < 0)
        return nullptr;
    const TextureID id = sheet.GetTextureAt(offset)->textureID;
    // ID 0 means no texture, and the map may not exist yet. Both give null, just as a missing
    // property does.
    if (id == 0 || Texture::s_TextureIDMap == nullptr)
        return nullptr;
    Texture::TextureIDMap::const_iterator found = Texture::s_TextureIDMap->find(id);
    // The ID may have no entry in the map, for which null is returned; otherwise the map supplies
    // the texture to wrap.
    return found == Texture::s_TextureIDMap->end() ? nullptr : Scripting::ScriptingWrapperFor(found->second);
}

void MaterialPropertyBlock_CUSTOM_Clear(MonoObject* self)
{
    // Empties the sheet but keeps it attached to the block, so the block can be filled again
    // without another InitBlock.
    Block(self).Clear(true);
}
