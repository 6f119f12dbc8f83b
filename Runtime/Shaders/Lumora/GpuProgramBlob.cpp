/*
 * Decodes one compiled program record from shader blob data into a parsed sub-program.
 * GetGpuProgramTypeFromData looks at the first two words alone, so a caller can reject a type
 * before paying for the whole record. LoadGpuProgramFromData runs ReadRecord over a BlobReader,
 * which moves forward through the bytes and fails on the first read that does not fit. The fields
 * have no offsets or tags, so they must be read in exactly the stored order.
 */
#include "Runtime/Shaders/Lumora/GpuProgramBlob.h"

#include <cstring>
#include <string>

#include "Runtime/Shaders/Lumora/ParserRecords.h"
#include "Runtime/ShaderNames/ShaderKeywords.h"

namespace
{
/// A bounds-checked reader over one record. Every read checks the bytes left
/// first; the position may lie up to 3 bytes past the end after a code block,
/// which then counts as nothing left.
class BlobReader
{
public:
    BlobReader(const uint8_t* begin, const uint8_t* end) : m_Begin(begin), m_End(end), m_Offset(0) {}

    // Gives 0 when the offset has passed the end; a plain subtraction would wrap to a huge size
    // there.
    size_t Remaining() const
    {
        const size_t total = (size_t)(m_End - m_Begin);
        return m_Offset >= total ? 0 : total - m_Offset;
    }

    bool ReadU32(uint32_t& value)
    {
        if (Remaining() < 4)
            return false;
        // Copied byte by byte because the data need not be aligned for a 32-bit read.
        std::memcpy(&value, m_Begin + m_Offset, 4);
        m_Offset += 4;
        return true;
    }

    /// A string with its pad bytes, all inside the buffer.
    bool ReadString(std::string& text)
    {
        uint32_t length;
        if (!ReadU32(length))
            return false;
        // A length of 5 takes 8 bytes and a length of 8 takes 8. The sum is made in 64 bits: in 32
        // bits a length of 0xFFFFFFFE would wrap to 0 and pass the check below.
        const uint64_t padded = ((uint64_t)length + 3) & ~(uint64_t)3;
        if (padded > Remaining())
            return false;
        text.assign((const char*)m_Begin + m_Offset, length);
        m_Offset += (size_t)padded;
        return true;
    }

    /// A code block: its bytes must be inside, its pad bytes need not be.
    bool ReadCode(dynamic_array<uint8_t>& code)
    {
        uint32_t size;
        if (!ReadU32(size))
            return false;
        if (size > Remaining())
            return false;
        code.resize_uninitialized(size);
        if (size != 0)
            std::memcpy(code.data(), m_Begin + m_Offset, size);
        // With 5 bytes of code at the very end of the data the offset moves on by 8, three past
        // the end, and the next read fails.
        m_Offset += ((size_t)size + 3) & ~(size_t)3;
        return true;
    }

    void Skip(size_t bytes) { m_Offset += bytes; }

private:
    const uint8_t* m_Begin;
    const uint8_t* m_End;
    size_t m_Offset;
};

// Fills the record as it reads, so after false it is partly filled and has to be thrown away.
// Counts are not checked in advance: each turn of a loop reads at least one word, so a count that
// is too large ends in a failed read at the end of the data.
bool ReadRecord(BlobReader& reader, Lumora::ParserSubProgram& record)
{
    uint32_t magic, type, reserved, keywordCount;
    if (!reader.ReadU32(magic) || magic != (uint32_t)kGpuProgramBlobMagic || !reader.ReadU32(type))
        return false;
    record.type = (int)type;
    // These three words are read to move past them; their values are not used.
    for (int i = 0; i < 3; ++i)
        if (!reader.ReadU32(reserved))
            return false;
    if (!reader.ReadU32(keywordCount))
        return false;

    record.keywords.Reset();
    std::string text;
    for (uint32_t i = 0; i < keywordCount; ++i)
    {
        if (!reader.ReadString(text))
            return false;
        record.keywords.Enable(keywords::Create(text.c_str()));
    }

    if (!reader.ReadCode(record.code))
        return false;

    uint32_t sourceMask, bindingCount;
    if (!reader.ReadU32(sourceMask) || !reader.ReadU32(bindingCount))
        return false;
    for (uint32_t i = 0; i < bindingCount; ++i)
    {
        uint32_t source, target;
        if (!reader.ReadU32(source) || !reader.ReadU32(target))
            return false;
        // The vertex layout has 28 components; any other target but "none" is refused.
        if (target != 0xFFFFFFFFu && target >= (uint32_t)kVertexCompCount)
            return false;
        // The stored all-ones target means none and is passed on as -1.
        record.channels.Bind((int)source, target == 0xFFFFFFFFu ? -1 : (int)target, false, nullptr);
    }
    // Added to the bits already in the map, not put in their place.
    record.channels.sourceMap |= sourceMask;

    uint32_t bufferCount;
    if (!reader.ReadU32(bufferCount))
        return false;
    for (uint32_t b = 0; b < bufferCount; ++b)
    {
        uint32_t size, paramCount;
        if (!reader.ReadString(text) || !reader.ReadU32(size))
            return false;
        // The first group's name and size are read but not registered, so its parameters are added
        // before any constant buffer has been set; the later groups each open their own.
        if (b != 0)
            record.SetConstBuffer(text.c_str(), (int)size);
        if (!reader.ReadU32(paramCount))
            return false;
        for (uint32_t p = 0; p < paramCount; ++p)
        {
            uint32_t words[6];
            if (!reader.ReadString(text))
                return false;
            for (uint32_t& word : words)
                if (!reader.ReadU32(word))
                    return false;
            // Word 3 decides the kind: not zero is a matrix, which also takes word 1, and zero is
            // a vector, which also takes word 2.
            if (words[3] != 0)
                record.AddMatrixParam((int)words[0], (int)words[5], text.c_str(), (int)words[1]);
            else
                record.AddVectorParam((int)words[0], (int)words[5], (int)words[2], text.c_str());
        }
    }

    uint32_t resourceCount;
    if (!reader.ReadU32(resourceCount))
        return false;
    for (uint32_t r = 0; r < resourceCount; ++r)
    {
        uint32_t kind, index, extra;
        if (!reader.ReadString(text) || !reader.ReadU32(kind) || !reader.ReadU32(index) || !reader.ReadU32(extra))
            return false;
        switch (kind)
        {
            case 0:
            {
                // The low byte and the upper 24 bits are separate values: 0x00000302 gives 2 and
                // sampler 3, while 0xFFFFFF02 gives 2 and no sampler, -1.
                const uint32_t sampler = extra >> 8;
                record.AddTextureParam((int)index, text.c_str(), (int)(extra & 0xFF),
                                       sampler == 0xFFFFFFu ? -1 : (int)sampler);
                break;
            }
            case 1: record.BindCB(text.c_str(), (int)index); break;
            case 2: record.AddBufferParam((int)index, text.c_str()); break;
            // An unknown kind is passed over without failing; its words have been read already, so
            // the next entry still lines up.
            default: break;
        }
    }
    return true;
}
}

ShaderGpuProgramType GetGpuProgramTypeFromData(const uint8_t* begin, const uint8_t* end)
{
    // Eight bytes are needed, the magic and the type word. The rest of the record is not looked
    // at, so a type returned here does not mean that the record can be loaded.
    if (begin == nullptr || end < begin || end - begin < 8)
        return (ShaderGpuProgramType)0;
    uint32_t magic, type;
    std::memcpy(&magic, begin, 4);
    if (magic != (uint32_t)kGpuProgramBlobMagic)
        return (ShaderGpuProgramType)0;
    std::memcpy(&type, begin + 4, 4);
    return (ShaderGpuProgramType)type;
}

Lumora::ParserSubProgram* LoadGpuProgramFromData(const uint8_t* begin, const uint8_t* end)
{
    if (begin == nullptr || end < begin)
        return nullptr;
    Lumora::ParserSubProgram* record = Lumora::NewParserRecord<Lumora::ParserSubProgram>();
    BlobReader reader(begin, end);
    if (!ReadRecord(reader, *record))
    {
        Lumora::DeleteParserRecord(record);
        return nullptr;
    }
    return record;
}
