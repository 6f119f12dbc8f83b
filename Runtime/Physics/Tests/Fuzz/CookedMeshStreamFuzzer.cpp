// Fuzz entry of the physics module's reader of cooked mesh bytes (the baked
// collision arrays a stored mesh carries). The first byte picks the kind (bit
// 0: convex); the rest are the bytes. Properties: nothing crashes or hangs; a
// mesh that is built has finite vertices, indices below its vertex count, and
// answers a ray and its bounds as a shape's geometry.

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Platform/PhysX/PxPhysicsAPI.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Physics/MemoryStream.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"

using namespace physx;

namespace
{
// Memory for the PhysX foundation, taken from and returned to the C heap.
class Allocator : public PxAllocatorCallback
{
public:
    // PhysX expects 16-byte aligned blocks, and aligned_alloc wants a size that is a multiple of
    // the alignment, hence the rounding: 20 bytes become (20 + 15) & ~15 = 32.
    void* allocate(size_t size, const char*, const char*, int) override { return std::aligned_alloc(16, (size + 15) & ~size_t(15)); }
    void deallocate(void* p) override { std::free(p); }
};

// Drops the layer's reports: malformed bytes are ordinary input here, so a refused mesh is no
// finding and needs no message.
class QuietErrors : public PxErrorCallback
{
public:
    void reportError(PxErrorCode::Enum, const char*, const char*, int) override {}
};

/// A layer SDK of the entry's own, installed where the module reads it.
void StartPhysics()
{
    // The foundation keeps using the allocator and error callback it is given, so both must live
    // as long as it does. As statics they do, and a second call makes nothing new.
    static Allocator allocator;
    static QuietErrors errors;
    static PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    static PxPhysics* sdk = PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
    static PxCooking* cooking = PxCreateCooking(PX_PHYSICS_VERSION, *foundation, PxCookingParams(PxTolerancesScale()));
    gPhysicsSDK = sdk;
    gCooking = cooking;
}

// Aborting turns a broken property into a crash, which the fuzzer reports together with the input.
void Fail(const char* what)
{
    fprintf(stderr, "a cooked mesh read from fuzzed bytes %s\n", what);
    abort();
}

void Check(const PxVec3* vertices, PxU32 count)
{
    for (PxU32 i = 0; i < count; ++i)
        if (!vertices[i].isFinite())
            Fail("holds a vertex that is not finite");
}

// The answers are ignored; the queries only have to return. The ray runs down the y axis from
// height 10 to -90, through the middle of the seed cube.
void UseAsGeometry(const PxGeometry& g)
{
    PxRaycastHit hit;
    PxGeometryQuery::raycast(PxVec3(0, 10, 0), PxVec3(0, -1, 0), g, PxTransform(), 100.0f, 0x87, 1, &hit);
    PxGeometryQuery::getWorldBounds(g, PxTransform(), 1.0f);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = []() {
        FuzzEntrySupport::InitializeFuzzEntry();
        StartPhysics();
        return true;
    }();
    (void)initialized;
    // The kind byte must be there; with size 0, size - 1 below would also wrap to a huge length.
    if (size < 1)
        return 0;
    // The other seven bits are ignored: 0 and 2 both pick triangles, 3 picks a hull.
    const bool convex = (data[0] & 1) != 0;
    PhysicsModule module;
    PhysicsModuleMesh* made = module.CreateNxMeshFromNxStream(convex, data + 1, size - 1);
    // A null mesh is the reader's refusal of the bytes and a good outcome.
    if (made == nullptr)
        return 0;
    if (convex)
    {
        // The cast, the geometry type and the release call below must all agree with the convex
        // flag given to the reader.
        PxConvexMesh* mesh = reinterpret_cast<PxConvexMesh*>(made);
        Check(mesh->getVertices(), mesh->getNbVertices());
        // Exactly 256 vertices pass; 257 abort.
        if (mesh->getNbVertices() > 256)
            Fail("has more than 256 hull vertices");
        // The factor of -2 mirrors the hull as well as stretching it.
        UseAsGeometry(PxConvexMeshGeometry(mesh, PxMeshScale(PxVec3(1, -2, 1), PxQuat())));
        module.ReleaseNxConvexMesh(made);
        return 0;
    }
    PxTriangleMesh* mesh = reinterpret_cast<PxTriangleMesh*>(made);
    Check(mesh->getVertices(), mesh->getNbVertices());
    const PxU32* indices = static_cast<const PxU32*>(mesh->getTriangles());
    // Three indices a triangle. With 8 vertices an index of 7 passes and 8 aborts.
    for (PxU32 i = 0; i < 3 * mesh->getNbTriangles(); ++i)
        if (indices[i] >= mesh->getNbVertices())
            Fail("names a vertex past its vertex count");
    // Queried only after the index check, so a bad index is named instead of showing up as a stray
    // read inside the ray test.
    UseAsGeometry(PxTriangleMeshGeometry(mesh, PxMeshScale(PxVec3(2, 1, 1), PxQuat())));
    module.ReleaseNxTriangleMesh(made);
    return 0;
}

// Seeds: a cube cooked as a triangle mesh and as a hull, each whole, cut in
// half and with another magic.
extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    FuzzEntrySupport::InitializeFuzzEntry();
    StartPhysics();
    const PxVec3 corners[8] = {PxVec3(-1, -1, -1), PxVec3(1, -1, -1), PxVec3(1, 1, -1), PxVec3(-1, 1, -1),
                               PxVec3(-1, -1, 1),  PxVec3(1, -1, 1),  PxVec3(1, 1, 1),  PxVec3(-1, 1, 1)};
    // Two triangles a face, wound counter-clockwise as seen from outside the cube.
    const PxU16 triangles[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                 3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
    for (int convex = 0; convex < 2; ++convex)
    {
        MemoryStream stream(nullptr, 0);
        if (convex)
        {
            PxConvexMeshDesc desc;
            desc.points.count = 8;
            desc.points.stride = sizeof(PxVec3);
            desc.points.data = corners;
            // Lets the cooker build the hull from bare points; without it the description would
            // have to supply the polygons too.
            desc.flags = PxConvexFlag::eCOMPUTE_CONVEX;
            gCooking->cookConvexMesh(desc, stream);
        }
        else
        {
            PxTriangleMeshDesc desc;
            desc.points.count = 8;
            desc.points.stride = sizeof(PxVec3);
            desc.points.data = corners;
            desc.triangles.count = 12;
            // Three 16-bit indices; must agree with the array's type and the index flag below.
            desc.triangles.stride = 6;
            desc.triangles.data = triangles;
            desc.flags = PxMeshFlag::e16_BIT_INDICES;
            gCooking->cookTriangleMesh(desc, stream);
        }
        std::vector<uint8_t> seed(1, (uint8_t)convex);
        seed.insert(seed.end(), stream.GetData(), stream.GetData() + stream.GetWritePosition());
        const std::string kind = convex ? "convex" : "triangles";
        FuzzEntrySupport::WriteSeed(folder, kind + "-whole", seed.data(), seed.size());
        // Keeps the kind byte and half of the stream: a seed of 101 bytes is cut to 1 + 50 = 51.
        FuzzEntrySupport::WriteSeed(folder, kind + "-cut", seed.data(), 1 + (seed.size() - 1) / 2);
        // The first stream byte, since seed[0] is the kind. This comes last because it spoils the
        // seed in place.
        seed[1] = 'P';
        FuzzEntrySupport::WriteSeed(folder, kind + "-other-magic", seed.data(), seed.size());
    }
}
