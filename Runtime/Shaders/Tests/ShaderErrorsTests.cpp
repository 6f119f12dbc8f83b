/*
 * Checks how ShaderErrors orders, filters and logs its entries. The first two tests work on the
 * container alone, looking at its sorted, duplicate-free set. The last one goes through the
 * logging system: the fixture registers a callback that appends each logged message to a vector
 * shared by the whole file, LogErrors is called, and the test then reads the vector back. That
 * vector is cleared before each fixture test, so results don't leak from one to the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderErrors.h"

namespace
{
// The strings are copies, so an entry stays valid after the callback that filled it has returned.
struct LoggedEntry
{
    std::string text;
    std::string file;
    int line;
    int mode;
    int instanceID;
    int identifier;
};

std::vector<LoggedEntry> s_LoggedErrors;

// A null file name is stored as an empty string, because building a std::string from a null
// pointer is undefined.
void Record(const std::string& text, int, const char* file, int line, int mode, int instanceID, int identifier,
            CppLogCallback)
{
    s_LoggedErrors.push_back(LoggedEntry{text, file != nullptr ? file : "", line, mode, instanceID, identifier});
}

class ShaderErrorsLogTest : public ::testing::Test
{
protected:
    // The current stack trace type has to be read before it is replaced, since TearDown puts back
    // what was saved here.
    void SetUp() override
    {
        s_LoggedErrors.clear();
        m_SavedStackTraceType = GetStackTraceLogType();
        SetStackTraceLogType(kStackTraceLogNone);
        RegisterLogToConsole(Record);
    }
    void TearDown() override
    {
        UnregisterLogToConsole(Record);
        SetStackTraceLogType(m_SavedStackTraceType);
    }

    StackTraceLogType m_SavedStackTraceType;
};

// The defaults matter for ordering: secondaryNumber is part of the comparison, so two entries
// built here differ only in what the caller passes.
ShaderErrors::ShaderError Entry(const char* message, const char* file, int line, bool warning, const char* details = "")
{
    ShaderErrors::ShaderError error;
    error.message = message;
    error.messageDetails = details;
    error.file = file;
    error.secondaryNumber = -1;
    error.line = line;
    error.warning = warning;
    error.programError = false;
    return error;
}

TEST(ShaderErrors, OrderAndDuplicates)
{
    ShaderErrors errors;
    errors.AddShaderError("w", 3, true);
    errors.AddShaderError("e", 3, false);
    errors.AddShaderError("e", 3, false);
    errors.AddShaderError("b", 2, false);
    errors.AddShaderError("a", 3, false);
    errors.AddShaderError("e", 3, true); // a warning is not the same entry as an error
    ASSERT_EQ(5u, errors.GetErrors().size());
    std::vector<std::string> order;
    for (const ShaderErrors::ShaderError& error : errors.GetErrors())
        order.push_back(std::string(error.warning ? "w:" : "e:") + error.message.c_str());
    EXPECT_EQ((std::vector<std::string>{"e:b", "e:a", "e:e", "w:e", "w:w"}), order);

    ShaderErrors::ShaderError shorter = Entry("m", "ab", 1, false);
    ShaderErrors::ShaderError longer = Entry("m", "abc", 1, false);
    EXPECT_TRUE(shorter < longer);
    // With equal files the next difference decides: shorter keeps secondaryNumber -1, which sorts
    // before 0.
    longer.file = "ab";
    longer.secondaryNumber = 0;
    EXPECT_TRUE(shorter < longer);
}

TEST(ShaderErrors, ClearNonProgramErrorsAndHasErrors)
{
    ShaderErrors errors;
    EXPECT_FALSE(errors.HasErrors());
    errors.AddShaderError("warning only", 1, true);
    // Warnings don't count as errors, so a set holding just a warning still reports none.
    EXPECT_FALSE(errors.HasErrors());
    errors.AddShaderError("program", 2, false, true);
    errors.AddShaderError("parse", 3, false, false);
    EXPECT_TRUE(errors.HasErrors());
    errors.ClearNonProgramErrors();
    // Both the warning and the parse error go, as neither was added with the program flag.
    ASSERT_EQ(1u, errors.GetErrors().size());
    EXPECT_STREQ("program", errors.GetErrors().begin()->message.c_str());
    EXPECT_TRUE(errors.HasErrors());
}

TEST_F(ShaderErrorsLogTest, LogTextFileLineAndMode)
{
    ShaderErrors errors;
    errors.AddError(Entry("with file", "Lit.shader", 12, false, "more"));
    errors.AddShaderError("no file", 12, false);
    errors.AddShaderError("no line", 0, false);
    errors.AddShaderError("a warning", 7, true);
    errors.LogErrors("Custom/Lit", "Assets/Lit.shader", nullptr, 42);
    ASSERT_EQ(4u, s_LoggedErrors.size());

    // Set order: errors by file (none first), then line, then message; warnings last.
    EXPECT_EQ("Shader error in 'Custom/Lit': no line", s_LoggedErrors[0].text.substr(0, s_LoggedErrors[0].text.find('\n')));
    EXPECT_EQ("Assets/Lit.shader", s_LoggedErrors[0].file);
    EXPECT_EQ(0, s_LoggedErrors[0].line);
    EXPECT_NE(std::string::npos, s_LoggedErrors[1].text.find("Shader error in 'Custom/Lit': no file at line 12"));
    EXPECT_EQ("Assets/Lit.shader", s_LoggedErrors[1].file);
    // An entry with its own file shows it as file(line), and its details follow after an empty
    // line.
    EXPECT_NE(std::string::npos, s_LoggedErrors[2].text.find("Shader error in 'Custom/Lit': with file at Lit.shader(12)\n\nmore"));
    EXPECT_EQ("Lit.shader", s_LoggedErrors[2].file);
    EXPECT_EQ(12, s_LoggedErrors[2].line);
    EXPECT_NE(std::string::npos, s_LoggedErrors[3].text.find("Shader warning in 'Custom/Lit': a warning at line 7"));
    EXPECT_EQ("Assets/Lit.shader", s_LoggedErrors[3].file); // no file of its own
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(262212, s_LoggedErrors[i].mode);
    EXPECT_EQ(262276, s_LoggedErrors[3].mode);
    for (const LoggedEntry& entry : s_LoggedErrors)
    {
        // The one ID given to LogErrors arrives in both fields.
        EXPECT_EQ(42, entry.instanceID);
        EXPECT_EQ(42, entry.identifier);
    }
}
}
