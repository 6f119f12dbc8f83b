// Small groups of internal calls: crash reports (the player keeps none),
// gizmos (an editor feature: the player's calls do nothing), layer names and
// light-probe groups (edited, not played). The cursor's are the rendering
// calls' (Runtime/ScriptingBindings/Rendering/CursorBindings.cpp).

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/Objects/TagManager.h"

// CrashReport

MonoArray* CrashReport_CUSTOM_GetReports()
{
    // Returns a zero-length string array rather than null, so a script can loop over it without a
    // test.
    return scripting_array_new(mono_get_string_class(), sizeof(MonoString*), 0);
}

void CrashReport_CUSTOM_GetReportData(ICallString, double& secondsSinceUnixEpoch, ICallString& text)
{
    // Both outputs are written, so the caller gets time 0.0 and cleared text whatever ID it asked
    // for.
    secondsSinceUnixEpoch = 0.0;
    text.Clear();
}

bool CrashReport_CUSTOM_RemoveReport(ICallString)
{
    // False for each ID, in step with the empty report list.
    return false;
}

// Gizmos

void Gizmos_CUSTOM_INTERNAL_CALL_DrawLine(const Vector3f&, const Vector3f&) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawWireSphere(const Vector3f&, float) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawSphere(const Vector3f&, float) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawWireCube(const Vector3f&, const Vector3f&) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawCube(const Vector3f&, const Vector3f&) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawMesh(MonoObject*, const Vector3f&, const Quaternionf&, const Vector3f&, int) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawWireMesh(MonoObject*, const Vector3f&, const Quaternionf&, const Vector3f&, int) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawIcon(const Vector3f&, ICallString, bool) {}
// The textures and border sizes are not read, so null objects are accepted here.
void Gizmos_CUSTOM_INTERNAL_CALL_DrawGUITexture(const Rectf&, MonoObject*, int, int, int, int, MonoObject*) {}

void Gizmos_CUSTOM_INTERNAL_get_color(ColorRGBAf& value)
{
    // Answers opaque white on each read. As the setter stores nothing, a script that sets red and
    // reads back still gets white.
    value = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
}

void Gizmos_CUSTOM_INTERNAL_set_color(const ColorRGBAf&) {}

void Gizmos_CUSTOM_INTERNAL_get_matrix(Matrix4x4f& value)
{
    // Identity for the same reason: a matrix set earlier is not kept, so saving and restoring it
    // around drawing has no effect.
    value = Matrix4x4f::identity;
}

void Gizmos_CUSTOM_INTERNAL_set_matrix(const Matrix4x4f&) {}
void Gizmos_CUSTOM_INTERNAL_CALL_DrawFrustum(const Vector3f&, float, float, float, float) {}

// LayerMask

MonoString* LayerMask_CUSTOM_LayerToName(int layer)
{
    // The cast wraps negative numbers: layer -1 is looked up as 4294967295. No range check is made
    // here.
    return scripting_string_new(GetTagManager().LayerToString(static_cast<unsigned>(layer)).c_str());
}

int LayerMask_CUSTOM_NameToLayer(ICallString layerName)
{
    // The lookup result is converted to int unchanged; no separate test for an unknown name is
    // made here.
    return static_cast<int>(GetTagManager().StringToLayer(layerName.AsUTF8()));
}

// LightProbeGroup

MonoArray* LightProbeGroup_Get_Custom_PropProbePositions(MonoObject*)
{
    // An empty Vector3 array, not null, whichever group is asked. The setter below discards its
    // array, so probes that are set do not read back.
    return scripting_array_new(GetCoreScriptingClasses().vector3, sizeof(Vector3f), 0);
}

void LightProbeGroup_Set_Custom_PropProbePositions(MonoObject*, MonoArray*) {}

// Registered one call at a time.
void ExportCrashReporterBindings()
{
// The table is expanded into registrations in this function body, as in the three export functions
// that follow.
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Core/CrashReporterBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}

void ExportGizmoBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Core/GizmoBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}

void ExportLayerMaskBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Core/LayerMaskBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}

void ExportLightProbeBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Core/LightProbeBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
