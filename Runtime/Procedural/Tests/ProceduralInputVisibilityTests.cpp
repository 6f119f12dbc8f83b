/*
 * Evaluates visibleIf conditions through a material and checks both the answer and the exact text
 * logged. Evaluate() stores a condition in the input named subject and asks whether that input is
 * visible, while a LogCapture owned by the test collects the messages. The central table holds the
 * grammar, the arithmetic and the error cases; in it, a condition that logs an error leaves the
 * input visible. The remaining tests cover message length, values that change between calls,
 * unknown names and very deep nesting.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Procedural/ProceduralInputVisibility.h"
#include "Runtime/Procedural/Tests/ProceduralSystemTestSupport.h"

namespace
{
using namespace proceduraltests;

const char* const kVisibilityPrefix = "ProceduralInput VisibleIf evaluator error: ";
// This message ends with the part of the condition that couldn't be read, so the table appends the
// expected remainder: "truex" leaves "x".
const std::string kUnrecognizedToken = std::string(kVisibilityPrefix) + "unrecognized token at the end of the visibleIf expression: ";
const std::string kNotEnoughOperands = std::string(kVisibilityPrefix) + "not enough operands during RPN evaluation.";
const std::string kTooManyOperands = std::string(kVisibilityPrefix) + "too many operands left in the stack at the end of RPN evaluation.";
const std::string kMismatched = std::string(kVisibilityPrefix) + "mismatched parentheses.";
const std::string kUnrecognizedOperand = std::string(kVisibilityPrefix) + "unrecognized operand during RPN evaluation.";

/// A logged message without the line feed the log adds.
std::string LoggedText(const LogCapture& log, size_t index)
{
    // The index must be below the number of captured messages; it isn't checked here.
    std::string text = log.Messages()[index].first;
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

class ProceduralInputVisibilityTest : public ProceduralSystemTest
{
protected:
    /// mode (one component, 2), tint (four components), enabled (a boolean, 0)
    /// and subject, the input whose condition is evaluated.
    ProceduralMaterial* NewVisibilityMaterial()
    {
        ProceduralMaterial* material = NewMaterial(NewArchive(CheckerPackage({"Tiles"})), {NewOutputTexture()}, kProceduralDoNothing, {});
        auto add = [&](const char* name, int type, int internalType, float a, float b, float c, float d) {
            // The fields not set here keep their defaults. The new input is added behind those the
            // material already has.
            SubstanceInput input;
            input.name = name;
            input.type = type;
            input.internalType = internalType;
            input.value.scalar[0] = a;
            input.value.scalar[1] = b;
            input.value.scalar[2] = c;
            input.value.scalar[3] = d;
            material->GetSubstanceInputs().push_back(input);
        };
        add("mode", 1, kSubstanceInputFloat1, 2.0f, 0.0f, 0.0f, 0.0f);
        // The four values differ, so input.tint.w == 1 holds for the last component only.
        add("tint", 1, kSubstanceInputFloat4, 0.25f, 0.5f, 0.75f, 1.0f);
        add("enabled", kSubstancePropertyBoolean, kSubstanceInputInteger, 0.0f, 0.0f, 0.0f, 0.0f);
        add("subject", 1, kSubstanceInputFloat1, 0.0f, 0.0f, 0.0f, 0.0f);
        return material;
    }

    /// The answer for condition, with what it logged.
    bool Evaluate(ProceduralMaterial* material, const std::string& condition, LogCapture& log)
    {
        material->FindSubstanceInput("subject")->visibleIf = condition.c_str();
        (void)log;
        // The condition is evaluated inside this call, so the caller's LogCapture has to exist
        // before it. Taking it as a parameter makes sure of that.
        return material->IsProceduralInputVisible("subject");
    }
};

TEST_F(ProceduralInputVisibilityTest, ConditionsAnswerAndLogAsWritten)
{
    // The expected remainder for the unquoted form is "aaa": 127 of the 130 characters are taken
    // as the name and three are left over.
    const std::string longName(130, 'a');
    // Operators of equal rank go from left to right, and a comparison yields 1 or 0: "3 > 2 > 1"
    // becomes 1 > 1 and is false, "2 == 2 == 2" becomes 1 == 2. The final value hides the input
    // only when it equals zero, so the NaN of "0/0" shows it. An unknown input behaves as a
    // nonzero value, which is why "!input.nothere" and "input.nothere == 0" are both false.
    const struct { std::string condition; bool visible; std::string logged; } cases[] = {
        {"", true, ""}, {"   \t ", true, ""}, {"()", true, ""},
        {"true", true, ""}, {"false", false, ""},
        {"TRUE", true, kUnrecognizedToken + "TRUE"}, {"truex", true, kUnrecognizedToken + "x"},
        {"0", false, ""}, {"0.0", false, ""}, {"-0", false, ""}, {"1", true, ""}, {".5", true, ""}, {"1e-3", true, ""},
        {"0/0", true, ""}, {"1/0 > 100", true, ""}, {"0/0 == 0/0", false, ""}, {"0/0 != 0/0", true, ""},
        {"1 + 2 * 3 == 7", true, ""}, {"(1 + 2) * 3 == 9", true, ""}, {"[1 + 2] * 3 == 9", true, ""},
        {"2 - 3 - 4 == -5", true, ""}, {"8 / 2 / 2 == 2", true, ""},
        {"1--1 == 2", true, ""}, {"2 * -3 == -6", true, ""}, {"-(-1) == 1", true, ""},
        {"3 > 2 > 1", false, ""}, {"1 == 1 == 1", true, ""}, {"2 == 2 == 2", false, ""},
        {"2 && 0", false, ""}, {"0 || 0.5", true, ""}, {"true == 1", true, ""}, {"!false", true, ""},
        {"!!true", true, kNotEnoughOperands}, {"- -1", true, kNotEnoughOperands},
        {"1 2", true, kTooManyOperands}, {"1 +", true, kNotEnoughOperands},
        {"1 + 2)", true, kMismatched}, {")", true, kMismatched},
        {"input.mode == 2", true, ""}, {"input[\"mode\"] == 2", true, ""}, {"input.mode.x == 2", true, ""},
        {"input.mode.y == 2", true, std::string(kVisibilityPrefix) + "component y does not exist for input mode."},
        {"input.tint.w == 1 && input.tint.y < 0.6", true, ""},
        {"input.tint .y", true, kUnrecognizedToken + " .y"},
        {"input.enabled", false, ""}, {"!input.enabled", true, ""}, {"input.enabled == 0", true, ""},
        {"input.enabled.y", true, std::string(kVisibilityPrefix) + "component y does not exist for input enabled."},
        {"input.nothere", true, ""}, {"!input.nothere", false, ""}, {"input.nothere == 0", false, ""},
        {"input.nothere.x", true, kUnrecognizedToken + ".x"},
        {"input. mode == 2", true, kUnrecognizedToken + "input. mode == 2"},
        // The library's number conversion, with its special and hexadecimal forms.
        {"nan", true, ""}, {"0x10 == 16", true, ""}, {"inf > 1000", true, ""}, {"1e == 1", true, ""},
        {"input." + longName, true, kUnrecognizedToken + "aaa"},
        {"input[\"" + longName + "\"]", true, kUnrecognizedToken + "nput[\"" + longName + "\"]"},
        {"input[\"mode\"", true, kUnrecognizedToken + "nput[\"mode\""},
        {"(1", true, kUnrecognizedOperand},
        {"((((((((((1))))))))))", true, ""},
        {"=", true, kUnrecognizedToken + "="},
    };
    for (const auto& c : cases)
    {
        // A new material and a new log for each case keep the count of messages free of earlier
        // conditions.
        ProceduralMaterial* material = NewVisibilityMaterial();
        LogCapture log;
        EXPECT_EQ(c.visible, Evaluate(material, c.condition, log)) << "«" << c.condition << "»";
        if (c.logged.empty())
        {
            // The streamed text is built only when the check fails, so LoggedText() isn't called
            // with index 0 on an empty log.
            EXPECT_TRUE(log.Messages().empty()) << "«" << c.condition << "» logged " << LoggedText(log, 0);
        }
        else
        {
            // An ASSERT, because the next two lines read message 0. A failure here ends the test,
            // and later cases don't run.
            ASSERT_EQ(1u, log.Messages().size()) << "«" << c.condition << "»";
            EXPECT_EQ(c.logged, LoggedText(log, 0)) << "«" << c.condition << "»";
            EXPECT_EQ(1, log.Messages()[0].second) << "«" << c.condition << "»";
        }
    }
}

TEST_F(ProceduralInputVisibilityTest, LongMessagesAreCutAndNothingIsKeptBetweenCalls)
{
    ProceduralMaterial* material = NewVisibilityMaterial();
    LogCapture log;
    // The prefix and 2000 characters don't fit in one message. The text without its line feed must
    // be exactly 1022 long and still begin with the prefix, so it is the end that is cut.
    EXPECT_TRUE(Evaluate(material, std::string(2000, '#'), log));
    ASSERT_EQ(1u, log.Messages().size());
    EXPECT_EQ(1022u, LoggedText(log, 0).size());
    EXPECT_EQ(0u, LoggedText(log, 0).find(kUnrecognizedToken + "###"));

    // The same faulty condition twice must log twice: the second call neither skips a repeated
    // message nor trips over operands left by the first.
    EXPECT_TRUE(Evaluate(material, "1 2", log));
    EXPECT_TRUE(Evaluate(material, "1 2", log));
    EXPECT_EQ(2, log.Count(kTooManyOperands));
}

TEST_F(ProceduralInputVisibilityTest, ValuesAreReadAtEachCallAndUnknownNamesAreVisible)
{
    ProceduralMaterial* material = NewVisibilityMaterial();
    LogCapture log;
    EXPECT_TRUE(Evaluate(material, "input.mode > 1", log));
    // The value changes while the condition stays as it was, and 0.5 > 1 turns the answer around,
    // so no earlier result is reused.
    material->FindSubstanceInput("mode")->value.scalar[0] = 0.5f;
    EXPECT_FALSE(material->IsProceduralInputVisible("subject"));
    // NaN is unequal to zero, so even a boolean input holding it counts as true.
    material->FindSubstanceInput("enabled")->value.scalar[0] = std::nanf("");
    EXPECT_TRUE(Evaluate(material, "input.enabled", log));

    // An unknown name and a null material both answer visible, and neither logs anything.
    EXPECT_TRUE(material->IsProceduralInputVisible("nothere"));
    EXPECT_TRUE(IsProceduralInputVisible(nullptr, OrvelStr("subject")));
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(ProceduralInputVisibilityTest, DeepNestingOnlyCostsTime)
{
    ProceduralMaterial* material = NewVisibilityMaterial();
    LogCapture log;
    // Parsing that recursed once per parenthesis would go 20000 levels deep and could exhaust the
    // call stack.
    EXPECT_TRUE(Evaluate(material, std::string(20000, '(') + "1" + std::string(20000, ')'), log));
    // Chained "!" fails as "!!true" does in the table. Since an even number of negations of 1
    // would be true as well, it is the logged message that proves the error path.
    EXPECT_TRUE(Evaluate(material, std::string(20000, '!') + "1", log));
    EXPECT_EQ(1, log.Count(kNotEnoughOperands));
}
} // namespace
