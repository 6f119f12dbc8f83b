#include "Runtime/Core/Modules/ModuleRegistration.h"

namespace
{
void (*s_RegisterStaticallyLinkedModules)() = nullptr;
}

void SetStaticallyLinkedModules(void (*registerModules)())
{
    s_RegisterStaticallyLinkedModules = registerModules;
}

void RegisterStaticallyLinkedModules()
{
    if (s_RegisterStaticallyLinkedModules != nullptr)
        s_RegisterStaticallyLinkedModules();
}
