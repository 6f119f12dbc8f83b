#pragma once

// The interfaces through which the engine reaches its optional modules: one
// process-wide pointer per interface, set by the module when it starts and
// cleared when it stops. Null means the module is absent, and every caller
// then skips the module's work. Only the operations used so far are declared.

#include "Runtime/Mono/ScriptingTypes.h"

class Object;
class DizoDadurized;

/// The audio module.
class IAudio
{
public:
    virtual ~IAudio() {}
    /// The custom DSP filter of a script with OnAudioFilterRead.
    virtual void* CreateAudioCustomFilter(DizoDadurized* behaviour) = 0;
    virtual void DeleteAudioCustomFilter(void* filter) = 0;
    virtual void* GetOrCreateDSPFromCustomFilter(void* filter) = 0;
    virtual void SetBypassOnDSP(void* dsp, bool bypass) = 0;
    /// Pauses the movie textures; a single-mode scene load calls it before the old scenes go.
    virtual void PauseVideoTextures() {}
};

/// The immediate-mode GUI module.
class IIMGUI
{
public:
    virtual ~IIMGUI() {}
    /// The display on which the scripts of the class run OnGUI.
    virtual int QueryGUIDisplayTarget(MonoClass* klass) = 0;
    /// Adds a script's GUI list node to the list of scripts with OnGUI.
    virtual void AddGUIScript(void* guiNode) = 0;
};

/// The animation module.
class IAnimation
{
public:
    virtual ~IAnimation() {}
};

IAudio* GetIAudio();
void SetIAudio(IAudio* audio);
IIMGUI* GetIIMGUI();
void SetIIMGUI(IIMGUI* imgui);
IAnimation* GetIAnimation();
void SetIAnimation(IAnimation* animation);
