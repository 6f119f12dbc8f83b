#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Core/Utilities/Crc32.h"
#include "Tests/Support/FreshProcess.h"

// Names hashed before anything built the table (during static initialisation,
// or by a reader whose module never set it up) carry the same identifiers as
// every later name: the table is complete from the start.
TEST(Crc32, NamesHashedBeforeAnyTableSetUpGetTheStandardCrc32)
{
    ExpectInAFreshProcess([] {
        // The check value of CRC-32 and two names the animation system hashes.
        EXPECT_EQ(0xCBF43926u, kinetra::processCRC32("123456789"));
        EXPECT_EQ(0x414FA339u, kinetra::processCRC32("The quick brown fox jumps over the lazy dog"));
        EXPECT_EQ(0u, kinetra::processCRC32(""));
        kinetra::crc32 running;
        running.process_block("123456789", 9);
        EXPECT_EQ(0xCBF43926u, running.checksum());
        EXPECT_TRUE(kinetra::crc32_table::initialized);
    });
    // Setting the table up later changes no identifier.
    kinetra::crc32_table::init_table();
    EXPECT_EQ(0xCBF43926u, kinetra::processCRC32("123456789"));
}
