/*
 * Loads tomes from bytes and answers which of their objects a camera can see. The loader checks
 * the caller's bytes once and copies them; the address of the copy is the Tome itself, and the
 * accessors read its fields by offset without checking the contents again. A query builds an
 * occlusion buffer from the closed gates' boxes, the camera and the tome's occluders, tests its
 * slice of the objects against it and hands the same buffer to the caller. Refused bytes yield one
 * of two static tomes, which answer their status and zero counts. A buffer refers to its tome, so
 * the tome has to live as long as the buffer is used.
 */
#include "Platform/Umbra/Umbra.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Umbra
{
namespace
{
// Atomic, so queries on other threads can read it while a test changes it.
std::atomic<bool> gQueryFailureForTests{ false };

// Copies the value out instead of casting the pointer, because validation runs on the caller's own
// bytes, which may have any alignment.
uint32_t ReadU32(const Tome* tome, size_t offset)
{
    uint32_t value;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(tome) + offset, 4);
    return value;
}

float ReadFloat(const Tome* tome, size_t offset)
{
    float value;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(tome) + offset, 4);
    return value;
}

// A box is six floats: the three minimum values, then the three maximum values 12 bytes further
// on.
void ReadBox(const Tome* tome, size_t offset, Vector3& min, Vector3& max)
{
    for (int a = 0; a < 3; ++a)
    {
        min.v[a] = ReadFloat(tome, offset + 4u * (size_t)a);
        max.v[a] = ReadFloat(tome, offset + 12u + 4u * (size_t)a);
    }
}

size_t ObjectOffset(int index)
{
    return kTomeHeaderSize + (size_t)index * kTomeObjectSize;
}

// Gates follow the last object, so the offset depends on the object count in the header. With
// three objects gate 0 starts at 28 + 3 * 32 = 124.
size_t GateOffset(const Tome* tome, int index)
{
    return ObjectOffset((int)ReadU32(tome, 12)) + (size_t)index * kTomeGateSize;
}

// Occluders follow the last gate: with three objects and one gate the first starts at 124 + 28 =
// 152.
size_t OccluderOffset(const Tome* tome, int index)
{
    return GateOffset(tome, (int)ReadU32(tome, 16)) + (size_t)index * kTomeOccluderSize;
}

/// The tome handed out for bytes that are not one: its status says which way.
struct RefusedTome
{
    // A full header, so that reading any header field of a refused tome stays inside the array.
    alignas(16) uint8_t header[kTomeHeaderSize];
};
// The zero magic makes getStatus() report an unknown format.
RefusedTome gUnknownTome = { { 0 } };
// The magic is right but the version is not, so getStatus() gets as far as its version check,
// where the address of this object selects the corrupt status.
RefusedTome gCorruptTome = { { 'O', 'T', 'O', 'M', 0xFF, 0xFF, 0xFF, 0xFF } };

bool ValidBox(const Vector3& min, const Vector3& max)
{
    // The finite test is needed for NaN, since a comparison with NaN is false and min > max alone
    // would let it through.
    for (int a = 0; a < 3; ++a)
        if (!std::isfinite(min.v[a]) || !std::isfinite(max.v[a]) || min.v[a] > max.v[a])
            return false;
    return true;
}

/// Checks a block of size bytes carrying our magic.
bool ValidateTome(const Tome* tome, size_t size)
{
    // The caller has made sure that a whole header is present. The counts are widened to 64 bits
    // so that the size computed from them cannot wrap round to a small number that happens to
    // match.
    const uint64_t objects = ReadU32(tome, 12);
    const uint64_t gates = ReadU32(tome, 16);
    const uint64_t clusters = ReadU32(tome, 20);
    const uint64_t occluders = ReadU32(tome, 24);
    if (objects > kTomeMaxCount || gates > kTomeMaxCount || clusters > kTomeMaxCount || occluders > kTomeMaxCount)
        return false;
    const uint64_t expected =
        kTomeHeaderSize + objects * kTomeObjectSize + gates * kTomeGateSize + occluders * kTomeOccluderSize;
    // The size field, the size computed from the counts and the real size must all agree. Only
    // then are the record offsets used below known to lie inside the block.
    if (ReadU32(tome, 8) != expected || expected != size)
        return false;
    Vector3 min, max;
    for (int i = 0; i < (int)objects; ++i)
    {
        ReadBox(tome, ObjectOffset(i) + 4, min, max);
        // An object record holds the user id at 0, the box at 4 and the cluster at 28.
        const int32_t cluster = (int32_t)ReadU32(tome, ObjectOffset(i) + 28);
        // The query uses the cluster as an index without checking it again, so it has to be in
        // range here. A tome with objects but no clusters is refused by the same test.
        if (!ValidBox(min, max) || cluster < 0 || (uint64_t)cluster >= clusters)
            return false;
    }
    for (int g = 0; g < (int)gates; ++g)
    {
        ReadBox(tome, GateOffset(tome, g) + 4, min, max);
        if (!ValidBox(min, max))
            return false;
    }
    for (int o = 0; o < (int)occluders; ++o)
    {
        // Occluders have no user id, so the box starts at the beginning of the record.
        ReadBox(tome, OccluderOffset(tome, o), min, max);
        if (!ValidBox(min, max))
            return false;
    }
    return true;
}

/// Whether the line of sight from eye to point passes through the box and
/// leaves it before reaching point (so point lies behind it). An eye inside
/// the box, or a point inside or on it, is not behind it.
bool BehindBox(const Vector3& eye, const float point[3], const Vector3& min, const Vector3& max)
{
    // The segment eye + t (point - eye), t in [0, 1], against the box's three slabs.
    float enter = -std::numeric_limits<float>::infinity();
    float leave = std::numeric_limits<float>::infinity();
    for (int a = 0; a < 3; ++a)
    {
        const float d = point[a] - eye.v[a];
        // The sight line runs parallel to this pair of faces. Dividing by zero would give
        // infinities or NaN, so the eye's own coordinate decides: outside the slab the line misses
        // the box, inside it this axis sets no limit.
        if (d == 0.0f)
        {
            if (eye.v[a] < min.v[a] || eye.v[a] > max.v[a])
                return false;
            continue;
        }
        float t0 = (min.v[a] - eye.v[a]) / d;
        float t1 = (max.v[a] - eye.v[a]) / d;
        // When looking towards smaller coordinates the maximum face is met first.
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
    }
    // The first test says that the three slabs overlap, so the line hits the box. An entry above 0
    // puts the eye outside, and an exit below 1 puts the point past the box. With the eye at z =
    // 0, a slab from 4.9 to 5.1 and a point at z = 7, the line is inside from 0.7 to about 0.73.
    // If eye and point coincide, enter stays at minus infinity and the answer is false.
    return enter <= leave && enter > 0.0f && leave < 1.0f;
}

/// Whether the box [min, max] lies wholly behind the occluder as seen from eye:
/// its eight corners do. The points behind a box from an eye form a convex
/// region, so the corners' hull, the whole box, lies in it too.
bool BoxBehindOccluder(const Vector3& eye, const Vector3& min, const Vector3& max, const Vector3& occluderMin,
                       const Vector3& occluderMax)
{
    for (int c = 0; c < 8; ++c)
    {
        // Bits 0, 1 and 2 of c choose the maximum for x, y and z: c = 5 is maximum x, minimum y,
        // maximum z.
        const float corner[3] = { (c & 1) ? max.v[0] : min.v[0], (c & 2) ? max.v[1] : min.v[1],
                                  (c & 4) ? max.v[2] : min.v[2] };
        if (!BehindBox(eye, corner, occluderMin, occluderMax))
            return false;
    }
    return true;
}

// Touching faces count as inside, so a box hides another one of exactly its own size.
bool Inside(const Vector3& min, const Vector3& max, const Vector3& outerMin, const Vector3& outerMax)
{
    for (int a = 0; a < 3; ++a)
        if (min.v[a] < outerMin.v[a] || max.v[a] > outerMax.v[a])
            return false;
    return true;
}

// The end of one job is computed just like the beginning of the next, so the slices cover all
// entries without gap or overlap: 10 entries over 3 jobs give 0..3, 3..6 and 6..10. An invalid job
// number gets an empty slice. The product is formed in 64 bits so that it does not overflow.
void SliceOf(int count, int jobIndex, int jobCount, int& begin, int& end)
{
    if (jobCount < 1 || jobIndex < 0 || jobIndex >= jobCount)
    {
        begin = end = 0;
        return;
    }
    begin = (int)((int64_t)count * jobIndex / jobCount);
    end = (int)((int64_t)count * (jobIndex + 1) / jobCount);
}
}

int Tome::getStatus() const
{
    if (ReadU32(this, 0) != kTomeMagic)
        return kTomeUnknownFormat;
    if (ReadU32(this, 4) != kTomeVersion)
        return this == reinterpret_cast<const Tome*>(&gCorruptTome) ? kTomeCorrupt : kTomeUnknownFormat;
    return kTomeOk;
}

uint32_t Tome::getSize() const
{
    return getStatus() == kTomeOk ? ReadU32(this, 8) : 0;
}

int Tome::getObjectCount() const
{
    return getStatus() == kTomeOk ? (int)ReadU32(this, 12) : 0;
}

// A refused tome has a count of zero, so every index gives -1 and no record is read.
int Tome::getObjectUserID(int index) const
{
    if (index < 0 || index >= getObjectCount())
        return -1;
    return (int32_t)ReadU32(this, ObjectOffset(index));
}

int Tome::getClusterCount() const
{
    return getStatus() == kTomeOk ? (int)ReadU32(this, 20) : 0;
}

int Tome::getGateCount() const
{
    return getStatus() == kTomeOk ? (int)ReadU32(this, 16) : 0;
}

int Tome::getGateStateSize() const
{
    // Rounds up to whole 32-bit words: 32 gates take 4 bytes, 33 take 8, none take 0.
    return ((getGateCount() + 31) / 32) * 4;
}

int Tome::getOccluderCount() const
{
    return getStatus() == kTomeOk ? (int)ReadU32(this, 24) : 0;
}

// The index has to be from 0 to getObjectCount() - 1, as the offset is computed from it directly.
void Tome::getObjectBounds(int index, Vector3& min, Vector3& max) const
{
    ReadBox(this, ObjectOffset(index) + 4, min, max);
}

int Tome::getObjectCluster(int index) const
{
    return (int32_t)ReadU32(this, ObjectOffset(index) + 28);
}

int Tome::getGateUserID(int index) const
{
    if (index < 0 || index >= getGateCount())
        return -1;
    return (int32_t)ReadU32(this, GateOffset(this, index));
}

void Tome::getGateBounds(int index, Vector3& min, Vector3& max) const
{
    ReadBox(this, GateOffset(this, index) + 4, min, max);
}

void Tome::getOccluderBounds(int index, Vector3& min, Vector3& max) const
{
    ReadBox(this, OccluderOffset(this, index), min, max);
}

// Never returns null: bytes that are too short or have another magic or version give the unknown
// tome, and inconsistent ones the corrupt tome. Checking happens in the caller's buffer, so
// refused bytes cost no allocation. The result goes back through freeTome().
const Tome* TomeLoader::loadFromBuffer(const void* bytes, size_t size)
{
    if (bytes == nullptr || size < kTomeHeaderSize)
        return reinterpret_cast<const Tome*>(&gUnknownTome);
    uint32_t magic, version;
    std::memcpy(&magic, bytes, 4);
    std::memcpy(&version, static_cast<const uint8_t*>(bytes) + 4, 4);
    if (magic != kTomeMagic || version != kTomeVersion)
        return reinterpret_cast<const Tome*>(&gUnknownTome);
    if (!ValidateTome(static_cast<const Tome*>(bytes), size))
        return reinterpret_cast<const Tome*>(&gCorruptTome);
    // Rounded up to the alignment, as aligned_alloc asks.
    void* copy = std::aligned_alloc(16, (size + 15) & ~(size_t)15);
    // A failed allocation is reported as a corrupt tome, which keeps the result non-null.
    if (copy == nullptr)
        return reinterpret_cast<const Tome*>(&gCorruptTome);
    std::memcpy(copy, bytes, size);
    return static_cast<const Tome*>(copy);
}

void TomeLoader::freeTome(const Tome* tome)
{
    // The two refused tomes are static objects and must not reach free().
    if (tome == nullptr || tome == reinterpret_cast<const Tome*>(&gUnknownTome) ||
        tome == reinterpret_cast<const Tome*>(&gCorruptTome))
        return;
    std::free(const_cast<Tome*>(tome));
}

// A full list drops the value and returns false, so the size cannot pass the capacity.
bool IndexList::pushBack(int value)
{
    if (m_Size >= m_Capacity)
        return false;
    m_Data[m_Size++] = value;
    return true;
}

void GateStateVector::setState(int gate, bool open)
{
    if (gate < 0 || gate >= m_Count)
        return;
    // Gate 35 is bit 3 (35 & 31) of word 1 (35 >> 5).
    const uint32_t bit = 1u << (gate & 31);
    if (open)
        m_Bits[gate >> 5] |= bit;
    else
        m_Bits[gate >> 5] &= ~bit;
}

bool GateStateVector::getState(int gate) const
{
    // Gates out of range, or a vector without bits, read as closed. That differs from a query with
    // no vector at all, which treats every gate as open.
    if (gate < 0 || gate >= m_Count || m_Bits == nullptr)
        return false;
    return (m_Bits[gate >> 5] & (1u << (gate & 31))) != 0;
}

// Returns 0 for hidden and 1 for visible. The cheaper tests come first: the view, then the hidden
// boxes, then the occluders.
int OcclusionBuffer::testAABBVisibility(const Vector3& min, const Vector3& max, int) const
{
    if (m_HasCamera && !m_Camera.intersectsAABB(min, max))
        return 0;
    for (int i = 0; i < m_Count; ++i)
        if (Inside(min, max, m_Min[i], m_Max[i]))
            return 0;
    // Being behind something depends on the eye position, so without a camera the occluders are
    // left out.
    if (m_HasCamera && m_Occluders != nullptr)
    {
        const int occluders = m_Occluders->getOccluderCount();
        for (int o = 0; o < occluders; ++o)
        {
            Vector3 occluderMin, occluderMax;
            m_Occluders->getOccluderBounds(o, occluderMin, occluderMax);
            // Occluders are tried one at a time, so a box covered only by two of them together
            // counts as visible.
            if (BoxBehindOccluder(m_Camera.getPosition(), min, max, occluderMin, occluderMax))
                return 0;
        }
    }
    return 1;
}

void OcclusionBuffer::combine(const OcclusionBuffer& other)
{
    // The occluders stay only when both buffers refer to the same tome; the camera of this buffer
    // is kept in either case.
    if (other.m_Occluders != m_Occluders)
        m_Occluders = nullptr;
    int kept = 0;
    for (int i = 0; i < m_Count; ++i)
    {
        bool inOther = false;
        // Boxes match only when their bytes are identical, as they are when both buffers took them
        // from the same gate. A box that merely overlaps or contains another is dropped, which can
        // only make more visible.
        for (int j = 0; j < other.m_Count && !inOther; ++j)
            inOther = std::memcmp(&m_Min[i], &other.m_Min[j], sizeof(Vector3)) == 0 &&
                      std::memcmp(&m_Max[i], &other.m_Max[j], sizeof(Vector3)) == 0;
        if (inOther)
        {
            // Packs the kept boxes to the front. Since kept never passes i, no box is overwritten
            // before it has been compared.
            m_Min[kept] = m_Min[i];
            m_Max[kept] = m_Max[i];
            ++kept;
        }
    }
    m_Count = kept;
}

void OcclusionBuffer::addHiddenBox(const Vector3& min, const Vector3& max)
{
    // Boxes beyond the capacity are ignored, which leaves more visible but hides nothing wrongly.
    if (m_Count >= kMaxHiddenBoxes)
        return;
    m_Min[m_Count] = min;
    m_Max[m_Count] = max;
    ++m_Count;
}

void CameraTransform::set(const float* worldToClip, const Vector3& position, int, int)
{
    std::memcpy(m_Matrix, worldToClip, sizeof(m_Matrix));
    m_Position = position;
    // Forgets earlier user planes, so setUserClipPlanes() has to be called after set().
    m_PlaneCount = 0;
}

void CameraTransform::setUserClipPlanes(const Vector4* planes, int count)
{
    // Planes beyond the maximum are dropped and a negative count means none. With a count of zero
    // the pointer is not read and may be null.
    m_PlaneCount = count < 0 ? 0 : (count > kMaxUserClipPlanes ? kMaxUserClipPlanes : count);
    for (int i = 0; i < m_PlaneCount; ++i)
        m_Planes[i] = planes[i];
}

bool CameraTransform::intersectsAABB(const Vector3& min, const Vector3& max) const
{
    // Each of the six clip conditions (-w <= x, y, z <= w) rejects the box only
    // when all eight corners fail it; the same for each user plane.
    unsigned allOutside = 0x3F;
    // One bit per plane, so 3 planes give 7. Without planes it is 0, and the final test on it
    // passes.
    unsigned planesOutside = (1u << m_PlaneCount) - 1u;
    for (int c = 0; c < 8; ++c)
    {
        const float p[3] = { (c & 1) ? max.v[0] : min.v[0], (c & 2) ? max.v[1] : min.v[1],
                             (c & 4) ? max.v[2] : min.v[2] };
        // The matrix is stored by columns: x, y and z scale elements 0 to 3, 4 to 7 and 8 to 11,
        // and 12 to 15 are added as the translation.
        float clip[4];
        for (int r = 0; r < 4; ++r)
            clip[r] = m_Matrix[r] * p[0] + m_Matrix[4 + r] * p[1] + m_Matrix[8 + r] * p[2] + m_Matrix[12 + r];
        unsigned outside = 0;
        for (int a = 0; a < 3; ++a)
        {
            // Bit 2a marks a corner below -w on axis a and bit 2a + 1 one above w, so y uses bits
            // 2 and 3.
            if (clip[a] < -clip[3])
                outside |= 1u << (2 * a);
            if (clip[a] > clip[3])
                outside |= 1u << (2 * a + 1);
        }
        // Only conditions failed by every corner so far keep their bit.
        allOutside &= outside;
        for (int i = 0; i < m_PlaneCount; ++i)
        {
            const Vector4& plane = m_Planes[i];
            // A single corner on or in front of the plane is enough to clear the plane's bit.
            if (plane.v[0] * p[0] + plane.v[1] * p[1] + plane.v[2] * p[2] + plane.v[3] >= 0.0f)
                planesOutside &= ~(1u << i);
        }
    }
    // True can also be given for a box just outside an edge of the view, where no single condition
    // rejects all eight corners. Objects in view are not lost by this.
    return allOutside == 0 && planesOutside == 0;
}

bool ShadowCullerExt::isAABBActive(const Vector3&, const Vector3&) const
{
    return true;
}

ErrorCode Query::queryPortalVisibility(uint32_t, Visibility& visibility, const CameraTransform& camera, float, float,
                                       const void*, int jobIndex, int jobCount, int) const
{
    IndexList* objects = visibility.getOutputObjects();
    IndexList* clusters = visibility.getOutputClusters();
    OcclusionBuffer* buffer = visibility.getOutputBuffer();
    // The outputs are emptied before the failure check, so a failed query leaves no results from
    // an earlier one.
    if (objects != nullptr)
        objects->setSize(0);
    if (clusters != nullptr)
        clusters->setSize(0);
    if (buffer != nullptr)
        buffer->clear();
    if (gQueryFailureForTests.load() || m_Tome == nullptr || m_Tome->getStatus() != kTomeOk)
        return ERROR_GENERIC_ERROR;

    // The hidden boxes of the closed gates; without gate states every gate is open.
    OcclusionBuffer hidden;
    const int gateCount = m_Tome->getGateCount();
    // Every job collects all closed gates, because any of them may hide an object of its slice.
    for (int g = 0; g < gateCount && m_GateStates != nullptr; ++g)
    {
        if (m_GateStates->getState(g))
            continue;
        Vector3 min, max;
        m_Tome->getGateBounds(g, min, max);
        hidden.addHiddenBox(min, max);
    }
    hidden.setCamera(camera);
    // Camera and occluders are set before the copy below, so the caller's buffer later judges a
    // box just as this query judges its objects.
    hidden.setOccluders(m_Tome);
    if (buffer != nullptr)
        *buffer = hidden;

    int begin, end;
    SliceOf(m_Tome->getObjectCount(), jobIndex, jobCount, begin, end);
    // Lists each cluster once per job; two jobs can still report the same cluster.
    std::vector<bool> clusterSeen(clusters != nullptr ? (size_t)m_Tome->getClusterCount() : 0u, false);
    for (int i = begin; i < end; ++i)
    {
        Vector3 min, max;
        m_Tome->getObjectBounds(i, min, max);
        if (hidden.testAABBVisibility(min, max) == 0)
            continue;
        // The list receives the object's index, not its user id.
        if (objects != nullptr)
            objects->pushBack(i);
        const int cluster = m_Tome->getObjectCluster(i);
        if (clusters != nullptr && !clusterSeen[(size_t)cluster])
        {
            clusterSeen[(size_t)cluster] = true;
            clusters->pushBack(cluster);
        }
    }
    return ERROR_OK;
}

// Returns the count unchanged and leaves the list alone, so every light passes.
int QueryExt::queryLocalLights(int*, int count, uint32_t, const Vector4*, int, const IndexList*) const
{
    return count;
}

// Appends every object of the job's slice without any culling and without emptying the list first.
// Without a tome the slice is empty and the call still succeeds.
ErrorCode QueryExt::queryStaticShadowCasters(const ShadowCullerExt&, IndexList& out, const void*, int jobIndex,
                                             int jobCount) const
{
    int begin, end;
    SliceOf(m_Tome != nullptr ? m_Tome->getObjectCount() : 0, jobIndex, jobCount, begin, end);
    for (int i = begin; i < end; ++i)
        out.pushBack(i);
    return ERROR_OK;
}

// Leaves the culler untouched and reports success; isAABBActive() answers true for every box in
// any case.
ErrorCode QueryExt::buildMaskShadowCuller(ShadowCullerExt&, const Visibility&, const Vector3&, const Vector3*, int,
                                          const float*, int, const CameraTransform*, int) const
{
    return ERROR_OK;
}

// Affects queryPortalVisibility() in the whole process until it is called again with false.
void setQueryFailureForTests(bool fail)
{
    gQueryFailureForTests.store(fail);
}
}
