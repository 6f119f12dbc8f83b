/*
 * Lets scripts read and replace the mode and the custom shader that the graphics settings keep for
 * a built-in shader type. The calls share one lookup that returns a reference, so a write lands in
 * the settings themselves.
 */
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
BuiltinShaderSettings& SettingsOf(int type)
{
    return GetGraphicsSettings().GetBuiltinShaderSettings(type);
}

void GraphicsSettings_CUSTOM_SetShaderMode(int type, int mode)
{
    SettingsOf(type).m_Mode = mode;
}

int GraphicsSettings_CUSTOM_GetShaderMode(int type)
{
    return SettingsOf(type).m_Mode;
}

void GraphicsSettings_CUSTOM_SetCustomShader(int type, MonoObject* shader)
{
    // The reference is built from the wrapper's instance ID, so this call does not ask for the
    // shader's native pointer.
    SettingsOf(type).m_Shader = PPtrForInstanceID<Shader>(ReadOnlyScriptingObjectOfType<Shader>(shader).GetInstanceIDFromNativeObject());
}

MonoObject* GraphicsSettings_CUSTOM_GetCustomShader(int type)
{
    return Scripting::GetScriptingWrapperForInstanceID(SettingsOf(type).m_Shader.GetInstanceID());
}
}

// Registered one call at a time.
void ExportRenderingClassesBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Rendering/RenderingClassesBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
