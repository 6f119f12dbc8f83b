// Height fields and the shapes that use them: Bullet's height-field terrain
// shape over a copy of the samples, transposed into Bullet's order.
#include "Platform/PhysX/Fake/PhysXFake.h"
#include "Platform/PhysX/PhysXInternal.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace physx
{
namespace internal
{
namespace
{
bool gFailShapes = false;
std::vector<fake::HeightFieldCall> gHeightFieldCalls;

// The most samples one height field takes (a 16385 x 16385 grid).
const uint64_t kMaxHeightFieldSamples = 16385ull * 16385ull;

// Whether a description's samples can be read: the format we take, a block,
// a stride that holds a sample, at least minCount rows and columns.
bool UsableDesc(const PxHeightFieldDesc& desc, PxU32 minCount)
{
    if (desc.format != PxHeightFieldFormat::eS16_TM || desc.samples.data == nullptr ||
        desc.samples.stride < sizeof(PxHeightFieldSample))
        return false;
    if (desc.nbRows < minCount || desc.nbColumns < minCount)
        return false;
    if (desc.nbRows > static_cast<PxU32>(std::numeric_limits<int>::max()) ||
        desc.nbColumns > static_cast<PxU32>(std::numeric_limits<int>::max()))
        return false;
    return static_cast<uint64_t>(desc.nbRows) * desc.nbColumns <= kMaxHeightFieldSamples;
}

PxHeightFieldSample SampleAt(const PxHeightFieldDesc& desc, uint64_t index)
{
    PxHeightFieldSample s;
    const unsigned char* p = static_cast<const unsigned char*>(desc.samples.data) + index * desc.samples.stride;
    std::memcpy(&s, p, sizeof(s));
    return s;
}

void RecordHeightFieldCall(const char* name, PxHeightField* hf, const PxHeightFieldDesc& desc, PxI32 startRow,
                           PxI32 startColumn, bool shrink)
{
    if (!IsFake())
        return;
    fake::HeightFieldCall c;
    c.name = name;
    c.heightField = hf;
    c.rows = desc.nbRows;
    c.columns = desc.nbColumns;
    c.stride = desc.samples.stride;
    c.thickness = desc.thickness;
    c.convexEdgeThreshold = desc.convexEdgeThreshold;
    c.flags = desc.flags;
    c.startRow = startRow;
    c.startColumn = startColumn;
    c.shrinkBounds = shrink;
    if (UsableDesc(desc, 1))
    {
        const uint64_t n = static_cast<uint64_t>(desc.nbRows) * desc.nbColumns;
        c.samples.reserve(static_cast<size_t>(n));
        for (uint64_t i = 0; i < n; ++i)
            c.samples.push_back(SampleAt(desc, i));
    }
    gHeightFieldCalls.push_back(c);
}
} // namespace

bool FakeShapeCreationFails() { return IsFake() && gFailShapes; }

HeightFieldImpl* CreateHeightFieldFromDesc(const PxHeightFieldDesc& desc)
{
    if (!UsableDesc(desc, 2))
    {
        RecordHeightFieldCall("createHeightField", nullptr, desc, 0, 0, false);
        return nullptr;
    }
    HeightFieldImpl* hf = new HeightFieldImpl;
    hf->m_Rows = desc.nbRows;
    hf->m_Columns = desc.nbColumns;
    hf->m_Thickness = desc.thickness;
    hf->m_ConvexEdgeThreshold = desc.convexEdgeThreshold;
    hf->m_Flags = desc.flags;
    const uint64_t n = static_cast<uint64_t>(desc.nbRows) * desc.nbColumns;
    hf->m_Heights.resize(static_cast<size_t>(n));
    for (uint64_t i = 0; i < n; ++i)
        hf->m_Heights[static_cast<size_t>(i)] = SampleAt(desc, i).height;
    RecordHeightFieldCall("createHeightField", hf, desc, 0, 0, false);
    return hf;
}

bool HeightFieldImpl::modifySamples(PxI32 startColumn, PxI32 startRow, const PxHeightFieldDesc& desc, bool shrinkBounds)
{
    RecordHeightFieldCall("modifySamples", this, desc, startRow, startColumn, shrinkBounds);
    if (!UsableDesc(desc, 1))
    {
        PX_INVALID("PxHeightField::modifySamples: invalid description");
        return false;
    }
    // Written in place, clipped to the grid.
    for (PxU32 r = 0; r < desc.nbRows; ++r)
    {
        const int64_t row = static_cast<int64_t>(startRow) + r;
        if (row < 0 || row >= static_cast<int64_t>(m_Rows))
            continue;
        for (PxU32 c = 0; c < desc.nbColumns; ++c)
        {
            const int64_t column = static_cast<int64_t>(startColumn) + c;
            if (column < 0 || column >= static_cast<int64_t>(m_Columns))
                continue;
            m_Heights[static_cast<size_t>(row * m_Columns + column)] =
                SampleAt(desc, static_cast<uint64_t>(r) * desc.nbColumns + c).height;
        }
    }
    return true;
}

bool SetHeightFieldGeometry(ShapeImpl& shape, const PxGeometry& g)
{
    const PxHeightFieldGeometry& hg = static_cast<const PxHeightFieldGeometry&>(g);
    if (!hg.isValid())
        return false;
    HeightFieldImpl* hf = static_cast<HeightFieldImpl*>(hg.heightField);
    const PxU32 rows = hf->m_Rows, columns = hf->m_Columns;
    // Bullet's grid is x-fastest: its x is our row, its z our column.
    std::vector<int16_t> heights(hf->m_Heights.size());
    int16_t lo = std::numeric_limits<int16_t>::max(), hi = std::numeric_limits<int16_t>::min();
    for (PxU32 r = 0; r < rows; ++r)
        for (PxU32 c = 0; c < columns; ++c)
        {
            const int16_t h = hf->m_Heights[static_cast<size_t>(r) * columns + c];
            heights[static_cast<size_t>(c) * rows + r] = h;
            lo = std::min(lo, h);
            hi = std::max(hi, h);
        }
    // Every cell splits along the diagonal from (r, c) to (r + 1, c + 1):
    // Bullet's flipped quad edges.
    std::unique_ptr<btHeightfieldTerrainShape> bt(new PaddedMeshShape<btHeightfieldTerrainShape>(
        static_cast<int>(rows), static_cast<int>(columns), heights.data(), 1.0f, static_cast<float>(lo),
        static_cast<float>(hi), 1, PHY_SHORT, true));
    bt->setLocalScaling(btVector3(hg.rowScale, hg.heightScale, hg.columnScale));
    hf->Acquire();
    // The old Bullet shape goes first, then what it used.
    shape.m_Bt = std::move(bt);
    ReleaseMeshGeometry(shape);
    shape.m_Type = PxGeometryType::eHEIGHTFIELD;
    shape.m_HeightField = hf;
    shape.m_HeightScale = hg.heightScale;
    shape.m_RowScale = hg.rowScale;
    shape.m_ColumnScale = hg.columnScale;
    shape.m_HeightFieldFlags = hg.heightFieldFlags;
    shape.m_BtHeights.swap(heights);  // the buffer Bullet reads keeps its address
    // Bullet centres the grid on the middle of its bounds; the first corner
    // belongs at the shape's origin.
    shape.m_BtOffset = PxTransform(PxVec3(0.5f * static_cast<float>(rows - 1) * hg.rowScale,
                                          0.5f * (static_cast<float>(lo) + static_cast<float>(hi)) * hg.heightScale,
                                          0.5f * static_cast<float>(columns - 1) * hg.columnScale));
    return true;
}

void ReleaseHeightFieldGeometry(ShapeImpl& shape)
{
    if (shape.m_HeightField)
        shape.m_HeightField->Drop();
    shape.m_HeightField = nullptr;
    shape.m_BtHeights.clear();
    shape.m_BtHeights.shrink_to_fit();
    shape.m_BtOffset = PxTransform();
}
} // namespace internal

using namespace internal;

PxHeightField* PhysicsImpl::createHeightField(const PxHeightFieldDesc& desc)
{
    return CreateHeightFieldFromDesc(desc);
}

bool ShapeImpl::getHeightFieldGeometry(PxHeightFieldGeometry& out) const
{
    if (m_Type != PxGeometryType::eHEIGHTFIELD)
        return false;
    out = PxHeightFieldGeometry(m_HeightField, m_HeightFieldFlags, m_HeightScale, m_RowScale, m_ColumnScale);
    return true;
}

namespace fake
{
void FailShapeCreation(bool on) { gFailShapes = on; }
const std::vector<HeightFieldCall>& HeightFieldCalls() { return gHeightFieldCalls; }
void ClearHeightFieldCalls() { gHeightFieldCalls.clear(); }
} // namespace fake
} // namespace physx
