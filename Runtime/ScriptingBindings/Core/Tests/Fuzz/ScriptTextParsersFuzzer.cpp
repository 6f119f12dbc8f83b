// Fuzz entry of the text parsers behind script strings: HTML colours
// (ColorUtility.TryParseHtmlString) and version hashes (Hash128.Parse). The
// input is the text. Properties: no crash or sanitizer report, the hash
// reader reads no byte past the text (it gets an exact heap copy), a refused
// colour is opaque white, and a parsed hash prints back as lower-case
// hexadecimal that parses to the same hash.
// Seeds: written by the target (colours of each form, names, near misses, hashes).

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Math/ColorUtility.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    if (size > 4096)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);

    ColorRGBA32 colour(1, 2, 3, 4);
    if (!TryParseHtmlColor(text, colour) &&
        !(colour.r == 255 && colour.g == 255 && colour.b == 255 && colour.a == 255))
        abort();

    char* exact = static_cast<char*>(malloc(size != 0 ? size : 1));
    if (size != 0)
        memcpy(exact, data, size);
    const Hash128 hash = StringToHash128(exact, size);
    free(exact);
    const std::string printed = Hash128ToString(hash);
    if (printed.size() != 32 || printed.find_first_not_of("0123456789abcdef") != std::string::npos)
        abort();
    if (memcmp(StringToHash128(printed).hashData.bytes, hash.hashData.bytes, 16) != 0)
        abort();
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    const char* const seeds[] = {"#abc",        "#ABCD",       "#11223344",  "#a1b2c3",   "Red",  "lightblue",
                                 "#12345",      "#12345g",     "#",          "",          "red ", "0123456789abcdef0123456789ABCDEF",
                                 "00112233445566778899aabbccddeeff00", "0g1", "f"};
    int index = 0;
    for (const char* seed : seeds)
        FuzzEntrySupport::WriteSeed(folder, "text-" + std::to_string(index++), seed, strlen(seed));
}
