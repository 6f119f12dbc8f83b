/*
 * Holds billboard geometry in a reference-counted block and keeps it copy-on-write: the code that
 * edits the block first calls UnshareData, so other holders keep reading the old one unchanged.
 * Changes to vertices or indices also refresh the drawable flag, which the batch code relies on
 * instead of checking indices itself. Size changes and loading are announced to the linked users,
 * and clean-up announces the end before it unlinks them and gives the block back.
 */
#include "Runtime/Trees/BillboardAsset.h"

#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"

SharedBillboardData::SharedBillboardData(MemLabelIdentifier label)
    : ThreadSharedObject(label), imageTexCoords(MemLabel(label)), vertices(MemLabel(label)), indices(MemLabel(label))
{
}

SharedBillboardData::SharedBillboardData(MemLabelIdentifier label, const SharedBillboardData& source)
    : ThreadSharedObject(label), width(source.width), height(source.height), bottom(source.bottom),
      imageTexCoords(source.imageTexCoords), vertices(source.vertices), indices(source.indices),
      m_Drawable(source.m_Drawable)
{
}

// The scan stops at the first index out of range: with 4 vertices, indices up to 3 pass and a 4
// makes the whole asset undrawable. No vertices or no indices also give false.
void SharedBillboardData::UpdateDrawable()
{
    const size_t vertexCount = vertices.size();
    bool drawable = vertexCount != 0 && !indices.empty();
    for (size_t i = 0; drawable && i < indices.size(); ++i)
        drawable = indices[i] < vertexCount;
    m_Drawable = drawable;
}

BillboardAsset::BillboardAsset(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Data(ORVEL_NEW(SharedBillboardData, label)(label))
{
    Reset();
}

BillboardAsset::~BillboardAsset()
{
    // Objects destroyed without a clean-up (failed loads) still give their reference back.
    if (m_Data != nullptr)
        m_Data->Release();
}

// A count of one means the asset is the sole holder and may write in place. Otherwise m_Data
// changes, so pointers and array references obtained earlier no longer show the asset's current
// data.
void BillboardAsset::UnshareData()
{
    if (m_Data->GetRefCount() == 1)
        return;
    const MemLabelIdentifier label = m_Data->GetMemLabel();
    SharedBillboardData* copy = ORVEL_NEW(SharedBillboardData, label)(label, *m_Data);
    // The reference is given back only after the copy is made, because it may be the last one by
    // now and releasing it would free the source.
    m_Data->Release();
    m_Data = copy;
}

void BillboardAsset::Reset()
{
    Super::Reset();
    UnshareData();
    m_Data->width = 0.0f;
    m_Data->height = 0.0f;
    m_Data->bottom = 0.0f;
    m_Data->imageTexCoords.clear_dealloc();
    m_Data->vertices.clear_dealloc();
    m_Data->indices.clear_dealloc();
    m_Data->UpdateDrawable();
}

void BillboardAsset::SetSizeField(float SharedBillboardData::*field, float value)
{
    // Comparing before unsharing spares a deep copy when nothing changes.
    if (m_Data->*field == value)
        return;
    UnshareData();
    m_Data->*field = value;
    // Sent after the store, so handlers that ask for the bounds get the new ones.
    NotifyObjectUsers(kDidModifyBillboardBounds);
}

void BillboardAsset::SetWidth(float value)
{
    SetSizeField(&SharedBillboardData::width, value);
}

void BillboardAsset::SetHeight(float value)
{
    SetSizeField(&SharedBillboardData::height, value);
}

void BillboardAsset::SetBottom(float value)
{
    SetSizeField(&SharedBillboardData::bottom, value);
}

namespace
{
template<class T>
void CopyBillboardArray(dynamic_array<T>& target, const dynamic_array<T>& source)
{
    if (&target != &source)
        target.assign(source.begin(), source.end());
}
}

void BillboardAsset::SetImages(const dynamic_array<Vector4f>& images)
{
    // The argument may be the current data's own array, which a copy would leave behind.
    const bool own = &images == &m_Data->imageTexCoords;
    // After this call a reference to the old array may dangle, which is why the comparison comes
    // first. In the own-array case the copy already carries the contents. The drawable flag does
    // not depend on images and needs no update here.
    UnshareData();
    if (!own)
        CopyBillboardArray(m_Data->imageTexCoords, images);
}

void BillboardAsset::SetVertices(const dynamic_array<Vector2f>& vertices)
{
    const bool own = &vertices == &m_Data->vertices;
    UnshareData();
    if (!own)
        CopyBillboardArray(m_Data->vertices, vertices);
    // Replacing vertices can make existing indices valid or invalid, so the flag is recomputed
    // even when the indices stay the same.
    m_Data->UpdateDrawable();
}

void BillboardAsset::SetIndices(const dynamic_array<uint16_t>& indices)
{
    const bool own = &indices == &m_Data->indices;
    UnshareData();
    if (!own)
        CopyBillboardArray(m_Data->indices, indices);
    m_Data->UpdateDrawable();
}

// The box is given as centre and half sizes. Width 4, height 6 and bottom -1 give centre y 2 and
// half sizes (2, 3, 2), so it spans y from -1 to 5.
AABB BillboardAsset::GetBounds() const
{
    const SharedBillboardData& data = *m_Data;
    return AABB(Vector3f(0.0f, data.bottom + data.height * 0.5f, 0.0f),
                Vector3f(data.width * 0.5f, data.height * 0.5f, data.width * 0.5f));
}

void BillboardAsset::NotifyObjectUsers(const MessageIdentifier& message)
{
    MessageData data;
    data.SetData(this, ClassTraits_BillboardAsset::kClassID);
    // The list is circular and its root carries no user; reaching the root again ends the walk,
    // and an empty list sends nothing.
    ListNode<Object>* root = &m_ObjectUsers.root();
    for (ListNode<Object>* node = root->GetNext(); node != root;)
    {
        // A user may unlink itself in its handler: read the next node first.
        ListNode<Object>* next = node->GetNext();
        Orvel::SendMessageDirect(*node->GetData(), message, data);
        node = next;
    }
}

void BillboardAsset::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loading writes the sizes directly, past the setters, so users learn of the new bounds here.
    NotifyObjectUsers(kDidModifyBillboardBounds);
}

void BillboardAsset::MainThreadCleanup()
{
    // Users are told first, while they are still linked and the geometry is still there to read.
    NotifyObjectUsers(kDidDeleteBillboard);
    m_ObjectUsers.UnlinkAll();
    if (m_Data != nullptr)
        m_Data->Release();
    // Null keeps the destructor from releasing the same reference a second time.
    m_Data = nullptr;
    Super::MainThreadCleanup();
}

template<class TransferFunction>
void BillboardAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A pass that only remaps object references has no use for the geometry; the material is the
    // one reference here and is transferred in every case.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.SetVersion(2);
        // Reading fills the arrays in place, so a block that others hold must be replaced first.
        if constexpr (TransferFunction::IsReading())
            UnshareData();
        SharedBillboardData& data = *m_Data;
        transfer.Transfer(data.width, "width");
        transfer.Transfer(data.bottom, "bottom");
        transfer.Transfer(data.height, "height");
        transfer.Transfer(data.imageTexCoords, "imageTexCoords");
        if constexpr (TransferFunction::IsReading() && TransferFunction::NeedsTypeTree())
        {
            // Old data kept the atlas rotation per image apart; it now lives in the rectangles' signs.
            if (transfer.IsVersionSmallerOrEqual(1))
            {
                dynamic_array<uint8_t> rotated(kMemTempAlloc);
                transfer.Transfer(rotated, "rotated");
                // The two old arrays may differ in length; only images that have a flag are
                // touched.
                const size_t count = std::min(rotated.size(), data.imageTexCoords.size());
                for (size_t i = 0; i < count; ++i)
                {
                    if (rotated[i] == 0)
                        continue;
                    // A flagged rectangle (0.1, 0.2, 0.25, 0.5) becomes (0.1, 0.2, -0.25, -0.5).
                    data.imageTexCoords[i].z = -data.imageTexCoords[i].z;
                    data.imageTexCoords[i].w = -data.imageTexCoords[i].w;
                }
            }
        }
        transfer.Transfer(data.vertices, "vertices");
        transfer.Transfer(data.indices, "indices");
        transfer.Align();
        // The flag is not serialized, and loaded indices may exceed the vertex count, so it is
        // computed from what was read.
        if constexpr (TransferFunction::IsReading())
            data.UpdateDrawable();
    }
    transfer.Transfer(m_Material, "material");
}

IMPLEMENT_OBJECT_CLASS(BillboardAsset, BillboardAsset)
IMPLEMENT_OBJECT_SERIALIZE(BillboardAsset)
