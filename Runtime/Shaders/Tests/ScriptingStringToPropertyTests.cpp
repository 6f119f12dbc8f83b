// Shader property names given by scripts: read from their UTF-16 strings and
// interned as the same names the engine's own code uses.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/ScriptingStringToProperty.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

using Lumora::FastPropertyName;

namespace
{
/// A UTF-16 script string with the interface of the internal-call string.
struct TestScriptString
{
    bool null = false;
    std::u16string text;

    bool IsNull() const { return null; }
    int Length() const { return (int)text.size(); }
    const uint16_t* GetRawCharBuffer() const { return reinterpret_cast<const uint16_t*>(text.data()); }
    std::string AsUTF8() const
    {
        std::string out;
        for (char16_t c : text)
        {
            if (c < 0x80)
                out.push_back((char)c);
            else if (c < 0x800)
            {
                out.push_back((char)(0xC0 | (c >> 6)));
                out.push_back((char)(0x80 | (c & 0x3F)));
            }
            else
            {
                out.push_back((char)(0xE0 | (c >> 12)));
                out.push_back((char)(0x80 | ((c >> 6) & 0x3F)));
                out.push_back((char)(0x80 | (c & 0x3F)));
            }
        }
        return out;
    }
};

TEST(ScriptingStringToPropertyTests, NullShortLongAndNonAsciiNames)
{
    ShaderTests::EnsureShaderSystem();
    TestScriptString null;
    null.null = true;
    EXPECT_EQ(-1, ScriptingStringToPropertyOf(null));

    TestScriptString shortName{ false, u"_ScriptColor" };
    EXPECT_EQ(FastPropertyName("_ScriptColor").index, ScriptingStringToPropertyOf(shortName));

    // 300 characters take the UTF-8 path and intern the same name.
    const std::string longAscii = "_Long" + std::string(295, 'x');
    TestScriptString longName{ false, std::u16string(longAscii.begin(), longAscii.end()) };
    EXPECT_EQ(FastPropertyName(longAscii.c_str()).index, ScriptingStringToPropertyOf(longName));

    TestScriptString accented{ false, u"_Caf\u00e9" };
    EXPECT_EQ(FastPropertyName("_Caf\xc3\xa9").index, ScriptingStringToPropertyOf(accented));
}
}
