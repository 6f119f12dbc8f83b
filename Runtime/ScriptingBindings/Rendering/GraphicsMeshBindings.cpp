/*
 * Carries the managed mesh, mesh filter, mesh renderer, skinned renderer and static batching calls
 * over to native objects. A call turns its receiver wrapper into a native reference, then reads or
 * writes managed arrays in place, so element layouts on both sides have to agree byte for byte.
 * Where a function asks CanAccess, a refusal logs an error and gives an empty result or leaves the
 * mesh as it was; bad list counts, array sizes and blend-shape indices raise a managed
 * ArgumentException instead. Static batching takes two calls in order: the vertex combine creates
 * the mesh, and the index combine completes it.
 */
#include "Runtime/ScriptingBindings/Rendering/GraphicsMeshBindings.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshCombiner.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialize/AwakeFromLoadMode.h"

// The managed records passed as arrays, laid out as in managed memory.

/// The element of Mesh.CombineMeshes.
struct MonoCombineInstance
{
    // Meshes are named by instance ID and not by pointer, so the array holds no managed
    // references. ResolveMesh turns the ID into an object, with 0 meaning no mesh.
    int32_t meshInstanceID;
    int32_t subMeshIndex;
    Matrix4x4f transform;
};
// Records are read straight out of the managed array: 4 + 4 + 64 = 72 bytes. With any other size,
// element 0 could still look right while element 1 and later ones would be read from shifted
// addresses.
static_assert(sizeof(MonoCombineInstance) == 72, "72-byte combine record");
static_assert(offsetof(MonoCombineInstance, subMeshIndex) == 4, "sub-mesh index at 4");
static_assert(offsetof(MonoCombineInstance, transform) == 8, "transform at 8");

/// The element of StaticBatchingUtility.InternalCombineVertices.
struct MonoMeshInstance
{
    int32_t meshInstanceID;
    // Not read by the vertex combine, but its four bytes keep the next ID at offset 8. Removing it
    // would shift the remaining fields.
    int32_t unused;
    int32_t additionalVertexStreamsMeshInstanceID;
    Matrix4x4f transform;
    Vector4f lightmapScaleOffset;
    Vector4f realtimeLightmapScaleOffset;
};
// Three ints, a matrix and two vectors: 12 + 64 + 16 + 16 = 108. The offsets are checked one by
// one because two swapped fields of equal size would leave the total unchanged.
static_assert(sizeof(MonoMeshInstance) == 108, "108-byte vertex record");
static_assert(offsetof(MonoMeshInstance, additionalVertexStreamsMeshInstanceID) == 8, "streams mesh at 8");
static_assert(offsetof(MonoMeshInstance, transform) == 12, "transform at 12");
static_assert(offsetof(MonoMeshInstance, lightmapScaleOffset) == 76, "lightmap scale-offset at 76");
static_assert(offsetof(MonoMeshInstance, realtimeLightmapScaleOffset) == 92, "realtime scale-offset at 92");

/// The element of StaticBatchingUtility.InternalCombineIndices.
struct MonoSubMeshInstance
{
    int32_t meshInstanceID;
    int32_t vertexOffset;
    // A placeholder like the one in the vertex record: it keeps subMeshIndex at 12 and, through
    // it, the matrix at 16.
    int32_t unused;
    int32_t subMeshIndex;
    Matrix4x4f transform;
};
static_assert(sizeof(MonoSubMeshInstance) == 80, "80-byte index record");
static_assert(offsetof(MonoSubMeshInstance, vertexOffset) == 4, "vertex offset at 4");
static_assert(offsetof(MonoSubMeshInstance, subMeshIndex) == 12, "sub-mesh index at 12");
static_assert(offsetof(MonoSubMeshInstance, transform) == 16, "transform at 16");

// Bone weights are copied as raw bytes to managed arrays and read in place from them, so the
// native struct has to match the size of the managed element.
static_assert(sizeof(BoneInfluence) == 32, "32-byte bone weight");

namespace
{
// UV sets are numbered 0 to 3. Channel lookups add the index to kShaderChannelTexCoord0, which
// relies on the four texture coordinate enumerators being consecutive.
const int kUVChannelCount = 4;
const int kMaxScriptSubMeshCount = 65536;

// Resolves the receiver to a reference, so the functions below go on without a null test of their
// own. Call it before anything that depends on the mesh.
Mesh& SelfMesh(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<Mesh>(self).GetReference();
}

/// A mesh from an instance ID: the live object, else loaded on demand; null for 0 or none.
Mesh* ResolveMesh(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    PPtr<Mesh> reference;
    reference.SetInstanceID(instanceID);
    // The implicit conversion from PPtr to Mesh* does the lookup, and with it any loading, so this
    // plain return can be the expensive step.
    return reference;
}

/// A stored reference as a wrapper: 0 gives null; otherwise resolved and wrapped.
MonoObject* WrapReference(int instanceID)
{
    // Works from the stored ID without first asking for a native pointer, which suits the fields
    // kept as PPtr: shared mesh, bones and root bone. Values already held as pointers go through
    // Wrap.
    return instanceID == 0 ? nullptr : Scripting::GetScriptingWrapperForInstanceID(instanceID);
}

void LogError(const std::string& message, int instanceID = 0)
{
    // __FILE__ and __LINE__ expand here, so every message logged through this helper reports this
    // position and not the caller's. The instance ID is what ties a message to a mesh; 0 names
    // none.
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, instanceID);
}

/// The mesh-access rule: true when scripts may touch the mesh's data;
/// otherwise logs message with the mesh's name in place of "%s".
bool CanAccess(Mesh& mesh, const char* message)
{
    if (mesh.CanAccessFromScript())
        return true;
    // For a mesh named Rock, the UV message becomes "Not allowed to access uv on mesh 'Rock'". The
    // name is put in by text replacement, not by a formatter, so a percent sign within the name
    // stays literal.
    std::string text(message);
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, mesh.GetName());
    LogError(text, mesh.GetInstanceID());
    return false;
}

const char kVerticesMessage[] = "Not allowed to access vertices on mesh '%s'";
const char kNormalsMessage[] = "Not allowed to access normals on mesh '%s'";
const char kTangentsMessage[] = "Not allowed to access tangents on mesh '%s'";
const char kColorsMessage[] = "Not allowed to access colors on mesh '%s'";
const char kUVMessage[] = "Not allowed to access uv on mesh '%s'";
const char kTrianglesMessage[] = "Not allowed to access triangles on mesh '%s'";

CoreScriptingClasses& Core()
{
    return GetCoreScriptingClasses();
}

template<class T>
MonoArray* EmptyArray(MonoClass* elementClass)
{
    // Gives a real array of length zero instead of null, so scripts can read its length without a
    // test. T and elementClass have to describe the same element, as sizeof(T) is the size passed
    // on.
    return scripting_array_new(elementClass, sizeof(T), 0);
}

bool HasChannel(const Mesh& mesh, ShaderChannel channel)
{
    return mesh.GetVertexData().HasChannel(channel);
}

uint32_t VertexCount(const Mesh& mesh)
{
    return mesh.GetVertexData().GetVertexCount();
}

/// An array of one element per vertex filled by extract, or an empty one when
/// the channel does not exist or access is refused.
template<class T, class Extract>
MonoArray* ChannelArray(MonoObject* self, MonoClass* elementClass, ShaderChannel channel, const char* message,
                        Extract extract)
{
    // The access test comes first, so a refused mesh logs even when the channel is absent. An
    // absent channel on an accessible mesh is normal and logs nothing.
    Mesh& mesh = SelfMesh(self);
    if (!CanAccess(mesh, message) || !HasChannel(mesh, channel))
        return EmptyArray<T>(elementClass);
    T* elements = nullptr;
    // The extractor writes straight into the new managed array, one T per vertex, so T must have
    // exactly the layout of elementClass. With no vertices it isn't called at all.
    MonoArray* array = CreateScriptingArray<T>(elementClass, VertexCount(mesh), elements);
    if (VertexCount(mesh) != 0)
        extract(mesh, elements);
    return array;
}

/// The first count elements of a list's backing array; a null list gives no
/// data. A count beyond the backing array raises ArgumentException.
template<class T>
ScriptingArrayView<T> ListData(MonoObject* list)
{
    // The backing array of a List is as long as the list's capacity, not its count. With capacity
    // 8 and count 5, the view starts at length 8 and is cut to 5, so stale slots are not read as
    // data; a count of 9 raises.
    ScriptingArrayView<T> view(GetScriptingListItems(list));
    const int32_t count = GetScriptingListCount(list);
    if (count < 0 || (uint32_t)count > view.length)
        Scripting::RaiseArgumentException("list count %d exceeds its backing array", (int)count);
    view.length = (uint32_t)count;
    return view;
}

// The common end of the UV setters. Count is in elements, not floats: ten three-component values
// are dimension 3 and count 10. Refused access logs, while an index outside 0 to 3 is ignored
// without a message.
void SetUVArray(Mesh& mesh, int uvIndex, const void* data, int dimension, uint32_t count)
{
    if (!CanAccess(mesh, kUVMessage))
        return;
    if (uvIndex < 0 || uvIndex >= kUVChannelCount)
        return;
    // No data means an explicit call with count 0 instead of an early return, so assigning an
    // empty array still reaches the mesh. The cast gives the null the same float pointer type as
    // the other branch.
    if (data == nullptr || count == 0)
        mesh.SetUv(uvIndex, static_cast<const float*>(nullptr), (size_t)dimension, 0);
    else
        mesh.SetUv(uvIndex, static_cast<const float*>(data), (size_t)dimension, count);
}

MonoArray* GetUVArray(MonoObject* self, int uvIndex)
{
    // Reads two components per vertex whatever the channel stores; GetUVsInternal is the call that
    // takes a dimension. In the condition, the range test stands before HasChannel so that the
    // cast doesn't form an enumerator outside the four UV channels.
    Mesh& mesh = SelfMesh(self);
    MonoClass* vector2 = Core().vector2;
    if (!CanAccess(mesh, kUVMessage) || uvIndex < 0 || uvIndex >= kUVChannelCount ||
        !HasChannel(mesh, (ShaderChannel)(kShaderChannelTexCoord0 + uvIndex)))
        return EmptyArray<Vector2fIcall>(vector2);
    Vector2fIcall* elements = nullptr;
    MonoArray* array = CreateScriptingArray<Vector2fIcall>(vector2, VertexCount(mesh), elements);
    if (VertexCount(mesh) != 0)
        mesh.ExtractUvArray(uvIndex, reinterpret_cast<float*>(elements), 2);
    return array;
}

void SetUVArrayFromManaged(MonoObject* self, int uvIndex, MonoArray* values)
{
    ScriptingArrayView<Vector2fIcall> view(values);
    SetUVArray(SelfMesh(self), uvIndex, view.data, 2, view.length);
}

/// Bytes of one element of a managed array.
uint32_t ArrayElementSize(MonoArray* array)
{
    // Mono's function expects the class of the array, not of its element, so the array object's
    // own class is passed. The UV calls use the result to measure arrays in bytes whatever their
    // element type.
    return (uint32_t)mono_array_element_size(mono_object_get_class(reinterpret_cast<MonoObject*>(array)));
}

// Signed and unsigned 32-bit indices have the same size, so one block copy is enough. Empty input
// gives an array of length zero, which is how index getters answer when access was refused and
// nothing was collected.
MonoArray* IndexArray(const dynamic_array<uint32_t>& indices)
{
    int32_t* elements = nullptr;
    MonoArray* array = CreateScriptingArray<int32_t>(mono_get_int32_class(), (uint32_t)indices.size(), elements);
    if (!indices.empty())
        std::memcpy(elements, indices.data(), indices.size() * sizeof(int32_t));
    return array;
}

// Count is in indices, not triangles. The signed values are merely reinterpreted, so a sub-mesh of
// -1 arrives in SetIndices as 4294967295.
void SetIndicesOf(Mesh& mesh, const int32_t* data, uint32_t count, int submesh, GfxPrimitiveType topology)
{
    mesh.SetIndices(reinterpret_cast<const uint32_t*>(data), count, (unsigned)submesh, topology);
}

// Blend shapes.

void CheckShapeIndex(const BlendShapeData& data, int shapeIndex)
{
    // With three channels, 0 to 2 pass. Raising leaves the function through a managed exception,
    // so callers index channels directly afterwards and depend on not getting here with a bad
    // index.
    if (shapeIndex < 0 || (size_t)shapeIndex >= data.channels.size())
        Scripting::RaiseArgumentException("Blend shape index out of range.");
}

// The frame index counts within its channel, from 0 to frameCount - 1. Callers add the channel's
// own first frame afterwards to get the position in the shared arrays.
void CheckFrameIndex(const BlendShapeChannel& channel, int frameIndex)
{
    if (frameIndex < 0 || frameIndex >= channel.frameCount)
        Scripting::RaiseArgumentException("Blend shape frame index out of range.");
}

/// The receiver's blend-shape data with the index tested first.
const BlendShapeData& ShapesOf(MonoObject* self, int shapeIndex)
{
    // The index test needs the data; a null receiver has none, so an index test
    // against it cannot pass and the receiver test decides.
    Mesh* mesh = ReadOnlyScriptingObjectOfType<Mesh>(self).GetPtr();
    // Fixes which error a caller sees. On a live mesh a bad index is reported here; with no mesh,
    // -1 still gives the index error, while index 2 falls through to SelfMesh below.
    if (mesh != nullptr)
        CheckShapeIndex(mesh->GetBlendShapeData(), shapeIndex);
    else if (shapeIndex < 0)
        Scripting::RaiseArgumentException("Blend shape index out of range.");
    // The cast makes the mesh const, so the reading functions go through the const accessor;
    // adding and clearing frames take the modifiable data from the mesh directly.
    return static_cast<const Mesh&>(SelfMesh(self)).GetBlendShapeData();
}

// Combining.

CombineInstances ToCombineInstances(MonoArray* records)
{
    // Produces one instance per record in the same order. A record whose mesh can't be resolved
    // keeps its place with a null mesh instead of being dropped, so positions still match the
    // managed array.
    ScriptingArrayView<MonoCombineInstance> view(records);
    CombineInstances instances(view.length);
    for (uint32_t i = 0; i < view.length; ++i)
    {
        instances[i].mesh = ResolveMesh(view.data[i].meshInstanceID);
        instances[i].subMeshIndex = view.data[i].subMeshIndex;
        instances[i].transform = view.data[i].transform;
    }
    return instances;
}
}

// Mesh creation and state.

void Mesh_CUSTOM_Internal_Create(MonoObject* mono)
{
    // The managed object exists already and is passed in, so the new native mesh is connected to
    // it and not given a fresh wrapper. Reset comes before AwakeFromLoad, so that the mesh wakes
    // up with its default state in place.
    Mesh* mesh = static_cast<Mesh*>(
        Object::Produce(ClassTraits_Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    Scripting::ConnectScriptingWrapperToObject(mono, mesh);
    mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

void Mesh_CUSTOM_Clear(MonoObject* self, bool keepVertexLayout)
{
    SelfMesh(self).Clear(keepVertexLayout);
}

bool Mesh_Get_Custom_PropIsReadable(MonoObject* self)
{
    return SelfMesh(self).GetIsReadable();
}

bool Mesh_Get_Custom_PropCanAccess(MonoObject* self)
{
    // This is the test behind CanAccess, without its log message, so scripts can ask first. The
    // readable flag above is a separate query; the channel functions go by this one.
    return SelfMesh(self).CanAccessFromScript();
}

int Mesh_Get_Custom_PropVertexCount(MonoObject* self)
{
    // Has no access test, so the count can be read even when the vertex data may not be.
    return (int)VertexCount(SelfMesh(self));
}

int Mesh_Get_Custom_PropSubMeshCount(MonoObject* self)
{
    return (int)SelfMesh(self).GetSubMeshCount();
}

void Mesh_Set_Custom_PropSubMeshCount(MonoObject* self, int count)
{
    // Has to come before the cast to unsigned below, where -1 would turn into 4294967295. Both
    // refusals leave the mesh unchanged, and they log without an instance ID because the receiver
    // isn't resolved yet.
    if (count < 0)
    {
        LogError("subMeshCount can't be set to negative value");
        return;
    }
    // A bound of ours: every sub-mesh is a record of its own, and int.MaxValue
    // of them would ask for 100 GB.
    if (count > kMaxScriptSubMeshCount)
    {
        LogError(Format("subMeshCount can't be set to more than %d", kMaxScriptSubMeshCount));
        return;
    }
    // Reached with 0 to 65536 inclusive; 65537 is the first count refused.
    SelfMesh(self).SetSubMeshCount((unsigned)count, true);
}

void Mesh_CUSTOM_INTERNAL_get_bounds(MonoObject* self, AABB* value)
{
    *value = SelfMesh(self).GetLocalAABB();
}

void Mesh_CUSTOM_INTERNAL_set_bounds(MonoObject* self, const AABB& value)
{
    SelfMesh(self).SetBounds(value);
}

void Mesh_CUSTOM_RecalculateBounds(MonoObject* self)
{
    Mesh& mesh = SelfMesh(self);
    // The message names the method the script called, since the refusal concerns the whole
    // operation and not one channel.
    if (CanAccess(mesh, "Not allowed to call RecalculateBounds() on mesh '%s'"))
        mesh.RecalculateBounds();
}

void Mesh_CUSTOM_RecalculateNormals(MonoObject* self)
{
    Mesh& mesh = SelfMesh(self);
    if (CanAccess(mesh, "Not allowed to call RecalculateNormals() on mesh '%s'"))
        mesh.RecalculateNormals();
}

void Mesh_CUSTOM_Optimize(MonoObject* self)
{
    SelfMesh(self);
}

void Mesh_CUSTOM_MarkDynamic(MonoObject* self)
{
    Mesh& mesh = SelfMesh(self);
    // Refusal is silent here and in UploadMeshData, unlike the recalculation calls above: an
    // inaccessible mesh is left as it is and nothing is logged.
    if (mesh.CanAccessFromScript())
        mesh.MarkDynamic();
}

void Mesh_CUSTOM_UploadMeshData(MonoObject* self, bool markNoLongerReadable)
{
    Mesh& mesh = SelfMesh(self);
    if (mesh.CanAccessFromScript())
        mesh.UploadMeshData(markNoLongerReadable);
}

// Vertex channels.

MonoArray* Mesh_Get_Custom_PropVertices(MonoObject* self)
{
    return ChannelArray<Vector3f>(self, Core().vector3, kShaderChannelVertex, kVerticesMessage,
                                  [](Mesh& mesh, Vector3f* out) { mesh.ExtractVertexArray(out); });
}

void Mesh_Set_Custom_PropVertices(MonoObject* self, MonoArray* values)
{
    Mesh& mesh = SelfMesh(self);
    // Access is settled before the array is looked at, so a refused call leaves the mesh exactly
    // as it was. The setters for normals, tangents and colors follow the same order.
    if (!CanAccess(mesh, kVerticesMessage))
        return;
    ScriptingArrayView<Vector3f> view(values);
    mesh.SetVertices(view.data, view.length);
}

void Mesh_CUSTOM_SetVerticesInternal(MonoObject* self, MonoObject* list)
{
    Mesh& mesh = SelfMesh(self);
    if (!CanAccess(mesh, kVerticesMessage))
        return;
    // Passes the list's counted elements, not its spare capacity. Since the access test comes
    // first, a refused mesh logs and returns before a bad list count could raise.
    ScriptingArrayView<Vector3f> view = ListData<Vector3f>(list);
    mesh.SetVertices(view.data, view.length);
}

MonoArray* Mesh_Get_Custom_PropNormals(MonoObject* self)
{
    return ChannelArray<Vector3f>(self, Core().vector3, kShaderChannelNormal, kNormalsMessage,
                                  [](Mesh& mesh, Vector3f* out) { mesh.ExtractNormalArray(out); });
}

void Mesh_Set_Custom_PropNormals(MonoObject* self, MonoArray* values)
{
    Mesh& mesh = SelfMesh(self);
    if (!CanAccess(mesh, kNormalsMessage))
        return;
    ScriptingArrayView<Vector3f> view(values);
    mesh.SetNormals(view.data, view.length);
}

void Mesh_CUSTOM_SetNormalsInternal(MonoObject* self, MonoObject* list)
{
    Mesh& mesh = SelfMesh(self);
    if (!CanAccess(mesh, kNormalsMessage))
        return;
    ScriptingArrayView<Vector3f> view = ListData<Vector3f>(list);
    mesh.SetNormals(view.data, view.length);
}

MonoArray* Mesh_Get_Custom_PropTangents(MonoObject* self)
{
    // Tangents have four components because the fourth holds the sign that gives the bitangent its
    // direction; reading them as Vector3f would lose it and misplace every element after the
    // first.
    return ChannelArray<Vector4f>(self, Core().vector4, kShaderChannelTangent, kTangentsMessage,
                                  [](Mesh& mesh, Vector4f* out) { mesh.ExtractTangentArray(out); });
}

void Mesh_Set_Custom_PropTangents(MonoObject* self, MonoArray* values)
{
    Mesh& mesh = SelfMesh(self);
    if (!CanAccess(mesh, kTangentsMessage))
        return;
    ScriptingArrayView<Vector4f> view(values);
    mesh.SetTangents(view.data, view.length);
}

void Mesh_CUSTOM_SetTangentsInternal(MonoObject* self, MonoObject* list)
{
    Mesh& mesh = SelfMesh(self);
    if (!CanAccess(mesh, kTangentsMessage))
        return;
    ScriptingArrayView<Vector4f> view = ListData<Vector4f>(list);
    mesh.SetTangents(view.data, view.length);
}

MonoArray* Mesh_Get_Custom_PropColors(MonoObject* self)
{
    // The float and the 32-bit color properties use the same vertex channel, so what one sets the
    // other reads back, converted. The type of the output pointer selects the ExtractColorArray
    // overload.
    return ChannelArray<ColorRGBAf>(self, Core().color, kShaderChannelColor, kColorsMessage,
                                    [](Mesh& mesh, ColorRGBAf* out) { mesh.ExtractColorArray(out); });
}

void Mesh_Set_Custom_PropColors(MonoObject* self, MonoArray* values)
{
    Mesh& mesh = SelfMesh(self);
    if (!CanAccess(mesh, kColorsMessage))
        return;
    ScriptingArrayView<ColorRGBAf> view(values);
    mesh.SetColors(view.data, view.length);
}

void Mesh_CUSTOM_SetColorsInternal(MonoObject* self, MonoObject* list)
{
    Mesh& mesh = SelfMesh(self);
    if (!CanAccess(mesh, kColorsMessage))
        return;
    ScriptingArrayView<ColorRGBAf> view = ListData<ColorRGBAf>(list);
    mesh.SetColors(view.data, view.length);
}

MonoArray* Mesh_Get_Custom_PropColors32(MonoObject* self)
{
    return ChannelArray<ColorRGBA32>(self, Core().color32, kShaderChannelColor, kColorsMessage,
                                     [](Mesh& mesh, ColorRGBA32* out) { mesh.ExtractColorArray(out); });
}

void Mesh_Set_Custom_PropColors32(MonoObject* self, MonoArray* values)
{
    Mesh& mesh = SelfMesh(self);
    if (!CanAccess(mesh, kColorsMessage))
        return;
    // Same channel as the float setter; the element type of the view picks the SetColors overload,
    // so changing the view's type would change how the bytes are read.
    ScriptingArrayView<ColorRGBA32> view(values);
    mesh.SetColors(view.data, view.length);
}

void Mesh_CUSTOM_SetColors32Internal(MonoObject* self, MonoObject* list)
{
    Mesh& mesh = SelfMesh(self);
    if (!CanAccess(mesh, kColorsMessage))
        return;
    ScriptingArrayView<ColorRGBA32> view = ListData<ColorRGBA32>(list);
    mesh.SetColors(view.data, view.length);
}

// UV channels.

MonoArray* Mesh_Get_Custom_PropUv(MonoObject* self) { return GetUVArray(self, 0); }
// Property names count from one but channels from zero: uv is channel 0, uv2 is 1, uv3 is 2 and
// uv4 is 3.
void Mesh_Set_Custom_PropUv(MonoObject* self, MonoArray* values) { SetUVArrayFromManaged(self, 0, values); }
MonoArray* Mesh_Get_Custom_PropUv2(MonoObject* self) { return GetUVArray(self, 1); }
void Mesh_Set_Custom_PropUv2(MonoObject* self, MonoArray* values) { SetUVArrayFromManaged(self, 1, values); }
MonoArray* Mesh_Get_Custom_PropUv3(MonoObject* self) { return GetUVArray(self, 2); }
void Mesh_Set_Custom_PropUv3(MonoObject* self, MonoArray* values) { SetUVArrayFromManaged(self, 2, values); }
MonoArray* Mesh_Get_Custom_PropUv4(MonoObject* self) { return GetUVArray(self, 3); }
void Mesh_Set_Custom_PropUv4(MonoObject* self, MonoArray* values) { SetUVArrayFromManaged(self, 3, values); }

void Mesh_CUSTOM_SetUVsInternal(MonoObject* self, MonoArray* values, int uvIndex, int dimension, int count)
{
    Mesh& mesh = SelfMesh(self);
    // A UV element has two, three or four floats. Another dimension is ignored without a message,
    // after the receiver has been resolved.
    if (dimension < 2 || dimension > 4)
        return;
    // The caller's count must lie inside its array, read at the dimension's element size.
    const uint64_t available = values != nullptr ? (uint64_t)mono_array_length_safe(values) * ArrayElementSize(values) : 0;
    // Compares bytes, not element types. Eight Vector3 give 96 bytes: count 5 at dimension 3 needs
    // 60 and passes, count 9 needs 108 and raises. The product is taken in 64 bits because a large
    // int count times 16 would overflow 32. A null array has 0 bytes available, so it passes with
    // count 0 alone.
    if (count < 0 || (uint64_t)count * (uint64_t)dimension * sizeof(float) > available)
        Scripting::RaiseArgumentException("UV array holds fewer than %d elements of dimension %d", count, dimension);
    // At index 0 the element size has no effect on the address, so 1 serves for Vector2, Vector3
    // and Vector4 arrays alike and gives the start of the data.
    const void* data = values != nullptr ? scripting_array_element_ptr(values, 0, 1) : nullptr;
    SetUVArray(mesh, uvIndex, data, dimension, (uint32_t)count);
}

void Mesh_CUSTOM_GetUVsInternal(MonoObject* self, MonoArray* values, int uvIndex, int dimension)
{
    Mesh& mesh = SelfMesh(self);
    // Checks ranges and nothing more. Whether the channel exists and may be read is answered by
    // Mesh_CUSTOM_CheckCanAccessUVChannel, so that call belongs before this one.
    if (dimension < 2 || dimension > 4 || uvIndex < 0 || uvIndex >= kUVChannelCount)
        return;
    // The destination must hold a value of this dimension for every vertex.
    const uint64_t needed = (uint64_t)VertexCount(mesh) * (uint64_t)dimension * sizeof(float);
    const uint64_t available = values != nullptr ? (uint64_t)mono_array_length_safe(values) * ArrayElementSize(values) : 0;
    // For 100 vertices at dimension 2 the array must offer 800 bytes: 100 Vector2 fit exactly, 99
    // give 792 and raise. A larger array is accepted and its tail is not needed.
    if (available < needed)
        Scripting::RaiseArgumentException("UV array is too small for %u vertices of dimension %d", VertexCount(mesh),
                                          dimension);
    // A null array passes the size test when the mesh has no vertices, as 0 bytes are needed and 0
    // available. This test keeps it from being dereferenced in that case.
    if (needed != 0)
        mesh.ExtractUvArray(uvIndex, static_cast<float*>(scripting_array_element_ptr(values, 0, 1)), dimension);
}

bool Mesh_CUSTOM_CheckCanAccessUVChannel(MonoObject* self, int uvIndex)
{
    Mesh& mesh = SelfMesh(self);
    // Refused access logs an error, whereas an index out of range or a missing channel just gives
    // false. The range test runs before the cast to a channel.
    if (!CanAccess(mesh, kUVMessage))
        return false;
    return uvIndex >= 0 && uvIndex < kUVChannelCount && HasChannel(mesh, (ShaderChannel)(kShaderChannelTexCoord0 + uvIndex));
}

MonoArray* Mesh_CUSTOM_ExtractListData(MonoObject* list)
{
    // The array returned is as long as the list's capacity, which is why SetUVsInternal takes the
    // real count as a separate argument.
    return GetScriptingListItems(list);
}

void Mesh_CUSTOM_ResizeList(MonoObject* list, int size)
{
    // Growing a List replaces its backing array, so an array obtained through ExtractListData
    // should be fetched after the resize, not before.
    ResizeScriptingList(list, size);
}

// Indices.

MonoArray* Mesh_Get_Custom_PropTriangles(MonoObject* self)
{
    Mesh& mesh = SelfMesh(self);
    // Stays empty when access is refused, so the script gets an array of length zero and not null.
    // The two getters below work the same way.
    dynamic_array<uint32_t> indices;
    if (CanAccess(mesh, kTrianglesMessage))
        mesh.GetTriangles(indices);
    return IndexArray(indices);
}

void Mesh_Set_Custom_PropTriangles(MonoObject* self, MonoArray* values)
{
    Mesh& mesh = SelfMesh(self);
    if (!CanAccess(mesh, kTrianglesMessage))
        return;
    ScriptingArrayView<int32_t> view(values);
    // The property stands for the whole mesh, so the mesh is cut to a single sub-mesh before the
    // indices go into sub-mesh 0: one with three sub-meshes ends up with one. Doing this first
    // also makes sure that sub-mesh 0 exists on an empty mesh.
    mesh.SetSubMeshCount(1, true);
    SetIndicesOf(mesh, view.data, view.length, 0, kPrimitiveTriangles);
}

MonoArray* Mesh_CUSTOM_GetTriangles(MonoObject* self, int submesh)
{
    Mesh& mesh = SelfMesh(self);
    dynamic_array<uint32_t> indices;
    if (CanAccess(mesh, "Not allowed to call GetTriangles() on mesh '%s'"))
        mesh.GetTriangles(indices, (unsigned)submesh);
    return IndexArray(indices);
}

MonoArray* Mesh_CUSTOM_GetIndices(MonoObject* self, int submesh)
{
    Mesh& mesh = SelfMesh(self);
    dynamic_array<uint32_t> indices;
    if (CanAccess(mesh, "Not allowed to call GetIndices() on mesh '%s'"))
        mesh.GetIndices(indices, (unsigned)submesh);
    return IndexArray(indices);
}

void Mesh_CUSTOM_SetTriangles(MonoObject* self, MonoArray* values, int submesh)
{
    Mesh& mesh = SelfMesh(self);
    if (!CanAccess(mesh, "Not allowed to call SetTriangles() on mesh '%s'"))
        return;
    ScriptingArrayView<int32_t> view(values);
    // Replaces the indices of one sub-mesh and leaves the sub-mesh count alone, in contrast to the
    // triangles property.
    SetIndicesOf(mesh, view.data, view.length, submesh, kPrimitiveTriangles);
}

void Mesh_CUSTOM_SetTrianglesInternal(MonoObject* self, MonoObject* list, int submesh)
{
    Mesh& mesh = SelfMesh(self);
    if (!CanAccess(mesh, "Not allowed to call SetTriangles() on mesh '%s'"))
        return;
    // List form of the call above, cut to the list's count. Its message also says SetTriangles(),
    // the name scripts know.
    ScriptingArrayView<int32_t> view = ListData<int32_t>(list);
    SetIndicesOf(mesh, view.data, view.length, submesh, kPrimitiveTriangles);
}

void Mesh_CUSTOM_SetIndices(MonoObject* self, MonoArray* values, int topology, int submesh)
{
    Mesh& mesh = SelfMesh(self);
    if (!CanAccess(mesh, "Not allowed to call SetIndices() on mesh '%s'"))
        return;
    ScriptingArrayView<int32_t> view(values);
    // The managed topology number is cast without translation, so the managed enum and
    // GfxPrimitiveType have to keep the same values.
    SetIndicesOf(mesh, view.data, view.length, submesh, (GfxPrimitiveType)topology);
}

int Mesh_CUSTOM_GetTopology(MonoObject* self, int submesh)
{
    Mesh& mesh = SelfMesh(self);
    // One unsigned comparison covers both ends: -1 becomes 4294967295 and fails like an index that
    // is too large. It guards the direct sub-mesh access below. The 0 returned on failure is also
    // a topology value, so the logged error is what tells the two apart.
    if ((unsigned)submesh >= mesh.GetSubMeshCount())
    {
        LogError("Failed getting topology. Submesh index is out of bounds.", mesh.GetInstanceID());
        return 0;
    }
    return (int)mesh.GetSubMeshFast((unsigned)submesh).topology;
}

// Skinning data.

MonoArray* Mesh_Get_Custom_PropBoneWeights(MonoObject* self)
{
    Mesh& mesh = SelfMesh(self);
    const SharedMeshData& data = mesh.GetSharedData();
    // A mesh without skin data gives an empty array; otherwise the array has one element per
    // vertex, so scripts can index it by vertex.
    const uint32_t count = data.m_Skin.empty() ? 0 : VertexCount(mesh);
    BoneInfluence* elements = nullptr;
    MonoArray* array = CreateScriptingArray<BoneInfluence>(Core().boneWeight, count, elements);
    // The smaller count limits the copy, so neither buffer is overrun if they differ. With 100
    // vertices and 80 influences, 80 are copied and the last 20 keep the zeros of a new managed
    // array.
    if (count != 0)
        std::memcpy(elements, data.m_Skin.data(), std::min<size_t>(count, data.m_Skin.size()) * sizeof(BoneInfluence));
    return array;
}

void Mesh_Set_Custom_PropBoneWeights(MonoObject* self, MonoArray* values)
{
    Mesh& mesh = SelfMesh(self);
    ScriptingArrayView<BoneInfluence> view(values);
    mesh.SetBoneWeights(view.data, (int)view.length);
}

MonoArray* Mesh_Get_Custom_PropBindposes(MonoObject* self)
{
    Mesh& mesh = SelfMesh(self);
    // The number of poses is independent of the vertex count, so this array takes its length from
    // the pose list itself. An empty list gives an empty array and skips the copy.
    const dynamic_array<Matrix4x4f, 16>& poses = mesh.GetSharedData().m_BindPose;
    Matrix4x4f* elements = nullptr;
    MonoArray* array = CreateScriptingArray<Matrix4x4f>(Core().matrix4x4, (uint32_t)poses.size(), elements);
    if (!poses.empty())
        std::memcpy(elements, poses.data(), poses.size() * sizeof(Matrix4x4f));
    return array;
}

void Mesh_Set_Custom_PropBindposes(MonoObject* self, MonoArray* values)
{
    Mesh& mesh = SelfMesh(self);
    ScriptingArrayView<Matrix4x4f> view(values);
    mesh.SetBindposes(view.data, (int)view.length);
}

// Blend shapes.

int Mesh_Get_Custom_PropBlendShapeCount(MonoObject* self)
{
    // Counts channels, that is, named shapes. A shape with several frames still counts once.
    return (int)SelfMesh(self).GetBlendShapeData().channels.size();
}

int Mesh_CUSTOM_GetBlendShapeIndex(MonoObject* self, MonoString* name)
{
    Mesh& mesh = SelfMesh(self);
    // The UTF-8 string is a temporary that lives until the end of this full expression, so its
    // character pointer is valid during the lookup but must not be kept. A name not found gives a
    // negative index.
    return GetChannelIndex(mesh.GetBlendShapeData(), ICallString(name).AsUTF8().c_str());
}

MonoString* Mesh_CUSTOM_GetBlendShapeName(MonoObject* self, int shapeIndex)
{
    const BlendShapeData& data = ShapesOf(self, shapeIndex);
    return scripting_string_new(GetChannelName(data, shapeIndex));
}

int Mesh_CUSTOM_GetBlendShapeFrameCount(MonoObject* self, int shapeIndex)
{
    const BlendShapeData& data = ShapesOf(self, shapeIndex);
    return data.channels[(size_t)shapeIndex].frameCount;
}

float Mesh_CUSTOM_GetBlendShapeFrameWeight(MonoObject* self, int shapeIndex, int frameIndex)
{
    const BlendShapeData& data = ShapesOf(self, shapeIndex);
    const BlendShapeChannel& channel = data.channels[(size_t)shapeIndex];
    CheckFrameIndex(channel, frameIndex);
    // Frames of all channels lie in shared flat arrays, and the channel knows where its run
    // begins. If the run begins at 4, the channel's frame 1 is slot 5. A slot without a stored
    // weight reads as 0.
    const size_t frame = (size_t)channel.frameIndex + (size_t)frameIndex;
    return frame < data.fullWeights.size() ? data.fullWeights[frame] : 0.0f;
}

void Mesh_CUSTOM_GetBlendShapeFrameVertices(MonoObject* self, int shapeIndex, int frameIndex, MonoArray* deltaVertices,
                                            MonoArray* deltaNormals, MonoArray* deltaTangents)
{
    const BlendShapeData& data = ShapesOf(self, shapeIndex);
    const BlendShapeChannel& channel = data.channels[(size_t)shapeIndex];
    CheckFrameIndex(channel, frameIndex);
    const uint32_t vertexCount = VertexCount(SelfMesh(self));
    // The output arrays are allocated by the caller and must match the vertex count exactly, a
    // longer one being refused too. Normals and tangents may be null when they aren't wanted.
    if (mono_array_length_safe(deltaVertices) != vertexCount ||
        (deltaNormals != nullptr && mono_array_length_safe(deltaNormals) != vertexCount) ||
        (deltaTangents != nullptr && mono_array_length_safe(deltaTangents) != vertexCount))
        Scripting::RaiseArgumentException("GetBlendShapeFrameVertices() output arrays size must match mesh vertex count");
    const size_t frame = (size_t)channel.frameIndex + (size_t)frameIndex;
    // A slot without shape data, or a mesh without vertices, returns with the caller's arrays
    // untouched.
    if (frame >= data.shapes.size() || vertexCount == 0)
        return;
    // The shape stores its deltas sparsely, so the call spreads them over full arrays of one entry
    // per vertex. Tangent deltas are Vector3f, unlike the four-component tangents of the mesh.
    GetBlendShapeVertices(ScriptingArrayView<Vector3f>(deltaVertices).data, ScriptingArrayView<Vector3f>(deltaNormals).data,
                          ScriptingArrayView<Vector3f>(deltaTangents).data, data.vertices, data.shapes[frame],
                          (int)vertexCount);
}

void Mesh_CUSTOM_ClearBlendShapes(MonoObject* self)
{
    ClearBlendShapes(SelfMesh(self).GetBlendShapeData());
}

void Mesh_CUSTOM_AddBlendShapeFrame(MonoObject* self, MonoString* shapeName, float weight, MonoArray* deltaVertices,
                                    MonoArray* deltaNormals, MonoArray* deltaTangents)
{
    // The receiver; each delta array given must have one entry per mesh vertex.
    Mesh& mesh = SelfMesh(self);
    // Compares against the vertex count at this moment, so vertices have to be set before shapes
    // are added. Normals and tangents may be null; the vertex deltas are not given that exception.
    const uint32_t vertexCount = VertexCount(mesh);
    if (mono_array_length_safe(deltaVertices) != vertexCount ||
        (deltaNormals != nullptr && mono_array_length_safe(deltaNormals) != vertexCount) ||
        (deltaTangents != nullptr && mono_array_length_safe(deltaTangents) != vertexCount))
        Scripting::RaiseArgumentException("AddBlendShape() input arrays size must match mesh vertex count");

    // Where the frame goes; every refusal comes before any change.
    BlendShapeData& data = mesh.GetBlendShapeData();
    const std::string name = ICallString(shapeName).AsUTF8();
    const int channelCount = (int)data.channels.size();
    // These starting values describe the first shape on a mesh: channel 0, whose run begins at
    // slot 0 and holds one frame.
    int channelIndex = 0;
    int firstFrame = 0;
    int frameCount = 1;
    int frame = 0;
    if (channelCount > 0)
    {
        const int found = GetChannelIndex(data, name.c_str());
        // A channel's frames must be contiguous in the shared arrays, so the last channel is the
        // one that can still grow. With shapes A and B, adding to B works, while adding to A would
        // need a slot in the middle and raises.
        if (found >= 0 && found < channelCount - 1)
            Scripting::RaiseArgumentException("Blend shape name already exists");
        const BlendShapeChannel& last = data.channels[(size_t)channelCount - 1];
        if (found < 0)
        {
            // A new name opens a channel right behind the last run. If the last channel begins at
            // slot 2 with one frame, the new one begins at slot 3, with its single frame there.
            channelIndex = channelCount;
            firstFrame = last.frameIndex + last.frameCount;
            frame = firstFrame;
        }
        else
        {
            const int lastFrame = last.frameIndex + last.frameCount - 1;
            // Weights within a channel must rise strictly: after a frame at 50, another at 50 is
            // refused and 60 is accepted. The bounds tests cover a channel whose last slot has no
            // stored weight.
            if (lastFrame >= 0 && (size_t)lastFrame < data.fullWeights.size() && data.fullWeights[(size_t)lastFrame] >= weight)
                Scripting::RaiseArgumentException("Blend shape frame weight must be greather than previous frame weight");
            channelIndex = found;
            // The run keeps its start and gains one frame at its end. A last channel at slot 2
            // with one frame becomes two frames, and the new data goes into slot 3.
            firstFrame = last.frameIndex;
            frameCount = last.frameCount + 1;
            frame = last.frameIndex + last.frameCount;
        }
    }

    // Room for the frame and its weight.
    if (channelIndex >= (int)data.channels.size())
        data.channels.resize((size_t)channelIndex + 1);
    // The target slot is one past the last run, so sizing to frame + 1 makes it the final entry.
    // The positions were copied to plain ints earlier, because resizing the channels can move them
    // and leave the reference to the last one dangling.
    data.shapes.resize_initialized((size_t)frame + 1);
    data.fullWeights.resize_initialized((size_t)frame + 1, 0.0f);

    // The sparse deltas and the full weight.
    SetBlendShapeVertices(ScriptingArrayView<Vector3f>(deltaVertices).data, ScriptingArrayView<Vector3f>(deltaNormals).data,
                          ScriptingArrayView<Vector3f>(deltaTangents).data, data.vertices, data.shapes[(size_t)frame],
                          (int)vertexCount);
    // Kept at the same index as the shape; the weight getter and the ordering test for the next
    // frame both read it from there.
    data.fullWeights[(size_t)frame] = weight;

    // The channel's name, first frame and frame count.
    InitializeChannel(name.c_str(), firstFrame, frameCount, data.channels[(size_t)channelIndex]);
}

// Combining.

void Mesh_CUSTOM_CombineMeshes(MonoObject* self, MonoArray* records, bool mergeSubMeshes, bool useMatrices)
{
    // The source list is complete before the receiver is resolved, so loading a source mesh on
    // demand happens ahead of any change to the target.
    const CombineInstances instances = ToCombineInstances(records);
    CombineMeshes(instances, SelfMesh(self), mergeSubMeshes, useMatrices);
}

// The first parameter, the receiver struct, is left unnamed because the ID it would supply arrives
// as an argument of its own.
MonoObject* CombineInstance_CUSTOM_InternalGetMesh(void*, int instanceID)
{
    return instanceID == 0 ? nullptr : Wrap(ResolveMesh(instanceID));
}

MonoObject* StaticBatchingUtility_CUSTOM_InternalCombineVertices(MonoArray* records, MonoString* combinedMeshName)
{
    ScriptingArrayView<MonoMeshInstance> view(records);
    CombineInstances instances(view.length);
    for (uint32_t i = 0; i < view.length; ++i)
    {
        const MonoMeshInstance& record = view.data[i];
        instances[i].mesh = ResolveMesh(record.meshInstanceID);
        // An ID of 0 resolves to null, which stands for an instance without additional streams.
        instances[i].additionalVertexStreams = ResolveMesh(record.additionalVertexStreamsMeshInstanceID);
        instances[i].transform = record.transform;
        instances[i].lightmapScaleOffset = record.lightmapScaleOffset;
        instances[i].realtimeLightmapScaleOffset = record.realtimeLightmapScaleOffset;
    }
    // Unlike Internal_Create there is no managed object yet, so the mesh is created and awakened
    // here, filled from the instances, and wrapped at the end for the return value.
    Mesh* mesh = static_cast<Mesh*>(
        Object::Produce(ClassTraits_Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->AwakeFromLoad(kDefaultAwakeFromLoad);
    CombineMeshVerticesForStaticBatching(instances, ICallString(combinedMeshName).AsUTF8(), *mesh, true);
    return Wrap(mesh);
}

void StaticBatchingUtility_CUSTOM_InternalCombineIndices(MonoArray* records, MonoObject* combinedMesh)
{
    ScriptingArrayView<MonoSubMeshInstance> view(records);
    CombineInstances instances(view.length);
    for (uint32_t i = 0; i < view.length; ++i)
    {
        const MonoSubMeshInstance& record = view.data[i];
        instances[i].mesh = ResolveMesh(record.meshInstanceID);
        instances[i].subMeshIndex = record.subMeshIndex;
        instances[i].transform = record.transform;
        // The vertices were combined by the earlier call, so the record has to say where this
        // mesh's part of them begins; nothing here recomputes it from the source meshes.
        instances[i].vertexOffset = (uint32_t)record.vertexOffset;
    }
    Mesh& mesh = ReadOnlyScriptingObjectOfType<Mesh>(combinedMesh).GetReference();
    CombineMeshIndicesForStaticBatching(instances, mesh, false, true);
    // Runs after the indices are written, as the last step of batching. The flags are set before
    // AwakeFromLoad so that they already hold when the mesh is brought up with its final data.
    // From here on the isReadable property gives false.
    mesh.SetIsReadable(false);
    mesh.SetKeepIndices(true);
    mesh.AwakeFromLoad(kDefaultAwakeFromLoad);
}

// Mesh filter, mesh renderer.

MonoObject* MeshFilter_Get_Custom_PropMesh(MonoObject* self)
{
    // Reading this property can have a side effect: the filter may make its own copy of the shared
    // mesh, so that script edits don't reach other users of it. The sharedMesh getter below makes
    // no copy.
    return Wrap(Self<MeshFilter>(self).GetInstantiatedMesh());
}

void MeshFilter_Set_Custom_PropMesh(MonoObject* self, MonoObject* mesh)
{
    Self<MeshFilter>(self).SetInstantiatedMesh(ReadOnlyScriptingObjectOfType<Mesh>(mesh).GetPtr());
}

MonoObject* MeshFilter_Get_Custom_PropSharedMesh(MonoObject* self)
{
    return WrapReference(Self<MeshFilter>(self).GetSharedMesh().GetInstanceID());
}

void MeshFilter_Set_Custom_PropSharedMesh(MonoObject* self, MonoObject* mesh)
{
    PPtr<Mesh> reference;
    // The ID is taken from the wrapper and stored as a reference, so the assignment doesn't need
    // the native mesh itself.
    reference.SetInstanceID(ReadOnlyScriptingObjectOfType<Mesh>(mesh).GetInstanceIDFromWrapper());
    Self<MeshFilter>(self).SetSharedMesh(reference);
}

MonoObject* MeshRenderer_Get_Custom_PropAdditionalVertexStreams(MonoObject* self)
{
    return Wrap(Self<MeshRenderer>(self).GetAdditionalVertexStreams());
}

void MeshRenderer_Set_Custom_PropAdditionalVertexStreams(MonoObject* self, MonoObject* mesh)
{
    Self<MeshRenderer>(self).SetAdditionalVertexStreams(ReadOnlyScriptingObjectOfType<Mesh>(mesh).GetPtr());
}

// Skinned mesh renderer.

MonoArray* SkinnedMeshRenderer_Get_Custom_PropBones(MonoObject* self)
{
    const dynamic_array<PPtr<Transform> >& bones = Self<SkinnedMeshRenderer>(self).GetBones();
    MonoArray* array = scripting_array_new(Scripting::ClassIDToScriptingType(ClassTraits_Transform::kClassID),
                                           sizeof(MonoObject*), (uint32_t)bones.size());
    // Slots without a bone stay as null entries instead of being skipped, since bone weights and
    // bind poses refer to bones by position. References go in through the scripting setter, as
    // Mono requires for object arrays, and not by a raw pointer write.
    for (size_t i = 0; i < bones.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, (int)i, WrapReference(bones[i].GetInstanceID()));
    return array;
}

void SkinnedMeshRenderer_Set_Custom_PropBones(MonoObject* self, MonoArray* values)
{
    const uint32_t count = mono_array_length_safe(values);
    // The list is built completely and then handed over in one call, so the renderer doesn't see a
    // half-filled set. Order and null slots are kept, as positions carry meaning.
    dynamic_array<PPtr<Transform> > bones(kMemDynamicArray);
    bones.resize_initialized(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        MonoObject* element = Scripting::GetScriptingArrayObjectElementNoRefImpl(values, (int)i);
        bones[i].SetInstanceID(ReadOnlyScriptingObjectOfType<Transform>(element).GetInstanceIDFromWrapper());
    }
    Self<SkinnedMeshRenderer>(self).SetBones(bones);
}

MonoObject* SkinnedMeshRenderer_Get_Custom_PropRootBone(MonoObject* self)
{
    return WrapReference(Self<SkinnedMeshRenderer>(self).GetRootBone().GetInstanceID());
}

void SkinnedMeshRenderer_Set_Custom_PropRootBone(MonoObject* self, MonoObject* transform)
{
    PPtr<Transform> reference;
    // Takes the ID from the native object, whereas the bones array and MeshFilter's sharedMesh
    // take it from the wrapper.
    reference.SetInstanceID(ReadOnlyScriptingObjectOfType<Transform>(transform).GetInstanceIDFromNativeObject());
    Self<SkinnedMeshRenderer>(self).SetRootBone(reference);
}

int SkinnedMeshRenderer_Get_Custom_PropQuality(MonoObject* self)
{
    return Self<SkinnedMeshRenderer>(self).GetQuality();
}

void SkinnedMeshRenderer_Set_Custom_PropQuality(MonoObject* self, int quality)
{
    Self<SkinnedMeshRenderer>(self).SetQuality(quality);
}

MonoObject* SkinnedMeshRenderer_Get_Custom_PropSharedMesh(MonoObject* self)
{
    return Wrap(Self<SkinnedMeshRenderer>(self).GetMesh());
}

void SkinnedMeshRenderer_Set_Custom_PropSharedMesh(MonoObject* self, MonoObject* mesh)
{
    Self<SkinnedMeshRenderer>(self).SetMesh(ReadOnlyScriptingObjectOfType<Mesh>(mesh).GetPtr());
}

bool SkinnedMeshRenderer_Get_Custom_PropUpdateWhenOffscreen(MonoObject* self)
{
    return Self<SkinnedMeshRenderer>(self).GetUpdateWhenOffscreen();
}

void SkinnedMeshRenderer_Set_Custom_PropUpdateWhenOffscreen(MonoObject* self, bool value)
{
    Self<SkinnedMeshRenderer>(self).SetUpdateWhenOffscreen(value);
}

void SkinnedMeshRenderer_CUSTOM_INTERNAL_get_localBounds(MonoObject* self, AABB* value)
{
    // The result is written straight into the caller's struct, as Mono passes structs of these
    // property calls by address.
    Self<SkinnedMeshRenderer>(self).GetSkinnedMeshLocalAABB(*value);
}

void SkinnedMeshRenderer_CUSTOM_INTERNAL_set_localBounds(MonoObject* self, const AABB& value)
{
    Self<SkinnedMeshRenderer>(self).SetLocalAABB(value);
}

void SkinnedMeshRenderer_CUSTOM_BakeMesh(MonoObject* self, MonoObject* mesh)
{
    SkinnedMeshRenderer& renderer = Self<SkinnedMeshRenderer>(self);
    // The mesh is a target the caller provides, so it is resolved to a reference, not to a pointer
    // that may be null. The renderer is resolved first, so a bad receiver shows up before a bad
    // mesh.
    renderer.BakeMesh(ReadOnlyScriptingObjectOfType<Mesh>(mesh).GetReference());
}

float SkinnedMeshRenderer_CUSTOM_GetBlendShapeWeight(MonoObject* self, int index)
{
    // The cast carries a negative index over as a very large one: -1 becomes 4294967295. The
    // setter below passes its index the same way.
    return Self<SkinnedMeshRenderer>(self).GetBlendShapeWeight((unsigned)index);
}

void SkinnedMeshRenderer_CUSTOM_SetBlendShapeWeight(MonoObject* self, int index, float weight)
{
    Self<SkinnedMeshRenderer>(self).SetBlendShapeWeight((unsigned)index, weight);
}
