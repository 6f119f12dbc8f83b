// The internal calls of CanvasRenderer: its render state, its place in the
// canvas's instruction list, and the three static stream calls that turn a
// list of UIVertex into per-channel lists and back.

#include <algorithm>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/TextRendering/TextGenerator.h"
#include "Runtime/TextRendering/TextRenderingModule.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace
{
UI::CanvasRenderer& RendererOf(MonoObject* self) { return Self<UI::CanvasRenderer>(self); }

template<class T>
T* ArgumentOf(MonoObject* wrapper)
{
    return ReadOnlyScriptingObjectOfType<T>(wrapper).GetPtr();
}

void CanvasRenderer_CUSTOM_INTERNAL_CALL_SetColor(MonoObject* self, const ColorRGBAf& color)
{
    RendererOf(self).SetColor(color);
}
void CanvasRenderer_CUSTOM_INTERNAL_CALL_GetColor(MonoObject* self, ColorRGBAf* value)
{
    *value = RendererOf(self).GetColor();
}
float CanvasRenderer_CUSTOM_GetAlpha(MonoObject* self) { return RendererOf(self).GetColor().a; }
void CanvasRenderer_CUSTOM_SetAlpha(MonoObject* self, float alpha)
{
    UI::CanvasRenderer& renderer = RendererOf(self);
    ColorRGBAf color = renderer.GetColor();
    color.a = alpha;
    renderer.SetColor(color);
}

// Masking is not done by canvas renderers: the pair answers false and keeps
// nothing, without looking at the renderer.
bool CanvasRenderer_Get_Custom_PropIsMask(MonoObject*) { return false; }
void CanvasRenderer_Set_Custom_PropIsMask(MonoObject*, unsigned char) {}

void CanvasRenderer_CUSTOM_INTERNAL_CALL_EnableRectClipping(MonoObject* self, const Rectf& rect)
{
    RendererOf(self).EnableRectClipping(rect);
}
void CanvasRenderer_CUSTOM_DisableRectClipping(MonoObject* self) { RendererOf(self).DisableRectClipping(); }
bool CanvasRenderer_Get_Custom_PropHasRectClipping(MonoObject* self) { return RendererOf(self).m_RectClipping; }
bool CanvasRenderer_Get_Custom_PropHasPopInstruction(MonoObject* self) { return RendererOf(self).m_HasPopInstruction; }
void CanvasRenderer_Set_Custom_PropHasPopInstruction(MonoObject* self, unsigned char value)
{
    RendererOf(self).SetHasPopInstruction(value != 0);
}

int CanvasRenderer_Get_Custom_PropMaterialCount(MonoObject* self) { return RendererOf(self).GetMaterialCount(); }
void CanvasRenderer_Set_Custom_PropMaterialCount(MonoObject* self, int count) { RendererOf(self).SetMaterialCount(count); }
void CanvasRenderer_CUSTOM_SetMaterial(MonoObject* self, MonoObject* material, int index)
{
    UI::CanvasRenderer& renderer = RendererOf(self);
    renderer.SetMaterial(ArgumentOf<Orvel::Material>(material), index);
}
MonoObject* CanvasRenderer_CUSTOM_GetMaterial(MonoObject* self, int index)
{
    return Wrap(RendererOf(self).GetMaterial(index));
}

int CanvasRenderer_Get_Custom_PropPopMaterialCount(MonoObject* self) { return RendererOf(self).GetPopMaterialCount(); }
void CanvasRenderer_Set_Custom_PropPopMaterialCount(MonoObject* self, int count)
{
    RendererOf(self).SetPopMaterialCount(count);
}
void CanvasRenderer_CUSTOM_SetPopMaterial(MonoObject* self, MonoObject* material, int index)
{
    UI::CanvasRenderer& renderer = RendererOf(self);
    renderer.SetPopMaterial(ArgumentOf<Orvel::Material>(material), index);
}
MonoObject* CanvasRenderer_CUSTOM_GetPopMaterial(MonoObject* self, int index)
{
    return Wrap(RendererOf(self).GetPopMaterial(index));
}

void CanvasRenderer_CUSTOM_SetTexture(MonoObject* self, MonoObject* texture)
{
    UI::CanvasRenderer& renderer = RendererOf(self);
    renderer.SetTexture(ArgumentOf<Texture>(texture));
}
void CanvasRenderer_CUSTOM_SetMesh(MonoObject* self, MonoObject* mesh)
{
    UI::CanvasRenderer& renderer = RendererOf(self);
    renderer.SetMesh(ArgumentOf<Mesh>(mesh));
}
void CanvasRenderer_CUSTOM_Clear(MonoObject* self) { RendererOf(self).Clear(); }

// ---------------------------------------------------------------------------
// Streams. The lists are the class library's List<T>: an items array, a count
// and a version. A null list raises the null-reference exception before
// anything is written.

/// The elements of a list's items array in place, and how many of them
/// the list counts (never more than the array holds).
template<class T>
struct StreamListView
{
    explicit StreamListView(MonoObject* list)
    {
        MonoArray* items = GetScriptingListItems(list);
        const int32_t length = (int32_t)mono_array_length_safe(items);
        count = std::min(std::max(GetScriptingListCount(list), 0), length);
        data = items != nullptr ? static_cast<const T*>(scripting_array_element_ptr(items, 0, sizeof(T))) : nullptr;
    }
    const T* data;
    int32_t count;
};

void RaiseIfNullStreamList(MonoObject* list)
{
    if (list == nullptr)
        Scripting::RaiseNullExceptionObject(list);
}

/// The element class of a new items array: the engine class given, or that
/// of the list's present array when the engine assembly lacks it.
MonoClass* StreamElementClass(MonoClass* engineClass, MonoObject* list)
{
    if (engineClass != nullptr)
        return engineClass;
    MonoArray* items = GetScriptingListItems(list);
    return items != nullptr ? mono_class_get_element_class(mono_object_get_class(reinterpret_cast<MonoObject*>(items)))
                            : nullptr;
}

/// Makes list hold n elements written by fill(T* out): its items array is
/// replaced by one of exactly n elements when it holds fewer (elements of
/// a reused array past n stay as they were); the count becomes n and the
/// version grows by 1. fill runs after any allocation, so it reads its
/// sources only then.
template<class T, class Fill>
void WriteStreamList(MonoObject* list, MonoClass* engineClass, int32_t n, Fill fill)
{
    MonoArray* items = GetScriptingListItems(list);
    if (items == nullptr || (int32_t)mono_array_length_safe(items) < n)
    {
        MonoClass* elementClass = StreamElementClass(engineClass, list);
        if (elementClass == nullptr)
            Scripting::RaiseNullExceptionObject(list);
        T* elements = nullptr;
        items = CreateScriptingArray<T>(elementClass, (uint32_t)n, elements);
        mono_orvel_store_field(list, reinterpret_cast<char*>(list) + MonoGetListLayout().items,
                               reinterpret_cast<MonoObject*>(items));
    }
    if (n > 0)
        fill(static_cast<T*>(scripting_array_element_ptr(items, 0, sizeof(T))));
    ResizeScriptingList(list, n);
}

/// One channel of every vertex of verts into list.
template<class T, class Member>
void SplitStream(MonoObject* verts, MonoObject* list, MonoClass* engineClass, int32_t n, Member member)
{
    WriteStreamList<T>(list, engineClass, n, [&](T* out) {
        const StreamListView<UI::UIVertex> source(verts);
        for (int32_t k = 0; k < n; ++k)
            out[k] = source.data[k].*member;
    });
}

MonoClass* UIVertexClass()
{
    return TextRenderingPrivate::GetTextRenderingScriptingClasses().uiVertex;
}

void CanvasRenderer_CUSTOM_SplitUIVertexStreamsInternal(MonoObject* verts, MonoObject* positions, MonoObject* colors,
                                                         MonoObject* uv0S, MonoObject* uv1S, MonoObject* normals,
                                                         MonoObject* tangents)
{
    for (MonoObject* list : {verts, positions, colors, uv0S, uv1S, normals, tangents})
        RaiseIfNullStreamList(list);
    const int32_t n = StreamListView<UI::UIVertex>(verts).count;
    CoreScriptingClasses& core = GetCoreScriptingClasses();
    SplitStream<Vector3f>(verts, positions, core.vector3, n, &UI::UIVertex::position);
    SplitStream<Vector3f>(verts, normals, core.vector3, n, &UI::UIVertex::normal);
    SplitStream<ColorRGBA32>(verts, colors, core.color32, n, &UI::UIVertex::color);
    SplitStream<Vector2f>(verts, uv0S, core.vector2, n, &UI::UIVertex::uv0);
    SplitStream<Vector2f>(verts, uv1S, core.vector2, n, &UI::UIVertex::uv1);
    SplitStream<Vector4f>(verts, tangents, core.vector4, n, &UI::UIVertex::tangent);
}

void CanvasRenderer_CUSTOM_SplitIndiciesStreamsInternal(MonoObject* verts, MonoObject* indices)
{
    RaiseIfNullStreamList(verts);
    RaiseIfNullStreamList(indices);
    const int32_t n = StreamListView<UI::UIVertex>(verts).count;
    dynamic_array<int32_t> values(kMemTempAlloc);
    values.resize_uninitialized((size_t)n);
    for (int32_t k = 0; k < n; ++k)
        values[k] = k;
    WriteStreamList<int32_t>(indices, mono_get_int32_class(), n,
                             [&](int32_t* out) { std::copy(values.begin(), values.end(), out); });
}

void CanvasRenderer_CUSTOM_CreateUIVertexStreamInternal(MonoObject* verts, MonoObject* positions, MonoObject* colors,
                                                         MonoObject* uv0S, MonoObject* uv1S, MonoObject* normals,
                                                         MonoObject* tangents, MonoObject* indices)
{
    for (MonoObject* list : {verts, positions, colors, uv0S, uv1S, normals, tangents, indices})
        RaiseIfNullStreamList(list);
    const StreamListView<int32_t> order(indices);
    const StreamListView<Vector3f> position(positions);
    const StreamListView<Vector3f> normal(normals);
    const StreamListView<ColorRGBA32> color(colors);
    const StreamListView<Vector2f> uv0(uv0S);
    const StreamListView<Vector2f> uv1(uv1S);
    const StreamListView<Vector4f> tangent(tangents);
    // Every index must name an element of every input list: checked before
    // anything is read or written.
    const int32_t limit = std::min({position.count, normal.count, color.count, uv0.count, uv1.count, tangent.count});
    const int32_t n = order.count;
    for (int32_t k = 0; k < n; ++k)
    {
        const int32_t index = order.data[k];
        if (index < 0 || index >= limit)
            Scripting::RaiseManagedException("System", "ArgumentOutOfRangeException",
                                             "Index %d is outside the input lists (%d elements in the shortest)",
                                             (int)index, (int)limit);
    }
    dynamic_array<UI::UIVertex> vertices(kMemTempAlloc);
    vertices.resize_uninitialized((size_t)n);
    for (int32_t k = 0; k < n; ++k)
    {
        const int32_t index = order.data[k];
        UI::UIVertex& vertex = vertices[k];
        vertex.position = position.data[index];
        vertex.normal = normal.data[index];
        vertex.color = color.data[index];
        vertex.uv0 = uv0.data[index];
        vertex.uv1 = uv1.data[index];
        vertex.tangent = tangent.data[index];
    }
    WriteStreamList<UI::UIVertex>(verts, UIVertexClass(), n,
                                  [&](UI::UIVertex* out) { std::copy(vertices.begin(), vertices.end(), out); });
}

// The handle's indices; -1 while the renderer is attached to no canvas.
int CanvasRenderer_Get_Custom_PropRelativeDepth(MonoObject* self)
{
    const UI::CanvasHandle& handle = RendererOf(self).m_MainHandle;
    return handle.canvasData != nullptr ? handle.instructionIndex : -1;
}
bool CanvasRenderer_Get_Custom_PropCull(MonoObject* self) { return RendererOf(self).m_ShouldCull; }
void CanvasRenderer_Set_Custom_PropCull(MonoObject* self, unsigned char value) { RendererOf(self).SetShouldCull(value != 0); }
int CanvasRenderer_Get_Custom_PropAbsoluteDepth(MonoObject* self)
{
    const UI::CanvasHandle& handle = RendererOf(self).m_MainHandle;
    return handle.canvasData != nullptr ? handle.eventIndex : -1;
}

// Moved: a pending world-rectangle, transform, bounds or even-if-inactive sync.
const uint16_t kCanvasRendererMovedBits = UI::CanvasRenderer::kSyncWorldRect | UI::CanvasRenderer::kSyncTransform |
                                          UI::CanvasRenderer::kSyncBounds | UI::CanvasRenderer::kSyncEvenIfInactive;
static_assert(kCanvasRendererMovedBits == 0x407, "the moved bits");
bool CanvasRenderer_Get_Custom_PropHasMoved(MonoObject* self)
{
    return (RendererOf(self).m_DirtyFlags & kCanvasRendererMovedBits) != 0;
}
}

#define ORVEL_ICALL_GROUP CanvasRenderer
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/UI/CanvasRendererBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"
static_assert(kCanvasRenderer_IcallCount == 30, "30 internal calls");

void ExportCanvasRendererBindings()
{
    RegisterInternalCallTable(s_CanvasRenderer_IcallNames, s_CanvasRenderer_IcallFuncs, kCanvasRenderer_IcallCount);
}
