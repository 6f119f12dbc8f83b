#include "Runtime/Player/PlayerMain.h"
#include "Runtime/osx/Application/PlayerAppDelegate.h"

int main(int argc, char** argv)
{
    InstallPlayerApplication();
    return PlayerMain(argc, const_cast<const char**>(argv));
}
