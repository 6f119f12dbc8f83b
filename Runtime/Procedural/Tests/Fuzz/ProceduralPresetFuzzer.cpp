// Fuzz entry of the preset reader: the bytes are applied as a preset to the
// fixture material. Properties: nothing crashes or reads past the text; the
// inputs with a range stay within it and the image input keeps its value.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "Runtime/Procedural/Tests/Fuzz/ProceduralFuzzFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ProceduralMaterial& material = ProceduralFuzzFixture::FuzzMaterial();
    material.SetPreset(std::string(reinterpret_cast<const char*>(data), size));
    for (const SubstanceInput& input : material.GetSubstanceInputs())
    {
        if ((input.flags & kSubstanceInputHasRange) == 0)
            continue;
        const int count = GetSubstanceInputComponentCount(input.internalType);
        for (int i = 0; i < count; ++i)
        {
            if (!(input.value.scalar[i] >= input.minimum && input.value.scalar[i] <= input.maximum))
                abort();
        }
    }
    if (material.FindSubstanceInput("grain")->value.scalar[0] != 0.0f)
        abort();
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    ProceduralMaterial& material = ProceduralFuzzFixture::FuzzMaterial();
    const std::string written = material.GetPreset();
    FuzzEntrySupport::WriteSeed(folder, "written", written.data(), written.size());
    material.FindSubstanceInput("tint")->value.scalar[2] = 0.125f;
    material.FindSubstanceInput("mode")->value.scalar[0] = 7.0f;
    std::string changed = material.GetPreset();
    FuzzEntrySupport::WriteSeed(folder, "changed", changed.data(), changed.size());
    for (size_t at = changed.find('\n'); at != std::string::npos; at = changed.find('\n', at + 2))
        changed.replace(at, 1, "\r\n");
    FuzzEntrySupport::WriteSeed(folder, "changed-crlf", changed.data(), changed.size());
}
