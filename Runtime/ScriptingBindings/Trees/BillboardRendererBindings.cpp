// The billboard asset's script calls (its size, counts and material, and the
// two meshes and the property sheet that scripts build from it) and the
// billboard renderer's asset.

#include <mono/metadata/object.h>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Trees/BillboardAsset.h"
#include "Runtime/Trees/BillboardRenderer.h"
#include "Runtime/TreeShading/BillboardBatchManager.h"

namespace
{
// Answers the script calls of the billboard asset and the billboard renderer by resolving the
// managed self to its native object and forwarding to it. Materials and billboards cross the
// boundary as instance IDs: getters turn an ID back into a managed wrapper, and setters store the
// ID in a PPtr. The two mesh builders read the asset's vertices and indices, prepare the channels
// in temporary arrays and write them into a Mesh that the script supplies. The functions are local
// to this translation unit, so scripts reach them through the call table that the export function
// at the end pulls in.
MonoObject* WrapBillboardInstanceID(int instanceID)
{
    return instanceID == 0 ? nullptr : Scripting::GetScriptingWrapperForInstanceID(instanceID);
}

// A null mesh argument raises the managed null-reference exception here, before a builder writes
// to it.
Mesh& BillboardTargetMesh(MonoObject* mesh)
{
    return ReadOnlyScriptingObjectOfType<Mesh>(mesh).GetReference();
}

/// The asset's mesh as the billboard shader draws it: every position at the
/// origin, the 2D vertices as first coordinates and (a, b, c, 0) as second.
void MakeBillboardRenderMesh(MonoObject* self, MonoObject* meshObject, float a, float b, float c)
{
    // The asset is resolved before the mesh, so with both unusable the exception comes from the
    // asset.
    const BillboardAsset& asset = Self<BillboardAsset>(self);
    const size_t n = (size_t)asset.GetVertexCount();
    dynamic_array<Vector3f> positions(n, Vector3f(0.0f, 0.0f, 0.0f), kMemTempAlloc);
    Mesh& mesh = BillboardTargetMesh(meshObject);
    // Positions go in first; the colors and both coordinate sets that follow describe the same n
    // vertices.
    mesh.SetVertices(positions.data(), n);
    dynamic_array<ColorRGBA32> colors(n, ColorRGBA32(0, 0, 0, 0), kMemTempAlloc);
    mesh.SetColors(colors.data(), n);
    mesh.SetUv(0, asset.GetVertices().data(), n);
    // The three values are the same for the whole billboard but are repeated per vertex, because a
    // mesh channel holds one entry per vertex. With (2, 3, 0.75) and four vertices, the channel
    // holds (2, 3, 0.75, 0) four times.
    dynamic_array<Vector4f> perInstance(n, Vector4f(a, b, c, 0.0f), kMemTempAlloc);
    // The cast relies on Vector4f being four consecutive floats, matching the component count of
    // 4.
    mesh.SetUv(1, reinterpret_cast<const float*>(perInstance.data()), 4, n);
    // The asset stores uint16_t indices, so the flag must say so; the preview mesh passes 0 for
    // its 32-bit array.
    mesh.SetIndicesComplex(asset.GetIndices().data(), (unsigned)asset.GetIndexCount(), 0, kPrimitiveTriangles,
                           Mesh::k16BitIndices);
}

/// A two-sided flat mesh of the cutout at the asset's size: the vertices twice
/// (facing -z, then +z), each whole triangle in front and wound back over the
/// second copy. Indices that make no whole triangle are dropped.
void MakeBillboardPreviewMesh(MonoObject* self, MonoObject* meshObject)
{
    const BillboardAsset& asset = Self<BillboardAsset>(self);
    const size_t n = (size_t)asset.GetVertexCount();
    const dynamic_array<Vector2f>& vertices = asset.GetVertices();
    const float width = asset.GetWidth();
    const float height = asset.GetHeight();
    const float bottom = asset.GetBottom();
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<Vector3f> normals(kMemTempAlloc);
    // Nothing is zeroed here: the loop below writes slots i and n + i for each i below n, which
    // fills all 2 * n.
    positions.resize_uninitialized(2 * n);
    normals.resize_uninitialized(2 * n);
    for (size_t i = 0; i < n; ++i)
    {
        // Centers x on the origin and lifts y by the bottom offset. With width 2, height 4 and
        // bottom 1, vertex (0, 0) lands at (-1, 1, 0) and (1, 1) at (1, 5, 0).
        const Vector3f p((vertices[i].x - 0.5f) * width, vertices[i].y * height + bottom, 0.0f);
        positions[i] = p;
        positions[n + i] = p;
        normals[i] = Vector3f(0.0f, 0.0f, 1.0f);
        normals[n + i] = Vector3f(0.0f, 0.0f, -1.0f);
    }
    const dynamic_array<uint16_t>& source = asset.GetIndices();
    // Integer division rounds down to a multiple of three: 7 indices give 6, and 2 give 0, which
    // leaves the mesh with vertices but no triangles.
    const size_t whole = source.size() / 3 * 3;
    // Wider than the asset's 16-bit indices, since adding n for the second copy can pass 65535.
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    indices.resize_uninitialized(2 * whole);
    for (size_t t = 0; t < whole; t += 3)
    {
        const uint32_t i0 = source[t], i1 = source[t + 1], i2 = source[t + 2];
        indices[t] = i0;
        indices[t + 1] = i1;
        indices[t + 2] = i2;
        // Reversing the order flips the winding, and adding n moves to the second copy. With n =
        // 4, triangle 0, 1, 2 becomes 6, 5, 4.
        indices[whole + t] = i2 + (uint32_t)n;
        indices[whole + t + 1] = i1 + (uint32_t)n;
        indices[whole + t + 2] = i0 + (uint32_t)n;
    }
    BillboardTargetMesh(meshObject).SetVertices(positions.data(), positions.size());
    BillboardTargetMesh(meshObject).SetNormals(normals.data(), normals.size());
    BillboardTargetMesh(meshObject).SetIndicesComplex(indices.data(), (unsigned)indices.size(), 0, kPrimitiveTriangles, 0);
}

// BillboardAsset.

float BillboardAsset_Get_Custom_PropWidth(MonoObject* self) { return Self<BillboardAsset>(self).GetWidth(); }
// The value is handed on as it arrives, with no range check at this level; the height and bottom
// setters do the same.
void BillboardAsset_Set_Custom_PropWidth(MonoObject* self, float value) { Self<BillboardAsset>(self).SetWidth(value); }
float BillboardAsset_Get_Custom_PropHeight(MonoObject* self) { return Self<BillboardAsset>(self).GetHeight(); }
void BillboardAsset_Set_Custom_PropHeight(MonoObject* self, float value) { Self<BillboardAsset>(self).SetHeight(value); }
float BillboardAsset_Get_Custom_PropBottom(MonoObject* self) { return Self<BillboardAsset>(self).GetBottom(); }
void BillboardAsset_Set_Custom_PropBottom(MonoObject* self, float value) { Self<BillboardAsset>(self).SetBottom(value); }
int BillboardAsset_Get_Custom_PropImageCount(MonoObject* self) { return Self<BillboardAsset>(self).GetImageCount(); }
int BillboardAsset_Get_Custom_PropVertexCount(MonoObject* self) { return Self<BillboardAsset>(self).GetVertexCount(); }
int BillboardAsset_Get_Custom_PropIndexCount(MonoObject* self) { return Self<BillboardAsset>(self).GetIndexCount(); }

MonoObject* BillboardAsset_Get_Custom_PropMaterial(MonoObject* self)
{
    // An unset material has ID 0 and reaches the script as null.
    return WrapBillboardInstanceID(Self<BillboardAsset>(self).GetMaterial().GetInstanceID());
}

/// Stores another material only.
void BillboardAsset_Set_Custom_PropMaterial(MonoObject* self, MonoObject* material)
{
    BillboardAsset& asset = Self<BillboardAsset>(self);
    // A null material gives ID 0, so assigning null clears the reference, or returns early when it
    // is already clear.
    const int instanceID = Scripting::GetInstanceIDFromScriptingWrapper(material);
    if (asset.GetMaterial().GetInstanceID() == instanceID)
        return;
    PPtr<Orvel::Material> reference;
    reference.SetInstanceID(instanceID);
    asset.SetMaterial(reference);
}

void BillboardAsset_CUSTOM_MakeRenderMesh(MonoObject* self, MonoObject* mesh, float widthScale, float heightScale,
                                          float rotation)
{
    MakeBillboardRenderMesh(self, mesh, widthScale, heightScale, rotation);
}

void BillboardAsset_CUSTOM_MakePreviewMesh(MonoObject* self, MonoObject* mesh) { MakeBillboardPreviewMesh(self, mesh); }

void BillboardAsset_CUSTOM_MakeMaterialProperties(MonoObject* self, MonoObject* properties, MonoObject* camera)
{
    // The sheet is resolved first, then the camera, then the asset; this order decides which bad
    // argument is reported.
    ShaderPropertySheet& sheet = ScriptingObjectWithIntPtrField<ShaderPropertySheet>(properties).GetRef();
    const Camera& viewer = Self<Camera>(camera);
    const BillboardAsset& asset = Self<BillboardAsset>(self);
    BillboardBatchManager::MakeTempProperties(sheet, viewer, *asset.GetSharedData());
}

// BillboardRenderer.

MonoObject* BillboardRenderer_Get_Custom_PropBillboard(MonoObject* self)
{
    return WrapBillboardInstanceID(Self<BillboardRenderer>(self).GetBillboard().GetInstanceID());
}

void BillboardRenderer_Set_Custom_PropBillboard(MonoObject* self, MonoObject* billboard)
{
    // Unlike the material setter, this passes the reference on even when it is unchanged. A null
    // billboard becomes ID 0 and unlinks the renderer.
    BillboardRenderer& renderer = Self<BillboardRenderer>(self);
    PPtr<BillboardAsset> reference;
    reference.SetInstanceID(Scripting::GetInstanceIDFromScriptingWrapper(billboard));
    renderer.SetBillboard(reference);
}
}

void ExportBillboardRendererBindings()
{
// The included header reads this macro, so the definition has to come directly before the include.
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Trees/BillboardRendererBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
