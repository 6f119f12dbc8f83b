#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/OrvelString.h"

int main(int /*argc*/, char** /*argv*/)
{
    MemoryManager::StaticInitialize();

    OrvelStr overview;
    PrintShortMemoryStats(overview, kMemDefault);
    printf_console("%s", overview.c_str());
    return 0;
}
