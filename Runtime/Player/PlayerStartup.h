#pragma once

// Bringing the engine up: the run-time, the engine without and with graphics,
// the stand-alone or batch settings and the first scene.

#include <string>

class AsyncOperation;

/// The renderer of the graphics device, set once it is created.
extern int g_Renderer;
/// The plug-in version of a browser-hosted player.
extern int gPluginVersion;

/// Once per process: main thread, memory, file system, registered initialisers.
void RuntimeInitialize();
/// The reverse of RuntimeInitialize; does nothing unless it ran.
void RuntimeCleanup();
bool IsRuntimeInitialized();

/// The built-in resource remaps, against the bundle's contents folder.
void AddPathRemapsForBuiltinResources(const std::string& contentsFolder);
/// The engine without graphics, then the global settings; false after printing why.
bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& contentsFolder);
/// Classes, modules, screen manager, displays, input. Always true.
bool InitializeEngineNoGraphics();
/// The graphics side, the GPU check, the hardware report and the global managers.
bool PlayerInitEngineGraphics(bool batchmode);
/// The graphics device and all that needs it; true at once the second time.
bool InitializeEngineGraphics(bool batchmode);
/// Called right after the graphics device is created.
void OrvelGfxInitedCallback();
/// The stand-alone resolution and full-screen mode from the preferences.
bool SwitchToStandaloneDefaultSettings();
/// A screen size kept within [1, the largest the device shows]; a value
/// outside is replaced by the nearest bound, with a warning that names what
/// gave it (givenBy: an option with its value, a preference).
long ClampScreenSize(long value, bool width, const char* givenBy);
/// Batch mode for the quality settings and the screen manager.
bool SwitchToBatchmode();
/// The bootstrap scene, then the first scene (unless a VR splash starts it later).
void PlayerLoadFirstScene();
/// Loads build scene 0; an asynchronous load returns its operation.
AsyncOperation* PlayerStartFirstScene(bool loadAsync);
/// Why the last synchronous start of the first scene gave no scene (the file,
/// the scene and the reason, for the log); empty when it gave one, and while a
/// start is asynchronous.
const std::string& GetFirstSceneLoadError();
/// Sends the initial pause state and focus.
void PlayerInitState();
int GetPluginVersion();
/// The engine's version, fixed when the player is built ("1.0.0").
const char* GetOrvelVersion();

/// The browser-hosted start-up.
bool PlayerInitEngineWebNoGraphics(const std::string& dataFolder, int pluginVersion);
bool PlayerInitEngineWebGraphics();
bool PlayerInitEngineWeb(const std::string& dataFolder, int pluginVersion);

/// Tests: forgets that the graphics side was started, and what the last start mounted and failed to load.
void ResetEngineGraphicsInitializedForTesting();
/// Whether the graphics side was started (and not yet taken down).
bool IsEngineGraphicsInitialized();
/// Marks the graphics side as taken down.
void ClearEngineGraphicsInitialized();
