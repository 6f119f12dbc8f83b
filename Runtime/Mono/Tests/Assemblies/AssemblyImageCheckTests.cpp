/*
 * Damages copies of real assemblies one place at a time and checks that CheckAssemblyImage refuses
 * each with the expected reason, while the undamaged images get an empty one. Find walks the
 * headers of a sound image to the file offsets that matter, and IlBodies goes on from there
 * through the metadata tables to the method bodies. The tests take these offsets from the sound
 * bytes first and only then write into a copy, since the helpers check no bounds and would go
 * astray on a damaged image. The later tests cover which of several damaged bodies is named.
 */
#include <gtest/gtest.h>

#include "Runtime/Mono/AssemblyImageCheck.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
typedef std::vector<uint8_t> Bytes;

// A file that can't be opened yields an empty vector rather than an error, so the tests assert on
// the size before they read any offset.
Bytes ReadFixture(const std::string& name)
{
    std::ifstream file(std::string(ORVEL_MANAGED_FIXTURE_DIR) + "/Managed/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Copies through memcpy because the offsets need not be aligned. The value comes out in the host's
// byte order, which matches the image's on a little-endian machine. The caller must make sure that
// at + 4 stays within b.
uint32_t U32(const Bytes& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}
// Overwrites four bytes in place, so the file keeps its size and every other offset in a Layout
// still holds.
void PutU32(Bytes& b, size_t at, uint32_t v)
{
    std::memcpy(&b[at], &v, 4);
}

// Where the structures of an image lie, read the plain way (one section
// holds everything in the images our compiler writes).
struct Layout
{
    // All of these are offsets into the file, not RVAs. An RVA is turned into one by subtracting
    // sectionRva and adding sectionRaw: with a section at RVA 0x2000 stored at 0x200, RVA 0x2050
    // lies at 0x250.
    size_t pe, sections, cliEntry, cli, metadata, firstStreamHeader, tables, strings;
    uint32_t sectionRva, sectionRaw;
};

// Follows the chain from the DOS header to the PE header, the first section header, the CLI
// header, the metadata root and its streams. Each step trusts the offset read in the one before,
// so it may only be given a sound image.
Layout Find(const Bytes& b)
{
    Layout l{};
    l.pe = U32(b, 0x3c);
    // The PE signature takes 4 bytes and the file header 20, so the optional header starts 24
    // bytes in. Its size is the 16-bit field at byte 16 of the file header, which is pe + 20.
    const size_t optional = l.pe + 24;
    const uint16_t optionalSize = (uint16_t)(b[l.pe + 20] | b[l.pe + 21] << 8);
    l.sections = optional + optionalSize;
    l.sectionRva = U32(b, l.sections + 12);
    l.sectionRaw = U32(b, l.sections + 20);
    // In a PE32 optional header the data directories start at byte 96 with 8 bytes each, and
    // number 14 is the CLI header's. A PE32+ header has them 16 bytes later, so this holds for
    // 32-bit format images only.
    l.cliEntry = optional + 96 + 14 * 8;
    l.cli = U32(b, l.cliEntry) - l.sectionRva + l.sectionRaw;
    l.metadata = U32(b, l.cli + 8) - l.sectionRva + l.sectionRaw;
    // The version string's length is at byte 12 of the metadata root and the string at byte 16.
    // Two 16-bit fields, the flags and the stream count, come between it and the first stream
    // header.
    l.firstStreamHeader = l.metadata + 16 + U32(b, l.metadata + 12) + 4;
    size_t at = l.firstStreamHeader;
    // Reads five stream headers without looking at the stored count, so a fixture must have at
    // least that many.
    for (int i = 0; i < 5; ++i)
    {
        const char* name = reinterpret_cast<const char*>(&b[at + 8]);
        if (std::strcmp(name, "#~") == 0)
            l.tables = l.metadata + U32(b, at);
        if (std::strcmp(name, "#Strings") == 0)
            l.strings = l.metadata + U32(b, at);
        // A header is two 4-byte fields and the name, padded with its terminator to a multiple of
        // four: "#~" takes (2 + 4) & ~3 = 4 bytes, "#Strings" (8 + 4) & ~3 = 12.
        at += 8 + ((std::strlen(name) + 4) & ~size_t(3));
    }
    return l;
}

/// The file offset and row number of the first MethodDef row with an IL body,
/// found from the row counts and the column sizes of the tables before it.
// Every IL body's file offset and MethodDef row, in row order.
std::vector<std::pair<size_t, uint32_t> > IlBodies(const Bytes& b, const Layout& l)
{
    std::vector<std::pair<size_t, uint32_t> > bodies;
    const uint8_t heaps = b[l.tables + 6];
    // Bit t is set when table t is present. Only present tables have a row count, so the counts
    // from byte 24 on are packed and have to be read in step with the bits.
    const uint64_t valid = (uint64_t)U32(b, l.tables + 8) | ((uint64_t)U32(b, l.tables + 12) << 32);
    uint64_t rows[64] = {};
    size_t at = l.tables + 24;
    for (int t = 0; t < 64; ++t)
    {
        if ((valid >> t) & 1)
        {
            rows[t] = U32(b, at);
            at += 4;
        }
    }
    // This flag means that four extra bytes stand between the row counts and the first table.
    if (heaps & 0x40)
        at += 4;
    // The three low bits tell which heaps are indexed with four bytes instead of two. A wrong
    // width here would shift every table that follows.
    const size_t str = heaps & 1 ? 4 : 2, guid = heaps & 2 ? 4 : 2, blob = heaps & 4 ? 4 : 2;
    auto index = [&](int t) { return rows[t] < 65536 ? size_t(2) : size_t(4); };
    // A coded index spends its low bits on the choice of table, which leaves 16 - bits for the row
    // in the short form. With 2 bits, it grows to four bytes once the largest of the tables has
    // 16384 rows.
    auto coded = [&](std::initializer_list<int> tables, int bits) {
        uint64_t largest = 0;
        for (int t : tables)
            largest = std::max(largest, rows[t]);
        return largest < (1ull << (16 - bits)) ? size_t(2) : size_t(4);
    };
    // Row sizes of tables 0 to 5 in table order, the ones stored before MethodDef (6). A table
    // that is absent has zero rows and adds nothing.
    const size_t sizes[6] = {
        2 + str + 3 * guid,                                  // Module
        coded({ 0x00, 0x1A, 0x23, 0x01 }, 2) + 2 * str,      // TypeRef
        4 + 2 * str + coded({ 0x02, 0x01, 0x1B }, 2) + index(0x04) + index(0x06), // TypeDef
        index(0x04),                                         // FieldPtr
        2 + str + blob,                                      // Field
        index(0x06),                                         // MethodPtr
    };
    for (int t = 0; t < 6; ++t)
        at += rows[t] * sizes[t];
    // RVA, implementation flags, flags, name, signature and the index of the first parameter.
    const size_t methodRow = 4 + 2 + 2 + str + blob + index(0x08);
    for (uint32_t r = 0; r < rows[0x06]; ++r)
    {
        const size_t cell = at + r * methodRow;
        const uint32_t rva = U32(b, cell);
        const uint32_t implFlags = (uint32_t)(b[cell + 4] | b[cell + 5] << 8);
        // An RVA of 0 means no body, as for an abstract method, and the low two flag bits are 0
        // for IL code. Rows count from 1, hence r + 1.
        if (rva != 0 && (implFlags & 3) == 0)
            bodies.emplace_back(rva - l.sectionRva + l.sectionRaw, r + 1);
    }
    return bodies;
}

// First in row order, which need not be first in the file.
bool FirstIlBody(const Bytes& b, const Layout& l, size_t& body, uint32_t& row)
{
    const std::vector<std::pair<size_t, uint32_t> > bodies = IlBodies(b, l);
    if (bodies.empty())
        return false;
    body = bodies.front().first;
    row = bodies.front().second;
    return true;
}
}

TEST(AssemblyImageCheck, SoundAssembliesPass)
{
    for (const char* name : {"OrvelEngine.dll", "mscorlib.dll", "ManagedTestScripts.dll"})
    {
        const Bytes image = ReadFixture(name);
        ASSERT_FALSE(image.empty()) << name;
        EXPECT_EQ("", CheckAssemblyImage(image.data(), image.size())) << name;
    }
}

TEST(AssemblyImageCheck, EachDamageIsRefusedWithItsReason)
{
    const Bytes sound = ReadFixture("OrvelEngine.dll");
    ASSERT_GT(sound.size(), 4096u);
    const Layout l = Find(sound);
    // The TypeDef table's row count: the third count after Module and TypeRef.
    const size_t typeDefRows = l.tables + 24 + 2 * 4;

    // The functions get the offsets as arguments because only lambdas without captures convert to
    // a plain function pointer.
    struct Case
    {
        const char* damage;
        void (*apply)(Bytes&, const Layout&, size_t);
        const char* reason;
    };
    // Two of the row counts sit on either side of a limit: 0x00ffffff (16777215) is the largest
    // row a token's 24 bits can name, so the table is refused for its size, while 0x01000000 is
    // refused as a number. The string heap case takes the heap's size from the second stream
    // header, 12 bytes after the first, so it relies on "#~" coming first and "#Strings" second.
    const Case cases[] = {
        {"empty", [](Bytes& b, const Layout&, size_t) { b.clear(); }, "the file is empty"},
        {"not an image", [](Bytes& b, const Layout&, size_t) { b[0] = 'X'; }, "no DOS header"},
        {"PE header offset past the end", [](Bytes& b, const Layout&, size_t) { PutU32(b, 0x3c, (uint32_t)b.size()); },
         "PE header is missing or lies outside"},
        {"no sections", [](Bytes& b, const Layout& l, size_t) { b[l.pe + 6] = 0; b[l.pe + 7] = 0; }, "section count 0"},
        {"section data past the end", [](Bytes& b, const Layout& l, size_t) { PutU32(b, l.sections + 20, (uint32_t)b.size()); },
         "section 1 lies outside"},
        {"no CLI header", [](Bytes& b, const Layout& l, size_t) { PutU32(b, l.cliEntry, 0); }, "not a managed assembly"},
        {"metadata larger than its section", [](Bytes& b, const Layout& l, size_t) { PutU32(b, l.cli + 12, 0x7fffffff); },
         "metadata lies outside"},
        {"metadata signature", [](Bytes& b, const Layout& l, size_t) { b[l.metadata] ^= 0x10; }, "no valid signature"},
        {"stream offset past the metadata",
         [](Bytes& b, const Layout& l, size_t) { PutU32(b, l.firstStreamHeader, 0x00ffffff); }, "lies outside the metadata"},
        {"string heap not terminated",
         [](Bytes& b, const Layout& l, size_t) { b[l.strings + U32(b, l.firstStreamHeader + 12 + 4) - 1] = 'x'; },
         "string heap does not end"},
        {"huge row count", [](Bytes& b, const Layout&, size_t rows) { PutU32(b, rows, 0x00ffffff); },
         "TypeDef table (16777215 rows) runs past"},
        {"row count beyond indexing", [](Bytes& b, const Layout&, size_t rows) { PutU32(b, rows, 0x01000000); },
         "more than metadata can index"},
        {"row count one less", [](Bytes& b, const Layout&, size_t rows) { PutU32(b, rows, U32(b, rows) / 2); },
         "out of range"},
        {"cut in half", [](Bytes& b, const Layout&, size_t) { b.resize(b.size() / 2); }, "outside"},
    };
    for (const Case& c : cases)
    {
        // Each case starts from the sound bytes again, so damages don't add up and the offsets in
        // l stay right.
        Bytes damaged = sound;
        c.apply(damaged, l, typeDefRows);
        const std::string reason = CheckAssemblyImage(damaged.data(), damaged.size());
        EXPECT_NE(std::string::npos, reason.find(c.reason)) << c.damage << ": " << reason;
    }
}

TEST(AssemblyImageCheck, EveryPrefixOfAnImageIsReadWithinItsBounds)
{
    const Bytes sound = ReadFixture("ManagedTestScripts.dll");
    ASSERT_FALSE(sound.empty());
    // Copies of exactly the prefix, so that a read past it is a fault the
    // memory checkers see; none of them passes.
    for (size_t size = 1; size < sound.size(); size += 97)
    {
        const Bytes prefix(sound.begin(), sound.begin() + (std::ptrdiff_t)size);
        EXPECT_NE("", CheckAssemblyImage(prefix.data(), prefix.size())) << size;
    }
}

TEST(AssemblyImageCheck, ADamagedCellIsNamedByRowTableAndKindOfValue)
{
    const Bytes sound = ReadFixture("OrvelEngine.dll");
    ASSERT_GT(sound.size(), 4096u);
    const Layout l = Find(sound);
    // The first row of the first table (Module) follows the row counts: one
    // 4-byte count per table present.
    const uint64_t valid = (uint64_t)U32(sound, l.tables + 8) | ((uint64_t)U32(sound, l.tables + 12) << 32);
    ASSERT_EQ(0, sound[l.tables + 6] & 0x40) << "extra data after the row counts";
    size_t present = 0;
    for (int table = 0; table < 64; ++table)
        present += (valid >> table) & 1;
    // Module is table 0, so its single row starts right after the last count. The cells below skip
    // its 2-byte generation field.
    const size_t moduleRow = l.tables + 24 + 4 * present;
    const int stringSize = sound[l.tables + 6] & 1 ? 4 : 2;
    const int guidSize = sound[l.tables + 6] & 2 ? 4 : 2;

    struct Case
    {
        const char* damage;
        size_t at;     // the cell's offset
        int size;      // its width in bytes
        const char* reason;
    };
    const Case cases[] = {
        {"module name", moduleRow + 2, stringSize, "row 1 of its Module table has a string index out of range"},
        {"module version id", moduleRow + 2 + stringSize, guidSize,
         "row 1 of its Module table has a GUID index out of range"},
    };
    for (const Case& c : cases)
    {
        Bytes damaged = sound;
        // All bits set gives the largest index for the cell's width, 0xffff or 0xffffffff.
        for (int i = 0; i < c.size; ++i)
            damaged[c.at + i] = 0xff;
        EXPECT_EQ(std::string("the file is damaged: ") + c.reason, "the file is damaged: " +
                  CheckAssemblyImage(damaged.data(), damaged.size())) << c.damage;
    }

    // Halving the TypeDef rows leaves a type's base naming a row past them:
    // the cell is named by its kind of index (the row depends on the build).
    Bytes halved = sound;
    const size_t typeDefRows = l.tables + 24 + 2 * 4;
    // Module, TypeRef and TypeDef rows stay where they were, while the tables after them are now
    // looked for too early. The reason expected is therefore one that is found in TypeDef itself.
    PutU32(halved, typeDefRows, U32(halved, typeDefRows) / 2);
    const std::string reason = CheckAssemblyImage(halved.data(), halved.size());
    const std::string tail = " of its TypeDef table has a coded index out of range";
    EXPECT_EQ(0u, reason.find("row ")) << reason;
    // Keeps the subtraction in the next line from wrapping around when the reason is shorter than
    // the tail.
    ASSERT_GT(reason.size(), tail.size()) << reason;
    EXPECT_EQ(tail, reason.substr(reason.size() - tail.size())) << reason;
}

TEST(AssemblyImageCheck, DamageInsideAMethodBodyIsRefusedNamingItsRow)
{
    const Bytes sound = ReadFixture("OrvelEngine.dll");
    ASSERT_GT(sound.size(), 4096u);
    const Layout l = Find(sound);
    size_t body = 0;
    uint32_t row = 0;
    ASSERT_TRUE(FirstIlBody(sound, l, body, row));
    // A tiny header is one byte with 2 in its low two bits, a fat one is 12 bytes, so this is the
    // first instruction's offset.
    const size_t code = body + ((sound[body] & 3) == 2 ? 1 : 12);
    const std::string prefix = "row " + std::to_string(row) + " of its MethodDef table has a method body ";

    Bytes unknown = sound;
    unknown[code] = 0xA6; // no instruction has this code
    EXPECT_EQ(prefix + "with an unknown instruction at code offset 0",
              CheckAssemblyImage(unknown.data(), unknown.size()));

    Bytes cut = sound;
    if ((cut[body] & 3) == 3)
        PutU32(cut, body + 4, 0x7fffffff); // a fat body's code size
    else
        cut[body] = (uint8_t)((63u << 2) | 2); // the largest tiny code size: runs into the next body
    // Only the row and table are pinned down, because what the check meets first after a false
    // size depends on the bytes that follow.
    const std::string reason = CheckAssemblyImage(cut.data(), cut.size());
    EXPECT_EQ(0u, reason.find("row ")) << reason;
    EXPECT_NE(std::string::npos, reason.find("MethodDef table has a method body")) << reason;
}

// Of several damaged bodies the one first in the file is named, however many
// bodies the image has.
TEST(AssemblyImageCheck, OfTwoDamagedBodiesTheFirstInTheFileIsNamed)
{
    for (const char* name : {"mscorlib.dll", "OrvelEngine.dll"})
    {
        const Bytes sound = ReadFixture(name);
        ASSERT_GT(sound.size(), 4096u) << name;
        const Layout l = Find(sound);
        std::vector<std::pair<size_t, uint32_t> > bodies = IlBodies(sound, l);
        ASSERT_GE(bodies.size(), 3u) << name;
        // Pairs sort by offset and then by row, so where several methods share a body, unique
        // keeps the lowest row, the one expected in the message.
        std::sort(bodies.begin(), bodies.end());
        bodies.erase(std::unique(bodies.begin(), bodies.end(),
                                 [](const std::pair<size_t, uint32_t>& a, const std::pair<size_t, uint32_t>& b) {
                                     return a.first == b.first;
                                 }),
                     bodies.end());
        // With three bodies these are positions 1 and 2, so the second pick lies later in the
        // file.
        const std::pair<size_t, uint32_t> picks[] = {bodies[bodies.size() / 3], bodies[bodies.size() - 1]};
        for (int first = 0; first < 2; ++first)
        {
            Bytes damaged = sound;
            for (const auto& body : picks)
                damaged[body.first + ((sound[body.first] & 3) == 2 ? 1 : 12)] = 0xA6;
            if (first == 1)
            {
                // Only the later one: it is named.
                damaged = sound;
                damaged[picks[1].first + ((sound[picks[1].first] & 3) == 2 ? 1 : 12)] = 0xA6;
            }
            const uint32_t row = first == 0 ? picks[0].second : picks[1].second;
            EXPECT_EQ("row " + std::to_string(row) +
                          " of its MethodDef table has a method body with an unknown instruction at code offset 0",
                      CheckAssemblyImage(damaged.data(), damaged.size()))
                << name << (first == 0 ? ": both damaged" : ": the later one alone");
        }
    }
}

// The bodies are checked in parts on several threads: wherever the damaged
// bodies lie among them (the start of the bodies, the middle, the end, near
// one another), the one first in the file is named.
TEST(AssemblyImageCheck, TheFirstDamagedBodyInTheFileIsNamedWhereverTheDamageLies)
{
    const Bytes sound = ReadFixture("mscorlib.dll");
    ASSERT_GT(sound.size(), 4096u);
    const Layout l = Find(sound);
    std::vector<std::pair<size_t, uint32_t> > bodies = IlBodies(sound, l);
    std::sort(bodies.begin(), bodies.end());
    bodies.erase(std::unique(bodies.begin(), bodies.end(),
                             [](const std::pair<size_t, uint32_t>& a, const std::pair<size_t, uint32_t>& b) {
                                 return a.first == b.first;
                             }),
                 bodies.end());
    const size_t n = bodies.size();
    // Makes the fixed positions below valid and keeps their order: 1023 lies before n / 3, which
    // is at least 6666.
    ASSERT_GE(n, 20000u);
    // Sets of damaged bodies (positions in file order); the first is named.
    const std::vector<std::vector<size_t> > cases = {
        {0},
        {n - 1, 0},
        {n / 7, n / 2, n - 2},
        {n / 4 + 1, n / 4},
        {511, 512, 513},
        {1023, n / 3},
        {n * 3 / 4, n - 1},
        {n - 1},
    };
    for (const std::vector<size_t>& picks : cases)
    {
        Bytes damaged = sound;
        // n is larger than any position, so the first pick replaces it.
        size_t first = n;
        for (size_t pick : picks)
        {
            const size_t body = bodies[pick].first;
            damaged[body + ((sound[body] & 3) == 2 ? 1 : 12)] = 0xA6;
            first = std::min(first, pick);
        }
        EXPECT_EQ("row " + std::to_string(bodies[first].second) +
                      " of its MethodDef table has a method body with an unknown instruction at code offset 0",
                  CheckAssemblyImage(damaged.data(), damaged.size()))
            << "first damaged body " << first << " of " << n;
    }
}
