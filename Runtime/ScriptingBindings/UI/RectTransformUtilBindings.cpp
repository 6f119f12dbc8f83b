// The internal calls of RectTransformUtility: pixel snapping and the screen
// point test. Null object arguments are passed on as null; the functions
// answer them with the unchanged input, the zero rectangle or false.

#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/RectTransformUtility.h"

namespace
{
// Unwraps the managed arguments of three script calls and forwards them to the UI functions, which
// do the work. ArgumentOf turns a wrapper into a native pointer of the wanted type, and the point
// and rectangle results go back through the caller's pointer. ExportRectTransformUtilBindings
// registers the calls from a table.
template<class T>
T* ArgumentOf(MonoObject* wrapper)
{
    return ReadOnlyScriptingObjectOfType<T>(wrapper).GetPtr();
}

bool RectTransformUtility_CUSTOM_INTERNAL_CALL_RectangleContainsScreenPoint(MonoObject* rect,
                                                                           const Vector2f& screenPoint,
                                                                           MonoObject* camera)
{
    return UI::PointInRectangle(screenPoint, ArgumentOf<UI::RectTransform>(rect), ArgumentOf<Camera>(camera));
}

// The element is unwrapped as a plain Transform here, while the two rectangle calls ask for a
// RectTransform. The result is written on each call, so value must point to valid storage.
void RectTransformUtility_CUSTOM_INTERNAL_CALL_PixelAdjustPoint(const Vector2f& point, MonoObject* elementTransform,
                                                                MonoObject* canvas, Vector2f* value)
{
    *value = UI::PixelAdjustPoint(point, ArgumentOf<Transform>(elementTransform), ArgumentOf<UI::Canvas>(canvas));
}

void RectTransformUtility_CUSTOM_INTERNAL_CALL_PixelAdjustRect(MonoObject* rectTransform, MonoObject* canvas,
                                                               Rectf* value)
{
    *value = UI::PixelAdjustRect(ArgumentOf<UI::RectTransform>(rectTransform), ArgumentOf<UI::Canvas>(canvas));
}
}

void ExportRectTransformUtilBindings()
{
// The table path must be defined before the include below, which has no other way to be told which
// table to register.
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/UI/RectTransformUtilBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
