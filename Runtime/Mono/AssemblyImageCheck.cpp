/*
 * Checks that the bytes of a PE image hold well-formed CLI metadata and IL method bodies, and
 * returns the first problem as text, or an empty string. ImageChecker runs four stages that build
 * on each other: the headers give the sections and the place of the metadata, the root gives the
 * streams, the tables give row counts and the list of bodies, and the bodies are checked last.
 * Static schema arrays drive the table stage, supplying column widths and the range each value
 * must keep to. For large images worker threads check bodies ahead of the final walk, sharing one
 * result vector in which each fills its own slots.
 */
#include "Runtime/Mono/AssemblyImageCheck.h"

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/AssemblyMethodBodyCheck.h"

#include <algorithm>
#include <cstring>
#include <sched.h>
#include <system_error>
#include <thread>
#include <vector>

namespace
{
// The metadata tables and their columns, as the CLI standard defines them.
enum TableId
{
    // Each enumerator equals its table's number, which is also its bit in the table stream's mask
    // and its place in kTables and m_Rows, so the order is fixed.
    kModule = 0x00, kTypeRef, kTypeDef, kFieldPtr, kField, kMethodPtr, kMethodDef, kParamPtr, kParam,
    kInterfaceImpl, kMemberRef, kConstant, kCustomAttribute, kFieldMarshal, kDeclSecurity, kClassLayout,
    kFieldLayout, kStandAloneSig, kEventMap, kEventPtr, kEvent, kPropertyMap, kPropertyPtr, kProperty,
    kMethodSemantics, kMethodImpl, kModuleRef, kTypeSpec, kImplMap, kFieldRVA, kEncLog, kEncMap, kAssembly,
    kAssemblyProcessor, kAssemblyOS, kAssemblyRef, kAssemblyRefProcessor, kAssemblyRefOS, kFile, kExportedType,
    kManifestResource, kNestedClass, kGenericParam, kMethodSpec, kGenericParamConstraint,
    kTableCount
};

const int kNone = -1;

// Coded indexes: the tables a tag selects, kNone for an unused tag.
struct CodedIndexKind
{
    // The low bits of a value that hold the tag; the bits above them are the row, counted from 1.
    int tagBits;
    // The place in this list is the tag value, so entries cannot be reordered. 22 is the length of
    // the longest list, that of kHasCustomAttribute.
    int tables[22];
    int tableCount;
};

enum CodedKind
{
    kTypeDefOrRef, kHasConstant, kHasCustomAttribute, kHasFieldMarshal, kHasDeclSecurity, kMemberRefParent,
    kHasSemantics, kMethodDefOrRef, kMemberForwarded, kImplementation, kCustomAttributeType, kResolutionScope,
    kTypeOrMethodDef
};

// Indexed by CodedKind: the entries must stay in the order of its enumerators.
const CodedIndexKind kCodedKinds[] = {
    {2, {kTypeDef, kTypeRef, kTypeSpec}, 3},
    {2, {kField, kParam, kProperty}, 3},
    {5,
     {kMethodDef, kField, kTypeRef, kTypeDef, kParam, kInterfaceImpl, kMemberRef, kModule, kDeclSecurity, kProperty,
      kEvent, kStandAloneSig, kModuleRef, kTypeSpec, kAssembly, kAssemblyRef, kFile, kExportedType, kManifestResource,
      kGenericParam, kGenericParamConstraint, kMethodSpec},
     22},
    {1, {kField, kParam}, 2},
    {2, {kTypeDef, kMethodDef, kAssembly}, 3},
    {3, {kTypeDef, kTypeRef, kModuleRef, kMethodDef, kTypeSpec}, 5},
    {1, {kEvent, kProperty}, 2},
    {1, {kMethodDef, kMemberRef}, 2},
    {1, {kField, kMethodDef}, 2},
    {2, {kFile, kAssemblyRef, kExportedType}, 3},
    {3, {kNone, kNone, kMethodDef, kMemberRef, kNone}, 5},
    {2, {kModule, kModuleRef, kAssemblyRef, kTypeRef}, 4},
    {1, {kTypeDef, kMethodDef}, 2},
};

// A column: a constant of 2 or 4 bytes, a heap index, a table index or a coded index.
enum ColumnKind
{
    // kRva is as wide as kU4 but is a kind of its own, because its value is an address that must
    // be looked up in the sections.
    kU2, kU4, kString, kGuid, kBlob, kTable, kCoded, kRva
};
struct Column
{
    ColumnKind kind;
    int target; // the table of kTable, the kind of kCoded
};
struct TableSchema
{
    const char* name;
    // Nine columns is the widest row, that of Assembly and AssemblyRef. The sizes array in
    // CheckTables has the same length and must grow with this one.
    Column columns[9];
    int columnCount;
};

#define U2 {kU2, 0}
#define U4 {kU4, 0}
#define RVA {kRva, 0}
#define STR {kString, 0}
#define GUID {kGuid, 0}
#define BLOB {kBlob, 0}
#define TAB(t) {kTable, t}
#define COD(k) {kCoded, k}
// Indexed by TableId, with columns in stored order, since widths are added up to step through a
// row. CheckTables also relies on MethodDef having its address first and its implementation flags
// second.
const TableSchema kTables[kTableCount] = {
    {"Module", {U2, STR, GUID, GUID, GUID}, 5},
    {"TypeRef", {COD(kResolutionScope), STR, STR}, 3},
    {"TypeDef", {U4, STR, STR, COD(kTypeDefOrRef), TAB(kField), TAB(kMethodDef)}, 6},
    {"FieldPtr", {TAB(kField)}, 1},
    {"Field", {U2, STR, BLOB}, 3},
    {"MethodPtr", {TAB(kMethodDef)}, 1},
    {"MethodDef", {RVA, U2, U2, STR, BLOB, TAB(kParam)}, 6},
    {"ParamPtr", {TAB(kParam)}, 1},
    {"Param", {U2, U2, STR}, 3},
    {"InterfaceImpl", {TAB(kTypeDef), COD(kTypeDefOrRef)}, 2},
    {"MemberRef", {COD(kMemberRefParent), STR, BLOB}, 3},
    {"Constant", {U2, COD(kHasConstant), BLOB}, 3},
    {"CustomAttribute", {COD(kHasCustomAttribute), COD(kCustomAttributeType), BLOB}, 3},
    {"FieldMarshal", {COD(kHasFieldMarshal), BLOB}, 2},
    {"DeclSecurity", {U2, COD(kHasDeclSecurity), BLOB}, 3},
    {"ClassLayout", {U2, U4, TAB(kTypeDef)}, 3},
    {"FieldLayout", {U4, TAB(kField)}, 2},
    {"StandAloneSig", {BLOB}, 1},
    {"EventMap", {TAB(kTypeDef), TAB(kEvent)}, 2},
    {"EventPtr", {TAB(kEvent)}, 1},
    {"Event", {U2, STR, COD(kTypeDefOrRef)}, 3},
    {"PropertyMap", {TAB(kTypeDef), TAB(kProperty)}, 2},
    {"PropertyPtr", {TAB(kProperty)}, 1},
    {"Property", {U2, STR, BLOB}, 3},
    {"MethodSemantics", {U2, TAB(kMethodDef), COD(kHasSemantics)}, 3},
    {"MethodImpl", {TAB(kTypeDef), COD(kMethodDefOrRef), COD(kMethodDefOrRef)}, 3},
    {"ModuleRef", {STR}, 1},
    {"TypeSpec", {BLOB}, 1},
    {"ImplMap", {U2, COD(kMemberForwarded), STR, TAB(kModuleRef)}, 4},
    {"FieldRVA", {RVA, TAB(kField)}, 2},
    {"EncLog", {U4, U4}, 2},
    {"EncMap", {U4}, 1},
    {"Assembly", {U4, U2, U2, U2, U2, U4, BLOB, STR, STR}, 9},
    {"AssemblyProcessor", {U4}, 1},
    {"AssemblyOS", {U4, U4, U4}, 3},
    {"AssemblyRef", {U2, U2, U2, U2, U4, BLOB, STR, STR, BLOB}, 9},
    {"AssemblyRefProcessor", {U4, TAB(kAssemblyRef)}, 2},
    {"AssemblyRefOS", {U4, U4, U4, TAB(kAssemblyRef)}, 4},
    {"File", {U4, STR, BLOB}, 3},
    {"ExportedType", {U4, U4, STR, STR, COD(kImplementation)}, 5},
    {"ManifestResource", {U4, U4, STR, COD(kImplementation)}, 4},
    {"NestedClass", {TAB(kTypeDef), TAB(kTypeDef)}, 2},
    {"GenericParam", {U2, U2, COD(kTypeOrMethodDef), STR}, 4},
    {"MethodSpec", {COD(kMethodDefOrRef), BLOB}, 2},
    {"GenericParamConstraint", {TAB(kGenericParam), COD(kTypeDefOrRef)}, 2},
};
#undef U2
#undef U4
#undef RVA
#undef STR
#undef GUID
#undef BLOB
#undef TAB
#undef COD

// The processors this process may run on (a processor set given by taskset
// or a container leaves fewer than are online): threads beyond them do not
// check in parallel, they only take turns. At least 1.
size_t UsableProcessors()
{
    cpu_set_t usable;
    CPU_ZERO(&usable);
    // The call fails when the kernel's processor mask is larger than cpu_set_t; the online count
    // then stands in, and that may be 0 when it is unknown.
    if (sched_getaffinity(0, sizeof(usable), &usable) == 0 && CPU_COUNT(&usable) > 0)
        return (size_t)CPU_COUNT(&usable);
    const unsigned online = std::thread::hardware_concurrency();
    return online > 1 ? online : 1;
}

// Assembles little-endian values byte by byte, so p needs no alignment. The caller must have
// checked that the bytes exist.
uint32_t ReadU16(const uint8_t* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8);
}
uint32_t ReadU32(const uint8_t* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// One entry of the section table: rawSize bytes at rawPointer in the file appear at virtualAddress
// in the loaded image.
struct Section
{
    uint32_t virtualAddress;
    uint32_t virtualSize;
    uint32_t rawPointer;
    uint32_t rawSize;
};

struct Stream
{
    uint32_t offset = 0; // in the file
    uint32_t size = 0;
    // Tells a stream that is missing from one that is there but empty.
    bool present = false;
};

// Borrows the image bytes, which must outlive the object. Check appends to m_Sections and
// m_Bodies, so one object serves one call.
class ImageChecker
{
public:
    ImageChecker(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

    std::string Check()
    {
        std::string error;
        // The order matters: each stage reads members set by the one before and relies on the
        // ranges it proved. The first failure stops the chain with its text in error.
        if (!CheckHeaders(error) || !CheckMetadataRoot(error) || !CheckTables(error) || !CheckMethodBodies(error))
            return error;
        return std::string();
    }

private:
    // Subtracting instead of adding keeps large values from wrapping. With a size of 100, offset
    // 90 and length 20 fail because only 10 bytes are left; a length of 0 at offset 100 fits.
    bool Fits(uint64_t offset, uint64_t length) const { return offset <= m_Size && length <= m_Size - offset; }

    /// The file offset of [rva, rva + length) when one section's data holds it whole.
    bool MapRva(uint32_t rva, uint32_t length, uint32_t& offset) const
    {
        for (const Section& section : m_Sections)
        {
            // Only bytes stored in the file count, so the raw size is the limit and a section
            // without raw data never matches.
            const uint32_t extent = section.rawSize;
            if (rva < section.virtualAddress || rva - section.virtualAddress >= extent)
                continue;
            const uint32_t within = rva - section.virtualAddress;
            if (length > extent - within)
                return false;
            // For a section at address 0x2000 with 0x200 raw bytes at file offset 0x400, rva
            // 0x2010 lies 0x10 within it and maps to 0x410, with room for at most 0x1F0 bytes.
            offset = section.rawPointer + within;
            return true;
        }
        return false;
    }

    /// The file offset of rva and the bytes of its section's data from there.
    bool MapRvaExtent(uint32_t rva, uint32_t& offset, uint32_t& available) const
    {
        // Serves method bodies, whose length is known only after their own header is read: the
        // caller gets the rest of the section as a limit instead of naming a length.
        for (const Section& section : m_Sections)
        {
            if (rva < section.virtualAddress || rva - section.virtualAddress >= section.rawSize)
                continue;
            const uint32_t within = rva - section.virtualAddress;
            offset = section.rawPointer + within;
            available = section.rawSize - within;
            return true;
        }
        return false;
    }

    bool CheckHeaders(std::string& error)
    {
        // 0x40 bytes are the whole DOS header, whose last field, at 0x3c, is the file offset of
        // the PE header read next.
        if (m_Size < 0x40 || m_Data[0] != 'M' || m_Data[1] != 'Z')
        {
            error = "it is not an executable image (no DOS header)";
            return false;
        }
        const uint32_t pe = ReadU32(m_Data + 0x3c);
        // 24 bytes are the 4-byte signature and the 20-byte file header, which covers the section
        // count at 6 and the optional header's size at 20.
        if (!Fits(pe, 24) || std::memcmp(m_Data + pe, "PE\0\0", 4) != 0)
        {
            error = "its PE header is missing or lies outside the file";
            return false;
        }
        const uint32_t sectionCount = ReadU16(m_Data + pe + 6);
        const uint32_t optionalSize = ReadU16(m_Data + pe + 20);
        const uint32_t optional = pe + 24;
        if (!Fits(optional, optionalSize) || optionalSize < 2)
        {
            error = "its optional header lies outside the file";
            return false;
        }
        const uint32_t magic = ReadU16(m_Data + optional);
        // The data directories start at 96 in a PE32 header and at 112 in a PE32+ header, where
        // some fields are 8 bytes wide.
        const uint32_t directories = magic == 0x10b ? 96 : magic == 0x20b ? 112 : 0;
        if (directories == 0)
        {
            error = Format("its optional header has the unknown kind 0x%x", magic);
            return false;
        }
        // Asks for room for all 16 directory entries of 8 bytes, 224 bytes in total for PE32 and
        // 240 for PE32+, so the reads of the entry count and of entry 14 stay inside the header.
        if (optionalSize < directories + 16 * 8)
        {
            error = "its optional header is too small to hold the CLI header's entry";
            return false;
        }
        // The count is the field just before the directories. The CLI header is entry 14 counted
        // from 0, so at least 15 entries must exist.
        const uint32_t directoryCount = ReadU32(m_Data + optional + directories - 4);
        if (directoryCount < 15)
        {
            error = "its optional header has no entry for the CLI header";
            return false;
        }
        if (sectionCount == 0 || sectionCount > 96)
        {
            error = Format("its section count %u is not valid", sectionCount);
            return false;
        }
        // The section table starts where the optional header's declared size ends, not where its
        // known fields end.
        const uint64_t sections = (uint64_t)optional + optionalSize;
        if (!Fits(sections, (uint64_t)sectionCount * 40))
        {
            error = "its section table lies outside the file";
            return false;
        }
        for (uint32_t i = 0; i < sectionCount; ++i)
        {
            const uint8_t* entry = m_Data + sections + 40 * i;
            // The file stores the virtual size before the address and the raw size before the raw
            // pointer, so the offsets look swapped against the order of Section's fields.
            Section section{ReadU32(entry + 12), ReadU32(entry + 8), ReadU32(entry + 20), ReadU32(entry + 16)};
            // Without raw data the pointer has no meaning and is not checked; MapRva never uses
            // such a section.
            if (section.rawSize != 0 && !Fits(section.rawPointer, section.rawSize))
            {
                error = Format("its section %u lies outside the file", i + 1);
                return false;
            }
            m_Sections.push_back(section);
        }

        const uint8_t* cliEntry = m_Data + optional + directories + 14 * 8;
        const uint32_t cliRva = ReadU32(cliEntry);
        const uint32_t cliSize = ReadU32(cliEntry + 4);
        uint32_t cli = 0;
        if (cliRva == 0 || cliSize < 72 || !MapRva(cliRva, 72, cli))
        {
            error = "it has no CLI header inside its sections: it is not a managed assembly";
            return false;
        }
        // The header also states its own size, which must agree with the 72 bytes just mapped.
        if (ReadU32(m_Data + cli) < 72)
        {
            error = "its CLI header is too small";
            return false;
        }
        const uint32_t metadataRva = ReadU32(m_Data + cli + 8);
        m_MetadataSize = ReadU32(m_Data + cli + 12);
        // 20 bytes is the smallest root: 16 fixed bytes, an empty version string, and 4 bytes of
        // flags and stream count. Mapping the metadata as one piece lets later checks compare
        // offsets with m_MetadataSize alone.
        if (m_MetadataSize < 20 || !MapRva(metadataRva, m_MetadataSize, m_Metadata))
        {
            error = "its metadata lies outside its sections";
            return false;
        }
        return true;
    }

    bool CheckMetadataRoot(std::string& error)
    {
        const uint8_t* root = m_Data + m_Metadata;
        if (ReadU32(root) != 0x424A5342)
        {
            error = "its metadata has no valid signature";
            return false;
        }
        const uint32_t versionLength = ReadU32(root + 12);
        // Summed in 64 bits and including the 4 bytes after the string, so the stream count can be
        // read. A version length of 12 puts the count at offset 30 and the first stream header at
        // 32.
        if (versionLength > 255 || (uint64_t)16 + versionLength + 4 > m_MetadataSize)
        {
            error = "its metadata version string runs past the metadata";
            return false;
        }
        uint32_t at = 16 + versionLength;
        const uint32_t streamCount = ReadU16(root + at + 2);
        at += 4;
        if (streamCount == 0 || streamCount > 16)
        {
            error = Format("its metadata stream count %u is not valid", streamCount);
            return false;
        }
        for (uint32_t i = 0; i < streamCount; ++i)
        {
            if ((uint64_t)at + 8 > m_MetadataSize)
            {
                error = "its metadata stream headers run past the metadata";
                return false;
            }
            const uint32_t offset = ReadU32(root + at);
            const uint32_t size = ReadU32(root + at + 4);
            at += 8;
            const char* name = reinterpret_cast<const char*>(root + at);
            size_t length = 0;
            while (at + length < m_MetadataSize && length < 32 && name[length] != '\0')
                ++length;
            // Past this test the name is known to end with a zero inside the metadata, which
            // strcmp and the error text below depend on.
            if (at + length >= m_MetadataSize || length >= 32)
            {
                error = "a metadata stream name runs past the metadata";
                return false;
            }
            // A name takes its terminator and padding up to a multiple of 4: "#~" advances by 4
            // and "#Strings" by 12.
            at += (uint32_t)((length + 4) & ~(size_t)3);
            if (offset > m_MetadataSize || size > m_MetadataSize - offset)
            {
                error = Format("its metadata stream \"%s\" lies outside the metadata", name);
                return false;
            }
            // Stays null for an unknown name: such a stream must lie inside the metadata but is
            // otherwise ignored. If a name occurs twice, the later stream replaces the earlier
            // one.
            Stream* stream = nullptr;
            if (std::strcmp(name, "#~") == 0 || std::strcmp(name, "#-") == 0)
                stream = &m_TableStream;
            else if (std::strcmp(name, "#Strings") == 0)
                stream = &m_Strings;
            else if (std::strcmp(name, "#Blob") == 0)
                stream = &m_Blob;
            else if (std::strcmp(name, "#GUID") == 0)
                stream = &m_Guid;
            else if (std::strcmp(name, "#US") == 0)
                stream = &m_UserStrings;
            if (stream != nullptr)
            {
                stream->offset = m_Metadata + offset;
                stream->size = size;
                stream->present = true;
            }
        }
        // The other heaps may be absent; index 0 is then the only value that CheckValue accepts
        // for a GUID or blob column.
        if (!m_TableStream.present || !m_Strings.present)
        {
            error = "its metadata lacks the table or string stream";
            return false;
        }
        // With a zero as the heap's last byte, a string starting at any index below the size ends
        // inside the heap. CheckValue can therefore test a string index with one comparison.
        if (m_Strings.size == 0 || m_Data[m_Strings.offset + m_Strings.size - 1] != 0)
        {
            error = "its string heap does not end with a terminated string";
            return false;
        }
        return true;
    }

    // An index takes 2 bytes while the row count fits in the bits the tag leaves free. With 2 tag
    // bits, 16383 rows give 2 bytes and 16384 give 4; without a tag the step comes at 65536.
    int IndexSize(uint64_t rows, int tagBits) const { return rows < (1ull << (16 - tagBits)) ? 2 : 4; }

    // Gives the stored width of a column in this image. It needs m_HeapSizes and the row counts of
    // all tables, so it can run only after CheckTables has read them.
    int ColumnSize(const Column& column) const
    {
        switch (column.kind)
        {
            case kU2: return 2;
            case kU4: case kRva: return 4;
            case kString: return m_HeapSizes & 1 ? 4 : 2;
            case kGuid: return m_HeapSizes & 2 ? 4 : 2;
            case kBlob: return m_HeapSizes & 4 ? 4 : 2;
            case kTable: return IndexSize(m_Rows[column.target], 0);
            case kCoded:
            {
                const CodedIndexKind& kind = kCodedKinds[column.target];
                // One column has one width for all its tags, so the largest table it can refer to
                // decides.
                uint64_t largest = 0;
                for (int i = 0; i < kind.tableCount; ++i)
                    if (kind.tables[i] != kNone && m_Rows[kind.tables[i]] > largest)
                        largest = m_Rows[kind.tables[i]];
                return IndexSize(largest, kind.tagBits);
            }
        }
        return 4;
    }

    bool CheckBlob(uint32_t index) const
    {
        // Index 0 stands for no blob and is valid even without a blob stream.
        if (index == 0)
            return true;
        if (!m_Blob.present || index >= m_Blob.size)
            return false;
        const uint8_t* p = m_Data + m_Blob.offset + index;
        const uint32_t left = m_Blob.size - index;
        uint32_t length;
        uint32_t header;
        // The top bits of the first byte tell whether the length takes 1, 2 or 4 bytes: 0x05 means
        // 5, and 0x81 0x02 means 0x102, or 258. The longer forms first test that their bytes are
        // there, so left - header below cannot wrap.
        if ((p[0] & 0x80) == 0)
        {
            length = p[0];
            header = 1;
        }
        else if ((p[0] & 0xC0) == 0x80)
        {
            if (left < 2)
                return false;
            length = ((p[0] & 0x3Fu) << 8) | p[1];
            header = 2;
        }
        else if ((p[0] & 0xE0) == 0xC0)
        {
            if (left < 4)
                return false;
            length = ((p[0] & 0x1Fu) << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
            header = 4;
        }
        else
            return false;
        return length <= left - header;
    }

    // Each body once, in address order: rows may share a body, but bodies do
    // not overlap, so that no byte is checked as code of two bodies and the
    // work stays in proportion to the image.
    //
    // A large image's bodies are checked on a few threads first, each body on
    // its own (its extent, or that it failed); the walk in address order then
    // reads those results, and checks again only a body that failed, for its
    // text: the first damage in address order is the one named, as without
    // the threads.
    bool CheckMethodBodies(std::string& error)
    {
        // Compilers lay the bodies out in row order: the sort is then skipped.
        const auto byAddress = [](const BodyRow& a, const BodyRow& b) { return a.rva < b.rva; };
        // Rows were collected in ascending order and the sort is stable, so of several rows
        // sharing a body the lowest comes first and is the one an error names.
        if (!std::is_sorted(m_Bodies.begin(), m_Bodies.end(), byAddress))
            std::stable_sort(m_Bodies.begin(), m_Bodies.end(), byAddress);
        const MethodBodyMetadata metadata{ m_Rows, kTableCount, m_UserStrings.present ? m_UserStrings.size : 0 };
        // Per body: its extent, kFailed, or kUnchecked (checked in the walk).
        const uint64_t kUnchecked = ~(uint64_t)0, kFailed = kUnchecked - 1;
        // An extent is a 32-bit value, so neither mark at the top of the 64-bit range can be
        // mistaken for one.
        std::vector<uint64_t> extents;
        CheckBodiesOnThreads(metadata, extents, kUnchecked, kFailed);
        // Kept in 64 bits because an address plus an extent may pass the 32-bit range.
        uint64_t checkedEnd = 0;
        for (size_t i = 0; i < m_Bodies.size(); ++i)
        {
            const BodyRow& body = m_Bodies[i];
            if (i > 0 && body.rva == m_Bodies[i - 1].rva)
                continue;
            uint32_t offset = 0, available = 0, extent = 0;
            std::string problem;
            const uint64_t known = extents.empty() ? kUnchecked : extents[i];
            // Tested before any thread result is used, since the threads look at each body alone
            // and cannot notice an overlap. A body at 0x2050 with extent 0x20 sets the end to
            // 0x2070: one starting at 0x2068 is refused, one at 0x2070 passes.
            if (body.rva < checkedEnd)
                problem = "a method body inside another one";
            else if (known != kUnchecked && known != kFailed)
                extent = (uint32_t)known;
            else if (MapRvaExtent(body.rva, offset, available))
                problem = CheckMethodBody(m_Data + offset, available, metadata, &extent);
            else
                problem = "a method body out of range";
            if (!problem.empty())
            {
                error = Format("row %u of its MethodDef table has %s", (unsigned)body.row, problem.c_str());
                return false;
            }
            checkedEnd = (uint64_t)body.rva + extent;
        }
        return true;
    }

    // Fills extents (one per body) on worker threads when the image has many
    // bodies; leaves it empty otherwise. Reads only the image and the tables.
    void CheckBodiesOnThreads(const MethodBodyMetadata& metadata, std::vector<uint64_t>& extents, uint64_t unchecked,
                              uint64_t failed) const
    {
        const size_t count = m_Bodies.size();
        const size_t kBodiesPerThread = 4096;
        const size_t processors = UsableProcessors();
        // Below 8192 bodies the quotient is under 2 and no thread starts; 10000 bodies give 2
        // threads, and 4 is the most.
        const size_t threads = std::min<size_t>({count / kBodiesPerThread, processors, 4});
        if (threads < 2)
            return;
        extents.assign(count, unchecked);
        auto work = [&](size_t part) {
            // The parts meet without gap or overlap even when the division leaves a remainder:
            // 12289 bodies on 3 threads split at 4096 and 8192, the last part taking one more.
            const size_t begin = count * part / threads, end = count * (part + 1) / threads;
            for (size_t i = begin; i < end; ++i)
            {
                // Looks back across the start of a part as well, so a body shared by rows on both
                // sides of the border is checked only by the earlier part.
                if (i > 0 && m_Bodies[i].rva == m_Bodies[i - 1].rva)
                    continue;
                uint32_t offset = 0, available = 0, extent = 0;
                if (!MapRvaExtent(m_Bodies[i].rva, offset, available))
                    continue;  // the walk names it
                // Each slot belongs to one part and the vector is not resized while threads run,
                // so the writes need no lock. An empty text from CheckMethodBody means the body
                // passed.
                extents[i] = CheckMethodBody(m_Data + offset, available, metadata, &extent).empty() ? extent : failed;
            }
        };
        std::vector<std::thread> started;
        for (size_t part = 1; part < threads; ++part)
        {
            try
            {
                started.emplace_back(work, part);
            }
            catch (const std::system_error&)
            {
                break;  // the parts not started are checked in the walk
            }
        }
        work(0);
        // work refers to this function's locals and to extents, so every started thread must end
        // before the function returns.
        for (std::thread& thread : started)
            thread.join();
    }

    // Checked for every cell of every table: no text is made unless a value fails.
    bool CheckValue(const Column& column, uint32_t value) const
    {
        switch (column.kind)
        {
            case kU2: case kU4:
                return true;
            case kRva:
                return true; // checked by the table's own rule
            case kString:
                return value < m_Strings.size;
            case kGuid:
                // GUID indexes count 16-byte entries from 1, and 0 means none: a heap of 32 bytes
                // allows 0, 1 and 2.
                return value <= (m_Guid.present ? m_Guid.size / 16 : 0);
            case kBlob:
                return CheckBlob(value);
            case kTable:
                return value <= m_Rows[column.target] + 1; // a list may end one past the last row
            case kCoded:
            {
                const CodedIndexKind& kind = kCodedKinds[column.target];
                const uint32_t tag = value & ((1u << kind.tagBits) - 1);
                const uint32_t row = value >> kind.tagBits;
                // Row 0 is the null reference, accepted whatever its tag.
                if (row == 0)
                    return true;
                // For kTypeDefOrRef, 13 splits into tag 1 and row 3, the third TypeRef row, while
                // 15 has tag 3, which that kind lacks. Unlike a plain table index, a coded one may
                // not point one past the last row.
                return tag < (uint32_t)kind.tableCount && kind.tables[tag] != kNone && row <= m_Rows[kind.tables[tag]];
            }
        }
        return false;
    }

    // What a failed value of the column is called in the error.
    static std::string DescribeValue(const Column& column, int table)
    {
        // The returned words are placed into "has a ... out of range". Plain constants get an
        // empty text because CheckValue accepts them all.
        switch (column.kind)
        {
            case kU2: case kU4:
                return "";
            case kRva:
                return table == kMethodDef ? "method body" : "field data";
            case kString:
                return "string index";
            case kGuid:
                return "GUID index";
            case kBlob:
                return "blob";
            case kTable:
                return Format("index into %s", kTables[column.target].name);
            case kCoded:
                return "coded index";
        }
        return "";
    }

    // Reads the row counts, then steps through all rows, checking each cell and collecting the IL
    // bodies in m_Bodies for the next stage.
    bool CheckTables(std::string& error)
    {
        const uint8_t* stream = m_Data + m_TableStream.offset;
        const uint32_t streamSize = m_TableStream.size;
        if (streamSize < 24)
        {
            error = "its metadata table stream is too small";
            return false;
        }
        m_HeapSizes = stream[6];
        // Bit n says that table n is present and has a row count; the counts follow the 24-byte
        // header in table order, without entries for absent tables.
        const uint64_t valid = (uint64_t)ReadU32(stream + 8) | ((uint64_t)ReadU32(stream + 12) << 32);
        if (valid >> kTableCount != 0)
        {
            error = "its metadata names tables that do not exist";
            return false;
        }
        // All counts are read before any row, because the width of a column can depend on the size
        // of a table that comes later.
        uint64_t at = 24;
        for (int table = 0; table < kTableCount; ++table)
        {
            m_Rows[table] = 0;
            if ((valid >> table & 1) == 0)
                continue;
            if (at + 4 > streamSize)
            {
                error = "its metadata table row counts run past the table stream";
                return false;
            }
            m_Rows[table] = ReadU32(stream + at);
            at += 4;
            // Metadata tokens keep the row in their low 24 bits. The limit also keeps value
            // comparisons such as m_Rows + 1 from wrapping.
            if (m_Rows[table] > 0x00FFFFFF)
            {
                error = Format("its %s table has %u rows, more than metadata can index", kTables[table].name,
                               (unsigned)m_Rows[table]);
                return false;
            }
        }
        if (m_HeapSizes & 0x40)
            at += 4; // extra data after the row counts
        if (m_Rows[kModule] != 1)
        {
            error = "its metadata does not have exactly one module";
            return false;
        }

        // The tables, in order, must fit the stream; each row is checked as it is met.
        for (int table = 0; table < kTableCount; ++table)
        {
            const TableSchema& schema = kTables[table];
            int sizes[9];
            uint64_t rowSize = 0;
            for (int c = 0; c < schema.columnCount; ++c)
            {
                sizes[c] = ColumnSize(schema.columns[c]);
                rowSize += (uint64_t)sizes[c];
            }
            // Cannot overflow: a row has at most 9 columns of 4 bytes, 36 in all, and a table
            // fewer than 2^24 rows.
            const uint64_t tableSize = rowSize * m_Rows[table];
            if (at + tableSize > streamSize)
            {
                error = Format("its %s table (%u rows) runs past the metadata table stream", schema.name,
                               (unsigned)m_Rows[table]);
                return false;
            }
            for (uint64_t row = 0; row < m_Rows[table]; ++row)
            {
                const uint8_t* p = stream + at + row * rowSize;
                uint32_t rva = 0;
                for (int c = 0; c < schema.columnCount; ++c)
                {
                    const uint32_t value = sizes[c] == 2 ? ReadU16(p) : ReadU32(p);
                    p += sizes[c];
                    bool ok = CheckValue(schema.columns[c], value);
                    // The row gives an address but no length, so only its first byte is required
                    // to lie in a section. 0 is let through as no address, and MethodDef addresses
                    // are left to CheckMethodBodies.
                    if (ok && schema.columns[c].kind == kRva && value != 0 && table != kMethodDef)
                    {
                        uint32_t ignored;
                        ok = MapRva(value, 1, ignored);
                    }
                    // An IL body (code type 0 in the implementation flags that
                    // follow the address); native and runtime bodies are not IL.
                    if (ok && table == kMethodDef && c == 1 && (value & 3) == 0 && rva != 0)
                        m_Bodies.push_back(BodyRow{ rva, (uint32_t)(row + 1) });
                    // Remembers the first column for the test above, which runs when the second is
                    // reached. Only MethodDef rows use it, where it is the body's address.
                    if (c == 0)
                        rva = value;
                    if (!ok)
                    {
                        error = Format("row %u of its %s table has a %s out of range", (unsigned)(row + 1),
                                       schema.name, DescribeValue(schema.columns[c], table).c_str());
                        return false;
                    }
                }
            }
            at += tableSize;
        }
        return true;
    }

    const uint8_t* m_Data;
    size_t m_Size;
    std::vector<Section> m_Sections;
    // File offset of the metadata root; stream offsets are stored relative to it and are made file
    // offsets in CheckMetadataRoot.
    uint32_t m_Metadata = 0;
    uint32_t m_MetadataSize = 0;
    Stream m_TableStream, m_Strings, m_Blob, m_Guid, m_UserStrings;
    /// The method bodies the MethodDef rows name, checked once all row counts are known.
    struct BodyRow
    {
        uint32_t rva;
        uint32_t row;
    };
    std::vector<BodyRow> m_Bodies;
    // Bits 1, 2 and 4 widen string, GUID and blob indexes to 4 bytes.
    uint32_t m_HeapSizes = 0;
    // Row counts by TableId, with 0 for an absent table, so that only null or one-past-the-end
    // indexes into it pass.
    uint64_t m_Rows[kTableCount] = {};
};
}

// Handles a null or empty buffer itself, so ImageChecker can assume there are bytes to read. The
// messages are worded to follow a mention of the file.
std::string CheckAssemblyImage(const uint8_t* data, size_t size)
{
    if (data == nullptr || size == 0)
        return "the file is empty";
    return ImageChecker(data, size).Check();
}
