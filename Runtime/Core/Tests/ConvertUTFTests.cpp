/*
 * Checks UTF-8 to UTF-16 conversion and back at two levels: the core routines, judged by their
 * result code and by where they leave the source and target pointers, and the wrappers, judged by
 * their bool and exact output. For the wrappers, a UTF-8 sequence cut off at the end still
 * succeeds and keeps the units before it, while an illegal one fails with no output. The two
 * directions are not inverses: a four-byte sequence becomes the single unit 0xFFFD, yet a
 * surrogate pair becomes four bytes.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Strings/ConvertUTF.h"

#include <string>
#include <vector>

namespace
{
struct Converted
{
    // The wrapper's return value; it is also true when the input ends inside a sequence.
    bool ok;
    std::vector<UTF16> units;
};

// No UTF-8 sequence yields more units than it has bytes, so the buffer holds one unit per byte
// plus a guard unit at the end. For "Hi!" that is four units, and index 3 must still be 0xEEEE
// afterwards.
Converted Convert(const std::string& bytes)
{
    std::vector<UTF16> buffer(bytes.size() + 1, 0xEEEE);
    // The converter has to set the length on failure too: it ends the range copied below, and -1
    // would put that end before the beginning.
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
    // Literals with a zero inside need the explicit size, since std::string would otherwise stop
    // at the zero. The illegal rows sit close to the limits: ED A0 80 would decode to the
    // surrogate D800, and F4 90 80 80 to 0x110000, one past the last code point.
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
        {"ED before an ASCII byte", std::string("\xED\x00\x80", 3), false, {}},
        {"F4 before an ASCII byte", "\xF4\x7F\x80\x80", false, {}},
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
    // One single-byte character, one complete two-byte sequence, then a three-byte sequence that
    // lacks its last byte.
    const UTF8 bytes[] = {'a', 0xC3, 0xA9, 0xE2, 0x82};
    UTF16 out[8];
    const UTF8* source = bytes;
    UTF16* target = out;
    // A null target end sets no limit here: both complete characters are written and the result is
    // about the source, not the target.
    EXPECT_EQ(sourceExhausted, ConvertUTF8toUTF16(&source, bytes + 5, &target, nullptr, strictConversion));
    EXPECT_EQ(bytes + 3, source); // at the lead byte of the cut sequence
    EXPECT_EQ(out + 2, target);

    const UTF8 illegal[] = {'a', 0x80, 'b'};
    source = illegal;
    target = out;
    EXPECT_EQ(sourceIllegal, ConvertUTF8toUTF16(&source, illegal + 3, &target, out + 8, strictConversion));
    // The letter before it has been consumed; the source rests on the offending byte itself.
    EXPECT_EQ(illegal + 1, source);

    // A bounded target stops before overflowing.
    const UTF8 three[] = {'x', 'y', 'z'};
    source = three;
    target = out;
    EXPECT_EQ(targetExhausted, ConvertUTF8toUTF16(&source, three + 3, &target, out + 2, strictConversion));
    EXPECT_EQ(out + 2, target);
    // The character that found no room is not consumed, so source and target agree: two read, two
    // written.
    EXPECT_EQ(three + 2, source);
}

TEST(ConvertUTF8toUTF16, ArrayWrappersResizeToTheUnitsWritten)
{
    struct Case { const char* name; std::string bytes; bool ok; std::vector<UTF16> units; };
    const Case cases[] = {
        {"mixed with a character beyond the basic plane", "a\xC3\xA9\xE2\x82\xAC\xF0\x90\x8D\x88", true,
         {0x61, 0xE9, 0x20AC, 0xFFFD}},
        {"cut four-byte sequence", "A\xF0\x9F\x98", true, {0x41}},
        {"illegal", "\xC0\x80", false, {}},
        {"empty", "", true, {}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<UTF16> fromBytes;
        EXPECT_EQ(c.ok, ConvertUTF8toUTF16(c.bytes.data(), static_cast<int>(c.bytes.size()), fromBytes)) << c.name;
        EXPECT_EQ(c.units, std::vector<UTF16>(fromBytes.begin(), fromBytes.end())) << c.name;

        dynamic_array<UTF16> fromString;
        // Starting with three old units shows that each case replaces the contents, even when the
        // result is empty or the input illegal.
        fromString.resize_initialized(3, 0x7777);
        EXPECT_EQ(c.ok, ConvertUTF8toUTF16(c.bytes, fromString)) << c.name;
        EXPECT_EQ(c.units, std::vector<UTF16>(fromString.begin(), fromString.end())) << c.name;
    }

    dynamic_array<UTF16> negative;
    negative.resize_initialized(2, 1);
    // A negative length counts as empty input: the call succeeds and the two old units are
    // removed.
    EXPECT_TRUE(ConvertUTF8toUTF16("abc", -1, negative));
    EXPECT_EQ(0u, negative.size());
}

TEST(ConvertUTF16toUTF8, WrapperCases)
{
    struct Case { const char* name; std::vector<UTF16> units; bool ok; std::string bytes; };
    // A pair is combined first: D834 DD1E gives 0x10000 + (0x34 << 10) + 0x11E = 0x1D11E, hence
    // four bytes. The wrappers encode a surrogate without a partner as three bytes of its own, so
    // D800 becomes ED A0 80, which the opposite direction rejects as illegal.
    const Case cases[] = {
        {"empty", {}, true, ""},
        {"ascii", {'H', 'i'}, true, "Hi"},
        {"surrogate pair", {0xD834, 0xDD1E}, true, "\xF0\x9D\x84\x9E"},
        {"smiley pair", {0xD83D, 0xDE00}, true, "\xF0\x9F\x98\x80"},
        {"last two-byte", {0x07FF}, true, "\xDF\xBF"},
        {"first three-byte", {0x0800}, true, "\xE0\xA0\x80"},
        {"high surrogate before a letter", {0xD800, 0x0041}, true, "\xED\xA0\x80\x41"},
        {"lone high surrogate at the end", {0xDBFF}, true, "\xED\xAF\xBF"},
        {"lone high surrogate D83D", {0xD83D}, true, "\xED\xA0\xBD"},
        {"lone low surrogate", {0xDFFF}, true, "\xED\xBF\xBF"},
        {"lone low surrogate DE00", {0xDE00}, true, "\xED\xB8\x80"},
        {"embedded zero", {'a', 0, 'b'}, true, std::string("a\0b", 3)},
    };
    for (const Case& c : cases)
    {
        std::string out = "stale";
        EXPECT_EQ(c.ok, ConvertUTF16toUTF8(c.units.data(), static_cast<int>(c.units.size()), out)) << c.name;
        EXPECT_EQ(c.bytes, out) << c.name;

        dynamic_array<UTF16> array;
        for (UTF16 u : c.units)
            array.push_back(u);
        std::string fromArray = "stale";
        EXPECT_EQ(c.ok, ConvertUTF16toUTF8(array, fromArray)) << c.name;
        EXPECT_EQ(c.bytes, fromArray) << c.name;

        // Four bytes per unit is more than needed, as a lone unit takes at most three and a pair
        // takes four for two units. The extra byte is the guard; with no units it is the whole
        // buffer.
        std::vector<char> buffer(4 * c.units.size() + 1, '#');
        int length = -1;
        EXPECT_EQ(c.ok, ConvertUTF16toUTF8(c.units.data(), static_cast<int>(c.units.size()), buffer.data(), length))
            << c.name;
        // Building the string from the reported length keeps an embedded zero and catches a wrong
        // count.
        EXPECT_EQ(c.bytes, std::string(buffer.data(), static_cast<size_t>(length))) << c.name;
        EXPECT_EQ('#', buffer.back()) << c.name << ": wrote past 4 bytes per unit";
    }
}

TEST(ConvertUTF16toUTF8, BadLengths)
{
    const UTF16 units[] = {'a'};
    std::string out = "stale";
    EXPECT_TRUE(ConvertUTF16toUTF8(units, -3, out));
    EXPECT_EQ("", out);

    // An output of more than 2^31 bytes cannot be counted: refused before reading.
    char buffer[4];
    int length = -1;
    // At four bytes per unit this asks for 0x80000000 bytes, one more than an int can hold. The
    // array has a single element, so reading on would run past it.
    EXPECT_FALSE(ConvertUTF16toUTF8(units, 0x20000000, buffer, length));
    EXPECT_EQ(0, length);
    // The string overload has to refuse as well; in 32 bits this count times four would wrap to
    // 0xFFFFFFFC.
    EXPECT_FALSE(ConvertUTF16toUTF8(units, 0x7FFFFFFF, out));
    EXPECT_EQ("", out);
}

TEST(ConvertUTF16toUTF8, CoreRoutineInStrictMode)
{
    UTF8 out[8] = {};
    {
        // The wrappers accept these same units; strict mode stops at the high surrogate because no
        // low one follows, with nothing read or written.
        const UTF16 units[] = {0xD800, 0x0041};
        const UTF16* source = units;
        UTF8* target = out;
        EXPECT_EQ(sourceIllegal, ConvertUTF16toUTF8(&source, units + 2, &target, out + 8, strictConversion));
        EXPECT_EQ(units, source);
        EXPECT_EQ(out, target);
    }
    {
        const UTF16 units[] = {'x', 0xDFFF};
        const UTF16* source = units;
        UTF8* target = out;
        EXPECT_EQ(sourceIllegal, ConvertUTF16toUTF8(&source, units + 2, &target, out + 8, strictConversion));
        // The letter has been converted, so both pointers moved by one and the source rests on the
        // lone low surrogate.
        EXPECT_EQ(units + 1, source);
        EXPECT_EQ(out + 1, target);
    }
    {
        // This unit needs three bytes and the target offers two. No partial sequence may be
        // written, so both pointers stay where they were.
        const UTF16 units[] = {0x20AC};
        const UTF16* source = units;
        UTF8* target = out;
        EXPECT_EQ(targetExhausted, ConvertUTF16toUTF8(&source, units + 1, &target, out + 2, strictConversion));
        EXPECT_EQ(units, source);
        EXPECT_EQ(out, target);
    }
    {
        // A high surrogate that ends the source is written in strict mode too.
        const UTF16 units[] = {0xD83D};
        const UTF16* source = units;
        UTF8* target = out;
        EXPECT_EQ(conversionOK, ConvertUTF16toUTF8(&source, units + 1, &target, out + 8, strictConversion));
        EXPECT_EQ(out + 3, target);
    }
}
