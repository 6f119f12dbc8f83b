#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Procedural/ProceduralPreset.h"
#include "Runtime/Procedural/Tests/ProceduralSystemTestSupport.h"

namespace
{
using namespace proceduraltests;

const char* const kPresetHead = "<sbspresets formatversion=\"1.0\" count=\"1\">\n";
const char* const kPresetTail = " </sbspreset>\n</sbspresets>\n";

class ProceduralPresetTest : public ProceduralSystemTest
{
protected:
    /// Rock: tint (four floats), mode (an integer), the output size and grain (an image).
    ProceduralMaterial* NewRock()
    {
        ProceduralMaterial* material = NewMaterial(NewArchive(CheckerPackage({"Tiles"})), {NewOutputTexture()}, kProceduralDoNothing,
                                                   {{"tint", 3, 11, {0.25f, 0.5f, 0.75f, 1.0f}},
                                                    {"mode", 4, 12, {2.9f, 0.0f, 0.0f, 0.0f}},
                                                    {"$outputsize", 8, 13, {9.0f, 8.0f, 0.0f, 0.0f}},
                                                    {"grain", 5, 14, {0.0f, 0.0f, 0.0f, 0.0f}}});
        material->SetName("Rock");
        return material;
    }

    static std::string InputLine(const std::string& attributes) { return " <presetinput " + attributes + "/>\n"; }

    static std::vector<float> Scalars(const ProceduralMaterial* material, const char* name)
    {
        const SubstanceInput* input = material->FindSubstanceInput(name);
        return std::vector<float>(input->value.scalar, input->value.scalar + 4);
    }
};

TEST_F(ProceduralPresetTest, WrittenTextHoldsEveryInputOnItsOwnLine)
{
    ProceduralMaterial* rock = NewRock();
    EXPECT_EQ(std::string(kPresetHead) +
                  " <sbspreset pkgurl=\"pkg://Rock/Rock\" description=\"Exported from Orvel\" label=\"orvel\">\n"
                  " <presetinput identifier=\"tint\" uid=\"11\" type=\"3\" value=\"0.250000,0.500000,0.750000,1.000000\"/>\n"
                  " <presetinput identifier=\"mode\" uid=\"12\" type=\"4\" value=\"2\"/>\n"
                  " <presetinput identifier=\"$outputsize\" uid=\"13\" type=\"8\" value=\"9,8\"/>\n"
                  " <presetinput identifier=\"grain\" uid=\"14\" type=\"5\" value=\"\"/>\n" +
                  kPresetTail,
              rock->GetPreset());

    rock->GetSubstanceInputs().clear();
    EXPECT_EQ(std::string(kPresetHead) + " <sbspreset pkgurl=\"pkg://Rock/Rock\" description=\"Exported from Orvel\" label=\"orvel\">\n" +
                  kPresetTail,
              rock->GetPreset());
}

TEST_F(ProceduralPresetTest, AttributeValuesAreSplitAtCommasUpToTheClosingQuote)
{
    const struct { const char* key; const char* line; std::vector<std::string> values; } cases[] = {
        {"value", "value=\"1,,2\"", {"1", "", "2"}},
        {"value", "value=\"1,2,\"", {"1", "2"}},
        {"value", "value=\"1,2", {"1", "2"}},
        {"value", "value=\"\"", {}},
        {"value", "value =\"1\"", {}},
        {"value", "value=1", {}},
        {"value", "value=\"", {}},
        {"type", "identifier=\"grain_type\" type=\"4\"", {}},
        {"type", "type=\"4\" type=\"5\"", {"4"}},
        {"uid", "identifier=\"a\"", {}},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> values = {"left over"};
        EXPECT_EQ(c.values.size(), ProceduralPreset_parseValues(values, c.key, c.line)) << c.line;
        EXPECT_EQ(c.values, values) << c.line;
    }
}

TEST_F(ProceduralPresetTest, TheWrittenTextAppliesBackWithItsRounding)
{
    ProceduralMaterial* rock = NewRock();
    rock->GetSubstanceInputs().push_back(rock->GetSubstanceInputs()[0]);
    rock->GetSubstanceInputs().back().name = "fine";
    rock->GetSubstanceInputs().back().internalType = kSubstanceInputFloat1;
    rock->GetSubstanceInputs().back().value.scalar[0] = 0.0000001f;
    const std::string preset = rock->GetPreset();
    rock->FindSubstanceInput("$outputsize")->value.scalar[0] = 7.0f;
    const int busy = rock->GetBusyCount();

    EXPECT_TRUE(rock->SetPreset(preset));
    EXPECT_EQ(busy + 1, rock->GetBusyCount());
    EXPECT_EQ(std::vector<float>({0.25f, 0.5f, 0.75f, 1.0f}), Scalars(rock, "tint"));
    EXPECT_EQ(2.0f, Scalars(rock, "mode")[0]);
    EXPECT_EQ(7.0f, Scalars(rock, "$outputsize")[0]);
    EXPECT_EQ(0.0f, Scalars(rock, "fine")[0]);
}

TEST_F(ProceduralPresetTest, OnlyWellFormedLinesOfKnownInputsApply)
{
    const struct { std::string text; bool taken; float tint0; float tint2; float mode; } cases[] = {
        {"<?xml version=\"1.0\"?>\n" + std::string(kPresetHead) + InputLine("identifier=\"mode\" type=\"4\" value=\"5\""), false, 0.25f, 0.75f, 2.9f},
        {"<sbspresets formatversion=\"1.0\">", true, 0.25f, 0.75f, 2.9f},
        {kPresetHead + InputLine("identifier=\"mode\" type=\"4\" value=\"5\""), true, 0.25f, 0.75f, 5.0f},
        {kPresetHead + InputLine("identifier=\"mode\" type=\"4\" value=\"5\"\r"), true, 0.25f, 0.75f, 5.0f},
        {kPresetHead + std::string(" </sbspreset>\n") + InputLine("identifier=\"mode\" type=\"4\" value=\"5\""), true, 0.25f, 0.75f, 2.9f},
        {kPresetHead + std::string("</sbspresets>\n") + InputLine("identifier=\"mode\" type=\"4\" value=\"5\""), true, 0.25f, 0.75f, 2.9f},
        {kPresetHead + InputLine("identifier=\"mode\" type=\"3\" value=\"5\""), true, 0.25f, 0.75f, 2.9f},
        {kPresetHead + InputLine("identifier=\"mode\" type=\"4\" value=\"5,6\""), true, 0.25f, 0.75f, 2.9f},
        {kPresetHead + InputLine("identifier=\"mode,tint\" type=\"4\" value=\"5\""), true, 0.25f, 0.75f, 2.9f},
        {kPresetHead + InputLine("identifier=\"other\" type=\"4\" value=\"5\""), true, 0.25f, 0.75f, 2.9f},
        {kPresetHead + InputLine("identifier=\"grain\" type=\"5\" value=\"\""), true, 0.25f, 0.75f, 2.9f},
        {kPresetHead + InputLine("identifier=\"tint\" type=\"3\" value=\"1,,0.5,0\"") + InputLine("identifier=\"mode\" type=\"4\" value=\"7\""),
         true, 1.0f, 0.5f, 7.0f},
        {kPresetHead + InputLine("identifier=\"tint\" type=\"3\" value=\"1,2,3\"") + "garbage\n" + InputLine("identifier=\"mode\" type=\"4\" value=\"x\""),
         true, 0.25f, 0.75f, 0.0f},
        {kPresetHead + InputLine("identifier=\"mode\" type=\"99999999999999\" value=\"5\""), true, 0.25f, 0.75f, 2.9f},
    };
    for (const auto& c : cases)
    {
        ProceduralMaterial* rock = NewRock();
        const int busy = rock->GetBusyCount();
        EXPECT_EQ(c.taken, rock->SetPreset(c.text)) << c.text;
        EXPECT_EQ(busy + (c.taken ? 1 : 0), rock->GetBusyCount()) << c.text;
        EXPECT_EQ(c.tint0, Scalars(rock, "tint")[0]) << c.text;
        EXPECT_EQ(c.tint2, Scalars(rock, "tint")[2]) << c.text;
        EXPECT_EQ(c.mode, Scalars(rock, "mode")[0]) << c.text;
    }
}

TEST_F(ProceduralPresetTest, MissingComponentsBecomeZeroAndBrokenMaterialsTakeNothing)
{
    ProceduralMaterial* rock = NewRock();
    rock->GetSubstanceInputs()[0].internalType = kSubstanceInputFloat2;
    EXPECT_TRUE(rock->SetPreset(kPresetHead + InputLine("identifier=\"tint\" type=\"1\" value=\"0.5,0.125,9\"")));
    EXPECT_EQ(std::vector<float>({0.25f, 0.5f, 0.75f, 1.0f}), Scalars(rock, "tint"));
    EXPECT_TRUE(rock->SetPreset(kPresetHead + InputLine("identifier=\"tint\" type=\"1\" value=\"0.5,0.125\"")));
    // The input keeps only its own two components of the vector.
    EXPECT_EQ(std::vector<float>({0.5f, 0.125f, 0.75f, 1.0f}), Scalars(rock, "tint"));

    ProceduralMaterial* broken = NewRock();
    broken->SetFlags(broken->GetFlags() | kProceduralBroken);
    broken->SetBusyCount(3);
    EXPECT_TRUE(broken->SetPreset(kPresetHead + InputLine("identifier=\"mode\" type=\"4\" value=\"5\"")));
    EXPECT_EQ(2.9f, Scalars(broken, "mode")[0]);
    // The rebuild request reaches the system, which ends a broken material's waits.
    EXPECT_EQ(0, broken->GetBusyCount());
}
TEST_F(ProceduralPresetTest, RangedInputsStayInRangeWhateverTheText)
{
    const struct { int internalType; const char* value; float stored; } cases[] = {
        {kSubstanceInputFloat1, "nan", 0.25f}, {kSubstanceInputFloat1, "inf", 0.75f}, {kSubstanceInputFloat1, "-1e40", 0.25f},
        {kSubstanceInputInteger, "nan", 1.0f}, {kSubstanceInputInteger, "1e40", 3.0f}, {kSubstanceInputInteger, "-1e40", 1.0f},
    };
    for (const auto& c : cases)
    {
        ProceduralMaterial* rock = NewRock();
        SubstanceInput& mode = *rock->FindSubstanceInput("mode");
        mode.internalType = c.internalType;
        mode.flags |= kSubstanceInputHasRange;
        mode.minimum = c.internalType == kSubstanceInputInteger ? 1.0f : 0.25f;
        mode.maximum = c.internalType == kSubstanceInputInteger ? 3.0f : 0.75f;
        const std::string line = "identifier=\"mode\" type=\"" + std::to_string(c.internalType) + "\" value=\"" + c.value + "\"";
        EXPECT_TRUE(rock->SetPreset(kPresetHead + InputLine(line)));
        EXPECT_EQ(c.stored, Scalars(rock, "mode")[0]) << c.internalType << " " << c.value;
    }
}
} // namespace
