// Fuzz entry of the assembly image check: any bytes are judged without a read
// outside them, and a refusal always says why.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/Mono/AssemblyImageCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string verdict = CheckAssemblyImage(data, size);
    // A sound image needs at least a DOS and a PE header and a CLI header.
    if (verdict.empty() && size < 0x40 + 24 + 72)
    {
        std::fprintf(stderr, "an image of %zu bytes was taken for a sound assembly\n", size);
        std::abort();
    }
    return 0;
}
