// The Graphics group: meshes, renderers and property blocks, render and
// quality settings, lightmaps and light probes, Graphics, GL, Screen and
// GeometryUtility, registered in one counted loop over the group's table
// (GraphicsBindings.inc). The calls themselves live in one file per family.

#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/ScriptingBindings/Rendering/GraphicsDrawBindings.h"
#include "Runtime/ScriptingBindings/Rendering/GraphicsMeshBindings.h"
#include "Runtime/ScriptingBindings/Rendering/GraphicsRendererBindings.h"
#include "Runtime/ScriptingBindings/Rendering/GraphicsSettingsBindings.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"

#define ORVEL_ICALL_GROUP Graphics
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Rendering/GraphicsBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"
static_assert(kGraphics_IcallCount == 391, "391 internal calls");

void ExportGraphicsBindings()
{
    RegisterInternalCallTable(s_Graphics_IcallNames, s_Graphics_IcallFuncs, kGraphics_IcallCount);
}
