/*
 * Checks UTF16String, which holds a text pointer, a length in 16-bit units and an owns flag,
 * through conversion from UTF-8, copying and taking over a buffer. Units turns a string into a
 * vector, so that contents are compared rather than pointers, while text and owns are checked
 * separately to show who holds the memory.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Strings/UTF16String.h"

#include <vector>

namespace
{
// A null text with length 0 gives an empty vector, so strings without a buffer can be passed as
// well.
std::vector<uint16_t> Units(const UTF16String& s)
{
    return std::vector<uint16_t>(s.text, s.text + s.length);
}
}

TEST(UTF16String, ConvertsFromUTF8)
{
    UTF16String s("A\xC3\xA9\xE2\x82\xAC");
    EXPECT_TRUE(s.owns);
    // Sequences of one, two and three bytes each give one unit: C3 A9 is (3 << 6) | 0x29 = 0xE9.
    EXPECT_EQ((std::vector<uint16_t>{0x41, 0xE9, 0x20AC}), Units(s));

    UTF16String empty("");
    EXPECT_EQ(nullptr, empty.text);
    EXPECT_EQ(0, empty.length);
    EXPECT_FALSE(empty.owns);

    // C0 80 is an overlong form of zero, which UTF-8 forbids. Nothing is converted, yet the string
    // still owns a buffer.
    UTF16String invalid("\xC0\x80");
    EXPECT_EQ(0, invalid.length);
    EXPECT_TRUE(invalid.owns);
}

TEST(UTF16String, UTF8ToUTF16StringAlwaysGivesAnOwnedText)
{
    UTF16String out("old");
    UTF8ToUTF16String("\xC3\xA9", out); // one character written with two bytes
    EXPECT_EQ(1, out.length);
    EXPECT_EQ(0xE9, out.text[0]);
    EXPECT_TRUE(out.owns);

    UTF8ToUTF16String("\xFF\xFE", out); // not UTF-8
    EXPECT_EQ(0, out.length);
    EXPECT_TRUE(out.owns);

    UTF8ToUTF16String("", out);
    EXPECT_EQ(nullptr, out.text);
    EXPECT_EQ(0, out.length);
    EXPECT_TRUE(out.owns);
}

TEST(UTF16String, CopiesOwnTheirText)
{
    UTF16String original("copy me");
    UTF16String copy(original);
    EXPECT_TRUE(copy.owns);
    // Different addresses with equal units show that the copy has its own buffer.
    EXPECT_NE(original.text, copy.text);
    EXPECT_EQ(Units(original), Units(copy));

    UTF16String assigned("x");
    assigned = original;
    EXPECT_EQ(Units(original), Units(assigned));
    const UTF16String& self = assigned; // a reference, so the self-assignment reads as meant
    assigned = self; // self-assignment keeps the text
    EXPECT_EQ(Units(original), Units(assigned));

    UTF16String empty;
    UTF16String emptyCopy(empty);
    EXPECT_EQ(nullptr, emptyCopy.text);
    EXPECT_FALSE(emptyCopy.owns);

    EXPECT_TRUE(empty.InitFromCharPointer("abc"));
    EXPECT_EQ(3, empty.length);
    EXPECT_FALSE(empty.InitFromCharPointer("")); // the earlier buffer is released, not leaked
    EXPECT_EQ(0, empty.length);
}

TEST(UTF16String, TakesOverPreallocatedBuffers)
{
    // The argument counts bytes: 6 bytes hold three units.
    uint16_t* buffer = static_cast<uint16_t*>(AllocateUTF16Memory(6));
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(buffer) % 16);
    buffer[0] = 'a';
    buffer[1] = 'b';
    buffer[2] = 'c';

    UTF16String s("replaced");
    // The length counts units, so it is 3 here and not 6. The string adopts this very pointer, and
    // the test must not release the buffer afterwards.
    UTF16String_TakeOverPreAllocatedUTF16Bytes(&s, buffer, 3);
    EXPECT_EQ(buffer, s.text);
    EXPECT_EQ(3, s.length);
    EXPECT_TRUE(s.owns);
    EXPECT_EQ(nullptr, AllocateUTF16Memory(-1));
}
