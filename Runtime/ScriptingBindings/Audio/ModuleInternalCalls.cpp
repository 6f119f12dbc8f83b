#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"

// The internal-call registration of the Audio module: the Export
// functions of the module, in order.

void RegisterModuleICalls_Audio()
{
    ExportAudioBindings();
    ExportAudioMixerBindings();
    ExportAudioMixerSnapshotBindings();
    ExportAudioMixerGroupBindings();
    ExportOrvelEngineWebCamTextureBindings();
    ExportMovieTextureBindings();
}
