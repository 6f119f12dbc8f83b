// The 3D physics interface the engine calls: SDK objects, scenes, actors, shapes,
// materials and the simulation event callback, in namespace physx. Implemented
// over Bullet (see README.md); this header does not expose Bullet.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace physx
{
typedef float PxReal;
typedef float PxF32;
typedef uint8_t PxU8;
typedef uint16_t PxU16;
typedef uint32_t PxU32;
typedef int32_t PxI32;

// ---- value types --------------------------------------------------------
struct PxVec3
{
    float x = 0, y = 0, z = 0;
    PxVec3() = default;
    PxVec3(float a, float b, float c) : x(a), y(b), z(c) {}
    explicit PxVec3(float v) : x(v), y(v), z(v) {}
    PxVec3 operator+(const PxVec3& o) const { return PxVec3(x + o.x, y + o.y, z + o.z); }
    PxVec3 operator-(const PxVec3& o) const { return PxVec3(x - o.x, y - o.y, z - o.z); }
    PxVec3 operator-() const { return PxVec3(-x, -y, -z); }
    PxVec3 operator*(float s) const { return PxVec3(x * s, y * s, z * s); }
    PxVec3& operator+=(const PxVec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    bool operator==(const PxVec3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const PxVec3& o) const { return !(*this == o); }
    float dot(const PxVec3& o) const { return x * o.x + y * o.y + z * o.z; }
    PxVec3 cross(const PxVec3& o) const { return PxVec3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x); }
    float magnitude() const { return std::sqrt(dot(*this)); }
    float magnitudeSquared() const { return dot(*this); }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
};

struct PxQuat
{
    float x = 0, y = 0, z = 0, w = 1;
    PxQuat() = default;
    PxQuat(float a, float b, float c, float d) : x(a), y(b), z(c), w(d) {}
    PxQuat(float angleRadians, const PxVec3& unitAxis);
    PxQuat operator*(const PxQuat& q) const
    {
        return PxQuat(w * q.x + q.w * x + y * q.z - q.y * z,
                      w * q.y + q.w * y + z * q.x - q.z * x,
                      w * q.z + q.w * z + x * q.y - q.x * y,
                      w * q.w - x * q.x - y * q.y - z * q.z);
    }
    PxQuat getConjugate() const { return PxQuat(-x, -y, -z, w); }
    PxVec3 rotate(const PxVec3& v) const
    {
        const PxVec3 u(x, y, z);
        const PxVec3 t = u.cross(v) * 2.0f;
        return v + t * w + u.cross(t);
    }
    PxVec3 rotateInv(const PxVec3& v) const { return getConjugate().rotate(v); }
    float magnitudeSquared() const { return x * x + y * y + z * z + w * w; }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w); }
    bool isSane() const { return isFinite() && std::fabs(std::sqrt(magnitudeSquared()) - 1.0f) < 1e-2f; }
    bool operator==(const PxQuat& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
};

struct PxTransform
{
    PxQuat q;
    PxVec3 p;
    PxTransform() = default;
    explicit PxTransform(const PxVec3& position) : p(position) {}
    explicit PxTransform(const PxQuat& rotation) : q(rotation) {}
    PxTransform(const PxVec3& position, const PxQuat& rotation) : q(rotation), p(position) {}
    PxTransform transform(const PxTransform& src) const { return PxTransform(q.rotate(src.p) + p, q * src.q); }
    PxVec3 transform(const PxVec3& v) const { return q.rotate(v) + p; }
    PxVec3 transformInv(const PxVec3& v) const { return q.rotateInv(v - p); }
    PxTransform getInverse() const { return PxTransform(q.rotateInv(-p), q.getConjugate()); }
    PxTransform operator*(const PxTransform& o) const { return transform(o); }
    bool isValid() const { return p.isFinite() && q.isSane(); }
};

struct PxBounds3
{
    PxVec3 minimum, maximum;
};

struct PxFilterData
{
    PxU32 word0 = 0, word1 = 0, word2 = 0, word3 = 0;
    PxFilterData() = default;
    PxFilterData(PxU32 w0, PxU32 w1, PxU32 w2, PxU32 w3) : word0(w0), word1(w1), word2(w2), word3(w3) {}
    bool operator==(const PxFilterData& o) const { return word0 == o.word0 && word1 == o.word1 && word2 == o.word2 && word3 == o.word3; }
    bool operator!=(const PxFilterData& o) const { return !(*this == o); }
};

struct PxTolerancesScale
{
    float length = 1.0f;
    float mass = 1000.0f;
    float speed = 10.0f;
};

// ---- flags and numbers ---------------------------------------------------
enum { PX_PHYSICS_VERSION = 0x03030100 };

struct PxErrorCode { enum Enum { eNO_ERROR = 0, eDEBUG_INFO = 1, eDEBUG_WARNING = 2, eINVALID_PARAMETER = 4, eINVALID_OPERATION = 8, eOUT_OF_MEMORY = 16, eINTERNAL_ERROR = 32, eABORT = 64, ePERF_WARNING = 128 }; };
struct PxForceMode { enum Enum { eFORCE = 0, eIMPULSE = 1, eVELOCITY_CHANGE = 2, eACCELERATION = 3 }; };
struct PxShapeFlag { enum Enum { eSIMULATION_SHAPE = 1, eSCENE_QUERY_SHAPE = 2, eTRIGGER_SHAPE = 4, eVISUALIZATION = 8 }; };
struct PxActorFlag { enum Enum { eVISUALIZATION = 1, eDISABLE_GRAVITY = 2, eSEND_SLEEP_NOTIFIES = 4, eDISABLE_SIMULATION = 8 }; };
struct PxRigidBodyFlag { enum Enum { eKINEMATIC = 1, eUSE_KINEMATIC_TARGET_FOR_SCENE_QUERIES = 2, eENABLE_CCD = 4 }; };
struct PxGeometryType { enum Enum { eSPHERE = 0, ePLANE = 1, eCAPSULE = 2, eBOX = 3, eCONVEXMESH = 4, eTRIANGLEMESH = 5, eHEIGHTFIELD = 6, eINVALID = -1 }; };
struct PxConcreteType { enum Enum { eUNDEFINED = 0, eMATERIAL = 2, eSHAPE = 3, eRIGID_STATIC = 4, eRIGID_DYNAMIC = 5, eCLOTH = 9 }; };
struct PxCombineMode { enum Enum { eAVERAGE = 0, eMIN = 1, eMULTIPLY = 2, eMAX = 3 }; };
struct PxMaterialFlag { enum Enum { eDISABLE_FRICTION = 1, eDISABLE_STRONG_FRICTION = 2 }; };
struct PxSceneFlag { enum Enum { eENABLE_CCD = 4, eADAPTIVE_FORCE = 16 }; };
struct PxActorTypeSelectionFlag { enum Enum { eRIGID_STATIC = 1, eRIGID_DYNAMIC = 2, eCLOTH = 32 }; };
struct PxPairFlag
{
    enum Enum
    {
        eRESOLVE_CONTACTS = 0x1,
        eNOTIFY_TOUCH_FOUND = 0x4,
        eNOTIFY_TOUCH_PERSISTS = 0x8,
        eNOTIFY_TOUCH_LOST = 0x10,
        eNOTIFY_CONTACT_POINTS = 0x200,
        eDETECT_DISCRETE_CONTACT = 0x400,
        eDETECT_CCD_CONTACT = 0x800,
    };
};
struct PxFilterFlag { enum Enum { eDEFAULT = 0, eKILL = 1, eSUPPRESS = 2, eCALLBACK = 4 }; };
struct PxFilterObjectFlag { enum Enum { eKINEMATIC = 16, eTRIGGER = 32 }; };
struct PxContactPairHeaderFlag { enum Enum { eREMOVED_ACTOR_0 = 1, eREMOVED_ACTOR_1 = 2 }; };
struct PxContactPairFlag { enum Enum { eREMOVED_SHAPE_0 = 1, eREMOVED_SHAPE_1 = 2, eINTERNAL_HAS_IMPULSES = 4 }; };
struct PxTriggerPairFlag { enum Enum { eREMOVED_SHAPE_TRIGGER = 1, eREMOVED_SHAPE_OTHER = 2 }; };
struct PxHitFlag { enum Enum { ePOSITION = 1, eIMPACT = 1, eNORMAL = 2, eDISTANCE = 4, eUV = 8, eMESH_BOTH_SIDES = 0x80, eDEFAULT = 7 }; };

typedef PxU32 PxShapeFlags;
typedef PxU32 PxActorFlags;
typedef PxU32 PxRigidBodyFlags;
typedef PxU32 PxPairFlags;
typedef PxU32 PxFilterFlags;
typedef PxU32 PxFilterObjectAttributes;
typedef PxU32 PxMaterialFlags;
typedef PxU32 PxSceneFlags;
typedef PxU32 PxActorTypeSelectionFlags;
typedef PxU32 PxHitFlags;

// ---- callbacks -----------------------------------------------------------
class PxAllocatorCallback
{
public:
    virtual ~PxAllocatorCallback() {}
    // Returns 16-byte aligned memory.
    virtual void* allocate(size_t size, const char* typeName, const char* filename, int line) = 0;
    virtual void deallocate(void* ptr) = 0;
};

class PxErrorCallback
{
public:
    virtual ~PxErrorCallback() {}
    virtual void reportError(PxErrorCode::Enum code, const char* message, const char* file, int line) = 0;
};

// ---- tasks ---------------------------------------------------------------
class PxTaskManager;
class PxBaseTask
{
public:
    virtual ~PxBaseTask() {}
    virtual void run() = 0;
    virtual const char* getName() const = 0;
    virtual void addReference() = 0;
    virtual void removeReference() = 0;
    virtual PxI32 getReference() const = 0;
    virtual void release() = 0;
    PxTaskManager* getTaskManager() const { return mTm; }
protected:
    PxTaskManager* mTm = nullptr;
};

class PxCpuDispatcher
{
public:
    virtual ~PxCpuDispatcher() {}
    virtual void submitTask(PxBaseTask& task) = 0;
    virtual PxU32 getWorkerCount() const = 0;
};

class PxTaskManager
{
public:
    explicit PxTaskManager(PxCpuDispatcher* dispatcher) : mDispatcher(dispatcher) {}
    PxCpuDispatcher* getCpuDispatcher() const { return mDispatcher; }
    void setCpuDispatcher(PxCpuDispatcher& d) { mDispatcher = &d; }
    // Hands a ready task to the dispatcher (or runs it here without one, or
    // while the scene steps here, see runReadyTasksHere).
    void dispatch(PxBaseTask& task);
    // While set, a task that becomes ready runs on the thread that readied it
    // instead of going to the dispatcher: a scene sets it for a step with no
    // work to share (an empty scene), from simulate to fetchResults.
    void setRunReadyTasksHere(bool here) { mRunHere = here; }
    bool getRunReadyTasksHere() const { return mRunHere; }
private:
    PxCpuDispatcher* mDispatcher;
    bool mRunHere = false;
};

// A task with a reference count: it is dispatched when the count drops to 0;
// release() (after run) removes a reference from its continuation.
class PxLightCpuTask : public PxBaseTask
{
public:
    void setContinuation(PxTaskManager& tm, PxBaseTask* c);
    void setContinuation(PxBaseTask* c);
    PxBaseTask* getContinuation() const { return mCont; }
    void addReference() override;
    void removeReference() override;
    PxI32 getReference() const override;
    void release() override;
protected:
    PxBaseTask* mCont = nullptr;
    int mRefCount = 0;  // changed under an atomic builtin
};

// ---- SDK objects ---------------------------------------------------------
class PxScene;
class PxRigidActor;
class PxShape;

class PxFoundation
{
public:
    virtual ~PxFoundation() {}
    virtual void release() = 0;
    virtual void setErrorLevel(PxU32 mask) = 0;
    virtual PxU32 getErrorLevel() const = 0;
    virtual PxAllocatorCallback& getAllocatorCallback() = 0;
    virtual PxErrorCallback& getErrorCallback() = 0;
};

class PxMaterial
{
public:
    virtual void release() = 0;
    virtual void setDynamicFriction(float) = 0;
    virtual float getDynamicFriction() const = 0;
    virtual void setStaticFriction(float) = 0;
    virtual float getStaticFriction() const = 0;
    virtual void setRestitution(float) = 0;
    virtual float getRestitution() const = 0;
    virtual void setFlags(PxMaterialFlags) = 0;
    virtual PxMaterialFlags getFlags() const = 0;
    virtual void setFrictionCombineMode(PxCombineMode::Enum) = 0;
    virtual PxCombineMode::Enum getFrictionCombineMode() const = 0;
    virtual void setRestitutionCombineMode(PxCombineMode::Enum) = 0;
    virtual PxCombineMode::Enum getRestitutionCombineMode() const = 0;
    void* userData = nullptr;
protected:
    virtual ~PxMaterial() {}
};

// Geometry descriptions (box by half extents, capsule along local x).
struct PxGeometry
{
    PxGeometryType::Enum getType() const { return mType; }
protected:
    explicit PxGeometry(PxGeometryType::Enum t) : mType(t) {}
    PxGeometryType::Enum mType;
};
struct PxBoxGeometry : PxGeometry
{
    PxBoxGeometry() : PxGeometry(PxGeometryType::eBOX) {}
    explicit PxBoxGeometry(const PxVec3& he) : PxGeometry(PxGeometryType::eBOX), halfExtents(he) {}
    PxBoxGeometry(float hx, float hy, float hz) : PxGeometry(PxGeometryType::eBOX), halfExtents(hx, hy, hz) {}
    bool isValid() const { return halfExtents.isFinite() && halfExtents.x > 0 && halfExtents.y > 0 && halfExtents.z > 0; }
    PxVec3 halfExtents;
};
struct PxSphereGeometry : PxGeometry
{
    PxSphereGeometry() : PxGeometry(PxGeometryType::eSPHERE) {}
    explicit PxSphereGeometry(float r) : PxGeometry(PxGeometryType::eSPHERE), radius(r) {}
    bool isValid() const { return std::isfinite(radius) && radius > 0; }
    float radius = 0;
};
struct PxCapsuleGeometry : PxGeometry
{
    PxCapsuleGeometry() : PxGeometry(PxGeometryType::eCAPSULE) {}
    PxCapsuleGeometry(float r, float hh) : PxGeometry(PxGeometryType::eCAPSULE), radius(r), halfHeight(hh) {}
    bool isValid() const { return std::isfinite(radius) && std::isfinite(halfHeight) && radius > 0 && halfHeight >= 0; }
    float radius = 0, halfHeight = 0;
};

// ---- meshes ----------------------------------------------------------------
// Cooked meshes are reference counted: release() gives up the creator's
// reference, and shapes keep the mesh they use alive until they let it go.
class PxInputStream
{
public:
    virtual PxU32 read(void* dest, PxU32 count) = 0;
    virtual ~PxInputStream() {}
};

class PxOutputStream
{
public:
    virtual PxU32 write(const void* src, PxU32 count) = 0;
    virtual ~PxOutputStream() {}
};

struct PxStridedData
{
    PxU32 stride = 0;
    const void* data = nullptr;
};

struct PxBoundedData : PxStridedData
{
    PxU32 count = 0;
};

// Mesh description flags: flip the winding, 16-bit triangle indices, build a
// convex hull from the points.
struct PxMeshFlag { enum Enum { eFLIPNORMALS = 1, e16_BIT_INDICES = 2 }; };
struct PxConvexFlag { enum Enum { eFLIPNORMALS = 1, e16_BIT_INDICES = 2, eCOMPUTE_CONVEX = 4, eINFLATE_CONVEX = 8 }; };
typedef PxU32 PxMeshFlags;
typedef PxU32 PxConvexFlags;
typedef PxU32 PxMeshGeometryFlags;

struct PxConvexMeshDesc
{
    PxBoundedData points;
    PxBoundedData polygons;
    PxBoundedData indices;
    PxConvexFlags flags = 0;
    PxU16 vertexLimit = 256;
    // Points given, and the hull to be computed from them (the only form cooked here).
    bool isValid() const
    {
        return points.count >= 1 && points.data != nullptr && points.stride >= sizeof(float) * 3 &&
               (flags & PxConvexFlag::eCOMPUTE_CONVEX) != 0 && vertexLimit >= 4 && vertexLimit <= 256;
    }
};

struct PxTriangleMeshDesc
{
    PxBoundedData points;
    PxBoundedData triangles;
    PxMeshFlags flags = 0;
    PxStridedData materialIndices;
    float convexEdgeThreshold = 0.001f;
    bool isValid() const
    {
        const PxU32 indexSize = (flags & PxMeshFlag::e16_BIT_INDICES) ? 6u : 12u;
        return points.count >= 3 && points.data != nullptr && points.stride >= sizeof(float) * 3 && triangles.count >= 1 &&
               triangles.data != nullptr && triangles.stride >= indexSize &&
               ((flags & PxMeshFlag::e16_BIT_INDICES) == 0 || points.count <= 65536);
    }
};

class PxConvexMesh
{
public:
    virtual void release() = 0;
    virtual PxU32 getNbVertices() const = 0;
    virtual const PxVec3* getVertices() const = 0;
    virtual PxBounds3 getLocalBounds() const = 0;
    virtual PxU32 getReferenceCount() const = 0;
protected:
    virtual ~PxConvexMesh() {}
};

class PxTriangleMesh
{
public:
    virtual void release() = 0;
    virtual PxU32 getNbVertices() const = 0;
    virtual const PxVec3* getVertices() const = 0;
    virtual PxU32 getNbTriangles() const = 0;
    // Three 32-bit indices per triangle.
    virtual const void* getTriangles() const = 0;
    virtual bool has16BitTriangleIndices() const { return false; }
    // For each triangle of the mesh, the index of the triangle it came from in
    // the cooked description (degenerate triangles are dropped when cooking).
    virtual const PxU32* getTrianglesRemap() const = 0;
    virtual PxBounds3 getLocalBounds() const = 0;
    virtual PxU32 getReferenceCount() const = 0;
protected:
    virtual ~PxTriangleMesh() {}
};

// A mesh scale: vertices are scaled by scale along the axes of rotation.
struct PxMeshScale
{
    PxVec3 scale = PxVec3(1.0f);
    PxQuat rotation;
    PxMeshScale() = default;
    PxMeshScale(const PxVec3& s, const PxQuat& r) : scale(s), rotation(r) {}
    explicit PxMeshScale(float s) : scale(s) {}
    bool isIdentity() const { return scale == PxVec3(1.0f) && rotation == PxQuat(); }
};

struct PxConvexMeshGeometry : PxGeometry
{
    PxConvexMeshGeometry() : PxGeometry(PxGeometryType::eCONVEXMESH) {}
    explicit PxConvexMeshGeometry(PxConvexMesh* mesh, const PxMeshScale& s = PxMeshScale())
        : PxGeometry(PxGeometryType::eCONVEXMESH), scale(s), convexMesh(mesh)
    {
    }
    bool isValid() const
    {
        return convexMesh != nullptr && scale.scale.isFinite() && scale.rotation.isSane() && scale.scale.x != 0 &&
               scale.scale.y != 0 && scale.scale.z != 0;
    }
    PxMeshScale scale;
    PxConvexMesh* convexMesh = nullptr;
};

struct PxTriangleMeshGeometry : PxGeometry
{
    PxTriangleMeshGeometry() : PxGeometry(PxGeometryType::eTRIANGLEMESH) {}
    explicit PxTriangleMeshGeometry(PxTriangleMesh* mesh, const PxMeshScale& s = PxMeshScale(), PxMeshGeometryFlags f = 0)
        : PxGeometry(PxGeometryType::eTRIANGLEMESH), scale(s), meshFlags(f), triangleMesh(mesh)
    {
    }
    bool isValid() const
    {
        return triangleMesh != nullptr && scale.scale.isFinite() && scale.rotation.isSane() && scale.scale.x != 0 &&
               scale.scale.y != 0 && scale.scale.z != 0;
    }
    PxMeshScale scale;
    PxMeshGeometryFlags meshFlags = 0;
    PxTriangleMesh* triangleMesh = nullptr;
};

// Height fields: a grid of rows (local x) by columns (local z) of 16-bit
// samples (local y), made from a description by PxPhysics::createHeightField
// and used by shapes through PxHeightFieldGeometry.
struct PxHeightFieldFormat
{
    enum Enum
    {
        /// 16-bit height samples with two material indices and the tessellation bit.
        eS16_TM = 1
    };
};

/// One height-field sample: 4 bytes.
struct PxHeightFieldSample
{
    int16_t height = 0;
    /// The first triangle's material; bit 0x80 is the tessellation flag.
    PxU8 materialIndex0 = 0;
    PxU8 materialIndex1 = 0;
};
static_assert(sizeof(PxHeightFieldSample) == 4, "a height-field sample is 4 bytes");

struct PxHeightFieldDesc
{
    PxU32 nbRows = 0, nbColumns = 0;
    PxHeightFieldFormat::Enum format = PxHeightFieldFormat::eS16_TM;
    PxStridedData samples;
    float thickness = -1.0f;
    float convexEdgeThreshold = 0.0f;
    PxU32 flags = 0;
};

class PxHeightField
{
public:
    virtual void release() = 0;
    /// Replaces the samples of the description's rectangle starting at (startRow, startColumn)
    /// (row-major like a whole block: sample (r, c) at r * nbColumns + c), clipped to the grid.
    /// Shapes made afterwards see the new heights; false for an unusable description.
    virtual bool modifySamples(PxI32 startColumn, PxI32 startRow, const PxHeightFieldDesc& desc, bool shrinkBounds) = 0;
    virtual PxU32 getNbRows() const = 0;
    virtual PxU32 getNbColumns() const = 0;
    virtual float getThickness() const = 0;
    virtual float getConvexEdgeThreshold() const = 0;
    /// The creator's reference (given up by release) and one per shape using it.
    virtual PxU32 getReferenceCount() const = 0;
protected:
    virtual ~PxHeightField() {}
};

typedef PxU32 PxHeightFieldFlags;

/// A height field placed in a shape: world height = sample * heightScale, the
/// sample of row r and column c at local (r * rowScale, ., c * columnScale),
/// so the grid's first corner sits at the shape's origin.
struct PxHeightFieldGeometry : PxGeometry
{
    PxHeightFieldGeometry() : PxGeometry(PxGeometryType::eHEIGHTFIELD) {}
    PxHeightFieldGeometry(PxHeightField* hf, PxHeightFieldFlags f, float hScale, float rScale, float cScale)
        : PxGeometry(PxGeometryType::eHEIGHTFIELD), heightField(hf), heightScale(hScale), rowScale(rScale), columnScale(cScale),
          heightFieldFlags(f)
    {
    }
    bool isValid() const
    {
        return heightField != nullptr && std::isfinite(heightScale) && std::isfinite(rowScale) && std::isfinite(columnScale) &&
               heightScale > 0 && rowScale > 0 && columnScale > 0;
    }
    PxHeightField* heightField = nullptr;
    float heightScale = 1.0f;
    float rowScale = 1.0f;
    float columnScale = 1.0f;
    PxHeightFieldFlags heightFieldFlags = 0;
};

class PxShape
{
public:
    virtual void release() = 0;
    virtual PxGeometryType::Enum getGeometryType() const = 0;
    virtual bool getBoxGeometry(PxBoxGeometry& out) const = 0;
    virtual bool getSphereGeometry(PxSphereGeometry& out) const = 0;
    virtual bool getCapsuleGeometry(PxCapsuleGeometry& out) const = 0;
    virtual bool getConvexMeshGeometry(PxConvexMeshGeometry& out) const = 0;
    virtual bool getTriangleMeshGeometry(PxTriangleMeshGeometry& out) const = 0;
    virtual bool getHeightFieldGeometry(PxHeightFieldGeometry& out) const = 0;
    virtual void setGeometry(const PxGeometry& g) = 0;
    virtual void setSimulationFilterData(const PxFilterData&) = 0;
    virtual PxFilterData getSimulationFilterData() const = 0;
    virtual void setQueryFilterData(const PxFilterData&) = 0;
    virtual PxFilterData getQueryFilterData() const = 0;
    virtual void setFlags(PxShapeFlags) = 0;
    virtual void setFlag(PxShapeFlag::Enum, bool) = 0;
    virtual PxShapeFlags getFlags() const = 0;
    virtual void setContactOffset(float) = 0;
    virtual float getContactOffset() const = 0;
    virtual void setRestOffset(float) = 0;
    virtual float getRestOffset() const = 0;
    virtual void setMaterials(PxMaterial* const* materials, PxU16 count) = 0;
    virtual PxU16 getNbMaterials() const = 0;
    virtual PxU32 getMaterials(PxMaterial** buffer, PxU32 size) const = 0;
    virtual void setLocalPose(const PxTransform&) = 0;
    virtual PxTransform getLocalPose() const = 0;
    virtual PxRigidActor* getActor() const = 0;
    void* userData = nullptr;
protected:
    virtual ~PxShape() {}
};

class PxActor
{
public:
    virtual void release() = 0;
    virtual PxConcreteType::Enum getConcreteType() const = 0;
    virtual PxScene* getScene() const = 0;
    virtual void setActorFlag(PxActorFlag::Enum, bool) = 0;
    virtual void setActorFlags(PxActorFlags) = 0;
    virtual PxActorFlags getActorFlags() const = 0;
    void* userData = nullptr;
protected:
    virtual ~PxActor() {}
};

class PxRigidActor : public PxActor
{
public:
    virtual void setGlobalPose(const PxTransform& pose, bool autowake = true) = 0;
    virtual PxTransform getGlobalPose() const = 0;
    virtual PxU32 getNbShapes() const = 0;
    virtual PxU32 getShapes(PxShape** buffer, PxU32 size, PxU32 start = 0) const = 0;
    virtual PxShape* createShape(const PxGeometry& g, const PxMaterial& m, PxShapeFlags flags = PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eVISUALIZATION) = 0;
    virtual void detachShape(PxShape& shape, bool wakeOnLostTouch = true) = 0;
};

class PxRigidStatic : public PxRigidActor
{
};

class PxRigidBody : public PxRigidActor
{
public:
    virtual void setCMassLocalPose(const PxTransform&) = 0;
    virtual PxTransform getCMassLocalPose() const = 0;
    virtual void setMass(float) = 0;
    virtual float getMass() const = 0;
    virtual float getInvMass() const = 0;
    virtual void setMassSpaceInertiaTensor(const PxVec3&) = 0;
    virtual PxVec3 getMassSpaceInertiaTensor() const = 0;
    virtual void setLinearVelocity(const PxVec3&, bool autowake = true) = 0;
    virtual PxVec3 getLinearVelocity() const = 0;
    virtual void setAngularVelocity(const PxVec3&, bool autowake = true) = 0;
    virtual PxVec3 getAngularVelocity() const = 0;
    virtual void addForce(const PxVec3&, PxForceMode::Enum mode = PxForceMode::eFORCE, bool autowake = true) = 0;
    virtual void addTorque(const PxVec3&, PxForceMode::Enum mode = PxForceMode::eFORCE, bool autowake = true) = 0;
    virtual void setRigidBodyFlag(PxRigidBodyFlag::Enum, bool) = 0;
    virtual void setRigidBodyFlags(PxRigidBodyFlags) = 0;
    virtual PxRigidBodyFlags getRigidBodyFlags() const = 0;
};

class PxRigidDynamic : public PxRigidBody
{
public:
    virtual void setKinematicTarget(const PxTransform&) = 0;
    virtual bool getKinematicTarget(PxTransform& target) const = 0;
    virtual void setLinearDamping(float) = 0;
    virtual float getLinearDamping() const = 0;
    virtual void setAngularDamping(float) = 0;
    virtual float getAngularDamping() const = 0;
    virtual void setMaxAngularVelocity(float) = 0;
    virtual float getMaxAngularVelocity() const = 0;
    virtual void setMaxDepenetrationVelocity(float) = 0;
    virtual float getMaxDepenetrationVelocity() const = 0;
    virtual void setSleepThreshold(float) = 0;
    virtual float getSleepThreshold() const = 0;
    virtual void setSolverIterationCounts(PxU32 minPositionIters, PxU32 minVelocityIters = 1) = 0;
    virtual void getSolverIterationCounts(PxU32& minPositionIters, PxU32& minVelocityIters) const = 0;
    virtual bool isSleeping() const = 0;
    virtual void wakeUp() = 0;
    virtual void putToSleep() = 0;
};

// ---- simulation events -----------------------------------------------------
struct PxContactPairPoint
{
    PxVec3 position;
    float separation = 0;
    PxVec3 normal;
    PxU32 internalFaceIndex0 = 0;
    PxVec3 impulse;
    PxU32 internalFaceIndex1 = 0;
};

struct PxContactPair
{
    PxShape* shapes[2] = {nullptr, nullptr};
    PxU16 contactCount = 0;
    PxU16 flags = 0;      // PxContactPairFlag
    PxU32 events = 0;     // PxPairFlag of the events this pair reports
    // Copies at most bufferSize points; returns the number copied.
    PxU32 extractContacts(PxContactPairPoint* userBuffer, PxU32 bufferSize) const;
    const PxContactPairPoint* internalPoints = nullptr;
};

struct PxContactPairHeader
{
    PxRigidActor* actors[2] = {nullptr, nullptr};
    PxU16 flags = 0;      // PxContactPairHeaderFlag
};

struct PxTriggerPair
{
    PxShape* triggerShape = nullptr;
    PxRigidActor* triggerActor = nullptr;
    PxShape* otherShape = nullptr;
    PxRigidActor* otherActor = nullptr;
    PxPairFlag::Enum status = PxPairFlag::eNOTIFY_TOUCH_FOUND;
    PxU8 flags = 0;       // PxTriggerPairFlag
};

class PxConstraint;
struct PxConstraintInfo
{
    PxConstraint* constraint = nullptr;
    void* externalReference = nullptr;
    PxU32 type = 0;
};

class PxSimulationEventCallback
{
public:
    virtual void onConstraintBreak(PxConstraintInfo* constraints, PxU32 count) = 0;
    virtual void onWake(PxActor** actors, PxU32 count) = 0;
    virtual void onSleep(PxActor** actors, PxU32 count) = 0;
    virtual void onContact(const PxContactPairHeader& pairHeader, const PxContactPair* pairs, PxU32 nbPairs) = 0;
    virtual void onTrigger(PxTriggerPair* pairs, PxU32 count) = 0;
    virtual ~PxSimulationEventCallback() {}
};

typedef PxFilterFlags (*PxSimulationFilterShader)(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                                 PxFilterObjectAttributes attributes1, PxFilterData filterData1,
                                                 PxPairFlags& pairFlags, const void* constantBlock, PxU32 constantBlockSize);

// ---- scene queries ---------------------------------------------------------
// Which shapes a query visits: static and dynamic actors, whether the filter
// callback's preFilter and postFilter run, whether the first hit found ends the
// query (as the blocking hit), and whether every hit counts as a touch.
struct PxQueryFlag { enum Enum { eSTATIC = 1, eDYNAMIC = 2, ePREFILTER = 4, ePOSTFILTER = 8, eANY_HIT = 16, eNO_BLOCK = 32 }; };
typedef PxU32 PxQueryFlags;
struct PxQueryHitType { enum Enum { eNONE = 0, eTOUCH = 1, eBLOCK = 2 }; };
/// The largest finite float, the "no limit" of query distances.
const float PX_MAX_F32 = 3.4028235e38f;
typedef bool PxAgain;

struct PxQueryFilterData
{
    PxQueryFilterData() = default;
    PxQueryFilterData(const PxFilterData& fd, PxQueryFlags f) : data(fd), flags(f) {}
    explicit PxQueryFilterData(PxQueryFlags f) : flags(f) {}
    PxFilterData data;
    PxQueryFlags flags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC;
};

struct PxQueryHit
{
    PxRigidActor* actor = nullptr;
    PxShape* shape = nullptr;
    PxU32 faceIndex = 0xFFFFFFFF;  // triangle of a mesh shape, else 0xFFFFFFFF
};
struct PxLocationHit : PxQueryHit
{
    PxHitFlags flags = 0;  // which of the fields below are valid
    PxVec3 position;
    PxVec3 normal;
    float distance = PX_MAX_F32;
};
struct PxRaycastHit : PxLocationHit
{
    float u = 0, v = 0;  // barycentric coordinates on a mesh triangle
};
struct PxSweepHit : PxLocationHit
{
};
struct PxOverlapHit : PxQueryHit
{
};

class PxQueryFilterCallback
{
public:
    /// Before a shape is tested: eNONE skips it; hitFlags may be changed for it.
    virtual PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor* actor,
                                           PxHitFlags& hitFlags) = 0;
    /// After a hit is found (with ePOSTFILTER): what the hit counts as.
    virtual PxQueryHitType::Enum postFilter(const PxFilterData& filterData, const PxQueryHit& hit) = 0;
    virtual ~PxQueryFilterCallback() {}
};

class PxQueryCache;

/// Receives a query's hits: the nearest blocking hit in block, touches through
/// the touch buffer. A full buffer is handed to processTouches before the next
/// touch is stored (true: the buffer is emptied and the query goes on; false:
/// the query stops); what is in the buffer at the end is handed over once more
/// and stays there.
template<class HitType>
struct PxHitCallback
{
    HitType block;
    bool hasBlock = false;
    HitType* touches;
    PxU32 maxNbTouches;
    PxU32 nbTouches = 0;
    PxHitCallback(HitType* aTouches, PxU32 aMaxNbTouches) : touches(aTouches), maxNbTouches(aMaxNbTouches) {}
    virtual PxAgain processTouches(const HitType* buffer, PxU32 nbHits) = 0;
    virtual void finalizeQuery() {}
    virtual ~PxHitCallback() {}
    bool hasAnyHits() const { return hasBlock || nbTouches > 0; }
};

/// A callback that only keeps what fits: the blocking hit and up to the
/// buffer's size of touches.
template<class HitType>
struct PxHitBuffer : PxHitCallback<HitType>
{
    explicit PxHitBuffer(HitType* aTouches = nullptr, PxU32 aMaxNbTouches = 0) : PxHitCallback<HitType>(aTouches, aMaxNbTouches) {}
    PxU32 getNbAnyHits() const { return getNbTouches() + (this->hasBlock ? 1 : 0); }
    const HitType& getAnyHit(PxU32 index) const { return index < getNbTouches() ? this->touches[index] : this->block; }
    PxU32 getNbTouches() const { return this->nbTouches; }
    const HitType* getTouches() const { return this->touches; }
    const HitType& getTouch(PxU32 index) const { return this->touches[index]; }
    PxU32 getMaxNbTouches() const { return this->maxNbTouches; }
    PxAgain processTouches(const HitType*, PxU32) override { return false; }
};

typedef PxHitCallback<PxRaycastHit> PxRaycastCallback;
typedef PxHitCallback<PxSweepHit> PxSweepCallback;
typedef PxHitCallback<PxOverlapHit> PxOverlapCallback;
typedef PxHitBuffer<PxRaycastHit> PxRaycastBuffer;
typedef PxHitBuffer<PxSweepHit> PxSweepBuffer;
typedef PxHitBuffer<PxOverlapHit> PxOverlapBuffer;

// Batched raycasts: queued with raycast(), answered together by execute()
// into the caller's result and touch buffers. The pre-filter shader sees the
// query's and the shape's filter data; there is no post-filter.
struct PxBatchQueryStatus { enum Enum { ePENDING = 0, eSUCCESS = 1, eOVERFLOW = 2 }; };
template<class HitType>
struct PxBatchQueryResult
{
    HitType block;
    HitType* touches = nullptr;
    PxU32 nbTouches = 0;
    void* userData = nullptr;
    PxU8 queryStatus = PxBatchQueryStatus::ePENDING;
    bool hasBlock = false;
    PxU32 getNbAnyHits() const { return nbTouches + (hasBlock ? 1 : 0); }
    const HitType& getAnyHit(PxU32 index) const { return index < nbTouches ? touches[index] : block; }
};
typedef PxBatchQueryResult<PxRaycastHit> PxRaycastQueryResult;

struct PxBatchQueryMemory
{
    PxRaycastQueryResult* userRaycastResultBuffer = nullptr;
    PxRaycastHit* userRaycastTouchBuffer = nullptr;
    PxU32 raycastTouchBufferSize = 0;
    PxU32 raycastResultBufferSize = 0;
    PxBatchQueryMemory() = default;
    explicit PxBatchQueryMemory(PxU32 raycastResults) : raycastResultBufferSize(raycastResults) {}
};

typedef PxQueryHitType::Enum (*PxBatchQueryPreFilterShader)(PxFilterData queryFilterData, PxFilterData objectFilterData,
                                                            const void* constantBlock, PxU32 constantBlockSize,
                                                            PxHitFlags& hitFlags);

struct PxBatchQueryDesc
{
    explicit PxBatchQueryDesc(PxU32 maxRaycastsPerExecute) : queryMemory(maxRaycastsPerExecute) {}
    void* filterShaderData = nullptr;
    PxU32 filterShaderDataSize = 0;
    PxBatchQueryPreFilterShader preFilterShader = nullptr;
    PxBatchQueryMemory queryMemory;
    bool isValid() const { return filterShaderDataSize == 0 || filterShaderData != nullptr; }
};

class PxBatchQuery
{
public:
    /// Runs the queued raycasts, writing result i for the i-th one, and empties the queue.
    virtual void execute() = 0;
    virtual PxBatchQueryPreFilterShader getPreFilterShader() const = 0;
    virtual const void* getFilterShaderData() const = 0;
    virtual PxU32 getFilterShaderDataSize() const = 0;
    virtual void setUserMemory(const PxBatchQueryMemory&) = 0;
    virtual const PxBatchQueryMemory& getUserMemory() = 0;
    /// Queues one raycast: up to maxTouchHits touches go to the touch buffer.
    virtual void raycast(const PxVec3& origin, const PxVec3& unitDir, float distance = PX_MAX_F32, PxU16 maxTouchHits = 0,
                         PxHitFlags hitFlags = PxHitFlag::eDEFAULT, const PxQueryFilterData& filterData = PxQueryFilterData(),
                         void* userData = nullptr, const PxQueryCache* cache = nullptr) = 0;
    virtual void release() = 0;
protected:
    virtual ~PxBatchQuery() {}
};

// ---- scene ---------------------------------------------------------------
class PxSceneDesc
{
public:
    explicit PxSceneDesc(const PxTolerancesScale& scale) : tolerancesScale(scale) {}
    PxTolerancesScale tolerancesScale;
    PxVec3 gravity;
    PxSimulationEventCallback* simulationEventCallback = nullptr;
    PxSimulationFilterShader filterShader = nullptr;
    const void* filterShaderData = nullptr;
    PxU32 filterShaderDataSize = 0;
    PxCpuDispatcher* cpuDispatcher = nullptr;
    PxSceneFlags flags = 0;
    PxU32 solverBatchSize = 128;
    PxU32 maxNbContactDataBlocks = 65536;
    PxU32 contactReportStreamBufferSize = 8192;
    PxU32 ccdMaxPasses = 1;
    float wakeCounterResetValue = 0.4f;
    float bounceThresholdVelocity = 2.0f;
    bool isValid() const { return filterShader != nullptr && cpuDispatcher != nullptr && gravity.isFinite(); }
};

class PxScene
{
public:
    virtual void release() = 0;
    virtual void setGravity(const PxVec3&) = 0;
    virtual PxVec3 getGravity() const = 0;
    virtual void setBounceThresholdVelocity(float) = 0;
    virtual float getBounceThresholdVelocity() const = 0;
    virtual void setSimulationEventCallback(PxSimulationEventCallback* callback) = 0;
    virtual PxSimulationEventCallback* getSimulationEventCallback() const = 0;
    virtual void simulate(float elapsedTime, PxBaseTask* completionTask = nullptr, void* scratchMemBlock = nullptr,
                          PxU32 scratchMemBlockSize = 0, bool controlSimulation = true) = 0;
    virtual bool fetchResults(bool block = false) = 0;
    virtual PxU32 getNbActors(PxActorTypeSelectionFlags types) const = 0;
    virtual PxU32 getActors(PxActorTypeSelectionFlags types, PxActor** buffer, PxU32 size, PxU32 start = 0) const = 0;
    virtual void addActor(PxActor& actor) = 0;
    virtual void removeActor(PxActor& actor, bool wakeOnLostTouch = true) = 0;
    virtual void resetFiltering(PxActor& actor) = 0;
    virtual PxTaskManager* getTaskManager() const = 0;
    virtual PxSceneFlags getFlags() const = 0;

    // Scene queries (between steps, not while simulating). Each returns whether
    // anything was hit; arguments that are not finite, a direction that is not
    // of unit length, a negative or NaN distance or an invalid geometry are
    // refused with an invalid-parameter error and no hit.
    virtual bool raycast(const PxVec3& origin, const PxVec3& unitDir, float distance, PxRaycastCallback& hitCall,
                         PxHitFlags hitFlags = PxHitFlag::eDEFAULT, const PxQueryFilterData& filterData = PxQueryFilterData(),
                         PxQueryFilterCallback* filterCall = nullptr, const PxQueryCache* cache = nullptr) const = 0;
    /// Sweeps a sphere, capsule, box or convex-mesh geometry from pose along unitDir.
    virtual bool sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, float distance,
                       PxSweepCallback& hitCall, PxHitFlags hitFlags = PxHitFlag::eDEFAULT,
                       const PxQueryFilterData& filterData = PxQueryFilterData(), PxQueryFilterCallback* filterCall = nullptr,
                       const PxQueryCache* cache = nullptr, float inflation = 0.0f) const = 0;
    virtual bool overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
                         const PxQueryFilterData& filterData = PxQueryFilterData(),
                         PxQueryFilterCallback* filterCall = nullptr) const = 0;
    virtual PxBatchQuery* createBatchQuery(const PxBatchQueryDesc& desc) = 0;
    void* userData = nullptr;
protected:
    virtual ~PxScene() {}
};

struct PxPlatform { enum Enum { ePC = 0, eXENON = 1, ePLAYSTATION3 = 2, eARM = 3 }; };
struct PxConvexMeshCookingResult { enum Enum { eSUCCESS = 0, eZERO_AREA_TEST_FAILED = 1, eFAILURE = 2 }; };

struct PxCookingParams
{
    explicit PxCookingParams(const PxTolerancesScale& s) : scale(s) {}
    PxPlatform::Enum targetPlatform = PxPlatform::ePC;
    float skinWidth = 0.025f;
    PxTolerancesScale scale;
};

// Cooks mesh descriptions into our stream format (see README.md), which
// PxPhysics::createConvexMesh / createTriangleMesh read back.
class PxCooking
{
public:
    virtual void release() = 0;
    virtual void setParams(const PxCookingParams& params) = 0;
    virtual const PxCookingParams& getParams() = 0;
    virtual bool cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream,
                                PxConvexMeshCookingResult::Enum* condition = nullptr) = 0;
    virtual bool cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) = 0;
protected:
    virtual ~PxCooking() {}
};

class PxCloth;
class PxClothFabric;
struct PxClothParticle;

class PxPhysics
{
public:
    virtual void release() = 0;
    virtual const PxTolerancesScale& getTolerancesScale() const = 0;
    virtual PxFoundation& getFoundation() = 0;
    virtual PxScene* createScene(const PxSceneDesc& desc) = 0;
    virtual PxRigidStatic* createRigidStatic(const PxTransform& pose) = 0;
    virtual PxRigidDynamic* createRigidDynamic(const PxTransform& pose) = 0;
    virtual PxMaterial* createMaterial(float staticFriction, float dynamicFriction, float restitution) = 0;
    virtual PxU32 getNbMaterials() const = 0;
    // Materials in creation order (the earliest live one first).
    virtual PxU32 getMaterials(PxMaterial** buffer, PxU32 size, PxU32 start = 0) const = 0;
    // Meshes from cooked streams; null (and an invalid-parameter error) for
    // bytes that are not our format, truncated or inconsistent.
    virtual PxConvexMesh* createConvexMesh(PxInputStream& stream) = 0;
    virtual PxTriangleMesh* createTriangleMesh(PxInputStream& stream) = 0;
    virtual PxHeightField* createHeightField(const PxHeightFieldDesc& desc) = 0;
    /// A cloth actor of the fabric's particles (one per fabric particle) at
    /// pose; null, with an invalid-parameter error, for an invalid pose or
    /// particles that are not finite.
    PxCloth* createCloth(const PxTransform& globalPose, PxClothFabric& fabric, const PxClothParticle* particles, PxU32 flags);
protected:
    virtual ~PxPhysics() {}
};

class PxProfileZoneManager;

PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errorCallback);
PxPhysics* PxCreateBasePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale,
                               bool trackOutstandingAllocations = false, PxProfileZoneManager* profileZoneManager = nullptr);
void PxRegisterArticulations(PxPhysics& physics);
void PxRegisterHeightFields(PxPhysics& physics);
void PxRegisterCloth(PxPhysics& physics);
void PxRegisterParticles(PxPhysics& physics);
bool PxInitExtensions(PxPhysics& physics);
/// The extensions' filter shader: trigger pairs report touches, all other pairs collide.
PxFilterFlags PxDefaultSimulationFilterShader(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                              PxFilterObjectAttributes attributes1, PxFilterData filterData1,
                                              PxPairFlags& pairFlags, const void* constantBlock,
                                              PxU32 constantBlockSize);
void PxCloseExtensions();
PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params);
bool PxInitVehicleSDK(PxPhysics& physics, void* serializationRegistry = nullptr);
void PxCloseVehicleSDK(void* serializationRegistry = nullptr);

// ---- extensions ------------------------------------------------------------
class PxRigidBodyExt
{
public:
    static bool setMassAndUpdateInertia(PxRigidBody& body, float mass, const PxVec3* massLocalPose = nullptr, bool includeNonSimShapes = false);
    static bool updateMassAndInertia(PxRigidBody& body, float density, const PxVec3* massLocalPose = nullptr, bool includeNonSimShapes = false);
    static void addForceAtPos(PxRigidBody& body, const PxVec3& force, const PxVec3& pos, PxForceMode::Enum mode = PxForceMode::eFORCE, bool wakeup = true);
    static void addLocalForceAtLocalPos(PxRigidBody& body, const PxVec3& force, const PxVec3& pos, PxForceMode::Enum mode = PxForceMode::eFORCE, bool wakeup = true);
    static PxVec3 getVelocityAtPos(const PxRigidBody& body, const PxVec3& pos);
    /// Sweeps every sphere, capsule and box shape of the body from where it is
    /// along unitDir through the scene: the nearest blocking hit over all of
    /// them and the index of the shape that made it. The body's own shapes are
    /// candidates like any other; a filter leaves them out.
    static bool linearSweepSingle(PxRigidBody& body, PxScene& scene, const PxVec3& unitDir, float distance,
                                  PxHitFlags outputFlags, PxSweepHit& closestHit, PxU32& shapeIndex,
                                  const PxQueryFilterData& filterData = PxQueryFilterData(),
                                  PxQueryFilterCallback* filterCall = nullptr, const PxQueryCache* cache = nullptr,
                                  float inflation = 0.0f);
    /// The same, collecting touches of every shape (up to the buffer's size,
    /// overflow set when more were found) and the nearest block (its shape
    /// index, or -1 without one); returns the number of touches stored.
    static PxU32 linearSweepMultiple(PxRigidBody& body, PxScene& scene, const PxVec3& unitDir, float distance,
                                     PxHitFlags outputFlags, PxSweepHit* touchHitBuffer, PxU32* touchHitShapeIndices,
                                     PxU32 touchHitBufferSize, PxSweepHit& block, PxI32& blockingShapeIndex, bool& overflow,
                                     const PxQueryFilterData& filterData = PxQueryFilterData(),
                                     PxQueryFilterCallback* filterCall = nullptr, const PxQueryCache* cache = nullptr,
                                     float inflation = 0.0f);
};

class PxShapeExt
{
public:
    /// The world box of the shape on the actor, grown about its centre by inflation.
    static PxBounds3 getWorldBounds(const PxShape& shape, const PxRigidActor& actor, float inflation = 1.01f);
    /// A ray against the shape on the actor, as PxGeometryQuery::raycast (a ray
    /// starting inside a convex shape hits at distance 0).
    static PxU32 raycast(const PxShape& shape, const PxRigidActor& actor, const PxVec3& origin, const PxVec3& unitDir,
                         float maxDist, PxHitFlags hitFlags, PxU32 maxHits, PxRaycastHit* rayHits);
};

class PxGeometryQuery
{
public:
    static PxBounds3 getWorldBounds(const PxGeometry& geometry, const PxTransform& pose, float inflation = 1.01f);
    // At most maxHits (1 here) hits; a ray starting inside gives distance 0.
    static PxU32 raycast(const PxVec3& origin, const PxVec3& unitDir, const PxGeometry& geometry, const PxTransform& pose,
                         float maxDist, PxHitFlags hitFlags, PxU32 maxHits, PxRaycastHit* rayHits);
};

// ---- character controllers ---------------------------------------------------
// A controller is a kinematic actor with one upright capsule shape that moves
// by sweeps through the scene (see README.md, "Character controller").
class PxController;
class PxControllerManager;
class PxObstacleContext;

/// A position in double precision (controllers live far from the origin).
struct PxExtendedVec3
{
    double x = 0, y = 0, z = 0;
    PxExtendedVec3() = default;
    PxExtendedVec3(double a, double b, double c) : x(a), y(b), z(c) {}
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
};

struct PxControllerCollisionFlag { enum Enum { eCOLLISION_SIDES = 1, eCOLLISION_UP = 2, eCOLLISION_DOWN = 4 }; };
typedef PxU32 PxControllerCollisionFlags;
struct PxControllerShapeType { enum Enum { eBOX = 0, eCAPSULE = 1 }; };
struct PxCapsuleClimbingMode { enum Enum { eEASY = 0, eCONSTRAINED = 1 }; };
struct PxControllerNonWalkableMode { enum Enum { ePREVENT_CLIMBING = 0, ePREVENT_CLIMBING_AND_FORCE_SLIDING = 1 }; };

/// What a move touched: the world position of the contact, its normal, and
/// the direction and length of the motion that reached it.
struct PxControllerHit
{
    PxController* controller = nullptr;
    PxExtendedVec3 worldPos;
    PxVec3 worldNormal;
    PxVec3 dir;
    float length = 0;
};
struct PxControllerShapeHit : PxControllerHit
{
    PxShape* shape = nullptr;
    PxRigidActor* actor = nullptr;
    PxU32 triangleIndex = 0xFFFFFFFF;
};
struct PxControllersHit : PxControllerHit
{
    PxController* other = nullptr;
};
struct PxControllerObstacleHit : PxControllerHit
{
    const void* userData = nullptr;
};

class PxUserControllerHitReport
{
public:
    virtual void onShapeHit(const PxControllerShapeHit& hit) = 0;
    virtual void onControllerHit(const PxControllersHit& hit) = 0;
    virtual void onObstacleHit(const PxControllerObstacleHit& hit) = 0;
protected:
    virtual ~PxUserControllerHitReport() {}
};

/// Whether two controllers collide (false: they pass through each other).
class PxControllerFilterCallback
{
public:
    virtual ~PxControllerFilterCallback() {}
    virtual bool filter(const PxController& a, const PxController& b) = 0;
};

class PxControllerBehaviorCallback;

/// The filters of one move: the query filter data, callback and flags of its
/// sweeps, and the controller-versus-controller callback.
struct PxControllerFilters
{
    explicit PxControllerFilters(const PxFilterData* filterData = nullptr, PxQueryFilterCallback* cb = nullptr,
                                 PxControllerFilterCallback* cctFilterCb = nullptr)
        : mFilterData(filterData), mFilterCallback(cb), mFilterFlags(PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER),
          mCCTFilterCallback(cctFilterCb)
    {
    }
    const PxFilterData* mFilterData;
    PxQueryFilterCallback* mFilterCallback;
    PxQueryFlags mFilterFlags;
    PxControllerFilterCallback* mCCTFilterCallback;
};

class PxControllerDesc
{
public:
    PxExtendedVec3 position;
    PxVec3 upDirection = PxVec3(0, 1, 0);
    float slopeLimit = 0.707f;          // cosine of the steepest walkable slope
    float invisibleWallHeight = 0.0f;
    float maxJumpHeight = 0.0f;
    float contactOffset = 0.1f;         // the skin kept between the capsule and what it touches
    float stepOffset = 0.5f;
    float density = 10.0f;
    float scaleCoeff = 0.8f;
    float volumeGrowth = 1.5f;
    PxUserControllerHitReport* reportCallback = nullptr;
    PxControllerBehaviorCallback* behaviorCallback = nullptr;
    PxControllerNonWalkableMode::Enum nonWalkableMode = PxControllerNonWalkableMode::ePREVENT_CLIMBING;
    PxMaterial* material = nullptr;
    void* userData = nullptr;
    PxControllerShapeType::Enum getType() const { return mType; }
    virtual bool isValid() const;
    virtual ~PxControllerDesc() {}
protected:
    explicit PxControllerDesc(PxControllerShapeType::Enum t) : mType(t) {}
    PxControllerShapeType::Enum mType;
};

class PxCapsuleControllerDesc : public PxControllerDesc
{
public:
    PxCapsuleControllerDesc() : PxControllerDesc(PxControllerShapeType::eCAPSULE) {}
    float radius = 0.5f;
    float height = 1.0f;  // the cylinder between the caps
    PxCapsuleClimbingMode::Enum climbingMode = PxCapsuleClimbingMode::eEASY;
    /// Type capsule, scale coefficient >= 0, volume growth >= 1, density and
    /// slope limit >= 0, step offset >= 0, contact offset > 0, a material,
    /// radius and height > 0, step offset <= height + 2 radius (all finite).
    bool isValid() const override;
};

class PxController
{
public:
    virtual PxControllerShapeType::Enum getType() const = 0;
    virtual void release() = 0;
    /// Moves by disp (collide and slide, step up and down); returns the
    /// collision flags. A displacement that is not finite is refused with an
    /// invalid-parameter error and 0.
    virtual PxControllerCollisionFlags move(const PxVec3& disp, float minDist, float elapsedTime,
                                            const PxControllerFilters& filters, const PxObstacleContext* obstacles = nullptr) = 0;
    /// Teleports the capsule centre (no collision test).
    virtual bool setPosition(const PxExtendedVec3& position) = 0;
    virtual const PxExtendedVec3& getPosition() const = 0;
    virtual PxRigidDynamic* getActor() const = 0;
    virtual void setStepOffset(float offset) = 0;
    virtual float getStepOffset() const = 0;
    virtual void setContactOffset(float offset) = 0;
    virtual float getContactOffset() const = 0;
    virtual float getSlopeLimit() const = 0;
    virtual PxVec3 getUpDirection() const = 0;
    /// Forgets what the controller cached of the scene around it.
    virtual void invalidateCache() = 0;
    virtual PxScene* getScene() = 0;
    void* userData = nullptr;
protected:
    virtual ~PxController() {}
};

class PxCapsuleController : public PxController
{
public:
    virtual float getRadius() const = 0;
    virtual bool setRadius(float radius) = 0;
    virtual float getHeight() const = 0;
    virtual bool setHeight(float height) = 0;
    virtual PxCapsuleClimbingMode::Enum getClimbingMode() const = 0;
};

class PxControllerManager
{
public:
    /// Releases the manager and every controller it made.
    virtual void release() = 0;
    virtual PxScene& getScene() const = 0;
    virtual PxU32 getNbControllers() const = 0;
    virtual PxController* getController(PxU32 index) = 0;
    /// Null (and an invalid-parameter error) for a description that is not valid.
    virtual PxController* createController(const PxControllerDesc& desc) = 0;
protected:
    virtual ~PxControllerManager() {}
};

PxControllerManager* PxCreateControllerManager(PxScene& scene);

} // namespace physx

#include "Platform/PhysX/PxClothAPI.h"

#include "Platform/PhysX/PxJointAPI.h"
