#include "Runtime/Player/PlayerMain.h"
#include "Runtime/Player/ScreenSelectorHook.h"
#include "Runtime/osx/Application/PlayerAppDelegate.h"
#include "Runtime/osx/Configuration/ScreenSelector.h"
#include "Runtime/osx/FileSystem/LocalFileSystemOSX.h"

int main(int argc, char** argv)
{
    InstallLocalFileSystemOSX();
    InstallPlayerApplication();
    SetScreenSelectorFunction(&DisplayScreenSelectorIfNecessary);
    return PlayerMain(argc, const_cast<const char**>(argv));
}
