/*
 * Starts the player: installs the shell's file system, application, graphics and clipboard hooks,
 * then hands the arguments to PlayerMain, whose result becomes the exit status.
 */
#include "Runtime/Player/PlayerMain.h"
#include "Runtime/ScriptingBindings/IMGUI/GUIUtilityBindings.h"
#include "Runtime/Player/ScreenSelectorHook.h"
#include "Runtime/osx/Application/PlayerAppDelegate.h"
#include "Runtime/osx/Configuration/ScreenSelector.h"
#include "Runtime/osx/FileSystem/LocalFileSystemOSX.h"
#include "Runtime/osx/Input/Clipboard.h"
#include "Runtime/osx/Platform/MetalShellInstall.h"
#include "Runtime/osx/ShellGL/ShellGL.h"

int main(int argc, char** argv)
{
    InstallLocalFileSystemOSX();
    InstallPlayerApplication();
    InstallMetalShell();
    InstallGfxDisplayGL();
    SetScreenSelectorFunction(&DisplayScreenSelectorIfNecessary);
    // GUIUtility.systemCopyBuffer reads and writes the system clipboard.
    SetSystemCopyBufferFunctions(&GetCopyBuffer, &SetCopyBuffer);
    // Comes last because the player runs inside this call and needs the hooks in place.
    return PlayerMain(argc, const_cast<const char**>(argv));
}
