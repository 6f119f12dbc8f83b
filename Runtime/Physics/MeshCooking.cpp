/*
 * Turns a render mesh into PhysX collision data in three stages: extraction of welded positions
 * and 16-bit triangles, cooking into a memory stream, and creation of a physics mesh from that
 * stream. Callers can run the whole chain at once, or stop after cooking to keep the bytes and
 * create the mesh from them later. Problems found in the source mesh are logged with its location,
 * and failure travels up as false, null or an empty byte array. The cooking object is shared, so a
 * change to its parameters affects later cooks until it is undone.
 */
#include "Runtime/Physics/MeshCooking.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/VertexWeld.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics/MemoryStream.h"
#include "Runtime/Physics/PhysicsManager.h"

using namespace physx;

namespace
{
const char* TopologyName(int topology)
{
    switch (topology)
    {
        case 0: return "Triangles";
        case 1: return "TriangleStrip";
        case 2: return "Quads";
        case 3: return "Lines";
        case 4: return "LineStrip";
        case 5: return "Points";
        default: return "Unknown type";
    }
}

void MeshError(Mesh& mesh, const std::string& message)
{
    const std::string text = message + " " + GetMeshLocationDetail(mesh);
    DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, kLogModeError, mesh.GetInstanceID());
}

// The format must contain exactly one unsigned conversion such as %u. Results longer than 255
// characters are cut to fit the buffer.
std::string Format(const char* format, unsigned value)
{
    char buffer[256];
    snprintf(buffer, sizeof(buffer), format, value);
    return buffer;
}
}

std::string GetMeshLocationDetail(Mesh& mesh)
{
    std::string text;
    if (mesh.GetOwnerInstanceID() != 0)
    {
        PPtr<Object> owner;
        owner.SetInstanceID(mesh.GetOwnerInstanceID());
        // The owner is stored as an instance ID, so it is looked up here and may no longer
        // resolve; the message then goes without a hierarchy path.
        if (Object* object = owner)
            text = GetSceneHierarchyPathDescriptive(object);
    }
    text = ConcatWithSeparator(OrvelStr(text.c_str()), OrvelStr(", "), OrvelStr("Mesh asset path \"\"")).c_str();
    const std::string name = std::string("Mesh name \"") + mesh.GetName() + "\"";
    return ConcatWithSeparator(OrvelStr(text.c_str()), OrvelStr(" "), OrvelStr(name.c_str())).c_str();
}

// Appends the triangles of the sub-meshes to one list, then welds once at the end so that vertices
// shared between sub-meshes can merge too. When it returns false the output arrays may be partly
// filled and must not be used.
bool ExtractDataFromMesh(Mesh& mesh, dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& triangles,
                         dynamic_array<uint16_t>& remap)
{
    const unsigned vertexCount = mesh.GetVertexData().GetVertexCount();
    if (vertexCount == 0)
        return false;
    if (mesh.GetVertexData().GetDataPtr() == nullptr)
    {
        MeshError(mesh, "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible.");
        return false;
    }
    // The weld's remap and the triangles are 16-bit.
    if (vertexCount > 65536)
    {
        // Exactly 65536 vertices is still accepted, because the highest index is then 65535, the
        // largest 16-bit value.
        MeshError(mesh, "Failed to extract collision data: the mesh has more than 65536 vertices.");
        return false;
    }
    vertices.resize_uninitialized(vertexCount);
    mesh.ExtractVertexArray(vertices.data());
    triangles.clear_dealloc();

    for (unsigned s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& sub = mesh.GetSubMeshFast(s);
        const uint16_t* indices = mesh.GetSubMeshBuffer16((int)s);
        if (indices == nullptr)
        {
            MeshError(mesh, Format("Failed getting triangles. Submesh %u has no indices.", s));
            return false;
        }
        // Marks where this sub-mesh begins in the shared list, so that the copy and the range
        // check below touch its own indices only.
        const size_t start = triangles.size();
        if (sub.topology == kPrimitiveTriangles)
        {
            triangles.resize_uninitialized(start + sub.indexCount);
            std::memcpy(triangles.data() + start, indices, sub.indexCount * sizeof(uint16_t));
        }
        else if (sub.topology == kPrimitiveTriangleStrip)
        {
            // The strip is counted first because the output must be sized before it is written.
            // With start at 6 and 4 triangles counted, the list grows to 18 and entries 6 to 17
            // are filled.
            const int count = CountTrianglesInStrip(indices, (int)sub.indexCount);
            triangles.resize_uninitialized(start + 3 * (size_t)count);
            Destripify(indices, (int)sub.indexCount, triangles.data() + start, 3 * count);
        }
        else
        {
            char buffer[512];
            snprintf(buffer, sizeof(buffer),
                     "Failed to extract collision data: Submesh %u uses unsupported primitive type \"%s\". Please use either \"%s\" or \"%s\".",
                     s, TopologyName(sub.topology), "TriangleStrip", "Triangles");
            std::string message = buffer;
            if (sub.topology == kPrimitiveQuads)
                message += " Please make sure you have unchecked \"Keep Quads\" on your model's Import Settings.";
            MeshError(mesh, message);
            return false;
        }
        // A stored mesh may hold any index; the weld needs them below the count.
        for (size_t i = start; i < triangles.size(); ++i)
            if (triangles[i] >= vertexCount)
            {
                MeshError(mesh, Format("Failed getting triangles. Submesh %u has indices out of range.", s));
                return false;
            }
    }
    WeldVertexArray(vertices, triangles, remap);
    return true;
}

bool CreatePxStreamFromOrvelMesh(Mesh* mesh, bool convex, const Matrix4x4f& matrix, TransformType transformType,
                                 MemoryStream& stream)
{
    PxCooking* cooking = GetCooking();
    if (mesh == nullptr || cooking == nullptr)
        return false;
    // The cooking descriptors below point straight into these arrays, so they must stay alive and
    // unresized until the cook call returns.
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    dynamic_array<uint16_t> triangles(kMemTempAlloc), remap(kMemTempAlloc);
    if (!ExtractDataFromMesh(*mesh, vertices, triangles, remap))
        return false;
    // Scaling comes after the weld, so vertices are merged by their unscaled positions. Only the
    // 3x3 part is applied; any translation in the matrix has no effect.
    if (transformType != kNoScaleTransform)
        TransformPoints3x3(matrix, vertices.data(), vertices.data(), (int)vertices.size());
    if (convex)
    {
        PxConvexMeshDesc desc;
        desc.points.count = (PxU32)vertices.size();
        desc.points.stride = sizeof(Vector3f);
        desc.points.data = vertices.data();
        // PhysX computes the hull from the points alone, so the extracted triangles are not passed
        // on and a mirrored scale needs no winding correction on this path.
        desc.flags = PxConvexFlag::eCOMPUTE_CONVEX;
        desc.vertexLimit = 256;
        return cooking->cookConvexMesh(desc, stream);
    }
    PxTriangleMeshDesc desc;
    desc.points.count = (PxU32)vertices.size();
    desc.points.stride = sizeof(Vector3f);
    desc.points.data = vertices.data();
    // Whole triangles only: 10 indices would give 3 triangles and leave the last index out.
    desc.triangles.count = (PxU32)(triangles.size() / 3);
    desc.triangles.stride = 3 * sizeof(uint16_t);
    desc.triangles.data = triangles.data();
    // Has to agree with the uint16_t element type and the 6-byte stride above; without the flag
    // PhysX would read the indices as 32-bit.
    desc.flags = PxMeshFlag::e16_BIT_INDICES;
    // A scale that mirrors an odd number of axes reverses the winding, so the normals are flipped
    // to keep the surfaces facing outwards.
    if (transformType & kOddNegativeScaleTransform)
        desc.flags |= PxMeshFlag::eFLIPNORMALS;
    desc.convexEdgeThreshold = 0.001f;
    return cooking->cookTriangleMesh(desc, stream);
}

// The result is a PxConvexMesh or a PxTriangleMesh depending on convex, so the caller has to
// remember the flag to cast the pointer back. The caller also holds the new mesh's reference and
// must release it.
void* CreatePxMeshFromOrvelMesh(Mesh* mesh, bool convex, const Matrix4x4f& matrix, TransformType transformType)
{
    if (gPhysicsSDK == nullptr)
        return nullptr;
    MemoryStream stream(nullptr, 0);
    if (!CreatePxStreamFromOrvelMesh(mesh, convex, matrix, transformType, stream))
        return nullptr;
    if (convex)
        return gPhysicsSDK->createConvexMesh(stream);
    return gPhysicsSDK->createTriangleMesh(stream);
}

void BakePxMeshStreamFromOrvelMesh(Mesh* mesh, bool convex, bool platformFlag, dynamic_array<uint8_t>& out)
{
    PxCooking* cooking = GetCooking();
    if (cooking == nullptr)
    {
        out.clear_dealloc();
        return;
    }
    // The target platform is set on the shared cooking object, so the old parameters are kept and
    // put back at the end. An early return added between the two setParams calls would leave later
    // cooks on the wrong platform.
    const PxCookingParams saved = cooking->getParams();
    PxCookingParams params = saved;
    params.targetPlatform = platformFlag ? PxPlatform::eXENON : PxPlatform::ePC;
    cooking->setParams(params);
    MemoryStream stream(nullptr, 0);
    if (CreatePxStreamFromOrvelMesh(mesh, convex, Matrix4x4f::identity, kNoScaleTransform, stream))
    {
        out.resize_uninitialized(stream.GetWritePosition());
        std::memcpy(out.data(), stream.GetData(), stream.GetWritePosition());
    }
    else
        out.clear_dealloc();
    cooking->setParams(saved);
}

// The convex flag must match the one used when the bytes were cooked, since it selects which kind
// of mesh PhysX tries to read.
void* CreatePxMeshFromBytes(bool convex, const void* data, size_t size)
{
    // The stream takes a 32-bit size, so a larger block is refused here instead of being silently
    // truncated by the cast.
    if (gPhysicsSDK == nullptr || data == nullptr || size == 0 || size > 0xFFFFFFFFu)
        return nullptr;
    MemoryStream stream(static_cast<uint8_t*>(const_cast<void*>(data)), (uint32_t)size);
    if (convex)
        return gPhysicsSDK->createConvexMesh(stream);
    return gPhysicsSDK->createTriangleMesh(stream);
}
