#include "Runtime/Core/Logging/LogAssert.h"

int main(int /*argc*/, char** /*argv*/)
{
    printf_console("OrvelPlayer\n");
    return 0;
}
