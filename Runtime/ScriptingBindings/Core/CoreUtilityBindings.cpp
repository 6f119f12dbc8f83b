#include "Runtime/ScriptingBindings/Core/CoreUtilityBindings.h"

#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/MonoTypes/MonoString.h"

// OrvelEngine.Hash128

void Hash128_CUSTOM_INTERNAL_CALL_Parse(MonoString* hashString, Hash128* value)
{
    *value = StringToHash128(ICallString(hashString).AsUTF8());
}

MonoString* Hash128_CUSTOM_Internal_Hash128ToString(uint32_t d0, uint32_t d1, uint32_t d2, uint32_t d3)
{
    return MonoStringNew(Hash128ToString(d0, d1, d2, d3));
}

// OrvelEngine.OrvelLogWriter and OrvelEngine.OrvelEventQueueSystem

void OrvelLogWriter_CUSTOM_WriteStringToOrvelLog(MonoString* text)
{
    if (text == nullptr)
        return;
    printf_console("%s", ICallString(text).AsUTF8().c_str());
}

intptr_t OrvelEventQueueSystem_CUSTOM_GetGlobalEventQueue()
{
    return 0;
}
