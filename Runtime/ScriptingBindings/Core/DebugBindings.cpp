#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/ModuleInterfaces.h"

namespace
{
/// The log mode of a script log type; unknown types log as assertions.
int LogModeForLogType(int logType)
{
    switch (logType)
    {
        case 0: return 0x4100;
        case 1: return 0x204000;
        case 2: return 0x4200;
        case 3: return 0x4400;
        case 4: return 0x24000;
        default: return 0x204000;
    }
}

void DebugLogHandler_CUSTOM_Internal_Log(int logType, MonoString* message, MonoObject* context)
{
    const std::string text = ICallString(message).AsUTF8();
    DebugStringToFile(text.c_str(), 0, "", 0, LogModeForLogType(logType),
                      Scripting::GetInstanceIDFromScriptingWrapper(context));
}

void DebugLogHandler_CUSTOM_Internal_LogException(MonoObject* exception, MonoObject* context)
{
    Scripting::LogException(reinterpret_cast<MonoException*>(exception),
                            Scripting::GetInstanceIDFromScriptingWrapper(context), "");
}

void Debug_CUSTOM_INTERNAL_CALL_DrawLine(const Vector3f&, const Vector3f&, const ColorRGBAf&, float, bool)
{
}

void Debug_CUSTOM_Break()
{
}

void Debug_CUSTOM_DebugBreak()
{
}

void Debug_CUSTOM_ClearDeveloperConsole()
{
    if (IIMGUI* imgui = GetIIMGUI())
        imgui->ClearDeveloperConsole();
}

bool Debug_Get_Custom_PropDeveloperConsoleVisible()
{
    IIMGUI* imgui = GetIIMGUI();
    return imgui != nullptr && imgui->IsDeveloperConsoleVisible();
}

void Debug_Set_Custom_PropDeveloperConsoleVisible(bool value)
{
    if (IIMGUI* imgui = GetIIMGUI())
        imgui->SetDeveloperConsoleVisible(value);
}

bool Debug_Get_Custom_PropIsDebugBuild()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr && settings->isDebugBuild;
}

void Debug_CUSTOM_OpenConsoleFile()
{
    DeveloperConsole_OpenConsoleFile();
}
}

void ExportOrvelEngineDebugBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Core/DebugBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
