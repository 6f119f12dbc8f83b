// Fuzz entry of the symbol file check: any bytes are judged without a read
// outside them, a sound verdict needs at least a whole header, and the empty
// stand-in made from any bytes is sound itself.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Mono/SymbolFileCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string verdict = CheckSymbolFile(data, size);
    if (verdict.empty() && size < 112)
    {
        std::fprintf(stderr, "a file of %zu bytes was taken for a sound symbol file\n", size);
        std::abort();
    }
    const std::vector<uint8_t> standIn = MakeEmptySymbolFile(data, size);
    const std::string standInVerdict = CheckSymbolFile(standIn.data(), standIn.size());
    if (!standInVerdict.empty())
    {
        std::fprintf(stderr, "the empty stand-in was refused: %s\n", standInVerdict.c_str());
        std::abort();
    }
    return 0;
}
