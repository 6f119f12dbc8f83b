#pragma once

// The scripting pass state: the shader (its instance ID) and the channel
// assignments of the pass that Material.SetPass selected last. SetPass writes
// them; the script calls that draw at once with the selected pass read them.
// They live beside the shader class, which forgets the channels when the
// selected shader goes away or changes its text (Runtime/Shaders/Shader.cpp):
//
//   extern int s_ScriptingCurrentShader;
//   extern const ChannelAssigns* s_ScriptingCurrentChannels;

#include "Runtime/Shaders/Shader.h"
