#include "Platform/AppKit/NSApplication.h"

int NSApplicationMain(int /*argc*/, const char** /*argv*/)
{
    return 0;
}
