// The legacy screen-space GUI for scripts: rectangle offsets (a managed
// object owning a native RectOffset), the elements' hit tests and screen
// rectangles, the GUI texture's fields and the camera's GUI layer.

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/legacy-gui/GUIElement.h"
#include "Runtime/legacy-gui/GUILayer.h"
#include "Runtime/legacy-gui/GUITexture.h"

namespace
{
// Used for offsets that scripts create through Init and for the copies that the GUITexture border
// getter makes; both end up in the same pointer field and are freed by the same Cleanup.
typedef ScriptingObjectWithIntPtrField<RectOffset> ManagedRectOffset;

// Raises the null-reference exception "GetRef" when the object is null or holds no native offset,
// so the property calls below need no check of their own.
RectOffset& OffsetOf(MonoObject* self)
{
    return ManagedRectOffset(self).GetRef();
}

// A GUITexture is looked up as an engine object by its type, not through a pointer field that the
// managed side owns, so nothing in this file creates or deletes one.
GUITexture& GUITextureOf(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<GUITexture>(self).GetReference();
}
} // namespace

// RectOffset

void RectOffset_CUSTOM_Init(MonoObject* self)
{
    // Nothing is raised for any object; a null one has no field to keep the
    // offset in, so none is made for it.
    if (self == nullptr)
        return;
    // The managed object now owns this allocation, and RectOffset_CUSTOM_Cleanup is what releases
    // it.
    ManagedRectOffset(self).SetPtr(new RectOffset());
}

// Deleting null does nothing, so a second Cleanup, or one on an object that never had Init, has no
// effect.
void RectOffset_CUSTOM_Cleanup(MonoObject* self)
{
    // The pointer is cleared as well, so that a later call raises "GetRef"
    // instead of reading freed memory.
    delete ManagedRectOffset(self).TakePtr();
}

int RectOffset_Get_Custom_PropLeft(MonoObject* self)
{
    return OffsetOf(self).m_Left;
}

void RectOffset_Set_Custom_PropLeft(MonoObject* self, int value)
{
    OffsetOf(self).m_Left = value;
}

int RectOffset_Get_Custom_PropRight(MonoObject* self)
{
    return OffsetOf(self).m_Right;
}

void RectOffset_Set_Custom_PropRight(MonoObject* self, int value)
{
    OffsetOf(self).m_Right = value;
}

int RectOffset_Get_Custom_PropTop(MonoObject* self)
{
    return OffsetOf(self).m_Top;
}

void RectOffset_Set_Custom_PropTop(MonoObject* self, int value)
{
    OffsetOf(self).m_Top = value;
}

int RectOffset_Get_Custom_PropBottom(MonoObject* self)
{
    return OffsetOf(self).m_Bottom;
}

void RectOffset_Set_Custom_PropBottom(MonoObject* self, int value)
{
    OffsetOf(self).m_Bottom = value;
}

int RectOffset_Get_Custom_PropHorizontal(MonoObject* self)
{
    const RectOffset& offset = OffsetOf(self);
    // Added as unsigned so that an overflow wraps round instead of being undefined: 2147483647 + 1
    // gives -2147483648. Negative offsets still add up correctly: -5 and 3 give -2.
    return static_cast<int>(static_cast<uint32_t>(offset.m_Left) + static_cast<uint32_t>(offset.m_Right));
}

int RectOffset_Get_Custom_PropVertical(MonoObject* self)
{
    const RectOffset& offset = OffsetOf(self);
    // Wraps in the same way as the horizontal sum.
    return static_cast<int>(static_cast<uint32_t>(offset.m_Top) + static_cast<uint32_t>(offset.m_Bottom));
}

// Grows the rectangle outwards. With left 2, right 3, top 4 and bottom 5, the rectangle (10, 20,
// 100, 50) becomes (8, 16, 105, 59): the corner moves by left and top, and the size grows by both
// sides.
void RectOffset_CUSTOM_INTERNAL_CALL_Add(MonoObject* self, const Rectf& rect, Rectf& value)
{
    const RectOffset& offset = OffsetOf(self);
    // Converted to float before the arithmetic, so the sums cannot overflow an int; whole numbers
    // beyond 16777216 may be rounded.
    const float left = static_cast<float>(offset.m_Left), right = static_cast<float>(offset.m_Right);
    const float top = static_cast<float>(offset.m_Top), bottom = static_cast<float>(offset.m_Bottom);
    value = Rectf(rect.x - left, rect.y - top, rect.width + left + right, rect.height + top + bottom);
}

// The inverse of Add: (8, 16, 105, 59) with the same offsets goes back to (10, 20, 100, 50).
void RectOffset_CUSTOM_INTERNAL_CALL_Remove(MonoObject* self, const Rectf& rect, Rectf& value)
{
    const RectOffset& offset = OffsetOf(self);
    const float left = static_cast<float>(offset.m_Left), right = static_cast<float>(offset.m_Right);
    const float top = static_cast<float>(offset.m_Top), bottom = static_cast<float>(offset.m_Bottom);
    // The size is not clamped: a width of 4 with 3 on the left and 3 on the right gives -2, and
    // callers have to expect that. The new rectangle is complete before it is assigned, so rect
    // and value may be the same object.
    value = Rectf(rect.x + left, rect.y + top, rect.width - left - right, rect.height - top - bottom);
}

// GUIElement

bool GUIElement_CUSTOM_INTERNAL_CALL_HitTest(MonoObject* self, const Vector3f& screenPosition, MonoObject* camera)
{
    GUIElement& element = ReadOnlyScriptingObjectOfType<GUIElement>(self).GetReference();
    // The element is needed as a reference, but the camera is passed on as a pointer, so a call
    // without a camera gets as far as GetCameraOrWindowRect, which settles the rectangle to use.
    const Rectf cameraRect = GetCameraOrWindowRect(ReadOnlyScriptingObjectOfType<Camera>(camera).GetPtr());
    // The test is two-dimensional; the z of the screen position is dropped.
    return element.HitTest(Vector2f(screenPosition.x, screenPosition.y), cameraRect);
}

void GUIElement_CUSTOM_INTERNAL_CALL_GetScreenRect(MonoObject* self, MonoObject* camera, Rectf& value)
{
    GUIElement& element = ReadOnlyScriptingObjectOfType<GUIElement>(self).GetReference();
    // Uses the same rectangle as the hit test, so both calls agree on where the element lies for a
    // given camera.
    value = element.GetScreenRect(GetCameraOrWindowRect(ReadOnlyScriptingObjectOfType<Camera>(camera).GetPtr()));
}

// GUITexture

void GUITexture_CUSTOM_INTERNAL_get_color(MonoObject* self, ColorRGBAf& value)
{
    value = GUITextureOf(self).GetColor();
}

void GUITexture_CUSTOM_INTERNAL_set_color(MonoObject* self, const ColorRGBAf& value)
{
    GUITextureOf(self).SetColor(value);
}

MonoObject* GUITexture_Get_Custom_PropTexture(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor(GUITextureOf(self).GetTexture());
}

void GUITexture_Set_Custom_PropTexture(MonoObject* self, MonoObject* texture)
{
    // Handed over as a pointer, so a null texture is passed on to SetTexture instead of raising
    // here.
    GUITextureOf(self).SetTexture(ReadOnlyScriptingObjectOfType<Texture>(texture).GetPtr());
}

void GUITexture_CUSTOM_INTERNAL_get_pixelInset(MonoObject* self, Rectf& value)
{
    value = GUITextureOf(self).GetPixelInset();
}

void GUITexture_CUSTOM_INTERNAL_set_pixelInset(MonoObject* self, const Rectf& value)
{
    GUITextureOf(self).SetPixelInset(value);
}

// Returns a new object on each call, filled from the four borders. Changing it does not change the
// texture; a script has to assign it back through the setter.
MonoObject* GUITexture_Get_Custom_PropBorder(MonoObject* self)
{
    const GUITexture& texture = GUITextureOf(self);
    RectOffset* copy = new RectOffset();
    copy->m_Left = texture.GetLeftBorder();
    copy->m_Right = texture.GetRightBorder();
    copy->m_Top = texture.GetTopBorder();
    copy->m_Bottom = texture.GetBottomBorder();
    MonoObject* managed = scripting_object_new(GetCoreScriptingClasses().rectOffset);
    // From here on the managed object owns the copy, and its Cleanup deletes it; until this line
    // the raw pointer is its only holder.
    ManagedRectOffset(managed).SetPtr(copy);
    return managed;
}

void GUITexture_Set_Custom_PropBorder(MonoObject* self, MonoObject* border)
{
    // Read first, so a null border raises "GetRef" before the texture is looked up or changed. The
    // setter copies the four numbers and keeps no link to the managed offset.
    const RectOffset& offset = OffsetOf(border);
    GUITextureOf(self).SetBorders(offset.m_Left, offset.m_Right, offset.m_Top, offset.m_Bottom);
}

// GUILayer

MonoObject* GUILayer_CUSTOM_INTERNAL_CALL_HitTest(MonoObject* self, const Vector3f& screenPosition)
{
    GUILayer& layer = ReadOnlyScriptingObjectOfType<GUILayer>(self).GetReference();
    // The layer returns the element it found, and the script receives that element's wrapper. As
    // in the element's own test, z is ignored.
    return Scripting::ScriptingWrapperFor(layer.HitTest(Vector2f(screenPosition.x, screenPosition.y)));
}

#define ORVEL_ICALL_GROUP GUIElement
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/IMGUI/GUIElementBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"
// Counts 14 RectOffset calls, 2 for GUIElement, 8 for GUITexture and 1 for GUILayer; a new call
// has to raise the number.
static_assert(kGUIElement_IcallCount == 25, "25 internal calls");

void ExportGUIElementBindings()
{
    RegisterInternalCallTable(s_GUIElement_IcallNames, s_GUIElement_IcallFuncs, kGUIElement_IcallCount);
}
