#include <gtest/gtest.h>

#include "Runtime/Core/Hash/OrvelGUID.h"

#include <set>
#include <string>

TEST(OrvelGUID, StringFormWritesEachWordLowNibbleFirst)
{
    const OrvelGUID guid(0x12345678, 0, 0, 0);
    EXPECT_EQ("87654321" + std::string(24, '0'), GUIDToString(guid));
    EXPECT_EQ("87654321-0000-0000-0000-000000000000", GUIDToStringWithHyphens(guid));

    const OrvelGUID all(0x0000000F, 0xA0000000, 0x01234567, 0xFEDCBA98);
    EXPECT_EQ("f0000000" "0000000a" "76543210" "89abcdef", GUIDToString(all));
    EXPECT_EQ("f0000000-0000-000a-7654-321089abcdef", GUIDToStringWithHyphens(all));

    char raw[33];
    raw[32] = '#';
    GUIDToString(all, raw);
    EXPECT_EQ('#', raw[32]); // the buffer form writes exactly 32 characters
}

TEST(OrvelGUID, StringToGUIDRoundTrips)
{
    EXPECT_EQ(OrvelGUID(0x12345678, 0, 0, 0), StringToGUID("87654321" + std::string(24, '0')));

    const OrvelGUID guid(0xDEADBEEF, 0x01020304, 0xA5A5A5A5, 0x7FFFFFFF);
    EXPECT_EQ(guid, StringToGUID(GUIDToString(guid)));
    std::string upper = GUIDToString(guid);
    for (char& c : upper)
        c = static_cast<char>(toupper(c));
    EXPECT_EQ(guid, StringToGUID(upper));
}

TEST(OrvelGUID, StringToGUIDRejectsBadTextWithTheZeroGUID)
{
    const std::string good = "87654321" + std::string(24, '0');
    const std::string bad[] = {
        good.substr(0, 31),
        good + "0",
        "g" + good.substr(1),
        good.substr(0, 31) + "g",
        good.substr(0, 16) + "-" + good.substr(17),
        "",
    };
    for (const std::string& text : bad)
        EXPECT_EQ(OrvelGUID(), StringToGUID(text)) << text;

    std::string withZero = good;
    withZero[5] = '\0';
    EXPECT_EQ(OrvelGUID(), StringToGUID(withZero.data(), withZero.size()));
    // The 32 characters of a longer buffer are read when the length says so.
    EXPECT_EQ(OrvelGUID(0x12345678, 0, 0, 0), StringToGUID((good + "zz").c_str(), 32));
}

TEST(OrvelGUID, InitMakesDistinctVersion4Identifiers)
{
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i)
    {
        OrvelGUID guid;
        guid.Init();
        EXPECT_NE(OrvelGUID(), guid);
        EXPECT_TRUE(seen.insert(GUIDToString(guid)).second);
        // The UUID's bytes in order: byte 6 holds the version, byte 8 the variant.
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(guid.data);
        EXPECT_EQ(0x40, bytes[6] & 0xF0);
        EXPECT_EQ(0x80, bytes[8] & 0xC0);
    }
}

TEST(OrvelGUID, CompareGUIDStringLessOrdersByTheStringForm)
{
    // 0x10 is written "01...", 0x01 is written "10...": the string order differs from the numeric one.
    const OrvelGUID a(0x10, 0, 0, 0);
    const OrvelGUID b(0x01, 0, 0, 0);
    EXPECT_TRUE(CompareGUIDStringLess(a, b));
    EXPECT_FALSE(CompareGUIDStringLess(b, a));
    EXPECT_FALSE(CompareGUIDStringLess(a, a));
    // Letters sort after digits.
    EXPECT_TRUE(CompareGUIDStringLess(OrvelGUID(0, 0, 0, 0x9), OrvelGUID(0, 0, 0, 0xA)));
}
