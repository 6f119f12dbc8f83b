/*
 * Keeps the logging call out of line, so the template header needs no logging include.
 */
#include "Runtime/Core/Callbacks/CallbackArray.h"

#include "Runtime/Core/Logging/LogAssert.h"

void ReportCallbackArrayFull()
{
    DebugStringToFile("Callback registration failed. Increase kMaxCallback.", 0, __FILE__, __LINE__, 1);
}
