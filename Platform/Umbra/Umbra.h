#pragma once

// Our own occlusion kit: the calls the engine's occlusion glue makes, under the
// kit's names, over a small tome format of our own. It answers visibility
// simply and conservatively:
//   - the occlusion buffer of a query records its camera, the hidden boxes of
//     the closed gates and the tome's occluders (solid boxes: walls); a box is
//     occluded when it misses the frustum (world-to-clip matrix plus user clip
//     planes), lies wholly inside a hidden box, or lies wholly behind one
//     occluder as seen from the camera's position (the line of sight to each of
//     its corners passes through the occluder before reaching the corner);
//     anything else is visible;
//   - the static query keeps every object the buffer sees;
//   - local lights, static shadow casters and shadow cullers keep everything.
// So the kit never rejects what the frustum keeps, except what a closed gate
// hides or a single occluder covers. Tomes in any other format are refused:
// their status is not 0.
//
// Tome format (little-endian, one contiguous block, loaded by copy):
//   header    uint32 magic 'OTOM' (0x4D4F544F), uint32 version 2,
//             uint32 byte size of the whole tome, uint32 object count,
//             uint32 gate count, uint32 cluster count,
//             uint32 occluder count                              (28 bytes)
//   objects   int32 user ID, float min[3], float max[3], int32 cluster (32 bytes each)
//   gates     int32 user ID, float min[3], float max[3]                 (28 bytes each)
//   occluders float min[3], float max[3]                                (24 bytes each)
// The byte size must equal 28 + 32 × objects + 28 × gates + 24 × occluders;
// every box must have finite corners with min ≤ max; every cluster must be
// below the cluster count. Version 1 (without occluders) is an older format.

#include <cstddef>
#include <cstdint>

namespace Umbra
{
enum
{
    kTomeMagic = 0x4D4F544Fu,
    kTomeVersion = 2,
    kTomeHeaderSize = 28,
    kTomeObjectSize = 32,
    kTomeGateSize = 28,
    kTomeOccluderSize = 24,
    /// Counts above this are refused as corrupt (a tome of ours never gets near).
    kTomeMaxCount = 1 << 24
};

/// What getStatus answers.
enum TomeStatus
{
    kTomeOk = 0,
    /// Not our format (no magic, or another version): old baked data.
    kTomeUnknownFormat = 1,
    /// Our magic, but sizes, counts, boxes or clusters do not add up.
    kTomeCorrupt = 2
};

/// Result codes of the queries.
enum ErrorCode
{
    ERROR_OK = 0,
    /// The query could not run; the caller culls without occlusion.
    ERROR_GENERIC_ERROR = 5
};

struct Vector3
{
    float v[3];
};
struct Vector4
{
    float v[4];
};

/// A read-only tome: the bytes of the format above, starting at the object.
class Tome
{
public:
    int getStatus() const;
    /// The tome's byte size (the block from the tome's start).
    uint32_t getSize() const;
    int getObjectCount() const;
    int getObjectUserID(int index) const;
    int getClusterCount() const;
    int getGateCount() const;
    /// Bytes of a gate state buffer (one bit per gate, in 4-byte words).
    int getGateStateSize() const;
    int getOccluderCount() const;

    // Kit-internal readers (valid only for a tome whose status is 0).
    void getObjectBounds(int index, Vector3& min, Vector3& max) const;
    int getObjectCluster(int index) const;
    int getGateUserID(int index) const;
    void getGateBounds(int index, Vector3& min, Vector3& max) const;
    void getOccluderBounds(int index, Vector3& min, Vector3& max) const;

private:
    Tome() = delete;
};

class TomeLoader
{
public:
    /// Copies and checks size bytes. Never null: bytes that are not a valid tome
    /// give a tome whose getStatus is not 0 (free it all the same).
    static const Tome* loadFromBuffer(const void* bytes, size_t size);
    static void freeTome(const Tome* tome);
};

/// Indices over storage the caller owns.
class IndexList
{
public:
    IndexList() {}
    IndexList(int* storage, int capacity, int size = 0) : m_Data(storage), m_Capacity(capacity), m_Size(size) {}
    int* getPtr() const { return m_Data; }
    int getCapacity() const { return m_Capacity; }
    int getSize() const { return m_Size; }
    void setSize(int size) { m_Size = size; }
    /// False (nothing stored) when full.
    bool pushBack(int value);

private:
    int* m_Data = nullptr;
    int m_Capacity = 0;
    int m_Size = 0;
};

/// One open/closed bit per gate over a buffer of getGateStateSize bytes.
class GateStateVector
{
public:
    GateStateVector(void* buffer, int gateCount) : m_Bits(static_cast<uint32_t*>(buffer)), m_Count(gateCount) {}
    GateStateVector(const void* buffer, int gateCount)
        : m_Bits(const_cast<uint32_t*>(static_cast<const uint32_t*>(buffer))), m_Count(gateCount)
    {
    }
    /// Out-of-range indices are ignored.
    void setState(int gate, bool open);
    /// Closed (false) for out-of-range indices.
    bool getState(int gate) const;
    int getCount() const { return m_Count; }

private:
    uint32_t* m_Bits;
    int m_Count;
};

/// The camera of a query: a world-to-clip matrix (column-major 16 floats), its
/// position and up to 4 user clip planes (a, b, c, d: a·x + b·y + c·z + d ≥ 0 is inside).
class CameraTransform
{
public:
    enum { DEPTHRANGE_MINUS_ONE_TO_ONE = 0 };
    enum { MF_COLUMN_MAJOR = 0 };
    enum { kMaxUserClipPlanes = 4 };
    void set(const float* worldToClip, const Vector3& position, int depthRange = DEPTHRANGE_MINUS_ONE_TO_ONE,
             int matrixFormat = MF_COLUMN_MAJOR);
    /// Planes past the fourth are ignored.
    void setUserClipPlanes(const Vector4* planes, int count);
    /// Whether the box meets the frustum and lies not wholly behind a user plane.
    bool intersectsAABB(const Vector3& min, const Vector3& max) const;
    const Vector3& getPosition() const { return m_Position; }

private:
    float m_Matrix[16] = {};
    Vector3 m_Position = {};
    Vector4 m_Planes[kMaxUserClipPlanes] = {};
    int m_PlaneCount = 0;
};

/// What a query leaves for later box tests: its camera, the hidden boxes of
/// the closed gates and the occluders of its tome.
class OcclusionBuffer
{
public:
    enum { kMaxHiddenBoxes = 64 };
    OcclusionBuffer() {}
    /// 0 when the box misses the query's frustum, lies wholly inside a hidden
    /// box or wholly behind an occluder from the camera, else 1 (flags unused).
    /// A buffer no query filled sees everything.
    int testAABBVisibility(const Vector3& min, const Vector3& max, int flags = 0) const;
    /// The union of what both buffers see: keeps the boxes hidden in both (and
    /// this buffer's camera), and the occluders only when both have the same.
    void combine(const OcclusionBuffer& other);
    void clear()
    {
        m_Count = 0;
        m_HasCamera = false;
        m_Occluders = nullptr;
    }
    void setCamera(const CameraTransform& camera)
    {
        m_Camera = camera;
        m_HasCamera = true;
    }
    /// Records a hidden box (boxes past the capacity are not recorded: visible).
    void addHiddenBox(const Vector3& min, const Vector3& max);
    int getHiddenBoxCount() const { return m_Count; }
    /// The tome whose occluders hide what lies behind them from the camera
    /// (null: none); the tome must outlive the buffer's tests.
    void setOccluders(const Tome* tome) { m_Occluders = tome; }

private:
    CameraTransform m_Camera;
    bool m_HasCamera = false;
    Vector3 m_Min[kMaxHiddenBoxes];
    Vector3 m_Max[kMaxHiddenBoxes];
    int m_Count = 0;
    const Tome* m_Occluders = nullptr;
};

/// A query's output: the visible objects, the occlusion buffer, the visible clusters.
class Visibility
{
public:
    Visibility(IndexList* objects, OcclusionBuffer* buffer) : m_Objects(objects), m_Buffer(buffer) {}
    IndexList* getOutputObjects() const { return m_Objects; }
    OcclusionBuffer* getOutputBuffer() const { return m_Buffer; }
    void setOutputClusters(IndexList* clusters) { m_Clusters = clusters; }
    IndexList* getOutputClusters() const { return m_Clusters; }

private:
    IndexList* m_Objects;
    OcclusionBuffer* m_Buffer;
    IndexList* m_Clusters = nullptr;
};

/// Shadow culling state (conservative: everything active).
class ShadowCullerExt
{
public:
    bool isAABBActive(const Vector3& min, const Vector3& max) const;
};

class Query
{
public:
    explicit Query(const Tome* tome) : m_Tome(tome) {}
    void setGateStates(const GateStateVector* states) { m_GateStates = states; }
    void setDebugRenderer(void* renderer) { m_DebugRenderer = renderer; }
    /// The visible objects of job jobIndex's slice of the tome's objects (the
    /// object indices [n·jobIndex/jobCount, n·(jobIndex+1)/jobCount)), their
    /// clusters and the closed gates' hidden boxes into visibility.
    ErrorCode queryPortalVisibility(uint32_t flags, Visibility& visibility, const CameraTransform& camera,
                                    float distance, float lodDistance, const void* objectDistanceParameters,
                                    int jobIndex, int jobCount, int reserved) const;

protected:
    const Tome* m_Tome;
    const GateStateVector* m_GateStates = nullptr;
    void* m_DebugRenderer = nullptr;
};

class QueryExt : public Query
{
public:
    explicit QueryExt(const Tome* tome) : Query(tome) {}
    /// Keeps every light: answers count.
    int queryLocalLights(int* lightIndices, int count, uint32_t flags, const Vector4* spheres, int sphereCount,
                         const IndexList* clusters) const;
    /// Every object index of job jobIndex's slice into out.
    ErrorCode queryStaticShadowCasters(const ShadowCullerExt& culler, IndexList& out,
                                       const void* objectDistanceParameters, int jobIndex, int jobCount) const;
    ErrorCode buildMaskShadowCuller(ShadowCullerExt& culler, const Visibility& visibility,
                                    const Vector3& lightDirection, const Vector3* points, int pointCount,
                                    const float* unused0, int unused1, const CameraTransform* unused2,
                                    int unused3) const;
};

/// Makes every following queryPortalVisibility answer ERROR_GENERIC_ERROR (tests).
void setQueryFailureForTests(bool fail);
}
