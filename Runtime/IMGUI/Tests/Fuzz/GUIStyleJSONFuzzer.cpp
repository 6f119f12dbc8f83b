// Fuzz entry of the JSON transfers (Runtime/Serialize/Tests/Fuzz/
// JSONRoundTripFuzzEntry.h) over a native struct holding every value type
// that the JSON transfers know and the GUI's RectOffset and GUIStyle, alone
// and in arrays.

#include <cstddef>
#include <cstdint>

#include "Runtime/IMGUI/Tests/GUIStyleJSONValues.h"
#include "Runtime/Serialize/Tests/Fuzz/JSONRoundTripFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return JSONRoundTripFuzz::FuzzOneInput<JSONStyleValues>(data, size);
}
