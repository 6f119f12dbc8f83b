#include "Runtime/ScriptingBindings/RegisterAllInternalCalls.h"

#include "Runtime/Core/Modules/ModuleManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/ScriptingBindings/ExportBindings.h"
#include "Runtime/ScriptingBindings/DeviceSkinningBindings.h"
#include "Runtime/ScriptingBindings/RenderStatisticsBindings.h"
#include "Runtime/ScriptingBindings/ScriptRenderingHooks.h"

namespace
{
// The groups of the engine core, in registration order. ExportCrashReporterBindings
// stands in it twice; binding its names again changes nothing.
const RegistrationFunction sMonoBindingsRegistration[] = {
    &ExportBaseClassBindings,
    &ExportLayerMaskBindings,
    &ExportSortingLayerBindings,
    &ExportCrashReporterBindings,
    &ExportAssetBundleBindings,
    &ExportAssetBundleManifestBindings,
    &ExportCachingBindings,
    &ExportCrashReporterBindings,
    &ExportGradientBindings,
    &ExportCullingGroupBindings,
    &ExportGraphicsBindings,
    &ExportReflectionProbeBindings,
    &ExportRenderingClassesBindings,
    &ExportTextureBindings,
    &ExportGUIElementBindings,
    &ExportGizmoBindings,
    &ExportFlareLayerBindings,
    &ExportMathBindings,
    &ExportColorUtilityBindings,
    &ExportOrvelEngineAsyncOperationBindings,
    &ExportOrvelEngineObjectBindings,
    &ExportOrvelEngineCameraBindings,
    &ExportOrvelEngineComponentBindings,
    &ExportOrvelEngineComputeShaderBindings,
    &ExportOrvelEngineGameObjectBindings,
    &ExportOrvelEngineDizoDadurizedBindings,
    &ExportOrvelEngineTransformBindings,
    &ExportLODBindings,
    &ExportShaderBindings,
    &ExportOrvelEngineTimeBindings,
    &ExportOrvelEngineBehaviourBindings,
    &ExportOrvelEngineDebugBindings,
    &ExportOrvelEngineDisplayBindings,
    &ExportOrvelEngineLightBindings,
    &ExportDynamicGIBindings,
    &ExportGIDebugVisualisationBindings,
    &ExportOrvelEngineRandomBindings,
    &ExportOrvelEngineInputBindings,
    &ExportOrvelEngineApplicationBindings,
    &ExportSpritesBindings,
    &ExportLightProbeBindings,
    &ExportCursorBindings,
    &ExportPlayerPrefsBindings,
    &ExportBillboardRendererBindings,
    &ExportDirectorPlayerBindings,
    &ExportPlayableBindings,
    &ExportRenderingCommandBufferBindings,
    &ExportRectTransformBindings,
    &ExportSphericalHarmonicsL2Bindings,
    &ExportRuntimeUndoBindings,
    &ExportResourcesBindings,
    &ExportNetworkingBindings,
    &ExportTextAssetBindings,
    &ExportUtilsBindings,
    &ExportSubstanceUtilityBindings,
    &ExportGameCenterServicesBindings,
    &ExportWindZoneBindings,
    &ExportSceneBindings,
    &ExportSceneManagerBindings,
};

static_assert(sizeof(sMonoBindingsRegistration) / sizeof(sMonoBindingsRegistration[0]) == 59,
              "the registration table has 59 entries");
}

const RegistrationFunction* GetMonoBindingsRegistration(size_t& count)
{
    count = sizeof(sMonoBindingsRegistration) / sizeof(sMonoBindingsRegistration[0]);
    return sMonoBindingsRegistration;
}

void RegisterAllInternalCalls()
{
    for (RegistrationFunction function : sMonoBindingsRegistration)
        function();
    // The player's own calls after the engine's groups.
    ExportRenderStatisticsBindings();
    ExportDeviceSkinningBindings();
    ModuleManager& modules = ModuleManager::Get();
    modules.Load();
    const CallbackArray<ModuleManager::ModuleFunction>& list = modules.GetFunctions(ModuleManager::kRegisterICallsList);
    for (uint32_t i = 0; i < list.m_NumRegistered; ++i)
        list.m_Callbacks[i]();
}

void InitializeScriptingBindings()
{
    GetScriptingStartupHooks().registerInternalCalls = &RegisterAllInternalCalls;
    InstallScriptRenderingHooks();
}
