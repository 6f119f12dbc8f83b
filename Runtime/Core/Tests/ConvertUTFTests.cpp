#include <gtest/gtest.h>

#include "Runtime/Core/Strings/ConvertUTF.h"

#include <string>
#include <vector>

namespace
{
struct Converted
{
    bool ok;
    std::vector<UTF16> units;
};

Converted Convert(const std::string& bytes)
{
    std::vector<UTF16> buffer(bytes.size() + 1, 0xEEEE);
    int length = -1;
    Converted c;
    c.ok = ConvertUTF8toUTF16(bytes.data(), static_cast<int>(bytes.size()), buffer.data(), length);
    c.units.assign(buffer.begin(), buffer.begin() + length);
    EXPECT_EQ(0xEEEE, buffer[bytes.size()]) << "wrote past one unit per byte";
    return c;
}
}

TEST(ConvertUTF8toUTF16, WrapperCases)
{
    struct Case { const char* name; std::string bytes; bool ok; std::vector<UTF16> units; };
    const Case cases[] = {
        {"empty", "", true, {}},
        {"ascii", "Hi!", true, {'H', 'i', '!'}},
        {"two-byte", "\xC3\xA9", true, {0x00E9}},
        {"three-byte", "\xE2\x82\xAC", true, {0x20AC}},
        {"beyond the basic plane", "\xF0\x9F\x98\x80", true, {0xFFFD}},
        {"encoded surrogate", "\xED\xA0\x80", false, {}},
        {"cut-off sequence", "A\xC3", true, {0x41}},
        {"overlong", "\xC0\x80", false, {}},
        {"lone continuation byte", "a\x80", false, {}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false, {}},
        {"five-byte lead", std::string("\xF8\x88\x80\x80\x80", 5), false, {}},
        {"embedded zero", std::string("a\0b", 3), true, {'a', 0, 'b'}},
    };
    for (const Case& c : cases)
    {
        const Converted result = Convert(c.bytes);
        EXPECT_EQ(c.ok, result.ok) << c.name;
        EXPECT_EQ(c.units, result.units) << c.name;
    }
}

TEST(ConvertUTF8toUTF16, CoreRoutineReportsWhereItStopped)
{
    const UTF8 bytes[] = {'a', 0xC3, 0xA9, 0xE2, 0x82};
    UTF16 out[8];
    const UTF8* source = bytes;
    UTF16* target = out;
    EXPECT_EQ(sourceExhausted, ConvertUTF8toUTF16(&source, bytes + 5, &target, nullptr, strictConversion));
    EXPECT_EQ(bytes + 3, source); // at the lead byte of the cut sequence
    EXPECT_EQ(out + 2, target);

    const UTF8 illegal[] = {'a', 0x80, 'b'};
    source = illegal;
    target = out;
    EXPECT_EQ(sourceIllegal, ConvertUTF8toUTF16(&source, illegal + 3, &target, out + 8, strictConversion));
    EXPECT_EQ(illegal + 1, source);

    // A bounded target stops before overflowing.
    const UTF8 three[] = {'x', 'y', 'z'};
    source = three;
    target = out;
    EXPECT_EQ(targetExhausted, ConvertUTF8toUTF16(&source, three + 3, &target, out + 2, strictConversion));
    EXPECT_EQ(out + 2, target);
    EXPECT_EQ(three + 2, source);
}
