#pragma once

// The process entry and the player's set-up sequence.

extern int s_ArgC;
extern const char** s_ArgV;
/// "force-gl-ref": OpenGL contexts ask for the software renderer.
extern bool g_ForceGLRefDevice;
/// "popupwindow": the window has no title bar.
extern bool g_PopUpWindow;
/// True only around the screen-selector step of set-up.
extern bool gIsConfiguring;

/// The whole life of the process; returns 0 only in windowed mode.
int PlayerMain(int argc, const char** argv);
/// Brings the player up to its first scene; every failure ends the process with status 1.
void SetupOrvelPlayer(bool batchmode, int argc, const char** argv);
/// Ends the process as a failed start of the scripting runtime does (the same
/// line, status 1), from inside the runtime's start: exit handlers do not run.
[[noreturn]] void EndFailedScriptingStart();
/// Tries to quit: false when a script cancelled; with endProcess set, a
/// successful quit ends the process.
bool DoQuit(bool endProcess);

/// The status the process ends with after a quit (a script's Application.QuitWithExitCode); 0 at start.
void SetPlayerExitStatus(int status);
int GetPlayerExitStatus();

/// Tests: called after every frame of the batch loop (null: none).
typedef void (*BatchFrameHook)(int frame);
void SetBatchFrameHookForTesting(BatchFrameHook hook);
