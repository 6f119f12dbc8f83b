#include "Runtime/Mono/AssemblyMethodBodyCheck.h"

#include "Runtime/Core/Strings/Format.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

// A named namespace: the unity build puts this file beside the image check.
namespace methodbodycheck
{
// The metadata tables instruction and clause tokens name, by table number.
enum : uint32_t
{
    kTypeRefTable = 0x01,
    kTypeDefTable = 0x02,
    kFieldTable = 0x04,
    kMethodDefTable = 0x06,
    kMemberRefTable = 0x0A,
    kStandAloneSigTable = 0x11,
    kTypeSpecTable = 0x1B,
    kMethodSpecTable = 0x2B,
    kUserStringToken = 0x70
};

// What follows an opcode, as the CLI standard defines its instruction set.
// The walk takes the kinds before kBranch1 as bytes to step over only.
enum Operand
{
    kInvalid,
    kNone,
    kBytes1,
    kBytes2,
    kBytes4,
    kBytes8,
    kBranch1,
    kBranch4,
    kSwitch,
    kMethodToken,
    kFieldToken,
    kTypeToken,
    kAnyToken,
    kStringToken,
    kSignatureToken,
    kOperandCount
};

constexpr Operand OneByteOperand(uint8_t opcode)
{
    if (opcode <= 0x0D)
        return kNone; // nop, break, the short argument and local forms
    if (opcode <= 0x13)
        return kBytes1; // ldarg.s to stloc.s
    if (opcode <= 0x1E)
        return kNone; // ldnull, ldc.i4.m1 to ldc.i4.8
    switch (opcode)
    {
        case 0x1F: return kBytes1;      // ldc.i4.s
        case 0x20: return kBytes4;      // ldc.i4
        case 0x21: return kBytes8;      // ldc.i8
        case 0x22: return kBytes4;      // ldc.r4
        case 0x23: return kBytes8;      // ldc.r8
        case 0x25: case 0x26: return kNone; // dup, pop
        case 0x27: case 0x28: return kMethodToken; // jmp, call
        case 0x29: return kSignatureToken;         // calli
        case 0x2A: return kNone;                   // ret
        case 0x45: return kSwitch;
        case 0x6F: return kMethodToken; // callvirt
        case 0x70: case 0x71: return kTypeToken; // cpobj, ldobj
        case 0x72: return kStringToken;          // ldstr
        case 0x73: return kMethodToken;          // newobj
        case 0x74: case 0x75: return kTypeToken; // castclass, isinst
        case 0x76: return kNone;                 // conv.r.un
        case 0x79: return kTypeToken;            // unbox
        case 0x7A: return kNone;                 // throw
        case 0x81: return kTypeToken;            // stobj
        case 0x8C: case 0x8D: return kTypeToken; // box, newarr
        case 0x8E: return kNone;                 // ldlen
        case 0x8F: return kTypeToken;            // ldelema
        case 0xA3: case 0xA4: case 0xA5: return kTypeToken; // ldelem, stelem, unbox.any
        case 0xC2: return kTypeToken; // refanyval
        case 0xC3: return kNone;      // ckfinite
        case 0xC6: return kTypeToken; // mkrefany
        case 0xD0: return kAnyToken;  // ldtoken
        case 0xDD: return kBranch4;   // leave
        case 0xDE: return kBranch1;   // leave.s
        case 0xDF: case 0xE0: return kNone; // stind.i, conv.u
        default: break;
    }
    if (opcode >= 0x2B && opcode <= 0x37)
        return kBranch1; // br.s to blt.un.s
    if (opcode >= 0x38 && opcode <= 0x44)
        return kBranch4; // br to blt.un
    if (opcode >= 0x46 && opcode <= 0x6E)
        return kNone; // indirect loads and stores, arithmetic, conversions
    if (opcode >= 0x7B && opcode <= 0x80)
        return kFieldToken; // ldfld to stsfld
    if (opcode >= 0x82 && opcode <= 0x8B)
        return kNone; // conv.ovf.*.un
    if (opcode >= 0x90 && opcode <= 0xA2)
        return kNone; // ldelem.* and stelem.*
    if (opcode >= 0xB3 && opcode <= 0xBA)
        return kNone; // conv.ovf.*
    if (opcode >= 0xD1 && opcode <= 0xDC)
        return kNone; // conv.u2 to endfinally
    return kInvalid;
}

/// The operand of the instruction 0xFE opcode.
constexpr Operand TwoByteOperand(uint8_t opcode)
{
    switch (opcode)
    {
        case 0x00: case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: return kNone; // arglist, comparisons
        case 0x06: case 0x07: return kMethodToken; // ldftn, ldvirtftn
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x0E: return kBytes2; // long argument and local forms
        case 0x0F: case 0x11: return kNone;  // localloc, endfilter
        case 0x12: return kBytes1;           // unaligned.
        case 0x13: case 0x14: return kNone;  // volatile., tail.
        case 0x15: case 0x16: return kTypeToken; // initobj, constrained.
        case 0x17: case 0x18: return kNone;  // cpblk, initblk
        case 0x19: return kBytes1;           // no.
        case 0x1A: return kNone;             // rethrow
        case 0x1C: return kTypeToken;        // sizeof
        case 0x1D: case 0x1E: return kNone;  // refanytype, readonly.
        default: return kInvalid;
    }
}

/// The bytes that follow an opcode of each operand kind (a switch's count; its
/// targets come after it).
constexpr uint8_t kOperandSizes[kOperandCount] = {
    0, // kInvalid (refused before its size is asked)
    0, // kNone
    1, // kBytes1
    2, // kBytes2
    4, // kBytes4
    8, // kBytes8
    1, // kBranch1
    4, // kBranch4
    4, // kSwitch
    4, 4, 4, 4, 4, 4 // the tokens
};

/// An opcode's operand kind and the bytes of its operand, read together: the
/// walk's next instruction waits for the size, and a second look-up by the
/// kind would lengthen that wait.
struct OpcodeShape
{
    uint8_t operand;
    uint8_t size;
};

constexpr OpcodeShape ShapeOf(Operand operand)
{
    return OpcodeShape{ (uint8_t)operand, kOperandSizes[operand] };
}

/// The operands of every opcode, looked up per instruction.
struct OperandTable
{
    OpcodeShape oneByte[256];
    OpcodeShape twoByte[256];
};

constexpr OperandTable MakeOperandTable()
{
    OperandTable table{};
    for (int opcode = 0; opcode < 256; ++opcode)
    {
        table.oneByte[opcode] = ShapeOf(OneByteOperand((uint8_t)opcode));
        table.twoByte[opcode] = ShapeOf(TwoByteOperand((uint8_t)opcode));
    }
    return table;
}

constexpr OperandTable kOperands = MakeOperandTable();

static_assert(kBytes8 < kBranch1 && kBranch1 < kBranch4 && kBranch4 < kSwitch && kSwitch < kMethodToken,
              "the walk steps over the kinds before kBranch1 and checks the tokens after kSwitch");

constexpr uint64_t TableBits(std::initializer_list<uint32_t> tables)
{
    uint64_t bits = 0;
    for (uint32_t table : tables)
        bits |= (uint64_t)1 << table;
    return bits;
}

/// The tables a token of each operand kind may name, one bit a table number
/// (none for the kinds that take no table token).
constexpr uint64_t kTokenTables[kOperandCount] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0,
    TableBits({ kMethodDefTable, kMemberRefTable, kMethodSpecTable }),                  // kMethodToken
    TableBits({ kFieldTable, kMemberRefTable }),                                        // kFieldToken
    TableBits({ kTypeDefTable, kTypeRefTable, kTypeSpecTable }),                        // kTypeToken
    TableBits({ kTypeDefTable, kTypeRefTable, kTypeSpecTable, kMethodDefTable, kMemberRefTable, kMethodSpecTable,
                kFieldTable }),                                                         // kAnyToken
    0,                                                                                  // kStringToken
    TableBits({ kStandAloneSigTable }),                                                 // kSignatureToken
};

/// The instruction starts and branch targets of the body being checked: kept
/// by each thread from body to body, so that an image's thousands of bodies
/// do not each allocate their own.
struct Scratch
{
    std::vector<uint8_t> starts;
    std::vector<uint64_t> targets;
};

Scratch& ThreadScratch()
{
    static thread_local Scratch scratch;
    return scratch;
}

uint32_t ReadU16(const uint8_t* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8);
}

uint32_t ReadU32(const uint8_t* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

class BodyChecker
{
public:
    BodyChecker(const uint8_t* body, uint32_t available, const MethodBodyMetadata& metadata)
        : m_Body(body), m_Available(available), m_Metadata(metadata), m_Starts(ThreadScratch().starts)
    {
    }

    std::string Check(uint32_t* extent)
    {
        *extent = 0;
        uint32_t headerSize = 0;
        bool moreSections = false;
        if (m_Available < 1)
            return "a method body out of range";
        if ((m_Body[0] & 3) == 2)
        {
            // Tiny: the code size in the upper six bits, no locals, no sections.
            headerSize = 1;
            m_CodeSize = m_Body[0] >> 2;
        }
        else if ((m_Body[0] & 3) == 3 && m_Available >= 12)
        {
            const uint32_t flagsAndSize = ReadU16(m_Body);
            headerSize = (flagsAndSize >> 12) * 4;
            moreSections = (flagsAndSize & 0x8) != 0;
            m_CodeSize = ReadU32(m_Body + 4);
            if (headerSize < 12 || headerSize > m_Available)
                return "a method body out of range";
            const uint32_t locals = ReadU32(m_Body + 8);
            if (locals != 0 && !TokenOf(locals, { kStandAloneSigTable }))
                return "a method body whose local variable signature is out of range";
        }
        else
        {
            return "a method body out of range";
        }
        if (m_CodeSize > m_Available - headerSize)
            return "a method body out of range";
        m_Code = m_Body + headerSize;

        std::string error = CheckInstructions();
        if (!error.empty())
            return error;
        uint64_t end = (uint64_t)headerSize + m_CodeSize;
        if (moreSections)
        {
            error = CheckSections(end);
            if (!error.empty())
                return error;
        }
        *extent = (uint32_t)end;
        return std::string();
    }

private:
    bool TokenOf(uint32_t token, std::initializer_list<uint32_t> tables) const
    {
        const uint32_t table = token >> 24;
        const uint32_t row = token & 0x00FFFFFF;
        for (uint32_t allowed : tables)
        {
            if (table == allowed)
                return (int)table < m_Metadata.tableCount && row >= 1 && row <= m_Metadata.rows[table];
        }
        return false;
    }

    /// Whether the token of an instruction of a token operand kind names a
    /// row of a table that kind may name, or for a string a place in the heap.
    bool OperandTokenOk(Operand operand, uint32_t token) const
    {
        const uint32_t table = token >> 24;
        const uint32_t row = token & 0x00FFFFFF;
        if (operand == kStringToken)
            return table == kUserStringToken && row < m_Metadata.userStringsSize;
        return table < 64 && (kTokenTables[operand] >> table & 1) != 0 && (int)table < m_Metadata.tableCount &&
               row >= 1 && row <= m_Metadata.rows[table];
    }

    std::string At(const char* what, uint64_t offset) const
    {
        return Format("a method body with %s at code offset %u", what, (unsigned)offset);
    }

    // One pass marks where every instruction starts and checks operands and
    // tokens; the branch targets it gathers are checked against the marks.
    // An operand's size and tables come from tables by its kind, and only the
    // kinds from kBranch1 on need more than a step over their bytes.
    std::string CheckInstructions()
    {
        m_Starts.assign((size_t)m_CodeSize + 1, 0);
        std::vector<uint64_t>& targets = ThreadScratch().targets;
        targets.clear();
        // Locals: the byte stores into the marks could alias the members.
        const uint8_t* const code = m_Code;
        const uint64_t codeSize = m_CodeSize;
        uint8_t* const starts = m_Starts.data();
        uint64_t at = 0;
        while (at < codeSize)
        {
            starts[(size_t)at] = 1;
            const uint64_t start = at;
            uint8_t opcode = code[at++];
            OpcodeShape shape;
            if (opcode == 0xFE)
            {
                if (at >= codeSize)
                    return At("an instruction that runs past its code", start);
                shape = kOperands.twoByte[code[at++]];
            }
            else
            {
                shape = kOperands.oneByte[opcode];
            }
            const Operand operand = (Operand)shape.operand;
            if (operand == kInvalid)
                return At("an unknown instruction", start);
            const uint64_t size = shape.size;
            if (size > codeSize - at)
                return At("an instruction that runs past its code", start);
            const uint8_t* p = code + at;
            at += size;
            if (operand < kBranch1)
                continue;
            if (operand == kBranch1)
                targets.push_back(at + (uint64_t)(int64_t)(int8_t)p[0]);
            else if (operand == kBranch4)
                targets.push_back(at + (uint64_t)(int64_t)(int32_t)ReadU32(p));
            else if (operand == kSwitch)
            {
                const uint64_t count = ReadU32(p);
                if (count > (codeSize - at) / 4)
                    return At("a switch that runs past its code", start);
                const uint8_t* entries = code + at;
                at += count * 4;
                for (uint64_t i = 0; i < count; ++i)
                    targets.push_back(at + (uint64_t)(int64_t)(int32_t)ReadU32(entries + 4 * i));
            }
            else if (!OperandTokenOk(operand, ReadU32(p)))
                return At("a token out of range", start);
        }
        for (uint64_t target : targets)
        {
            // Offsets wrap in 64 bits: a jump before the code lands far past it.
            if (target >= codeSize || !starts[(size_t)target])
                return At("a branch to no instruction", target < codeSize ? target : codeSize);
        }
        return std::string();
    }

    /// Whether [start, start + length) lies in the code, both ends where an instruction starts or the code ends.
    bool RangeOk(uint64_t start, uint64_t length) const
    {
        return start < m_CodeSize && length <= m_CodeSize - start && m_Starts[(size_t)start] &&
               (start + length == m_CodeSize || m_Starts[(size_t)(start + length)]);
    }

    std::string CheckSections(uint64_t& end)
    {
        bool more = true;
        while (more)
        {
            end = (end + 3) & ~(uint64_t)3;
            if (end > m_Available || m_Available - end < 4)
                return "a method body whose data sections run past its section";
            const uint8_t* section = m_Body + end;
            const uint8_t kind = section[0];
            const bool fat = (kind & 0x40) != 0;
            more = (kind & 0x80) != 0;
            const uint64_t dataSize = fat ? (ReadU32(section) >> 8) : section[1];
            if (dataSize < 4 || dataSize > m_Available - end)
                return "a method body whose data sections run past its section";
            if (kind & 0x01)
            {
                const uint64_t clauseSize = fat ? 24 : 12;
                const uint64_t clauses = (dataSize - 4) / clauseSize;
                for (uint64_t i = 0; i < clauses; ++i)
                {
                    const uint8_t* c = section + 4 + i * clauseSize;
                    uint32_t flags, tryOffset, tryLength, handlerOffset, handlerLength, extra;
                    if (fat)
                    {
                        flags = ReadU32(c);
                        tryOffset = ReadU32(c + 4);
                        tryLength = ReadU32(c + 8);
                        handlerOffset = ReadU32(c + 12);
                        handlerLength = ReadU32(c + 16);
                        extra = ReadU32(c + 20);
                    }
                    else
                    {
                        flags = ReadU16(c);
                        tryOffset = ReadU16(c + 2);
                        tryLength = c[4];
                        handlerOffset = ReadU16(c + 5);
                        handlerLength = c[7];
                        extra = ReadU32(c + 8);
                    }
                    // A typed catch (0), a filter (1), a finally (2) or a fault (4).
                    bool ok = (flags == 0 || flags == 1 || flags == 2 || flags == 4) && RangeOk(tryOffset, tryLength) &&
                              RangeOk(handlerOffset, handlerLength);
                    if (ok && flags == 0)
                        ok = TokenOf(extra, { kTypeDefTable, kTypeRefTable, kTypeSpecTable });
                    if (ok && flags == 1)
                        ok = extra < m_CodeSize && m_Starts[extra]; // where the filter's code starts
                    if (!ok)
                        return Format("a method body whose exception clause %u is out of range", (unsigned)(i + 1));
                }
            }
            end += dataSize;
        }
        return std::string();
    }

    const uint8_t* m_Body;
    uint32_t m_Available;
    const MethodBodyMetadata& m_Metadata;
    const uint8_t* m_Code = nullptr;
    uint32_t m_CodeSize = 0;
    std::vector<uint8_t>& m_Starts;
};
}

std::string CheckMethodBody(const uint8_t* body, uint32_t available, const MethodBodyMetadata& metadata,
                            uint32_t* extent)
{
    return methodbodycheck::BodyChecker(body, available, metadata).Check(extent);
}
