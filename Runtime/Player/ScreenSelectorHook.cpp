/*
 * Keeps one process-wide function pointer, null until set; the setter returns the old value so a
 * caller can restore it.
 */
#include "Runtime/Player/ScreenSelectorHook.h"

namespace
{
ScreenSelectorFunction gScreenSelector = nullptr;
}

ScreenSelectorFunction SetScreenSelectorFunction(ScreenSelectorFunction function)
{
    const ScreenSelectorFunction previous = gScreenSelector;
    gScreenSelector = function;
    return previous;
}

ScreenSelectorFunction GetScreenSelectorFunction()
{
    return gScreenSelector;
}
