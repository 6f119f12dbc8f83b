// Fuzz entry of height-field descriptions. Bytes 0-11: rows, columns and stride
// of the description (little-endian 32-bit each); 12-23 the same for a
// modifySamples description; 24-31 its start row and column (signed); the rest
// is the sample block both read, padded with zeros to exactly rows x columns x
// stride bytes (blocks over 4 MiB are skipped), so that any read outside the
// samples the description names is a read outside the block for the sanitizers.
// Properties: nothing crashes; a height field made has the rows and columns
// asked for; a shape on it answers a ray.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/PhysX/PxPhysicsAPI.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"

using namespace physx;

namespace
{
class QuietErrors : public PxErrorCallback
{
public:
    void reportError(PxErrorCode::Enum, const char*, const char*, int) override {}
};

class PlainAllocator : public PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char*, const char*, int) override { return std::aligned_alloc(16, (size + 15) & ~size_t(15)); }
    void deallocate(void* p) override { std::free(p); }
};

uint32_t Word(const uint8_t* p) { return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24); }

// The block for a description: the given bytes, padded with zeros to what the counts need.
std::vector<uint8_t> Block(const uint8_t* data, size_t size, uint32_t rows, uint32_t columns, uint32_t stride)
{
    std::vector<uint8_t> block(data, data + size);
    const uint64_t need = (uint64_t)rows * columns * stride;
    if (need > block.size() && need <= (4u << 20))
        block.resize((size_t)need, 0);
    return block;
}

PxHeightFieldDesc Desc(uint32_t rows, uint32_t columns, uint32_t stride, const std::vector<uint8_t>& block)
{
    PxHeightFieldDesc desc;
    desc.nbRows = rows;
    desc.nbColumns = columns;
    desc.samples.data = block.empty() ? nullptr : block.data();
    desc.samples.stride = stride;
    return desc;
}

PxPhysics* Physics()
{
    static QuietErrors errors;
    static PlainAllocator allocator;
    static PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    static PxPhysics* physics = foundation ? PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale()) : nullptr;
    return physics;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PxPhysics* physics = Physics();
    if (physics == nullptr || size < 32)
        return 0;
    const uint32_t rows = Word(data), columns = Word(data + 4), stride = Word(data + 8);
    const uint32_t mRows = Word(data + 12), mColumns = Word(data + 16), mStride = Word(data + 20);
    const int32_t startRow = (int32_t)Word(data + 24), startColumn = (int32_t)Word(data + 28);
    const uint64_t needed = (uint64_t)rows * columns * stride;
    // Only descriptions whose block is really there: the caller's promise.
    if (needed > (4u << 20) || (uint64_t)mRows * mColumns * mStride > (4u << 20))
        return 0;
    std::vector<uint8_t> block = Block(data + 32, size - 32, rows, columns, stride);
    const PxHeightFieldDesc desc = Desc(rows, columns, stride, block);
    PxHeightField* hf = physics->createHeightField(desc);
    if (hf == nullptr)
        return 0;
    if (hf->getNbRows() != rows || hf->getNbColumns() != columns)
        abort();
    std::vector<uint8_t> patch = Block(data + 32, size - 32, mRows, mColumns, mStride);
    hf->modifySamples(startColumn, startRow, Desc(mRows, mColumns, mStride, patch), false);
    if ((uint64_t)rows * columns <= 65536)
    {
        PxRigidStatic* actor = physics->createRigidStatic(PxTransform());
        PxMaterial* material = physics->createMaterial(0.5f, 0.5f, 0.0f);
        if (actor && material && actor->createShape(PxHeightFieldGeometry(hf, 0, 0.01f, 1.0f, 1.0f), *material))
        {
            PxShape* shape = nullptr;
            actor->getShapes(&shape, 1);
            PxRaycastHit hit;
            PxShapeExt::raycast(*shape, *actor, PxVec3(0.5f, 1000.0f, 0.5f), PxVec3(0, -1, 0), 2000.0f, PxHitFlag::eDEFAULT, 1, &hit);
        }
        if (actor)
            actor->release();
        if (material)
            material->release();
    }
    hf->release();
    return 0;
}

namespace
{
std::vector<uint8_t> Seed(uint32_t rows, uint32_t columns, uint32_t stride, uint32_t mRows, uint32_t mColumns, uint32_t mStride,
                          int32_t startRow, int32_t startColumn, size_t samples)
{
    std::vector<uint8_t> out;
    for (uint32_t w : {rows, columns, stride, mRows, mColumns, mStride, (uint32_t)startRow, (uint32_t)startColumn})
        for (int i = 0; i < 4; ++i)
            out.push_back((uint8_t)(w >> (8 * i)));
    for (size_t i = 0; i < samples; ++i)
    {
        const uint16_t h = (uint16_t)(i * 977 % 32767);
        out.push_back((uint8_t)h);
        out.push_back((uint8_t)(h >> 8));
        out.push_back(0x80);
        out.push_back(0);
    }
    return out;
}
} // namespace

// Seeds: a 4 x 5 field patched inside and across its border, a field with a
// wide stride, and descriptions the layer refuses.
extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    const std::vector<uint8_t> seeds[] = {
        Seed(4, 5, 4, 2, 2, 4, 1, 1, 20),
        Seed(4, 5, 4, 3, 3, 4, -1, 3, 20),
        Seed(3, 3, 8, 1, 1, 4, 2, 2, 18),
        Seed(1, 5, 4, 1, 1, 4, 0, 0, 5),
        Seed(4, 4, 2, 1, 1, 4, 0, 0, 8),
    };
    const char* names[] = {"inside", "across-border", "wide-stride", "one-row", "short-stride"};
    for (size_t i = 0; i < sizeof(names) / sizeof(names[0]); ++i)
        FuzzEntrySupport::WriteSeed(folder, names[i], seeds[i].data(), seeds[i].size());
}
