#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/ScriptingBindings/ExportBindings.h"

// Each module's internal-call registration: the Export functions of the
// module, in order. NScreen and Umbra have no internal calls.

void RegisterModuleICalls_ClusterRenderer()
{
    ExportClusterRendererBindings();
}

void RegisterModuleICalls_ClusterInput()
{
    ExportClusterInputBindings();
}

void RegisterModuleICalls_UI()
{
    ExportCanvasGroupBindings();
    ExportCanvasRendererBindings();
    ExportUICanvasBindings();
    ExportRectTransformUtilBindings();
}

void RegisterModuleICalls_QNET()
{
    ExportQNETworkingBindings();
}

void RegisterModuleICalls_NScreen()
{
}

void RegisterModuleICalls_OrvelWebRequest()
{
    ExportUploadHandlerBindings();
    ExportDownloadHandlerBindings();
    ExportWebRequestBindings();
}

void RegisterModuleICalls_Animation()
{
    ExportRuntimeAnimatorControllerBindings();
    ExportAnimatorBindings();
    ExportAnimatorUtilityBindings();
    ExportAnimatorControllerParameterBindings();
    ExportAnimationsBindings();
    ExportAvatarBuilderBindings();
    ExportAvatarBindings();
    ExportAnimatorOverrideControllerBindings();
    ExportAnimationPlayableBindings();
    ExportAnimationMixerPlayableBindings();
    ExportAnimationClipPlayableBindings();
    ExportAnimatorControllerPlayableBindings();
    ExportHumanPoseHandlerBindings();
    // The motion facts of clips, registered with the module that owns them.
    ExportMotionBindings();
}

void RegisterModuleICalls_ParticleSystem()
{
    ExportParticleSystemBindings();
}

void RegisterModuleICalls_ParticlesLegacy()
{
    ExportParticlesLegacyBindings();
}

void RegisterModuleICalls_Terrain()
{
    ExportTerrainsBindings();
    ExportTerrainDataBindings();
}

void RegisterModuleICalls_AI()
{
    ExportNavMeshBindings();
    ExportNavMeshPathBindings();
    ExportNavMeshAgentBindings();
    ExportNavMeshObstacleBindings();
    ExportOffMeshLinkBindings();
}

void RegisterModuleICalls_TerrainPhysics()
{
    ExportTerrainPhysicsBindings();
}

void RegisterModuleICalls_Physics()
{
    ExportDynamicsBindings();
}

void RegisterModuleICalls_Physics2D()
{
    ExportPhysics2DBindings();
}

void RegisterModuleICalls_OrvelConnect()
{
    ExportOrvelAnalyticsSettingsBindings();
    ExportOrvelPurchasingSettingsBindings();
}

void RegisterModuleICalls_OrvelAds()
{
    ExportOrvelAdsInternalBindings();
    ExportOrvelAdsBindings();
}

void RegisterModuleICalls_CloudWebServices()
{
    ExportCloudServiceHandlerBindings();
}

void RegisterModuleICalls_OrvelAnalytics()
{
    ExportOrvelAnalyticsManagerBindings();
}

void RegisterModuleICalls_Audio()
{
    ExportAudioBindings();
    ExportAudioMixerBindings();
    ExportAudioMixerSnapshotBindings();
    ExportAudioMixerGroupBindings();
    ExportOrvelEngineWebCamTextureBindings();
    ExportMovieTextureBindings();
}

void RegisterModuleICalls_TextRendering()
{
    ExportTextRenderingBindings();
}

void RegisterModuleICalls_Umbra()
{
}

void RegisterModuleICalls_VR()
{
    ExportVRBindings();
}

void RegisterModuleICalls_IMGUI()
{
    ExportEventBindings();
    ExportGUIBindings();
    ExportGUILayoutUtilityBindings();
    ExportGUISkinBindings();
    ExportGUIStyleBindings();
    ExportGUIUtilityBindings();
}

void RegisterModuleICalls_JSONSerialize()
{
    ExportJsonUtilityBindings();
}
