/*
 * Holds what one UI element draws and copies changes to it into the canvas's instructions in a
 * deferred way. A setter stores its value and calls Flag, which records sync bits and puts the
 * renderer into the manager's dirty set for m_Canvas; when the manager walks that set,
 * SyncDirtyElements writes the flagged fields into the attached main and pop instructions and
 * clears the bits. Changes to which instructions exist, or to their order, mark the canvas's order
 * dirty instead, because a sync can't add or move an instruction. The dirty set is keyed by
 * m_Canvas, so a renderer must leave the set before that pointer changes.
 */
#include "Runtime/UI/CanvasRenderer.h"

#include <algorithm>

#include "Runtime/Core/Diagnostics/DebugAssert.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/TextureFormats/TextureFormat.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"

namespace
{
// The receiver is an Object behind a void pointer, so the cast goes through Object before the
// derived class; a direct cast would skip the pointer adjustment a base class may need. The
// integer payload is the mask of Transform change bits.
void RendererTransformChanged(void* receiver, int, MessageData& data)
{
    static_cast<UI::CanvasRenderer*>(static_cast<Object*>(receiver))->OnTransformChanged(data.GetInt());
}

void CanvasGroupChangedHandler(void* receiver, int, MessageData&)
{
    static_cast<UI::CanvasRenderer*>(static_cast<Object*>(receiver))->OnCanvasGroupChanged();
}

void RendererHierarchyChanged(void* receiver, int, MessageData&)
{
    static_cast<UI::CanvasRenderer*>(static_cast<Object*>(receiver))->CanvasHierarchyChanged();
}

// Looks for the exact Canvas class, which is what makes the static_cast valid. The result is null
// when no ancestor carries one.
UI::Canvas* FindParentCanvas(Orvel::GameObject& go)
{
    return static_cast<UI::Canvas*>(FindAncestorComponentExactTypeImpl(go, ClassTraits_Canvas::kClassID));
}

// For changes to which instructions a canvas has or how they are ordered. The bit is ORed in, so
// other pending work on the canvas is kept.
void SetOrderDirty(UI::CanvasData& data)
{
    data.dirtyFlags |= UI::CanvasData::kOrderDirty;
}

// For changes to the contents of existing instructions, where the order still holds but the
// batches built from them don't.
void SetBatchesDirty(UI::CanvasData& data)
{
    data.dirtyFlags |= UI::CanvasData::kBatchesDirty;
}
}

// Starts with no canvas, so setters called before attachment just collect bits. White is the same
// colour that Clear goes back to.
UI::CanvasRenderer::CanvasRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Color(1.0f, 1.0f, 1.0f, 1.0f), m_MeshData(nullptr), m_Bounds(), m_SubMeshes(kMemDynamicArray),
      m_Materials(kMemDynamicArray), m_PopMaterials(kMemDynamicArray), m_TextureID(0), m_IsAlpha8Texture(false),
      m_DirtyFlags(0), m_ShouldCull(false), m_RectClipping(false), m_ClipRect(0.0f, 0.0f, 0.0f, 0.0f),
      m_HasPopInstruction(false), m_Canvas(nullptr), m_PotentialVertexCount(0), m_PotentialIndexCount(0),
      m_NextTransformChangeFromCanvas(false)
{
}

// Gives back the reference SetMesh took. After MainThreadCleanup the pointer is already null,
// because Clear released it through SetMesh(nullptr).
UI::CanvasRenderer::~CanvasRenderer()
{
    if (m_MeshData != nullptr)
        m_MeshData->Release();
}

void UI::CanvasRenderer::InitializeClass()
{
    const int classID = ClassTraits_CanvasRenderer::kClassID;
    // Registered with an int payload because the handler reads the change mask with GetInt; the
    // other two messages carry no data.
    Orvel::GameObject::RegisterMessageHandler(classID, kTransformChanged, &RendererTransformChanged, MessageData::kInt);
    Orvel::GameObject::RegisterMessageHandler(classID, kCanvasGroupChanged, &CanvasGroupChangedHandler, 0);
    Orvel::GameObject::RegisterMessageHandler(classID, kCanvasHierarchyChanged, &RendererHierarchyChanged, 0);
}

// Bits accumulate until a sync clears them. The manager keeps a set, so flagging twice registers
// the renderer once. With a null m_Canvas the manager ignores the call but the bits stay here, to
// be synced after a later attachment.
void UI::CanvasRenderer::Flag(uint16_t bits)
{
    DebugAssertMainThread();
    m_DirtyFlags |= bits;
    if (CanvasManager* manager = GetCanvasManager())
        manager->AddDirtyRenderer(m_Canvas, this);
}

// ---------------------------------------------------------------------------
// Render state

void UI::CanvasRenderer::SetMesh(Mesh* mesh)
{
    // The old shared data is released and the pointer cleared first, so a null mesh leaves no
    // data, no submeshes and freshly initialised bounds.
    if (m_MeshData != nullptr)
        m_MeshData->Release();
    m_MeshData = nullptr;
    m_SubMeshes.clear_dealloc();
    m_Bounds.Init();
    if (mesh != nullptr)
    {
        m_MeshData = mesh->AcquireSharedMeshData();
        m_Bounds = MinMaxAABB(mesh->GetLocalAABB());
        const unsigned count = mesh->GetSubMeshCount();
        // Too many submeshes gives a warning, not a refusal: the mesh is still taken, and
        // UpdatePotentialMeshCounts counts no more than kMaxUISubMeshes of them.
        if (count > (unsigned)kMaxUISubMeshes)
        {
            const std::string message = Format("Mesh has more than the %d submeshes. Extra submeshes will be ignored.",
                                               (int)kMaxUISubMeshes);
            DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeWarning, GetInstanceID());
        }
        for (unsigned i = 0; i < count; ++i)
            m_SubMeshes.push_back(mesh->GetSubMeshFast(i));
    }
    // Vertices, bounds and the rect derived from them all depend on the mesh. The batch bit makes
    // the canvas rebuild its batches.
    Flag(kSyncWorldRect | kSyncBounds | kSyncVertexPtr | kSyncBatchDirty);
}

bool UI::CanvasRenderer::ResizeMaterialList(dynamic_array<PPtr<Orvel::Material>>& list, int count, const char* name)
{
    // An unchanged count returns before anything else, so setting the same count repeatedly costs
    // no sync.
    if (count == (int)list.size())
        return false;
    if (count > kMaxMaterialCount)
    {
        ErrorStringObject(Format("%s can't be set to %d: a canvas renderer holds at most %d materials.", name, count,
                                 kMaxMaterialCount),
                          GetInstanceID());
        return false;
    }
    // A negative count is clamped to 0, so -1 empties the list. Entries added by growing are empty
    // references.
    list.resize_initialized(std::max(count, 0), PPtr<Orvel::Material>());
    return true;
}

void UI::CanvasRenderer::SetMaterialCount(int count)
{
    if (ResizeMaterialList(m_Materials, count, "materialCount"))
        Flag(kSyncMaterial | kSyncBatchDirty);
}

void UI::CanvasRenderer::SetPopMaterialCount(int count)
{
    if (ResizeMaterialList(m_PopMaterials, count, "popMaterialCount"))
        Flag(kSyncMaterial | kSyncBatchDirty);
}

// Shared by the main and pop lists. It doesn't grow the list: the count has to be set first, and
// an index outside it is reported and ignored.
void UI::CanvasRenderer::SetMaterialAt(dynamic_array<PPtr<Orvel::Material>>& list, Orvel::Material* material,
                                       int index)
{
    if (index < 0 || index >= (int)list.size())
    {
        ErrorStringObject("Failed setting material. Index is out of bounds.", GetInstanceID());
        return;
    }
    // A stored ID that no longer resolves counts as no material.
    Orvel::Material* old = list[index];
    // The old material was resolved before this overwrite, since the comparison below needs it.
    // Setting the same material again therefore stores it but flags nothing.
    list[index] = PPtr<Orvel::Material>(material);
    if (old != material)
        Flag(kSyncMaterial | kSyncBatchDirty);
}

void UI::CanvasRenderer::SetMaterial(Orvel::Material* material, int index)
{
    SetMaterialAt(m_Materials, material, index);
}

void UI::CanvasRenderer::SetPopMaterial(Orvel::Material* material, int index)
{
    SetMaterialAt(m_PopMaterials, material, index);
}

Orvel::Material* UI::CanvasRenderer::GetMaterial(int index) const
{
    if (index < 0 || index >= (int)m_Materials.size())
        return nullptr;
    return m_Materials[index];
}

Orvel::Material* UI::CanvasRenderer::GetPopMaterial(int index) const
{
    if (index < 0 || index >= (int)m_PopMaterials.size())
        return nullptr;
    return m_PopMaterials[index];
}

// The instruction needs the texture's ID and whether it is alpha-only, so both are compared and
// either one changing flags the material sync. A null texture is stored as ID 0 and not
// alpha-only.
void UI::CanvasRenderer::SetTexture(Texture* texture)
{
    const TextureID id = texture != nullptr ? texture->GetTextureID() : TextureID(0);
    // The exact class is tested before the cast, so a texture of another class is never read as a
    // Texture2D and counts as not alpha-only.
    const bool alpha8 = texture != nullptr && texture->GetClassID() == ClassTraits_Texture2D::kClassID &&
                        static_cast<Texture2D*>(texture)->GetDataFormat() == kTexFormatAlpha8;
    if (id == m_TextureID && alpha8 == m_IsAlpha8Texture)
        return;
    m_TextureID = id;
    m_IsAlpha8Texture = alpha8;
    Flag(kSyncMaterial | kSyncBatchDirty);
}

void UI::CanvasRenderer::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    Flag(kSyncColor | kSyncBatchDirty);
}

// Culling also changes the potential counts: SyncCulling recomputes them, and a culled renderer
// contributes zero vertices and indices.
void UI::CanvasRenderer::SetShouldCull(bool value)
{
    if (value == m_ShouldCull)
        return;
    m_ShouldCull = value;
    Flag(kSyncCulling | kSyncBatchDirty);
}

// An identical rect is dropped early, so a caller may repeat the call cheaply. The comparison is
// exact, and it includes the enabled state: after DisableRectClipping the same rect flags again.
void UI::CanvasRenderer::EnableRectClipping(const Rectf& rect)
{
    if (m_RectClipping && m_ClipRect.x == rect.x && m_ClipRect.y == rect.y && m_ClipRect.width == rect.width &&
        m_ClipRect.height == rect.height)
        return;
    m_RectClipping = true;
    m_ClipRect = rect;
    Flag(kSyncClipRect | kSyncBatchDirty);
}

void UI::CanvasRenderer::DisableRectClipping()
{
    if (!m_RectClipping)
        return;
    m_RectClipping = false;
    Flag(kSyncClipRect | kSyncBatchDirty);
}

// Marks the canvas's order instead of flagging a sync, because a sync writes into attached
// instructions and can't add or drop the pop one. Without a canvas just the value is stored.
void UI::CanvasRenderer::SetHasPopInstruction(bool value)
{
    if (value == m_HasPopInstruction)
        return;
    m_HasPopInstruction = value;
    if (m_Canvas != nullptr)
        SetOrderDirty(m_Canvas->GetCanvasData());
}

// Resets mesh, colour, materials and texture; culling and clipping keep their values.
void UI::CanvasRenderer::Clear()
{
    SetMesh(nullptr);
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    if (m_Color.r != white.r || m_Color.g != white.g || m_Color.b != white.b || m_Color.a != white.a)
        m_Color = white;
    SetMaterialCount(0);
    if (m_TextureID != 0 || m_IsAlpha8Texture)
    {
        m_TextureID = 0;
        m_IsAlpha8Texture = false;
        Flag(kSyncMaterial | kSyncBatchDirty);
    }
    // kSyncEvenIfInactive lets this reset pass the activity test in SyncDirtyElements, so the
    // instructions of a deactivated object don't go on holding the old contents.
    Flag(kSyncWorldRect | kSyncBounds | kSyncMaterial | kSyncVertexPtr | kSyncColor | kSyncEvenIfInactive |
         kSyncBatchDirty);
}

// ---------------------------------------------------------------------------
// Attachment and messages

void UI::CanvasRenderer::AttachToCanvas(Canvas* canvas, InstructionType type)
{
    if (canvas == nullptr)
        return;
    // Must come before Flag, which registers the renderer under m_Canvas; otherwise it would land
    // in the previous canvas's set, or in none.
    m_Canvas = canvas;
    AddCanvasRendererToCanvas(type == kInstructionMain ? &m_MainHandle : &m_PopHandle, canvas->GetCanvasData());
    // With the remembered contributions at zero, the next UpdatePotentialMeshCounts adds the full
    // counts to the canvas's totals and not a difference.
    m_PotentialVertexCount = 0;
    m_PotentialIndexCount = 0;
    // 0xBFF is 0x3FF, the ten field bits from 1 to 512, plus 0x800, kSyncBatchDirty. The one bit
    // left out is 0x400, kSyncEvenIfInactive, so an inactive renderer isn't forced to sync by
    // attaching.
    Flag(0xBFF);
}

// Replaces m_Canvas even when the search finds nothing, so a caller must take the renderer out of
// the old canvas's dirty set beforehand.
void UI::CanvasRenderer::FindCanvasAndMarkDirty()
{
    m_Canvas = FindParentCanvas(GetGameObject());
    if (m_Canvas == nullptr)
        return;
    SetOrderDirty(m_Canvas->GetCanvasData());
    MarkParentCanvasDirtyAsNeeded(m_Canvas);
}

bool UI::CanvasRenderer::OnParentingChanged()
{
    // Done while m_Canvas still names the old canvas, since the search below overwrites it and the
    // set could no longer be found.
    if (CanvasManager* manager = GetCanvasManager())
        manager->RemoveDirtyRenderer(m_Canvas, this);
    FindCanvasAndMarkDirty();
    if (m_Canvas != nullptr)
    {
        // The main instruction may still sit in the old canvas's data. That canvas is marked as
        // well, so that both the one left and the one joined reorder.
        if (m_MainHandle.IsAttached() && m_MainHandle.canvasData != &m_Canvas->GetCanvasData())
            SetOrderDirty(*m_MainHandle.canvasData);
        return false;
    }
    // No canvas above any more, but the old one still holds the instruction and has to reorder
    // without it.
    if (m_MainHandle.IsAttached())
    {
        SetOrderDirty(*m_MainHandle.canvasData);
        return false;
    }
    return true;
}

// Picks the cheapest response to a transform change: a sync that keeps the batches, a full sync,
// or just an order mark on the canvas.
void UI::CanvasRenderer::OnTransformChanged(int mask)
{
    auto pixelPerfect = [this]() {
        return m_Canvas != nullptr && m_Canvas->GetRenderMode() != Canvas::kWorldSpace && m_Canvas->GetPixelPerfect();
    };
    if (m_NextTransformChangeFromCanvas)
    {
        // The mark covers a single message, so it is cleared even when the shortcut below doesn't
        // apply.
        m_NextTransformChangeFromCanvas = false;
        if ((mask & Transform::kChangedFromParent) != 0 && !pixelPerfect())
        {
            // kSyncBatchDirty is left out on purpose: when the movement came from the parent, the
            // instructions are updated while the canvas keeps its batches. Pixel-perfect canvases
            // don't take this path and go through the full handling below.
            Flag(kSyncWorldRect | kSyncTransform | kSyncClipRect);
            return;
        }
    }
    bool needSync = true;
    if ((mask & Transform::kChangedParent) != 0)
        needSync = OnParentingChanged();
    if ((mask & Transform::kChangedSiblingOrder) != 0 && m_MainHandle.IsAttached())
    {
        // A new sibling order changes the drawing order, so the canvas is marked and the separate
        // transform sync is skipped.
        SetOrderDirty(*m_MainHandle.canvasData);
        needSync = false;
    }
    // On a pixel-perfect canvas outside world space, moving, rotating or scaling is announced as a
    // change of rect dimensions too, so that listeners can respond to it.
    if ((mask & (Transform::kChangedPosition | Transform::kChangedRotation | Transform::kChangedScale)) != 0 &&
        pixelPerfect())
    {
        MessageData data;
        SendMessageAny(kOnRectTransformDimensionsChange, data);
    }
    if (needSync)
        Flag(kSyncWorldRect | kSyncTransform | kSyncClipRect | kSyncBatchDirty);
}

void UI::CanvasRenderer::CanvasHierarchyChanged()
{
    if (m_Canvas == nullptr)
        return;
    // The canvas is marked while the pointer to it is still held.
    MarkParentCanvasDirtyAsNeeded(m_Canvas);
    // Out of the old canvas's dirty set too: with m_Canvas gone nothing else
    // would take it out, and a renderer destroyed before that canvas syncs
    // would be synced after its end. The regathering that every canvas does
    // after a hierarchy change attaches it again with every bit flagged.
    if (CanvasManager* manager = GetCanvasManager())
        manager->RemoveDirtyRenderer(m_Canvas, this);
    m_Canvas = nullptr;
}

void UI::CanvasRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Orvel::GameObject* go = GetGameObjectPtr();
    // Skipped when the main instruction is already attached, because the canvas is then known.
    if (go != nullptr && go->IsActive() && (mode & 1) == 0 && !m_MainHandle.IsAttached())
        FindCanvasAndMarkDirty();
}

void UI::CanvasRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_MainHandle.IsAttached())
        SetOrderDirty(*m_MainHandle.canvasData);
}

// Detaches first, then clears, then leaves the dirty set. The last two can't be swapped: Clear
// calls Flag, which registers the renderer again, and the manager would keep a pointer to a
// destroyed object.
void UI::CanvasRenderer::MainThreadCleanup()
{
    if (m_MainHandle.IsAttached())
        RemoveCanvasRendererFromCanvas(&m_MainHandle, *m_MainHandle.canvasData);
    if (m_PopHandle.IsAttached())
        RemoveCanvasRendererFromCanvas(&m_PopHandle, *m_PopHandle.canvasData);
    Clear();
    if (CanvasManager* manager = GetCanvasManager())
        manager->RemoveDirtyRenderer(m_Canvas, this);
    Super::MainThreadCleanup();
}

// ---------------------------------------------------------------------------
// Sync

UI::CanvasRenderer::SyncFlag UI::CanvasRenderer::GetSyncFlag() const
{
    int flag = 0;
    if (m_MainHandle.IsAttached())
        flag |= kSyncMain;
    if (m_PopHandle.IsAttached())
        flag |= kSyncPop;
    return (SyncFlag)flag;
}

template<class Write>
void UI::CanvasRenderer::ForEachInstruction(SyncFlag flag, bool batchDirty, Write write)
{
    // Slot 0 is the main instruction and slot 1 the pop one, which is why i == 1 below tells the
    // writer it has the pop instruction.
    const CanvasHandle* handles[2] = {(flag & kSyncMain) != 0 ? &m_MainHandle : nullptr,
                                      (flag & kSyncPop) != 0 ? &m_PopHandle : nullptr};
    for (int i = 0; i < 2; ++i)
    {
        const CanvasHandle* handle = handles[i];
        if (handle == nullptr || !handle->IsAttached())
            continue;
        CanvasData& data = *handle->canvasData;
        // Jobs of the last batch update may still read the list.
        data.CompleteReaders();
        if (batchDirty)
            SetBatchesDirty(data);
        write(data.instructions[handle->instructionIndex], i == 1);
    }
}

// Keeps this renderer's share of the canvas's vertex and index totals up to date by adding the
// difference from the share it last reported.
void UI::CanvasRenderer::UpdatePotentialMeshCounts()
{
    if (m_Canvas == nullptr)
        return;
    uint32_t vertices = 0;
    uint32_t indices = 0;
    if (!m_ShouldCull)
    {
        const size_t count = std::min(m_SubMeshes.size(), (size_t)kMaxUISubMeshes);
        for (size_t i = 0; i < count; ++i)
        {
            vertices += m_SubMeshes[i].vertexCount;
            indices += m_SubMeshes[i].indexCount;
        }
    }
    // The pop instruction draws the same mesh a second time, so 100 vertices count as 200.
    if (m_HasPopInstruction)
    {
        vertices *= 2;
        indices *= 2;
    }
    CanvasData& data = m_Canvas->GetCanvasData();
    if (vertices != m_PotentialVertexCount)
    {
        // The subtraction is unsigned and may wrap: going from 100 to 40 adds 40 - 100 modulo
        // 2^32, which takes 60 off a 32-bit total.
        data.potentialVertexCount += vertices - m_PotentialVertexCount;
        m_PotentialVertexCount = vertices;
    }
    if (indices != m_PotentialIndexCount)
    {
        data.potentialIndexCount += indices - m_PotentialIndexCount;
        m_PotentialIndexCount = indices;
    }
}

// There is no field to copy; the empty writer is there for the side effect of marking the batches
// dirty.
void UI::CanvasRenderer::SyncDepth(SyncFlag flag)
{
    ForEachInstruction(flag, true, [](UIInstruction&, bool) {});
}

void UI::CanvasRenderer::SyncTransform(SyncFlag flag, bool preserveBatch)
{
    const CanvasHandle& handle = m_MainHandle.IsAttached() ? m_MainHandle : m_PopHandle;
    if (!handle.IsAttached())
        return;
    Matrix4x4f localToWorld;
    GetGameObject().GetComponentTransform().CalculateTransformMatrix(localToWorld);
    Matrix4x4f transform;
    // The instruction stores the transform relative to the canvas root. With an unrotated,
    // unscaled root at x = 100 and this object at x = 130, the stored offset is 30.
    // EmitWorldGeometry applies the root's own matrix later.
    MultiplyMatrices3x4(handle.canvasData->rootWorldToLocal, localToWorld, transform);
    ForEachInstruction(flag, !preserveBatch,
                       [&transform](UIInstruction& instruction, bool) { DoSyncTransform(instruction, transform); });
}

void UI::CanvasRenderer::SyncCulling(SyncFlag flag)
{
    UpdatePotentialMeshCounts();
    ForEachInstruction(flag, true, [this](UIInstruction& instruction, bool) { DoSyncCulling(instruction, m_ShouldCull); });
}

void UI::CanvasRenderer::SyncVertexPtr(SyncFlag flag)
{
    UpdatePotentialMeshCounts();
    ForEachInstruction(flag, true, [this](UIInstruction& instruction, bool pop) {
        // Both instructions share the mesh, but each has its own material list, so the count
        // depends on which one is written.
        const int materialCount = (int)(pop ? m_PopMaterials.size() : m_Materials.size());
        DoSyncVertexPtr(instruction, m_SubMeshes.data(), (int)m_SubMeshes.size(), m_MeshData, materialCount);
    });
}

void UI::CanvasRenderer::SyncBounds(SyncFlag flag)
{
    ForEachInstruction(flag, true, [this](UIInstruction& instruction, bool) { DoSyncBounds(instruction, m_Bounds); });
}

void UI::CanvasRenderer::SyncWorldRect(SyncFlag flag, bool preserveBatch)
{
    ForEachInstruction(flag, !preserveBatch, [](UIInstruction& instruction, bool) { DoSyncWorldRect(instruction); });
}

void UI::CanvasRenderer::SyncClipRect(SyncFlag flag, bool preserveBatch)
{
    ForEachInstruction(flag, !preserveBatch, [this](UIInstruction& instruction, bool) {
        DoSyncClipping(instruction, m_RectClipping, m_ClipRect);
    });
}

void UI::CanvasRenderer::SyncColor(SyncFlag flag)
{
    ForEachInstruction(flag, true, [this](UIInstruction& instruction, bool) { DoSyncColor(instruction, m_Color); });
}

// The alpha starts at 1 and is computed from this object's transform, with the canvas's transform
// given as the stopping point, or null without a canvas.
void UI::CanvasRenderer::SyncInheritedAlpha(SyncFlag flag)
{
    const Transform* stop = nullptr;
    if (m_Canvas != nullptr && m_Canvas->GetGameObjectPtr() != nullptr)
        stop = m_Canvas->GetGameObject().QueryComponentTransform();
    const float alpha = CalculateNestedAlpha(GetGameObject().QueryComponentTransform(), stop, 1.0f);
    ForEachInstruction(flag, true,
                       [alpha](UIInstruction& instruction, bool) { DoSyncInheritedAlpha(instruction, alpha); });
}

void UI::CanvasRenderer::SyncMaterial(SyncFlag flag)
{
    ForEachInstruction(flag, true, [this](UIInstruction& instruction, bool pop) {
        const dynamic_array<PPtr<Orvel::Material>>& list = pop ? m_PopMaterials : m_Materials;
        // The local array has room for kMaxUISubMeshes IDs, so the copy is clamped to that. IDs
        // are read from the references without resolving the materials.
        int32_t ids[kMaxUISubMeshes];
        const int count = std::min((int)list.size(), (int)kMaxUISubMeshes);
        for (int i = 0; i < count; ++i)
            ids[i] = list[i].GetInstanceID();
        DoSyncMaterials(instruction, ids, (int)list.size(), (int)m_SubMeshes.size(), m_TextureID, m_IsAlpha8Texture);
    });
}

void UI::CanvasRenderer::SyncDirtyElements()
{
    DebugAssertMainThread();
    // An early return leaves the bits in place, so they are synced together with whatever is
    // flagged next.
    if (!m_MainHandle.IsAttached() || m_DirtyFlags == 0)
        return;
    Orvel::GameObject* go = GetGameObjectPtr();
    if ((go == nullptr || !go->IsActive()) && (m_DirtyFlags & kSyncEvenIfInactive) == 0)
        return;
    const SyncFlag flag = GetSyncFlag();
    // One bit speaks for the whole pass: if any pending change asked for new batches, the
    // transform, rect and clip writes mark them dirty too.
    const bool preserveBatch = (m_DirtyFlags & kSyncBatchDirty) == 0;
    const uint16_t bits = m_DirtyFlags;
    if (bits & kSyncDepth)
        SyncDepth(flag);
    if ((bits & kSyncTransform) && go != nullptr)
        SyncTransform(flag, preserveBatch);
    if (bits & kSyncCulling)
        SyncCulling(flag);
    if (bits & kSyncVertexPtr)
        SyncVertexPtr(flag);
    if (bits & kSyncBounds)
        SyncBounds(flag);
    // DoSyncWorldRect is given nothing but the instruction, so the transform and bounds must have
    // been written to it by the steps above.
    if (bits & kSyncWorldRect)
        SyncWorldRect(flag, preserveBatch);
    if (bits & kSyncClipRect)
        SyncClipRect(flag, preserveBatch);
    if (bits & kSyncColor)
        SyncColor(flag);
    if ((bits & kSyncInheritedAlpha) && go != nullptr)
        SyncInheritedAlpha(flag);
    if (bits & kSyncMaterial)
        SyncMaterial(flag);
    m_DirtyFlags = 0;
}

// ---------------------------------------------------------------------------
// Serialization: the component fields only.

template<class TransferFunction>
void UI::CanvasRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_CLASS(UI::CanvasRenderer, CanvasRenderer)
IMPLEMENT_OBJECT_SERIALIZE(UI::CanvasRenderer)
