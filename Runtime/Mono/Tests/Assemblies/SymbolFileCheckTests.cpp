/*
 * Feeds CheckSymbolFile a real symbol file from the fixture, first whole, then with one deliberate
 * damage at a time, then cut short or with a byte flipped. An empty result means the file is
 * sound, and other text is the reason for refusing it. Small helpers find header fields by
 * position and follow the offsets stored there to the tables, so the damages adapt to the
 * fixture's layout. MakeEmptySymbolFile is checked by passing its output back through the same
 * check.
 */
#include <gtest/gtest.h>

#include "Runtime/Mono/SymbolFileCheck.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

namespace
{
typedef std::vector<uint8_t> Bytes;

// A file that cannot be opened gives an empty vector, not an error; the size assertion in the
// first test catches that.
Bytes ReadFixtureSymbols()
{
    std::ifstream file(std::string(ORVEL_MANAGED_FIXTURE_DIR) + "/Managed/ManagedTestScripts.dll.mdb",
                       std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Copying the bytes allows an unaligned offset. The caller must keep at + 4 within the buffer, and
// the value is read in the machine's byte order.
uint32_t U32(const Bytes& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}
void PutU32(Bytes& b, size_t at, uint32_t v)
{
    std::memcpy(&b[at], &v, 4);
}

// The 32-bit fields after the 32-byte head, by their place.
size_t FieldAt(int index)
{
    // For example, index 0 lies at byte 32 and index 17 at 32 + 68 = 100.
    return 32 + 4 * (size_t)index;
}
// These are field positions, not byte offsets, so they must go through FieldAt.
const int kTotalSize = 0, kCompileUnitTable = 4, kSourceCount = 6, kSourceTable = 7, kMethodCount = 9,
          kMethodTable = 10, kMethodTableSize = 11, kLineRange = 17;

// The header field holds the table's file offset, which is also where its first entry starts. In
// that entry the damages below use the offset of the method's data at + 4 and that of its line
// program at + 8.
size_t FirstMethodEntry(const Bytes& b)
{
    return U32(b, FieldAt(kMethodTable));
}
}

TEST(SymbolFileCheck, SoundFilesPassAndTheEmptyStandInKeepsTheIdentifier)
{
    const Bytes sound = ReadFixtureSymbols();
    ASSERT_GT(sound.size(), 112u);
    ASSERT_GT(U32(sound, FieldAt(kMethodCount)), 0u);
    EXPECT_EQ("", CheckSymbolFile(sound.data(), sound.size()));

    const Bytes empty = MakeEmptySymbolFile(sound.data(), sound.size());
    EXPECT_EQ("", CheckSymbolFile(empty.data(), empty.size()));
    EXPECT_EQ(0u, U32(empty, FieldAt(kMethodCount)));
    // The identifier is the 16 bytes from 16 to 31.
    EXPECT_EQ(0, std::memcmp(sound.data() + 16, empty.data() + 16, 16));

    // Too short to hold an identifier: the stand-in is still sound, with none.
    const uint8_t shortFile[3] = {1, 2, 3};
    const Bytes anonymous = MakeEmptySymbolFile(shortFile, sizeof(shortFile));
    EXPECT_EQ("", CheckSymbolFile(anonymous.data(), anonymous.size()));
    EXPECT_EQ(Bytes(16, 0), Bytes(anonymous.begin() + 16, anonymous.begin() + 32));
}

TEST(SymbolFileCheck, EachDamageIsRefusedWithItsReason)
{
    const Bytes sound = ReadFixtureSymbols();
    // The damaged file index below is 16383 in two bytes: past any source list of the fixture.
    ASSERT_LT(U32(sound, FieldAt(kSourceCount)), 16383u);
    struct Damage
    {
        const char* name;
        std::function<void(Bytes&)> spoil;
        // A fragment that the returned reason must contain, not the full message.
        const char* reason;
    };
    // An offset set to b.size() is the first one outside the file. Lowering the method table's
    // size by 12 takes away one entry's room while the count stays the same.
    const Damage damages[] = {
        {"halved", [](Bytes& b) { b.resize(b.size() / 2); }, "the file holds"},
        {"head only", [](Bytes& b) { b.resize(100); }, "fewer than its header's 112"},
        {"emptied", [](Bytes& b) { b.clear(); }, "holds 0 bytes"},
        {"magic number flipped", [](Bytes& b) { b[4] ^= 0x10; }, "does not start as a symbol file"},
        {"other major version", [](Bytes& b) { PutU32(b, 8, 49); }, "format version is 49, not 50"},
        {"stated size one more", [](Bytes& b) { PutU32(b, FieldAt(kTotalSize), (uint32_t)b.size() + 1); },
         "header gives"},
        {"method table past the end",
         [](Bytes& b) { PutU32(b, FieldAt(kMethodTable), (uint32_t)b.size() - 4); }, "method table lies outside"},
        {"method table too small for its count",
         [](Bytes& b) { PutU32(b, FieldAt(kMethodTableSize), U32(b, FieldAt(kMethodTableSize)) - 12); },
         "method table is too small"},
        {"line range zero", [](Bytes& b) { PutU32(b, FieldAt(kLineRange), 0); }, "line range of 0"},
        {"compile unit data past the end",
         [](Bytes& b) { PutU32(b, U32(b, FieldAt(kCompileUnitTable)) + 4, (uint32_t)b.size()); },
         "compile unit 1 lies outside"},
        {"source name past the end",
         [](Bytes& b) { PutU32(b, U32(b, FieldAt(kSourceTable)) + 4, (uint32_t)b.size()); },
         "name of source file 1 lies outside"},
        {"method data past the end", [](Bytes& b) { PutU32(b, FirstMethodEntry(b) + 4, (uint32_t)b.size()); },
         "method 1 lies outside"},
        {"line program past the end", [](Bytes& b) { PutU32(b, FirstMethodEntry(b) + 8, (uint32_t)b.size()); },
         "program of method 1 runs past the end"},
        {"unknown standard opcode", [](Bytes& b) { b[U32(b, FirstMethodEntry(b) + 8)] = 5; },
         "program of method 1 has the unknown opcode 5"},
        {"file beyond the sources",
         [](Bytes& b) {
             // Opcode 4 selects a source file by a number stored seven bits per byte, low bits
             // first, with the high bit marking a continuation: 0xFF 0x7F is 127 + 127 * 128 =
             // 16383.
             const size_t at = U32(b, FirstMethodEntry(b) + 8);
             b[at] = 4;
             b[at + 1] = 0xFF;
             b[at + 2] = 0x7F;
         },
         "program of method 1 names source file"},
        {"file zero",
         [](Bytes& b) {
             // Source files are numbered from 1, so 0 names none.
             const size_t at = U32(b, FirstMethodEntry(b) + 8);
             b[at] = 4;
             b[at + 1] = 0;
         },
         "names source file 0"},
        {"extended opcode longer than one length byte",
         [](Bytes& b) {
             // A 0 byte opens an extended opcode and its length follows. Here 0x80 0x01 encodes
             // 128, which needs a second length byte.
             const size_t at = U32(b, FirstMethodEntry(b) + 8);
             b[at] = 0;
             b[at + 1] = 0x80;
             b[at + 2] = 0x01;
         },
         "extended opcode that does not fit"},
        {"extended opcode of no bytes",
         [](Bytes& b) {
             const size_t at = U32(b, FirstMethodEntry(b) + 8);
             b[at] = 0;
             b[at + 1] = 0;
         },
         "extended opcode that does not fit"},
    };
    for (const Damage& damage : damages)
    {
        // Each case spoils a fresh copy, so damages do not add up.
        Bytes damaged = sound;
        damage.spoil(damaged);
        const std::string reason = CheckSymbolFile(damaged.data(), damaged.size());
        EXPECT_NE(std::string::npos, reason.find(damage.reason)) << damage.name << ": " << reason;
    }
}

TEST(SymbolFileCheck, EveryPrefixAndEveryFlippedByteIsReadWithinItsBounds)
{
    const Bytes sound = ReadFixtureSymbols();
    // Each prefix in a buffer of its own size, so that a read past it is a
    // fault the sanitizer builds report.
    for (size_t size = 0; size < sound.size(); size += (size < 512 ? 1 : 97))
    {
        // The sizes run one by one up to 512, then in steps of 97. The loop stops before the full
        // size, which would be accepted.
        const Bytes prefix(sound.begin(), sound.begin() + size);
        EXPECT_NE("", CheckSymbolFile(prefix.data(), prefix.size())) << size;
    }
    for (size_t at = 0; at < sound.size(); at += 7)
    {
        Bytes flipped = sound;
        flipped[at] ^= 0xff;
        // The verdict is ignored, since a flipped byte need not make the file unsound; only the
        // reads matter. Every seventh byte is tried, in turn.
        CheckSymbolFile(flipped.data(), flipped.size());
    }
}
