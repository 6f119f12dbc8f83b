// Fuzz entry of the input visibility conditions: the bytes become the
// condition of one input of the fixture material, which is then evaluated.
// Properties: nothing crashes, hangs or overflows; the answer is a bool and
// every logged message keeps at most 1022 characters.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Procedural/ProceduralInputVisibility.h"
#include "Runtime/Procedural/Tests/Fuzz/ProceduralFuzzFixture.h"

namespace
{
void CheckVisibilityMessageLength(const std::string& text, int, const char*, int, int, int, int, CppLogCallback)
{
    const size_t length = !text.empty() && text.back() == '\n' ? text.size() - 1 : text.size();
    if (length > 1022)
        abort();
}

const char* const kVisibilitySeeds[] = {
    "", "   ", "()", "true", "false", "TRUE", "truex", "0", "-0", ".5", "1e-3", "0/0", "1/0 > 100", "0/0 != 0/0",
    "1 + 2 * 3 == 7", "[1 + 2] * 3 == 9", "2 - 3 - 4 == -5", "1--1 == 2", "-(-1) == 1", "3 > 2 > 1", "2 && 0", "0 || 0.5",
    "!!true", "- -1", "1 2", "1 +", "1 + 2)", ")", "(1", "input.mode == 2", "input[\"mode\"] == 2", "input.mode.y == 2",
    "input.tint.w == 1 && input.tint.y < 0.6", "input.tint .y", "!input.enabled", "input.nothere.x", "input. mode == 2",
    "nan", "0x10 == 16", "input[\"mode\"",
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ProceduralMaterial& material = ProceduralFuzzFixture::FuzzMaterial();
    static const bool hooked = [] {
        RegisterLogToConsole(&CheckVisibilityMessageLength);
        return true;
    }();
    (void)hooked;
    material.FindSubstanceInput("subject")->visibleIf.assign(reinterpret_cast<const char*>(data), size);
    const bool visible = material.IsProceduralInputVisible("subject");
    if (visible != true && visible != false)
        abort();
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    int index = 0;
    for (const char* seed : kVisibilitySeeds)
        FuzzEntrySupport::WriteSeed(folder, "condition-" + std::to_string(index++), seed, strlen(seed));
}
