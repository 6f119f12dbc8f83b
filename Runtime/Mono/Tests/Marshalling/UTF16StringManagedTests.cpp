/*
 * UTF16String is checked in both directions against live managed strings. Borrowing points
 * straight at the managed characters without taking ownership, and making a managed string copies
 * text the other way. Empty and null sources end up as a null text pointer.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/MonoTypes/MonoString.h"

// UTF-16 strings meeting real managed strings (the runtime is started).

namespace
{
MonoString* MakeManaged(const std::vector<uint16_t>& units)
{
    std::vector<uint16_t> terminated(units);
    // The constructor gets no length, so it needs this zero to find the end; a zero among the
    // units would end the string early.
    terminated.push_back(0);
    return MonoStringNewUTF16(terminated.data());
}
}

TEST(UTF16String, BorrowsManagedCharactersInPlace)
{
    MonoString* managed = MakeManaged({'h', 'i', 0x263A});
    {
        UTF16String borrowed(managed);
        EXPECT_FALSE(borrowed.owns);
        EXPECT_EQ(GetMonoStringCharacters(managed), borrowed.text);
        EXPECT_EQ(3, borrowed.length);

        // Starts with text of its own, so borrowing has to replace that text and clear the owns
        // flag.
        UTF16String other("own");
        other.BorrowString(managed);
        EXPECT_FALSE(other.owns);
        EXPECT_EQ(GetMonoStringCharacters(managed), other.text);
    }
    // Destroying the borrowers changed nothing of the managed string.
    EXPECT_EQ(3, GetMonoStringLength(managed));
    EXPECT_EQ('h', GetMonoStringCharacters(managed)[0]);

    MonoString* empty = MakeManaged({});
    UTF16String fromEmpty(empty);
    EXPECT_EQ(nullptr, fromEmpty.text);
    EXPECT_EQ(0, fromEmpty.length);

    UTF16String fromNull(static_cast<MonoString*>(nullptr));
    EXPECT_EQ(nullptr, fromNull.text);
}

TEST(UTF16String, MakesScriptingStrings)
{
    UTF16String s("Hello");
    MonoString* managed = s.GetScriptingString();
    ASSERT_NE(nullptr, managed);
    EXPECT_EQ(5, GetMonoStringLength(managed));
    EXPECT_EQ((std::vector<uint16_t>{'H', 'e', 'l', 'l', 'o'}),
              std::vector<uint16_t>(GetMonoStringCharacters(managed), GetMonoStringCharacters(managed) + 5));

    UTF16String empty;
    // Unlike MonoStringNew, which gives an empty string, this gives null for empty or invalid
    // text, so callers must check.
    EXPECT_EQ(nullptr, empty.GetScriptingString());
    UTF16String invalid("\xFF");
    EXPECT_EQ(nullptr, invalid.GetScriptingString());
}
