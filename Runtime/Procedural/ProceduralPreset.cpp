/*
 * Writes the inputs of a procedural material as a small XML-like preset text and applies such a
 * text to a material. GetPreset puts each input on a line of its own with name, type and values.
 * SetPreset relies on that layout: it scans line by line with plain text searches instead of an
 * XML parser. Entries that do not fit the material are skipped one by one, and a single rebuild
 * follows at the end.
 */
#include "Runtime/Procedural/ProceduralPreset.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/SubstanceInput.h"

// Finds key as plain text, so its first occurrence counts even inside another word. For
// value="1,,2" it returns 3 with an empty middle item, but an empty last item is dropped, so "1,"
// gives 1. A missing closing quote makes the value run to the end of the line.
uint32_t ProceduralPreset_parseValues(std::vector<std::string>& values, std::string key, std::string line)
{
    values.clear();
    const size_t found = line.find(key);
    if (found == std::string::npos)
        return 0;
    const std::string rest = line.substr(found + key.size());
    if (rest.size() < 3 || rest[0] != '=' || rest[1] != '"')
        return 0;
    std::string current;
    for (size_t i = 2; i < rest.size() && rest[i] != '"'; ++i)
    {
        if (rest[i] == ',')
        {
            values.push_back(current);
            current.clear();
        }
        else
            current += rest[i];
    }
    if (!current.empty())
        values.push_back(current);
    return (uint32_t)values.size();
}

namespace
{
/// The decimal integer at the start of text as atoi reads it; false when it
/// lies outside int.
bool ReadPresetInteger(const std::string& text, int& value)
{
    // strtol sets errno on overflow but does not clear it on success, so it has to be reset first.
    errno = 0;
    const long read = strtol(text.c_str(), nullptr, 10);
    // ERANGE catches overflow where long is as narrow as int, and the comparisons catch it where
    // long is wider. Text without digits reads as 0 and succeeds.
    if (errno == ERANGE || read < INT_MIN || read > INT_MAX)
        return false;
    value = (int)read;
    return true;
}

bool PresetLineHolds(const std::string& line, const char* text)
{
    return line.find(text) != std::string::npos;
}
} // namespace

std::string ProceduralMaterial::GetPreset() const
{
    const std::string name = GetName();
    std::string preset = "<sbspresets formatversion=\"1.0\" count=\"1\">\n";
    preset += " <sbspreset pkgurl=\"pkg://" + name + "/" + name + "\" description=\"Exported from Orvel\" label=\"orvel\">\n";
    for (const SubstanceInput& input : m_Data.m_Inputs)
    {
        char number[96];
        preset += " <presetinput identifier=\"";
        preset.append(input.name.c_str(), input.name.size());
        snprintf(number, sizeof(number), "%u", input.internalIdentifier);
        preset += "\" uid=\"";
        preset += number;
        snprintf(number, sizeof(number), "%d", input.internalType);
        preset += "\" type=\"";
        preset += number;
        preset += "\" value=\"";
        const bool isFloat = input.internalType >= kSubstanceInputFloat1 && input.internalType <= kSubstanceInputFloat4;
        const bool isInteger = input.internalType == kSubstanceInputInteger ||
                               (input.internalType >= kSubstanceInputInteger2 && input.internalType <= kSubstanceInputInteger4);
        // Types that are neither float nor integer get zero components and are written with an
        // empty value.
        const int components = isFloat || isInteger ? GetSubstanceInputComponentCount(input.internalType) : 0;
        for (int i = 0; i < components; ++i)
        {
            // The longest float printed this way takes 47 characters, which fits the buffer.
            if (isFloat)
                snprintf(number, sizeof(number), "%f", input.value.scalar[i]);
            else
                snprintf(number, sizeof(number), "%d", TruncateSubstanceScalar(input.value.scalar[i]));
            if (i != 0)
                preset += ",";
            preset += number;
        }
        preset += "\"/>\n";
    }
    preset += " </sbspreset>\n";
    preset += "</sbspresets>\n";
    return preset;
}

bool ProceduralMaterial::SetPreset(const std::string& preset)
{
    size_t lineEnd = preset.find('\n');
    std::string line = preset.substr(0, lineEnd);
    // Any other format version is refused before the material is touched.
    if (!PresetLineHolds(line, "formatversion=\"1.0\""))
        return false;

    std::vector<std::string> values;
    // Stops at the first closing tag, so only the first preset in the text is read. Without a
    // closing tag, the last line is still processed before the loop ends.
    while (!PresetLineHolds(line, "/sbspreset") && lineEnd != std::string::npos)
    {
        const size_t start = lineEnd + 1;
        lineEnd = preset.find('\n', start);
        line = preset.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        if (!PresetLineHolds(line, "presetinput"))
            continue;

        // A name containing a comma splits into several values and is skipped.
        if (ProceduralPreset_parseValues(values, "identifier", line) != 1)
            continue;
        const std::string name = values[0];
        const SubstanceInput* input = FindSubstanceInput(name);
        if (input == nullptr || name == "$normalformat" || name == "$outputsize")
            continue;

        int type = 0;
        // The count is checked first, so values[0] exists when it is read. The type must equal the
        // input's own, which keeps a preset made for another material from writing mismatched
        // values.
        if (ProceduralPreset_parseValues(values, "type", line) != 1 || !ReadPresetInteger(values[0], type) ||
            type == kSubstanceInputImage || type != input->internalType)
            continue;

        const int components = GetSubstanceInputComponentCount(type);
        if (components == 0 || ProceduralPreset_parseValues(values, "value", line) != (uint32_t)components)
            continue;
        Vector4f vector(0.0f, 0.0f, 0.0f, 0.0f);
        // Text that is not a number reads as 0.
        for (int i = 0; i < components; ++i)
            vector[i] = (float)atof(values[i].c_str());
        SetSubstanceVector(name, vector);
    }
    // Rebuilds once after all inputs are set, even if no line matched.
    RebuildTextures();
    return true;
}
