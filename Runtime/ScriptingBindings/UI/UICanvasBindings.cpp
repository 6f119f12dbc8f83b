// The internal calls of Canvas: the canvas's settings, most of them read from
// the root or the order-override canvas as the canvas itself answers them,
// and the shared default material.

#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"

namespace
{
// Calls that take a canvas unwrap it here on each call, so no native reference is kept between two
// calls from scripts.
UI::Canvas& CanvasOf(MonoObject* self) { return Self<UI::Canvas>(self); }

int Canvas_Get_Custom_PropRenderMode(MonoObject* self) { return (int)CanvasOf(self).GetRenderMode(); }
void Canvas_Set_Custom_PropRenderMode(MonoObject* self, int mode)
{
    // The managed enum arrives as a plain int and is cast without a range check, so SetRenderMode
    // sees the very number the script passed.
    CanvasOf(self).SetRenderMode((UI::Canvas::RenderMode)mode);
}

// Being a root is worked out on each call from the lack of a parent canvas, so there is no flag
// here to keep in step when canvases are reparented.
bool Canvas_Get_Custom_PropIsRootCanvas(MonoObject* self) { return CanvasOf(self).GetParentCanvas() == nullptr; }

MonoObject* Canvas_Get_Custom_PropWorldCamera(MonoObject* self)
{
    Camera* camera = CanvasOf(self).GetCamera();
    return Wrap(camera);
}
void Canvas_Set_Custom_PropWorldCamera(MonoObject* self, MonoObject* camera)
{
    UI::Canvas& canvas = CanvasOf(self);
    // The camera goes in as a PPtr made from the script object, while the getter resolves the
    // canvas's camera to a pointer and wraps that.
    canvas.SetCamera(PPtrFromScriptingWrapper<Camera>(camera));
}

// The rectangle is a struct, so it is written into storage the caller supplies instead of being
// returned; value must point to a valid Rectf.
void Canvas_CUSTOM_INTERNAL_get_pixelRect(MonoObject* self, Rectf* value) { *value = CanvasOf(self).GetPixelRect(); }

float Canvas_Get_Custom_PropScaleFactor(MonoObject* self) { return CanvasOf(self).GetScaleFactor(); }
void Canvas_Set_Custom_PropScaleFactor(MonoObject* self, float value) { CanvasOf(self).SetScaleFactor(value); }

float Canvas_Get_Custom_PropReferencePixelsPerUnit(MonoObject* self)
{
    return CanvasOf(self).GetReferencePixelsPerUnit();
}
void Canvas_Set_Custom_PropReferencePixelsPerUnit(MonoObject* self, float value)
{
    CanvasOf(self).SetReferencePixelsPerUnit(value);
}

// Read straight from the field, so the answer is this canvas's own flag even where GetPixelPerfect
// takes its answer from another canvas.
bool Canvas_Get_Custom_PropOverridePixelPerfect(MonoObject* self) { return CanvasOf(self).m_OverridePixelPerfect; }
void Canvas_Set_Custom_PropOverridePixelPerfect(MonoObject* self, unsigned char value)
{
    // A managed bool crosses as one byte; the comparison turns any nonzero byte into true.
    CanvasOf(self).SetOverridePixelPerfect(value != 0);
}

bool Canvas_Get_Custom_PropPixelPerfect(MonoObject* self) { return CanvasOf(self).GetPixelPerfect(); }
void Canvas_Set_Custom_PropPixelPerfect(MonoObject* self, unsigned char value)
{
    CanvasOf(self).SetPixelPerfect(value != 0);
}

// Reads the stored field but writes through the setter, so whatever SetPlaneDistance does beyond
// storing is not bypassed.
float Canvas_Get_Custom_PropPlaneDistance(MonoObject* self) { return CanvasOf(self).m_PlaneDistance; }
void Canvas_Set_Custom_PropPlaneDistance(MonoObject* self, float value) { CanvasOf(self).SetPlaneDistance(value); }

// The canvas's index in the manager's list; a canvas not listed there (a
// nested one without its own sorting) answers the number of listed canvases.
int Canvas_Get_Custom_PropRenderOrder(MonoObject* self)
{
    UI::Canvas& canvas = CanvasOf(self);
    UI::CanvasManager* manager = UI::GetCanvasManager();
    // Without a manager the answer is 0, the same as for the first listed canvas, so 0 alone does
    // not prove that the canvas is listed.
    return manager != nullptr ? manager->GetRenderOrder(&canvas) : 0;
}

bool Canvas_Get_Custom_PropOverrideSorting(MonoObject* self) { return CanvasOf(self).m_OverrideSorting; }
void Canvas_Set_Custom_PropOverrideSorting(MonoObject* self, unsigned char value)
{
    CanvasOf(self).SetOverrideSorting(value != 0);
}

int Canvas_Get_Custom_PropSortingOrder(MonoObject* self) { return CanvasOf(self).GetSortingOrder(); }
// The order is stored in 16 bits: 70000 becomes 4464.
void Canvas_Set_Custom_PropSortingOrder(MonoObject* self, int value)
{
    // Values above 32767 change sign in the cast: 40000 becomes -25536, which sorts below 0.
    CanvasOf(self).SetSortingOrder((int16_t)value);
}

int Canvas_Get_Custom_PropTargetDisplay(MonoObject* self) { return CanvasOf(self).GetTargetDisplay(); }
void Canvas_Set_Custom_PropTargetDisplay(MonoObject* self, int value) { CanvasOf(self).SetTargetDisplay(value); }

int Canvas_Get_Custom_PropSortingLayerID(MonoObject* self) { return CanvasOf(self).GetSortingLayerID(); }
void Canvas_Set_Custom_PropSortingLayerID(MonoObject* self, int value) { CanvasOf(self).SetSortingLayerID(value); }

// Nothing is recomputed here: the answer is as current as the canvas's last write to the field.
int Canvas_Get_Custom_PropCachedSortingLayerValue(MonoObject* self) { return CanvasOf(self).m_CachedSortingLayerValue; }

MonoString* Canvas_Get_Custom_PropSortingLayerName(MonoObject* self)
{
    // The managed string is a copy made before the expression ends, so it does not depend on how
    // long the native name lives.
    return scripting_string_new(CanvasOf(self).GetSortingLayerName().c_str());
}
void Canvas_Set_Custom_PropSortingLayerName(MonoObject* self, MonoString* name)
{
    UI::Canvas& canvas = CanvasOf(self);
    canvas.SetSortingLayerName(ICallString(name).AsUTF8());
}

// Text and images share one material.
MonoObject* Canvas_CUSTOM_GetDefaultCanvasMaterial() { return Wrap(UI::GetDefaultUIMaterial()); }
MonoObject* Canvas_CUSTOM_GetDefaultCanvasTextMaterial() { return Wrap(UI::GetDefaultUIMaterial()); }
}

// The two macros name the group and its table for the include below, which yields
// s_UICanvas_IcallNames, s_UICanvas_IcallFuncs and kUICanvas_IcallCount. This has to stay below
// the functions, since they are local to this file and must be declared before a table can refer
// to them.
#define ORVEL_ICALL_GROUP UICanvas
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/UI/UICanvasBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"
// Equals the number of Canvas functions above. Adding or removing a call means changing the table
// and this number together, or the build stops.
static_assert(kUICanvas_IcallCount == 30, "30 internal calls");

void ExportUICanvasBindings()
{
    // One count covers both arrays, so they must have the same length and order: the name at an
    // index belongs to the function at that index.
    RegisterInternalCallTable(s_UICanvas_IcallNames, s_UICanvas_IcallFuncs, kUICanvas_IcallCount);
}
