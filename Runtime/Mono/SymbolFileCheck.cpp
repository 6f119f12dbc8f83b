/*
 * Validates a symbol file held in memory, and builds an empty one that carries over another file's
 * identifier. CheckSymbolFile returns a description of the first fault it meets, or an empty
 * string when it finds none. It works from the outside in: header, total size, table bounds, then
 * the entries of the compile unit, source and method tables, with the line-number program of each
 * method. Later stages read at positions that earlier ones have bounded, so their order must be
 * kept. MakeEmptySymbolFile uses the same header layout and table list, and its result passes the
 * check.
 */
#include "Runtime/Mono/SymbolFileCheck.h"

#include "Runtime/Core/Strings/Format.h"

#include <cstring>

namespace
{
// The file: an 8-byte magic number, the major and minor format versions, the
// 16-byte identifier of the assembly's module, then a table of 32-bit fields
// (below) giving the sizes, offsets and counts of the tables after it.
const uint64_t kMagic = 0x45e82623fd7fa614ull;
const int32_t kMajorVersion = 50;
const size_t kIdentifierAt = 16;
const size_t kIdentifierSize = 16;
const size_t kFieldsAt = 32;

// The values index the table of 32-bit fields, so their order is the file's layout: kMethodCount,
// index 9, lies at byte 32 + 4 * 9 = 68.
enum Field
{
    kTotalFileSize,
    kDataSectionOffset,
    kDataSectionSize,
    kCompileUnitCount,
    kCompileUnitTableOffset,
    kCompileUnitTableSize,
    kSourceCount,
    kSourceTableOffset,
    kSourceTableSize,
    kMethodCount,
    kMethodTableOffset,
    kMethodTableSize,
    kTypeCount,
    kAnonymousScopeCount,
    kAnonymousScopeTableOffset,
    kAnonymousScopeTableSize,
    kLineBase,
    kLineRange,
    kOpcodeBase,
    kFileFlags,
    kFieldCount
};

// 32 + 20 * 4 = 112 bytes, which is also the whole length of an empty file.
const size_t kHeaderSize = kFieldsAt + kFieldCount * 4;
const size_t kSourceEntrySize = 8;       // index, data offset
const size_t kCompileUnitEntrySize = 8;  // index, data offset
const size_t kMethodEntrySize = 12;      // token, data offset, line-number program offset

// The line-number program's opcodes the runtime knows.
const uint8_t kExtendedOpcode = 0;
const uint8_t kEndSequence = 1;  // extended
const uint8_t kCopy = 1;
const uint8_t kAdvancePc = 2;
const uint8_t kAdvanceLine = 3;
const uint8_t kSetFile = 4;
const uint8_t kConstAddPc = 8;
/// The runtime reads an extended opcode's length as one byte, the format as a
/// variable-length number: the two agree below 128.
const uint64_t kLongestExtendedOpcode = 127;

// Copying allows any alignment. There is no bounds test: the caller must know that four bytes
// exist at this position.
uint32_t U32(const uint8_t* data, size_t at)
{
    uint32_t value;
    std::memcpy(&value, data + at, 4);
    return value;
}

/// Reads a variable-length number at at, moving at past it; false when it runs past size.
bool ReadVarint(const uint8_t* data, size_t size, size_t& at, uint64_t& value)
{
    value = 0;
    for (int shift = 0; shift < 64; shift += 7)
    {
        if (at >= size)
            return false;
        // Each byte gives seven bits, lowest first, and a set top bit means more follow: 0xAC 0x02
        // gives 44 + (2 << 7) = 300.
        const uint8_t byte = data[at++];
        value |= uint64_t(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0)
            return true;
    }
    // Ten bytes passed without one that ends the number.
    return false;
}

/// Whether [offset, offset + length) lies inside a file of size bytes.
bool Inside(uint64_t offset, uint64_t length, size_t size)
{
    // Subtracting after the first test avoids the wrap that offset + length could have. With size
    // 112, offset 100 and length 20 fail because 12 bytes remain, while offset 112 and length 0
    // pass.
    return offset <= size && length <= size - offset;
}

/// What is wrong with the line-number program at offset, or "".
std::string CheckLineProgram(const uint8_t* data, size_t size, size_t offset, uint32_t opcodeBase,
                             uint32_t sourceCount)
{
    size_t at = offset;
    // Each turn consumes at least one byte, so the scan ends at an end-of-sequence opcode, a fault
    // or the end of the file.
    for (;;)
    {
        if (at >= size)
            return "runs past the end of the file";
        const uint8_t opcode = data[at++];
        uint64_t value = 0;
        if (opcode == kExtendedOpcode)
        {
            if (!ReadVarint(data, size, at, value) || value == 0 || value > kLongestExtendedOpcode ||
                !Inside(at, value, size))
                return "has an extended opcode that does not fit the file";
            // The length is at least 1 and fits the file, so this byte exists.
            if (data[at] == kEndSequence)
                return "";
            // The length counts the byte just examined, so this lands on the next opcode.
            at += value;
            continue;
        }
        // Tested before the switch, so the file's own base decides: with base 9, opcodes 9 to 255
        // are skipped, while 5, 6 and 7 reach the default case.
        if (opcode >= opcodeBase)
            continue;  // a special opcode: no operand
        switch (opcode)
        {
        case kCopy:
        case kConstAddPc:
            break;
        case kAdvancePc:
        case kAdvanceLine:
            if (!ReadVarint(data, size, at, value))
                return "runs past the end of the file";
            break;
        case kSetFile:
            if (!ReadVarint(data, size, at, value))
                return "runs past the end of the file";
            if (value == 0 || value > sourceCount)
                return Format("names source file %llu of %u", (unsigned long long)value, sourceCount);
            break;
        default:
            return Format("has the unknown opcode %u", (unsigned)opcode);
        }
    }
}

struct Table
{
    const char* name;
    Field offset, size, count;
    size_t entrySize;  // 0: entries not checked
};

// kFieldCount in the count column stands for no count. It is one past the last header field, so
// such a row must keep entry size 0, which stops CheckSymbolFile from using it as an index.
const Table kTables[] = {
    {"data section", kDataSectionOffset, kDataSectionSize, kFieldCount, 0},
    {"compile unit table", kCompileUnitTableOffset, kCompileUnitTableSize, kCompileUnitCount, kCompileUnitEntrySize},
    {"source table", kSourceTableOffset, kSourceTableSize, kSourceCount, kSourceEntrySize},
    {"method table", kMethodTableOffset, kMethodTableSize, kMethodCount, kMethodEntrySize},
    {"anonymous scope table", kAnonymousScopeTableOffset, kAnonymousScopeTableSize, kFieldCount, 0},
};
}

std::string CheckSymbolFile(const uint8_t* data, size_t size)
{
    // Has to come first, because the header reads below are not bounded one by one.
    if (size < kHeaderSize)
        return Format("it holds %zu bytes, fewer than its header's %zu", size, kHeaderSize);
    uint64_t magic;
    std::memcpy(&magic, data, 8);
    if (magic != kMagic)
        return "it does not start as a symbol file";
    int32_t major;
    std::memcpy(&major, data + 8, 4);
    if (major != kMajorVersion)
        return Format("its format version is %d, not %d", major, kMajorVersion);

    uint32_t field[kFieldCount];
    for (int i = 0; i < kFieldCount; ++i)
        field[i] = U32(data, kFieldsAt + 4 * i);
    if (field[kTotalFileSize] != size)
        return Format("its header gives %u bytes, the file holds %zu", field[kTotalFileSize], size);
    for (const Table& table : kTables)
    {
        if (!Inside(field[table.offset], field[table.size], size))
            return Format("its %s lies outside the file", table.name);
        // The product needs 64 bits: 0x20000000 entries of 8 bytes make 2^32, which would wrap to
        // 0 in 32 bits and pass.
        if (table.entrySize != 0 && uint64_t(field[table.count]) * table.entrySize > field[table.size])
            return Format("its %s is too small for its %u entries", table.name, field[table.count]);
    }
    if (field[kLineRange] == 0)
        return "its line-number programs have a line range of 0";

    const uint32_t units = field[kCompileUnitCount];
    for (uint32_t i = 0; i < units; ++i)
    {
        // The 4 skips the entry's index to reach its data offset. The table tests above put every
        // entry inside the file; messages count from 1.
        if (U32(data, field[kCompileUnitTableOffset] + i * kCompileUnitEntrySize + 4) >= size)
            return Format("compile unit %u lies outside the file", i + 1);
    }
    const uint32_t sources = field[kSourceCount];
    for (uint32_t i = 0; i < sources; ++i)
    {
        size_t at = U32(data, field[kSourceTableOffset] + i * kSourceEntrySize + 4);
        uint64_t length = 0;
        // A source entry's data starts with the name, stored as a variable-length count and that
        // many bytes.
        if (!ReadVarint(data, size, at, length) || !Inside(at, length, size))
            return Format("the name of source file %u lies outside the file", i + 1);
    }
    const uint32_t methods = field[kMethodCount];
    for (uint32_t i = 0; i < methods; ++i)
    {
        const size_t entry = field[kMethodTableOffset] + i * kMethodEntrySize;
        if (U32(data, entry + 4) >= size)
            return Format("method %u lies outside the file", i + 1);
        // Every line the runtime looks up in the program starts in file 1.
        if (sources == 0)
            return Format("method %u has a line-number program but the file lists no source file", i + 1);
        // The program's offset needs no test here, since CheckLineProgram compares it with the
        // size before its first read.
        const std::string fault = CheckLineProgram(data, size, U32(data, entry + 8), field[kOpcodeBase], sources);
        if (!fault.empty())
            return Format("the line-number program of method %u %s", i + 1, fault.c_str());
    }
    return "";
}

std::vector<uint8_t> MakeEmptySymbolFile(const uint8_t* damaged, size_t size)
{
    std::vector<uint8_t> file(kHeaderSize, 0);
    std::memcpy(file.data(), &kMagic, 8);
    std::memcpy(file.data() + 8, &kMajorVersion, 4);
    // A file too short to hold an identifier leaves these bytes zero.
    if (size >= kIdentifierAt + kIdentifierSize)
        std::memcpy(file.data() + kIdentifierAt, damaged + kIdentifierAt, kIdentifierSize);
    uint32_t field[kFieldCount] = {};
    field[kTotalFileSize] = (uint32_t)kHeaderSize;
    // Empty tables, just after the header.
    for (const Table& table : kTables)
        field[table.offset] = (uint32_t)kHeaderSize;
    field[kLineBase] = (uint32_t)-1;
    // CheckSymbolFile refuses a line range of 0. The opcode base below is one above kConstAddPc,
    // the highest standard opcode listed here.
    field[kLineRange] = 8;
    field[kOpcodeBase] = 9;
    std::memcpy(file.data() + kFieldsAt, field, sizeof(field));
    return file;
}
