/*
 * Rebuilds precomputed lighting objects and RGBX textures from a stream, refusing malformed
 * payloads before an object is handed out. A public reader logs its call and passes a builder to
 * ReadKitObject; the builder gets header and payload from ReadKitBlock, checks the payload with a
 * KitPayloadCursor and fills in the object. Some builders keep the payload behind the object and
 * point into it, while those whose lists have counts in between copy them into flat arrays in a
 * new block. Either way object and arrays share one allocation, which the matching Delete function
 * frees in one call. Textures follow the same path through GeoRGBXTexture::Load, but own their
 * block through a member.
 */
#include "Platform/Enlighten/EnlightenKit.h"

#include <cmath>
#include <cstring>

namespace Enlighten
{
namespace
{
size_t RoundUpKit(size_t value)
{
    // Rounds up to a multiple of 16: 41 becomes 48, and 48 stays 48.
    return (value + 15) & ~static_cast<size_t>(15);
}

// Reads little-endian values from a payload and checks that they stay inside it.
class KitPayloadCursor
{
public:
    // The cursor borrows the bytes, so the payload must outlive it. Reads that run short return
    // false without moving; the builders chain them with && and give up at the first failure.
    KitPayloadCursor(const uint8_t* data, size_t size) : m_Data(data), m_Left(size) {}
    bool U32(uint32_t& value)
    {
        if (m_Left < 4)
            return false;
        memcpy(&value, m_Data, 4);
        Advance(4);
        return true;
    }
    bool F32(float& value)
    {
        if (m_Left < 4)
            return false;
        memcpy(&value, m_Data, 4);
        Advance(4);
        // Infinity and NaN are refused, though the cursor has already moved past them.
        return std::isfinite(value);
    }
    bool NonNegative(float& value) { return F32(value) && value >= 0.0f; }
    bool U16(uint16_t& value)
    {
        if (m_Left < 2)
            return false;
        memcpy(&value, m_Data, 2);
        Advance(2);
        return true;
    }
    bool Guid(Geo::GeoGuid& value)
    {
        if (m_Left < 16)
            return false;
        memcpy(&value, m_Data, 16);
        Advance(16);
        return true;
    }
    // Whether count items of itemSize bytes are still there.
    bool Holds(uint64_t count, uint64_t itemSize) const { return count <= m_Left / itemSize; }
    // Builders require this after the last field, so a payload with bytes left over is refused as
    // well as one that is too short.
    bool AtEnd() const { return m_Left == 0; }
    const uint8_t* Here() const { return m_Data; }
    bool Skip(uint64_t n)
    {
        if (n > m_Left)
            return false;
        Advance((size_t)n);
        return true;
    }

private:
    void Advance(size_t n)
    {
        m_Data += n;
        m_Left -= n;
    }
    const uint8_t* m_Data;
    size_t m_Left;
};

bool ReadFiniteFloats(KitPayloadCursor& cursor, float* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!cursor.F32(values[i]))
            return false;
    return true;
}

// Copies `lists` checked count-prefixed lists of itemSize-byte items from p
// into one array, recording each list's start and count; returns p past them.
const uint8_t* FlattenCountedLists(const uint8_t* p, uint32_t lists, size_t itemSize, uint32_t* start, uint32_t* count, uint8_t* items)
{
    // Nothing is checked here: the caller must have walked the same lists with a cursor and sized
    // the arrays from the totals. Counts 2, 0, 3 give starts 0, 2, 2; an empty list shares its
    // start with the list after it.
    uint32_t next = 0;
    for (uint32_t i = 0; i < lists; ++i)
    {
        uint32_t n;
        memcpy(&n, p, 4);
        p += 4;
        start[i] = next;
        count[i] = n;
        memcpy(items + itemSize * next, p, itemSize * n);
        p += itemSize * n;
        next += n;
    }
    return p;
}

// The block of an object rebuilt from a checked payload; the payload is freed
// when the block cannot be had.
uint8_t* AllocateRebuiltObject(size_t size, const char* description, uint8_t* payload, const char* payloadDescription)
{
    // On null the payload is already gone, so the caller must return without freeing it again. On
    // success the caller still owns both blocks.
    uint8_t* block = static_cast<uint8_t*>(Geo::AlignedMalloc(size, 16, description));
    if (block == nullptr)
        Geo::AlignedFree(payload, payloadDescription);
    return block;
}

template <typename T>
T* FinishKitObject(uint8_t* block, const KitHeader& header)
{
    // The object is constructed at the very start of the block, so the object pointer is also the
    // pointer to free.
    T* object = new (block) T();
    object->header = header;
    return object;
}

InputWorkspace* BuildInputWorkspace(Geo::IGeoStream* stream)
{
    // Rounding the prefix keeps the payload behind the object on a 16-byte boundary, since the
    // block itself is aligned to 16.
    const size_t prefix = RoundUpKit(sizeof(InputWorkspace));
    uint32_t size = 0;
    KitHeader header;
    uint8_t* block = KitRead::ReadKitBlock(stream, KitKind_InputWorkspace, prefix, "InputWorkspace", size, header);
    if (block == nullptr)
        return nullptr;
    KitPayloadCursor cursor(block + prefix, size);
    uint32_t clusters = 0, points = 0;
    // At least one cluster is required, but no points at all is accepted. Holds compares by
    // division, so a huge count cannot overflow, and it bounds the loop below.
    bool ok = cursor.U32(clusters) && cursor.U32(points) && clusters >= 1 && cursor.Holds(points, sizeof(InputPoint));
    const InputPoint* first = reinterpret_cast<const InputPoint*>(cursor.Here());
    // The points stay where they are and are used in place; this pass only checks them. Its reads
    // take 32 bytes a point (six floats, the cluster, four unchecked bytes) and must keep matching
    // the layout of InputPoint.
    for (uint32_t i = 0; ok && i < points; ++i)
    {
        float values[6];
        uint32_t cluster = 0;
        ok = ReadFiniteFloats(cursor, values, 6) && cursor.U32(cluster) && cluster < clusters;
        uint32_t tail = 0;
        ok = ok && cursor.U32(tail);
    }
    ok = ok && cursor.AtEnd();
    if (!ok)
    {
        Geo::AlignedFree(block, "InputWorkspace");
        return nullptr;
    }
    // Constructed only once the checks have passed; the payload lies beyond the prefix and is not
    // overwritten.
    InputWorkspace* object = FinishKitObject<InputWorkspace>(block, header);
    object->clusterCount = clusters;
    object->pointCount = points;
    object->points = first;
    return object;
}

RadSystemCore* BuildRadSystemCore(Geo::IGeoStream* stream)
{
    const size_t prefix = RoundUpKit(sizeof(RadSystemCore));
    uint32_t size = 0;
    KitHeader header;
    uint8_t* block = KitRead::ReadKitBlock(stream, KitKind_RadSystemCore, prefix, "RadSystemCore", size, header);
    if (block == nullptr)
        return nullptr;
    KitPayloadCursor cursor(block + prefix, size);
    uint32_t W = 0, H = 0, w = 0, h = 0, C = 0, T = 0;
    bool ok = cursor.U32(W) && cursor.U32(H) && cursor.U32(w) && cursor.U32(h) && cursor.U32(C);
    // W and H have no fixed limit here; the map size check below bounds their product by the bytes
    // left.
    ok = ok && W >= 1 && H >= 1 && w >= 1 && h >= 1 && C >= 1 && w <= 65536 && h <= 65536;
    ok = ok && cursor.Holds(C, sizeof(RadCluster));
    const RadCluster* clusters = reinterpret_cast<const RadCluster*>(cursor.Here());
    for (uint32_t i = 0; ok && i < C; ++i)
    {
        float values[6];
        float area;
        // Seven floats a cluster: six need only be finite, while the area must not be negative
        // either.
        ok = ReadFiniteFloats(cursor, values, 6) && cursor.NonNegative(area);
    }
    // The product of two 32-bit values fits in 64 bits, and Holds divides the bytes left by 4
    // instead of multiplying the product.
    ok = ok && cursor.Holds((uint64_t)W * H, 4);
    const int32_t* map = reinterpret_cast<const int32_t*>(cursor.Here());
    if (ok)
    {
        // One pass without branches: index + 1 must lie in 0 .. C (-1 is no cluster).
        uint32_t outside = 0;
        // With C = 4, -1 wraps to 0 and 3 becomes 4, both accepted; 4 becomes 5 and -2 becomes
        // 0xFFFFFFFF, both outside. The map can be read in place because every field before it
        // takes a multiple of 4 bytes.
        for (uint64_t i = 0; i < (uint64_t)W * H; ++i)
            outside |= (uint32_t)((uint32_t)map[i] + 1u > C);
        // The scan went through map, not the cursor, so the cursor must be moved past the entries
        // before the transfer count is read.
        ok = outside == 0 && cursor.Skip((uint64_t)W * H * 4);
    }
    ok = ok && cursor.U32(T) && cursor.Holds(T, sizeof(RadTransfer));
    const RadTransfer* transfers = reinterpret_cast<const RadTransfer*>(cursor.Here());
    for (uint32_t i = 0; ok && i < T; ++i)
    {
        uint32_t receiver = 0, sender = 0;
        float factor;
        // Both ends of a transfer must name an existing cluster, so later code can index the
        // cluster array with them directly.
        ok = cursor.U32(receiver) && cursor.U32(sender) && cursor.NonNegative(factor) && receiver < C && sender < C;
    }
    ok = ok && cursor.AtEnd();
    if (!ok)
    {
        Geo::AlignedFree(block, "RadSystemCore");
        return nullptr;
    }
    RadSystemCore* object = FinishKitObject<RadSystemCore>(block, header);
    object->outputWidth = W;
    object->outputHeight = H;
    object->albedoWidth = w;
    object->albedoHeight = h;
    object->clusterCount = C;
    object->transferCount = T;
    object->clusters = clusters;
    object->clusterMap = map;
    object->transfers = transfers;
    return object;
}

ClusterAlbedoWorkspaceMaterialData* BuildMaterialData(Geo::IGeoStream* stream)
{
    uint32_t size = 0;
    KitHeader header;
    // The prefix is 0 because this payload is temporary: its lists have counts in between and are
    // copied into a separate block.
    uint8_t* payload = KitRead::ReadKitBlock(stream, KitKind_MaterialData, 0, "MaterialDataRead", size, header);
    if (payload == nullptr)
        return nullptr;
    // First pass: check everything and count the samples and instance clusters.
    KitPayloadCursor cursor(payload, size);
    uint32_t w = 0, h = 0, C = 0, I = 0;
    uint64_t samples = 0, members = 0;
    bool ok = cursor.U32(w) && cursor.U32(h) && cursor.U32(C) && w >= 1 && h >= 1 && C >= 1 && w <= 65536 && h <= 65536;
    // C needs no Holds check: each round takes at least the 4 bytes of a count, so an inflated C
    // fails when the bytes run out.
    for (uint32_t c = 0; ok && c < C; ++c)
    {
        uint32_t S = 0;
        ok = cursor.U32(S) && cursor.Holds(S, 4);
        for (uint32_t s = 0; ok && s < S; ++s)
        {
            uint16_t x = 0, y = 0;
            ok = cursor.U16(x) && cursor.U16(y) && x < w && y < h;
        }
        samples += S;
    }
    // An instance takes at least 20 bytes: a 16-byte GUID and its 4-byte cluster count.
    ok = ok && cursor.U32(I) && cursor.Holds(I, 20);
    for (uint32_t i = 0; ok && i < I; ++i)
    {
        Geo::GeoGuid guid;
        uint32_t K = 0;
        ok = cursor.Guid(guid) && cursor.U32(K) && cursor.Holds(K, 4);
        for (uint32_t k = 0; ok && k < K; ++k)
        {
            uint32_t cluster = 0;
            ok = cursor.U32(cluster) && cluster < C;
        }
        members += K;
    }
    ok = ok && cursor.AtEnd();
    if (!ok)
    {
        Geo::AlignedFree(payload, "MaterialDataRead");
        return nullptr;
    }
    // The object: its fixed part, then the per-cluster and per-instance arrays.
    const size_t fixed = RoundUpKit(sizeof(ClusterAlbedoWorkspaceMaterialData));
    // For C = 2, 5 samples, I = 1 and 3 members this adds 16 + 20 + 24 + 12 = 72 bytes to the
    // fixed part. The terms must match the steps of `at` below.
    const size_t total = fixed + 8 * (size_t)C + 4 * (size_t)samples + 24 * (size_t)I + 4 * (size_t)members;
    uint8_t* block = AllocateRebuiltObject(total, "ClusterAlbedoWorkspaceMaterialData", payload, "MaterialDataRead");
    if (block == nullptr)
        return nullptr;
    ClusterAlbedoWorkspaceMaterialData* object = FinishKitObject<ClusterAlbedoWorkspaceMaterialData>(block, header);
    uint8_t* at = block + fixed;
    // In that example the arrays start at offsets 0, 16, 24, 32, 36, 40 and 52 after the fixed
    // part. The GUIDs come first and the samples last.
    Geo::GeoGuid* guids = reinterpret_cast<Geo::GeoGuid*>(at);
    at += 16 * (size_t)I;
    uint32_t* sampleStart = reinterpret_cast<uint32_t*>(at);
    at += 4 * (size_t)C;
    uint32_t* sampleCount = reinterpret_cast<uint32_t*>(at);
    at += 4 * (size_t)C;
    uint32_t* instanceCount = reinterpret_cast<uint32_t*>(at);
    at += 4 * (size_t)I;
    uint32_t* instanceStart = reinterpret_cast<uint32_t*>(at);
    at += 4 * (size_t)I;
    uint32_t* clusters = reinterpret_cast<uint32_t*>(at);
    at += 4 * (size_t)members;
    AlbedoSample* sampleArray = reinterpret_cast<AlbedoSample*>(at);

    // The lists begin after w, h and C, 12 bytes in. The pointer returned stands at the instance
    // count, which is already known and is stepped over.
    const uint8_t* p = FlattenCountedLists(payload + 12, C, sizeof(AlbedoSample), sampleStart, sampleCount, reinterpret_cast<uint8_t*>(sampleArray));
    p += 4;
    // FlattenCountedLists does not fit here, as a GUID precedes each count. The checks of the
    // first pass keep these copies inside both blocks.
    uint32_t nextMember = 0;
    for (uint32_t i = 0; i < I; ++i)
    {
        memcpy(&guids[i], p, 16);
        uint32_t K;
        memcpy(&K, p + 16, 4);
        p += 20;
        instanceCount[i] = K;
        instanceStart[i] = nextMember;
        memcpy(clusters + nextMember, p, 4 * (size_t)K);
        p += 4 * (size_t)K;
        nextMember += K;
    }
    // Everything has been copied by now, so no pointer in the object refers to the payload.
    Geo::AlignedFree(payload, "MaterialDataRead");
    object->albedoWidth = w;
    object->albedoHeight = h;
    object->clusterCount = C;
    object->instanceCount = I;
    // The cast loses nothing: each sample took 4 bytes of a payload whose size is itself a 32-bit
    // value.
    object->sampleCount = (uint32_t)samples;
    object->sampleStart = sampleStart;
    object->clusterSampleCount = sampleCount;
    object->samples = sampleArray;
    object->instanceGuids = guids;
    object->instanceClusterCount = instanceCount;
    object->instanceClusterStart = instanceStart;
    object->instanceClusters = clusters;
    return object;
}

RadProbeSetCore* BuildProbeSetCore(Geo::IGeoStream* stream)
{
    uint32_t size = 0;
    KitHeader header;
    uint8_t* payload = KitRead::ReadKitBlock(stream, KitKind_ProbeSetCore, 0, "ProbeSetCoreRead", size, header);
    if (payload == nullptr)
        return nullptr;
    KitPayloadCursor cursor(payload, size);
    uint32_t N = 0, M = 0;
    uint64_t entries = 0;
    // Both counts are compared with the same remaining bytes, which only rules out absurd values;
    // the reads below establish that GUIDs and lists fit together.
    bool ok = cursor.U32(N) && cursor.U32(M) && cursor.Holds(M, 16) && cursor.Holds(N, 4);
    for (uint32_t m = 0; ok && m < M; ++m)
    {
        Geo::GeoGuid guid;
        ok = cursor.Guid(guid);
    }
    for (uint32_t n = 0; ok && n < N; ++n)
    {
        uint32_t E = 0;
        ok = cursor.U32(E) && cursor.Holds(E, sizeof(ProbeEntry));
        for (uint32_t e = 0; ok && e < E; ++e)
        {
            uint32_t system = 0, cluster = 0;
            float weight;
            // The system number must index one of the M GUIDs read above.
            ok = cursor.U32(system) && cursor.U32(cluster) && cursor.NonNegative(weight) && system < M;
        }
        entries += E;
    }
    ok = ok && cursor.AtEnd();
    if (!ok)
    {
        Geo::AlignedFree(payload, "ProbeSetCoreRead");
        return nullptr;
    }
    const size_t fixed = RoundUpKit(sizeof(RadProbeSetCore));
    // Per probe there are 8 bytes, a 4-byte start and a 4-byte count; the GUIDs and the flattened
    // entries make up the rest.
    const size_t total = fixed + 16 * (size_t)M + 8 * (size_t)N + sizeof(ProbeEntry) * (size_t)entries;
    uint8_t* block = AllocateRebuiltObject(total, "RadProbeSetCore", payload, "ProbeSetCoreRead");
    if (block == nullptr)
        return nullptr;
    RadProbeSetCore* object = FinishKitObject<RadProbeSetCore>(block, header);
    uint8_t* at = block + fixed;
    Geo::GeoGuid* guids = reinterpret_cast<Geo::GeoGuid*>(at);
    at += 16 * (size_t)M;
    uint32_t* start = reinterpret_cast<uint32_t*>(at);
    at += 4 * (size_t)N;
    uint32_t* count = reinterpret_cast<uint32_t*>(at);
    at += 4 * (size_t)N;
    ProbeEntry* entryArray = reinterpret_cast<ProbeEntry*>(at);
    // Skips N and M; the GUIDs form one plain array and are copied whole before the per-probe
    // lists.
    const uint8_t* p = payload + 8;
    memcpy(guids, p, 16 * (size_t)M);
    p += 16 * (size_t)M;
    FlattenCountedLists(p, N, sizeof(ProbeEntry), start, count, reinterpret_cast<uint8_t*>(entryArray));
    Geo::AlignedFree(payload, "ProbeSetCoreRead");
    object->probeCount = N;
    object->systemCount = M;
    object->entryCount = (uint32_t)entries;
    object->systemGuids = guids;
    object->probeEntryStart = start;
    object->probeEntryCount = count;
    object->entries = entryArray;
    return object;
}

RadCubeMapCore* BuildCubeMapCore(Geo::IGeoStream* stream)
{
    const size_t prefix = RoundUpKit(sizeof(RadCubeMapCore));
    uint32_t size = 0;
    KitHeader header;
    uint8_t* block = KitRead::ReadKitBlock(stream, KitKind_CubeMapCore, prefix, "RadCubeMapCore", size, header);
    if (block == nullptr)
        return nullptr;
    KitPayloadCursor cursor(block + prefix, size);
    uint32_t resolution = 0, face = 0;
    // The payload is exactly two 32-bit values, neither of them 0.
    const bool ok = cursor.U32(resolution) && cursor.U32(face) && resolution >= 1 && face >= 1 && cursor.AtEnd();
    if (!ok)
    {
        Geo::AlignedFree(block, "RadCubeMapCore");
        return nullptr;
    }
    RadCubeMapCore* object = FinishKitObject<RadCubeMapCore>(block, header);
    object->environmentResolution = resolution;
    object->faceSize = face;
    return object;
}

template <typename T>
T* ReadKitObject(const char* operation, Geo::IGeoStream* stream, uint32_t sectionMask, T* (*build)(Geo::IGeoStream*))
{
    // Logged before any refusal, so calls that are made to fail or have no stream appear in the
    // log too.
    StandIn::CallLog::Record(operation, { (int64_t)sectionMask });
    if (StandIn::ShouldFail(operation) || stream == nullptr)
        return nullptr;
    return build(stream);
}
} // namespace

namespace KitRead
{
// Returns a block with prefix unwritten bytes followed by the payload; the caller owns it and
// frees it under the same description. On null nothing is left allocated, and payloadSize is
// untouched, though header may have been filled in.
uint8_t* ReadKitBlock(Geo::IGeoStream* stream, uint32_t kind, size_t prefix, const char* description, uint32_t& payloadSize, KitHeader& header)
{
    uint8_t bytes[kKitFileHeaderSize];
    if (stream == nullptr || stream->Read(bytes, kKitFileHeaderSize, 1) != 1)
        return nullptr;
    uint32_t magic, size;
    memcpy(&header, bytes, sizeof(KitHeader));
    memcpy(&magic, bytes + 24, 4);
    memcpy(&size, bytes + 28, 4);
    // All of this is settled before the first allocation, including the limit on the size the
    // header claims.
    if (magic != kKitFileMagic || header.kind != kind || header.version != kKitFileVersion || header.solverType > SOLVER_NEO || size > kKitMaxPayloadSize)
        return nullptr;
    // The block grows with what the stream delivered, one step at a time, so a
    // size that lies costs at most one step more than the stream holds.
    uint8_t* block = nullptr;
    size_t have = 0;
    // The body runs once even for size 0, so an object with an empty payload still gets its
    // prefix.
    do
    {
        // A payload of two and a half steps is read as one step, one step and a half, with the
        // block reallocated each time.
        const size_t step = size - have < kKitReadStep ? size - have : kKitReadStep;
        uint8_t* grown = static_cast<uint8_t*>(Geo::AlignedMalloc(prefix + have + step, 16, description));
        if (grown == nullptr)
        {
            Geo::AlignedFree(block, description);
            return nullptr;
        }
        if (block != nullptr)
        {
            // Only the payload read so far moves over; the prefix holds nothing yet.
            memcpy(grown + prefix, block + prefix, have);
            Geo::AlignedFree(block, description);
        }
        block = grown;
        // With an item size of 1 the result counts bytes, so a short read shows up as a mismatch.
        // A step of 0 skips the stream.
        if (step != 0 && (stream->Read(block + prefix + have, 1, step) != step || !stream->IsOk()))
        {
            Geo::AlignedFree(block, description);
            return nullptr;
        }
        have += step;
    } while (have < size);
    payloadSize = size;
    return block;
}
} // namespace KitRead

InputWorkspace* ReadInputWorkspace(Geo::IGeoStream* stream, uint32_t sectionMask)
{
    return ReadKitObject("ReadInputWorkspace", stream, sectionMask, &BuildInputWorkspace);
}

RadSystemCore* ReadRadSystemCore(Geo::IGeoStream* stream, uint32_t sectionMask)
{
    return ReadKitObject("ReadRadSystemCore", stream, sectionMask, &BuildRadSystemCore);
}

ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream* stream, uint32_t sectionMask)
{
    return ReadKitObject("ReadClusterAlbedoWorkspaceMaterialData", stream, sectionMask, &BuildMaterialData);
}

RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream* stream, uint32_t sectionMask)
{
    return ReadKitObject("ReadRadProbeSetCore", stream, sectionMask, &BuildProbeSetCore);
}

RadCubeMapCore* ReadRadCubeMapCore(Geo::IGeoStream* stream, uint32_t sectionMask)
{
    return ReadKitObject("ReadRadCubeMapCore", stream, sectionMask, &BuildCubeMapCore);
}

// One free releases the object with its arrays. No destructor runs, here or in the Delete
// functions below, so these types must not come to own anything outside their block.
void DeleteInputWorkspace(InputWorkspace* object)
{
    Geo::AlignedFree(object, "InputWorkspace");
}

void DeleteRadSystemCore(RadSystemCore* object)
{
    Geo::AlignedFree(object, "RadSystemCore");
}

void DeleteClusterAlbedoWorkspaceMaterialData(ClusterAlbedoWorkspaceMaterialData* object)
{
    Geo::AlignedFree(object, "ClusterAlbedoWorkspaceMaterialData");
}

void DeleteRadProbeSetCore(RadProbeSetCore* object)
{
    Geo::AlignedFree(object, "RadProbeSetCore");
}

void DeleteRadCubeMapCore(RadCubeMapCore* object)
{
    Geo::AlignedFree(object, "RadCubeMapCore");
}

// Only the call is logged; the data is left as it is.
void ConvertEndian(int mode, void*)
{
    StandIn::CallLog::Record("ConvertEndian", { (int64_t)mode });
}

// A null core reads as 0, a width no successfully read core has, since the builder demands at
// least 1.
uint32_t GetOutputWidth(const RadSystemCore* core)
{
    return core != nullptr ? core->outputWidth : 0;
}

uint32_t GetOutputHeight(const RadSystemCore* core)
{
    return core != nullptr ? core->outputHeight : 0;
}

uint32_t GetEnvironmentResolution(const RadCubeMapCore* core)
{
    return core != nullptr ? core->environmentResolution : 0;
}

// A null core gives a default-constructed GUID.
Geo::GeoGuid GetSystemGuid(const RadSystemCore* core)
{
    return core != nullptr ? core->header.guid : Geo::GeoGuid();
}
} // namespace Enlighten

namespace Geo
{
GeoRGBXTexture* GeoRGBXTexture::Create()
{
    if (Enlighten::StandIn::ShouldFail("GeoRGBXTexture::Create"))
        return nullptr;
    // The alignment is never below 8: a type aligned to 4 gets 8, one aligned to 16 keeps 16.
    // Memory from here has to go back through Release, not delete.
    void* memory = AlignedMalloc(sizeof(GeoRGBXTexture), alignof(GeoRGBXTexture) < 8 ? 8 : alignof(GeoRGBXTexture), "GeoRGBXTexture");
    return memory != nullptr ? new (memory) GeoRGBXTexture() : nullptr;
}

// m_Texels points into m_Block, so both are cleared together and the size goes to 0 with them.
void GeoRGBXTexture::FreeTexels()
{
    AlignedFree(m_Block, "GeoRGBXTextureTexels");
    m_Block = nullptr;
    m_Texels = nullptr;
    m_Width = 0;
    m_Height = 0;
}

bool GeoRGBXTexture::Load(IGeoStream& stream, uint32_t sectionMask)
{
    Enlighten::StandIn::CallLog::Record("GeoRGBXTexture::Load", { (int64_t)sectionMask });
    // The old texels go before anything can fail, so a failed Load leaves the texture empty and
    // not with its former image.
    FreeTexels();
    if (Enlighten::StandIn::ShouldFail("GeoRGBXTexture::Load"))
        return false;
    // The texels start 16 bytes into the block, after width and height.
    uint32_t size = 0;
    Enlighten::KitHeader header;
    // A prefix of 8 plus the 8 bytes of width and height puts the texels at offset 16, on a
    // 16-byte boundary.
    uint8_t* block = Enlighten::KitRead::ReadKitBlock(&stream, Enlighten::KitKind_RGBXTexture, 8, "GeoRGBXTextureTexels", size, header);
    if (block == nullptr)
        return false;
    uint32_t width = 0, height = 0;
    // Tested first, because size - 8 below would wrap for a smaller payload.
    bool ok = size >= 8;
    if (ok)
    {
        memcpy(&width, block + 8, 4);
        memcpy(&height, block + 12, 4);
        // A 4 × 2 texture needs 32 bytes of texels, so size must be exactly 40. The product is
        // taken in 64 bits, as 65536 × 65536 × 4 exceeds 32.
        ok = width >= 1 && height >= 1 && width <= 65536 && height <= 65536 && (uint64_t)width * height * 4 == size - 8;
    }
    if (!ok)
    {
        AlignedFree(block, "GeoRGBXTextureTexels");
        return false;
    }
    // Keep the block; the texels are at offset 16.
    m_Block = block;
    m_Texels = reinterpret_cast<uint32_t*>(block + 16);
    m_Width = (int)width;
    m_Height = (int)height;
    return true;
}

void GeoRGBXTexture::Release()
{
    // The texels go first, while the member that points to them is still alive; then the
    // destructor is called by hand because the object was placed in AlignedMalloc memory. The
    // pointer is dead after this call.
    FreeTexels();
    this->~GeoRGBXTexture();
    AlignedFree(this, "GeoRGBXTexture");
}
} // namespace Geo
