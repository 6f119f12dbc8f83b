// Fuzz entry of the JSON transfers (JSONRoundTripFuzzEntry.h) over a native
// struct holding every value type that the JSON transfers know and arrays of
// them.

#include <cstddef>
#include <cstdint>

#include "Runtime/Serialize/Tests/Fuzz/JSONRoundTripFuzzEntry.h"

#ifdef ORVEL_UBSAN_SUPPRESSIONS
// Undefined behaviour stops the fuzzer, except what the suppression file lists.
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1:suppressions=" ORVEL_UBSAN_SUPPRESSIONS;
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return JSONRoundTripFuzz::FuzzOneInput<JSONAllValues>(data, size);
}
