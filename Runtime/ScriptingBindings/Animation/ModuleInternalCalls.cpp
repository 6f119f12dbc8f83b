#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"

// The internal-call registration of the Animation module: the Export
// functions of the module, in order.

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
