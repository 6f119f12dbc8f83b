/*
 * Script access to a rect transform's layout values. Each call resolves the managed object to its
 * native transform through Self and then makes one getter or setter call on it. Vectors and rects
 * cross by address: getters fill the caller's storage, setters read from it. The driver object
 * crosses as a managed reference, and the driven mask as a plain int.
 */
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/RectTransform.h"

namespace
{
// Resolved anew on each call, so no native reference outlives the call that asked for it.
UI::RectTransform& Self(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<UI::RectTransform>(self).GetReference();
}

// The rect can only be read through these bindings; scripts change it by way of the anchors,
// position, size and pivot below.
void RectTransform_CUSTOM_INTERNAL_get_rect(MonoObject* self, Rectf* value) { *value = Self(self).GetRect(); }

// The setters store (and dirty the layout) only when a component differs
// beyond the rect transform's approximate comparison.
void RectTransform_CUSTOM_INTERNAL_get_anchorMin(MonoObject* self, Vector2f* value) { *value = Self(self).GetAnchorMin(); }
void RectTransform_CUSTOM_INTERNAL_set_anchorMin(MonoObject* self, const Vector2f& value) { Self(self).SetAnchorMin(value); }
void RectTransform_CUSTOM_INTERNAL_get_anchorMax(MonoObject* self, Vector2f* value) { *value = Self(self).GetAnchorMax(); }
void RectTransform_CUSTOM_INTERNAL_set_anchorMax(MonoObject* self, const Vector2f& value) { Self(self).SetAnchorMax(value); }
void RectTransform_CUSTOM_INTERNAL_get_anchoredPosition(MonoObject* self, Vector2f* value) { *value = Self(self).GetAnchoredPosition(); }
void RectTransform_CUSTOM_INTERNAL_set_anchoredPosition(MonoObject* self, const Vector2f& value) { Self(self).SetAnchoredPosition(value); }
void RectTransform_CUSTOM_INTERNAL_get_sizeDelta(MonoObject* self, Vector2f* value) { *value = Self(self).GetSizeDelta(); }
void RectTransform_CUSTOM_INTERNAL_set_sizeDelta(MonoObject* self, const Vector2f& value) { Self(self).SetSizeDelta(value); }
void RectTransform_CUSTOM_INTERNAL_get_pivot(MonoObject* self, Vector2f* value) { *value = Self(self).GetPivot(); }
void RectTransform_CUSTOM_INTERNAL_set_pivot(MonoObject* self, const Vector2f& value) { Self(self).SetPivot(value); }

MonoObject* RectTransform_Get_Custom_PropDrivenByObject(MonoObject* self)
{
    Object* driver = Self(self).GetDrivenByObject();
    // Scripts get the driver's managed wrapper, never the native pointer.
    return Scripting::ScriptingWrapperFor(driver);
}

void RectTransform_Set_Custom_PropDrivenByObject(MonoObject* self, MonoObject* driver)
{
    UI::RectTransform& transform = Self(self);
    // The driver is handed over as a PPtr, which identifies an object by instance ID instead of by
    // address.
    transform.SetDrivenByObject(PPtr<Object>(ReadOnlyScriptingObjectOfType<Object>(driver).GetPtr()));
}

int RectTransform_Get_Custom_PropDrivenProperties(MonoObject* self) { return Self(self).GetDrivenProperties(); }
// The mask is passed on whole, with no check of its bits here.
void RectTransform_Set_Custom_PropDrivenProperties(MonoObject* self, int mask) { Self(self).SetDrivenProperties(mask); }
}

void ExportRectTransformBindings()
{
// The table's path must be defined before the include that reads it.
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Core/RectTransformBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
