/*
 * Strings are carried between C++ and the managed runtime and back, and the limits of each
 * conversion are checked: the ASCII fast path, the cut of formatted text, and null or malformed
 * input. A running count of conversions done by the runtime tells which path was taken. Boxed
 * integers and booleans are checked for strict type matching.
 */
#include <gtest/gtest.h>

#include <string>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"

TEST(ScriptingStrings, ConvertWithTheAsciiFastPathUpTo256Units)
{
    EXPECT_EQ("", MonoStringToCpp(nullptr));
    struct Case
    {
        std::string text;
        bool runtimeCall;
    };
    // 256 units still take the fast path and 257 do not. The accented text is short but not ASCII,
    // so it needs the runtime too.
    const Case cases[] = {
        {"", false},
        {std::string(256, 'a'), false},
        {std::string(257, 'b'), true},
        {"caf\xC3\xA9", true},
    };
    for (const Case& c : cases)
    {
        MonoString* managed = MonoStringNew(c.text);
        // The count is never reset here, so the difference is compared; it is read after the
        // string is made, so that only the conversion back is measured.
        const uint64_t before = MonoStringRuntimeConversionCount();
        EXPECT_EQ(c.text, MonoStringToCpp(managed)) << c.text.size();
        EXPECT_EQ(c.runtimeCall ? 1u : 0u, MonoStringRuntimeConversionCount() - before) << c.text.size();
    }
}

TEST(ScriptingStrings, ConstructorsNeverGiveNull)
{
    EXPECT_EQ(0, GetMonoStringLength(MonoStringNew(static_cast<const char*>(nullptr))));
    EXPECT_EQ(0, GetMonoStringLength(MonoStringNew("\xFF\xFE"))); // not UTF-8
    EXPECT_EQ(0, GetMonoStringLength(MonoStringNewUTF16(nullptr)));
    EXPECT_EQ(3, GetMonoStringLength(MonoStringNewLength("abcdef", 3)));
    EXPECT_EQ("\xE2\x82\xAC", MonoStringToCpp(scripting_string_new(L"\u20AC")));
    // An int array is passed as a plain object: the checked form gives an empty string for
    // something that is not a string.
    EXPECT_EQ("", MonoStringToCppChecked(reinterpret_cast<MonoObject*>(scripting_array_new(mono_get_int32_class(), 4, 2))));
    EXPECT_EQ("x", MonoStringToCppChecked(reinterpret_cast<MonoObject*>(MonoStringNew("x"))));
}

TEST(ScriptingStrings, FormatIsCutAt5120Bytes)
{
    const std::string longText(6000, 'z');
    MonoString* formatted = MonoStringFormat("%s!", longText.c_str());
    // One of the 5,120 bytes is the terminator, which leaves 5,119 characters; the '!' is cut off
    // too.
    EXPECT_EQ(5119, GetMonoStringLength(formatted));
    EXPECT_EQ("n=5", MonoStringToCpp(MonoStringFormat("n=%d", 5)));
}

TEST(ScriptingStrings, AsciiHelpers)
{
    const uint16_t units[] = {'o', 'k', 0xE9, 'x'};
    char out[4] = {0, 0, 0, 0};
    EXPECT_TRUE(IsUtf16InAsciiRange(units, 0));
    EXPECT_TRUE(IsUtf16InAsciiRange(units, 2));
    EXPECT_FALSE(IsUtf16InAsciiRange(units, 3));
    // Fails at 0xE9, but the two units before it are already written, so false does not mean that
    // out is unchanged.
    EXPECT_FALSE(FastTestAndConvertUtf16ToAscii(out, units, 4));
    EXPECT_EQ('o', out[0]);
    EXPECT_EQ('k', out[1]);
    fastUtf16ToAscii(out, units, 4);
    EXPECT_EQ((char)0xE9, out[2]);
    EXPECT_EQ('x', out[3]);
}

TEST(ScriptingValues, BoxedValuesConvertOnlyFromTheirOwnType)
{
    int64_t wide = 5;
    int32_t narrow = 5;
    mono_bool yes = 1;
    MonoObject* boxedWide = mono_value_box(mono_domain_get(), mono_get_int64_class(), &wide);
    MonoObject* boxedInt = mono_value_box(mono_domain_get(), mono_get_int32_class(), &narrow);
    MonoObject* boxedBool = mono_value_box(mono_domain_get(), mono_get_boolean_class(), &yes);
    // The box holds 5 as a 64-bit value, and it is refused rather than narrowed. A result of -1
    // therefore cannot be told from a boxed -1.
    EXPECT_EQ(-1, MonoObjectToInt(boxedWide));
    EXPECT_EQ(-1, MonoObjectToInt(nullptr));
    EXPECT_EQ(5, MonoObjectToInt(boxedInt));
    EXPECT_FALSE(MonoObjectToBool(boxedInt));
    EXPECT_FALSE(MonoObjectToBool(nullptr));
    EXPECT_TRUE(MonoObjectToBool(boxedBool));
}
