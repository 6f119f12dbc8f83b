/*
 * Feeds hand-built method bodies to CheckMethodBody and compares its verdict with the one
 * expected. Tiny, Fat and SmallClause put the bytes together, and Metadata supplies one fixed set
 * of row counts, so whether a token is in range depends on its value alone. The first test goes
 * through headers, instructions, locals and exception clauses case by case. The second runs every
 * opcode value with a set of operands, reduces each answer to a letter through Verdict and
 * compares the letters with recorded strings.
 */
#include <gtest/gtest.h>

#include "Runtime/Mono/AssemblyMethodBodyCheck.h"

#include <string>
#include <vector>

namespace
{
typedef std::vector<uint8_t> Bytes;

/// Row counts of an image: 3 type references, 2 types, 4 fields, 5 methods,
/// 6 member references, one signature, one type and one method instance;
/// 32 bytes of user strings.
const MethodBodyMetadata& Metadata()
{
    // Indexed by table number, 0x00 to 0x2C. A token holds the table in its top byte and a row
    // counted from 1 below it, so 0x06000005 is the last method and 0x06000006 is out of range.
    // Tables left at zero have no valid row at all.
    static uint64_t rows[45] = {};
    rows[0x01] = 3;
    rows[0x02] = 2;
    rows[0x04] = 4;
    rows[0x06] = 5;
    rows[0x0A] = 6;
    rows[0x11] = 1;
    rows[0x1B] = 1;
    rows[0x2B] = 1;
    // The 32 bytes of user strings make 0x7000001F (offset 31) the last string token in range and
    // 0x70000020 the first one past it.
    static const MethodBodyMetadata metadata{ rows, 45, 32 };
    return metadata;
}

/// A tiny body: its header (code size in the upper six bits), then the code.
Bytes Tiny(const Bytes& code)
{
    Bytes body{ (uint8_t)((code.size() << 2) | 2) };
    body.insert(body.end(), code.begin(), code.end());
    return body;
}

// Appends in little-endian order whatever the host's, as operands and header fields are stored.
void PutU32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back((uint8_t)(v >> (8 * i)));
}

/// A fat body with a 12-byte header: flags (more sections when sections is
/// not empty), the code, then the sections from the next 4-byte boundary.
Bytes Fat(const Bytes& code, uint32_t locals = 0, const Bytes& sections = Bytes(), uint32_t headerWords = 3)
{
    // 0x3 marks a fat header, 0x10 asks for zeroed locals and 0x8 announces sections after the
    // code.
    const uint32_t flags = 0x3 | 0x10 | (sections.empty() ? 0 : 0x8);
    Bytes body{ (uint8_t)flags, (uint8_t)(headerWords << 4), 8, 0 };
    PutU32(body, (uint32_t)code.size());
    PutU32(body, locals);
    body.insert(body.end(), code.begin(), code.end());
    // The boundary is counted from the start of the body: 12 header bytes and 5 of code make 17,
    // so three zeros bring the section to offset 20.
    while (!sections.empty() && body.size() % 4 != 0)
        body.push_back(0);
    body.insert(body.end(), sections.begin(), sections.end());
    return body;
}

/// A small exception section of one clause.
Bytes SmallClause(uint16_t flags, uint16_t tryOffset, uint8_t tryLength, uint16_t handlerOffset, uint8_t handlerLength,
                  uint32_t extra, uint8_t dataSize = 16)
{
    Bytes section{ 0x01, dataSize, 0, 0, (uint8_t)flags, (uint8_t)(flags >> 8), (uint8_t)tryOffset,
                   (uint8_t)(tryOffset >> 8), tryLength, (uint8_t)handlerOffset, (uint8_t)(handlerOffset >> 8),
                   handlerLength };
    PutU32(section, extra);
    return section;
}
}

TEST(AssemblyMethodBodyCheck, HeadersInstructionsAndClausesAreCheckedWithinTheirBytes)
{
    // nop; leave.s to the ret; endfinally; ret: a try of 3 bytes and a finally of 1.
    const Bytes guarded{ 0x00, 0xDE, 0x01, 0xDC, 0x2A };
    struct Case
    {
        const char* name;
        Bytes body;
        const char* problem; // empty: sound
    };
    // Branch and switch targets count from the end of their instruction. "A branch into an
    // operand" jumps from 2 by 1 to offset 3, inside the instruction at 2, and the offset reported
    // is that target's, not the branch's. In guarded, leave.s takes offsets 1 and 2, so a try of
    // length 2 and a filter at 2 both meet the middle of it. The count of 2^32 - 1 would wrap if
    // multiplied by 4 in 32 bits. The prefix before a ret passes: bytes and ranges are checked,
    // not whether the code makes sense.
    const Case cases[] = {
        { "ret", Tiny({ 0x2A }), "" },
        { "a call of the last method", Tiny({ 0x28, 5, 0, 0, 0x06, 0x2A }), "" },
        { "a call of a method instance", Tiny({ 0x28, 1, 0, 0, 0x2B, 0x2A }), "" },
        { "a switch to its own end", Tiny({ 0x45, 1, 0, 0, 0, 0, 0, 0, 0, 0x2A }), "" },
        { "long forms and prefixes", Tiny({ 0xFE, 0x0C, 1, 0, 0xFE, 0x16, 1, 0, 0, 0x1B, 0x2A }), "" },
        { "a fat body with locals", Fat({ 0x2A }, 0x11000001), "" },
        { "a finally", Fat(guarded, 0, SmallClause(2, 0, 3, 3, 1, 0)), "" },
        { "a typed catch", Fat(guarded, 0, SmallClause(0, 0, 3, 3, 1, 0x01000003)), "" },
        { "a call past the methods", Tiny({ 0x28, 6, 0, 0, 0x06, 0x2A }), "a token out of range at code offset 0" },
        { "a call of a field", Tiny({ 0x28, 1, 0, 0, 0x04, 0x2A }), "a token out of range at code offset 0" },
        { "a load of a method as a field", Tiny({ 0x00, 0x7B, 1, 0, 0, 0x06 }), "a token out of range at code offset 1" },
        { "a string past its heap", Tiny({ 0x72, 32, 0, 0, 0x70, 0x2A }), "a token out of range" },
        { "an unknown instruction", Tiny({ 0xA6, 0x2A }), "an unknown instruction at code offset 0" },
        { "an unknown long instruction", Tiny({ 0x00, 0xFE, 0x08, 0x2A }), "an unknown instruction at code offset 1" },
        { "an operand past the code", Tiny({ 0x20, 1, 0 }), "an instruction that runs past its code" },
        { "a long form cut off", Tiny({ 0xFE }), "an instruction that runs past its code" },
        { "a branch into an operand", Tiny({ 0x2B, 1, 0x20, 0, 0, 0, 0, 0x2A }), "a branch to no instruction at code offset 3" },
        { "a branch before the code", Tiny({ 0x2B, 0xFD, 0x2A }), "a branch to no instruction" },
        { "a branch past the code", Tiny({ 0x38, 0, 0, 0, 1, 0x2A }), "a branch to no instruction" },
        { "a switch of 2^32 - 1 targets", Tiny({ 0x45, 0xFF, 0xFF, 0xFF, 0xFF, 0x2A }), "a switch that runs past its code" },
        { "code past the body's bytes", Bytes{ 0xFE, 0x2A }, "a method body out of range" },
        { "no header kind", Bytes{ 0x01, 0x2A }, "a method body out of range" },
        { "a fat header too small", Fat({ 0x2A }, 0, Bytes(), 2), "a method body out of range" },
        { "locals past the signatures", Fat({ 0x2A }, 0x11000002), "local variable signature is out of range" },
        { "locals of another table", Fat({ 0x2A }, 0x02000001), "local variable signature is out of range" },
        { "a handler past the code", Fat(guarded, 0, SmallClause(2, 0, 3, 3, 7, 0)), "exception clause 1 is out of range" },
        { "a try ending inside an instruction", Fat(guarded, 0, SmallClause(2, 0, 2, 3, 1, 0)),
          "exception clause 1 is out of range" },
        { "a catch of no type", Fat(guarded, 0, SmallClause(0, 0, 3, 3, 1, 0x01000004)),
          "exception clause 1 is out of range" },
        { "a filter inside an instruction", Fat(guarded, 0, SmallClause(1, 0, 3, 3, 1, 2)),
          "exception clause 1 is out of range" },
        { "a clause of no kind", Fat(guarded, 0, SmallClause(3, 0, 3, 3, 1, 0)), "exception clause 1 is out of range" },
        { "a section past the body's bytes", Fat(guarded, 0, SmallClause(2, 0, 3, 3, 1, 0, 40)),
          "data sections run past its section" },
        { "a section too small", Fat(guarded, 0, SmallClause(2, 0, 3, 3, 1, 0, 2)), "data sections run past its section" },
    };
    for (const Case& c : cases)
    {
        // An exact copy, so that a read past the body's bytes is a fault the memory checkers see.
        const Bytes body = c.body;
        uint32_t extent = 0;
        const std::string problem = CheckMethodBody(body.data(), (uint32_t)body.size(), Metadata(), &extent);
        // Sound cases need a branch of their own: an empty text is found in any string, so the
        // search below would pass whatever the problem was.
        if (*c.problem == '\0')
        {
            EXPECT_EQ("", problem) << c.name;
        }
        else
        {
            // A search, not a comparison, so a code offset is checked only in the cases that spell
            // it out.
            EXPECT_NE(std::string::npos, problem.find(c.problem)) << c.name << ": " << problem;
        }
    }

    // A body's extent covers its header, code and sections.
    const Bytes withClause = Fat(guarded, 0, SmallClause(2, 0, 3, 3, 1, 0));
    uint32_t extent = 0;
    EXPECT_EQ("", CheckMethodBody(withClause.data(), (uint32_t)withClause.size(), Metadata(), &extent));
    // Header and code take 17 bytes, padded to 20, and the section 16. The padding counts as part
    // of the body.
    EXPECT_EQ(20u + 16u, extent);
    EXPECT_EQ(withClause.size(), extent);
}

namespace
{
/// The verdict on a body as a letter: o sound, u an unknown instruction, p an
/// instruction past the code, t a token out of range, b a branch to no
/// instruction, s a switch past the code, ? anything else.
char Verdict(const std::string& problem)
{
    if (problem.empty())
        return 'o';
    const struct
    {
        const char* text;
        char letter;
    } kinds[] = { { "an unknown instruction", 'u' }, { "an instruction that runs past its code", 'p' },
                  { "a token out of range", 't' },   { "a branch to no instruction", 'b' },
                  { "a switch that runs past its code", 's' } };
    for (const auto& kind : kinds)
    {
        if (problem.find(kind.text) != std::string::npos)
            return kind.letter;
    }
    return '?';
}

/// The verdicts on the tiny bodies of every opcode (prefixed by 0xFE when
/// twoByte) followed by the four operand bytes, eight nops and a ret, one
/// letter an opcode; a sound body's extent is its size.
std::string VerdictsOfEveryOpcode(bool twoByte, uint32_t operand)
{
    std::string verdicts;
    for (int opcode = 0; opcode < 256; ++opcode)
    {
        Bytes code;
        // In the one-byte run, opcode 0xFE itself takes the operand's first byte as its second
        // opcode byte, so its letter depends on the operand.
        if (twoByte)
            code.push_back(0xFE);
        code.push_back((uint8_t)opcode);
        PutU32(code, operand);
        // The nops give 8-byte operands room to end inside the code and short branches somewhere
        // to land. The longest code is 2 + 4 + 8 + 1 = 15 bytes, well within a tiny body's 63.
        code.insert(code.end(), 8, 0x00);
        code.push_back(0x2A);
        const Bytes body = Tiny(code);
        uint32_t extent = 0;
        const std::string problem = CheckMethodBody(body.data(), (uint32_t)body.size(), Metadata(), &extent);
        verdicts += Verdict(problem);
        // An extra letter makes the string longer than 256, so a wrong extent fails the comparison
        // even though the verdict was right.
        if (problem.empty() && extent != body.size())
            verdicts += '!';
    }
    return verdicts;
}
}

// Every opcode, in both its one-byte and its 0xFE form, with operands that
// name each kind of table in and out of range, a string, and zeros: the
// verdicts stay what they are whatever way the instructions are walked.
TEST(AssemblyMethodBodyCheck, EveryOpcodeWithEachKindOfOperandKeepsItsVerdict)
{
    // Each string has four lines of 64 letters, so a letter's position is its opcode: the sixth on
    // the second line is 0x45, switch. It is s where the operand read as a count is too large and
    // o for zeros, a switch without targets. Likewise the long branches 0x38 to 0x44 are b except
    // for zeros, where they lead to the next instruction. With 0x7000001F, br.s (0x2B) is t
    // although its target, 2 + 31 = 33, lies past the 14 bytes of code: the bad token is reported
    // ahead of the branch.
    const struct
    {
        const char* name;
        uint32_t operand;
        const char* oneByte;
        const char* twoByte;
    } cases[] = {
        { "the last method", 0x06000005,
          "oooooooooooooooooooooooooooooooooooouooootoooooooooooooobbbbbbbb"
          "bbbbbsooooooooooooooooooooooooooooooooooooooooootttottouutottttt"
          "ttoooooooooottotoooooooooooooooooootttuuuuuuuuuuuuuoooooooouuuuu"
          "uutouutuuuuuuuuuooooooooooooobooouuuuuuuuuuuuuuuuuuuuuuuuuuuuuou",
          "oooooooouooooooouoooottooooutoouuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu" },
        { "past the methods", 0x06000006,
          "oooooooooooooooooooooooooooooooooooouootttoooooooooooooobbbbbbbb"
          "bbbbbsoooooooooooooooooooooooooooooooooooooooootttttttouutottttt"
          "ttoooooooooottotoooooooooooooooooootttuuuuuuuuuuuuuoooooooouuuuu"
          "uutouutuuuuuuuuutoooooooooooobooouuuuuuuuuuuuuuuuuuuuuuuuuuuuutu",
          "oooooottuooooooouoooottooooutoouuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu" },
        { "a field", 0x04000001,
          "oooooooooooooooooooooooooooooooooooouootttoooooooooooooobbbbbbbb"
          "bbbbbsoooooooooooooooooooooooooooooooooooooooootttttttouutoooooo"
          "otoooooooooottotoooooooooooooooooootttuuuuuuuuuuuuuoooooooouuuuu"
          "uutouutuuuuuuuuuooooooooooooobooouuuuuuuuuuuuuuuuuuuuuuuuuuuuuou",
          "oooooottuooooooouoooottooooutoouuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu" },
        { "a type reference", 0x01000003,
          "oooooooooooooooooooooooooooooooooooouootttoooooooooooooobbbbbbbb"
          "bbbbbsoooooooooooooooooooooooooooooooooooooooootoottooouuoottttt"
          "tooooooooooooooooooooooooooooooooooooouuuuuuuuuuuuuoooooooouuuuu"
          "uuoouuouuuuuuuuuooooooooooooobooouuuuuuuuuuuuuuuuuuuuuuuuuuuuuou",
          "oooooottuooooooouoooooooooouooouuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu" },
        { "a TypeSpec row", 0x1B000001,
          "oooooooooooooooooooooooooooooooooooouootttoooooooooooooobbbbbbbb"
          "bbbbbsoooooooooooooooooooooooooooooooooooooooootoottooouuoottttt"
          "tooooooooooooooooooooooooooooooooooooouuuuuuuuuuuuuoooooooouuuuu"
          "uuoouuouuuuuuuuuooooooooooooobooouuuuuuuuuuuuuuuuuuuuuuuuuuuuuou",
          "oooooottuooooooouoooooooooouooouuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu" },
        { "a member reference", 0x0A000006,
          "oooooooooooooooooooooooooooooooooooouooootoooooooooooooobbbbbbbb"
          "bbbbbsooooooooooooooooooooooooooooooooooooooooootttottouutoooooo"
          "otoooooooooottotoooooooooooooooooootttuuuuuuuuuuuuuoooooooouuuuu"
          "uutouutuuuuuuuuuooooooooooooobooouuuuuuuuuuuuuuuuuuuuuuuuuuuuutu",
          "oooooooouooooooouoooottooooutoouuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu" },
        { "a method instance", 0x2B000001,
          "oooooooooooooooooooooooooooooooooooouooootoooooooooooooobbbbbbbb"
          "bbbbbsooooooooooooooooooooooooooooooooooooooooootttottouutottttt"
          "ttoooooooooottotoooooooooooooooooootttuuuuuuuuuuuuuoooooooouuuuu"
          "uutouutuuuuuuuuuooooooooooooobooouuuuuuuuuuuuuuuuuuuuuuuuuuuuuou",
          "oooooooouooooooouoooottooooutoouuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu" },
        { "a signature", 0x11000001,
          "oooooooooooooooooooooooooooooooooooouoottooooooooooooooobbbbbbbb"
          "bbbbbsoooooooooooooooooooooooooooooooooooooooootttttttouutottttt"
          "ttoooooooooottotoooooooooooooooooootttuuuuuuuuuuuuuoooooooouuuuu"
          "uutouutuuuuuuuuutoooooooooooobooouuuuuuuuuuuuuuuuuuuuuuuuuuuuuou",
          "oooooottuooooooouoooottooooutoouuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu" },
        { "a string", 0x7000001F,
          "ttttttttttttttttttttttttttttttttooooutttttttttttttttttttbbbbbbbb"
          "bbbbbsttttttttttttttttttttttttttttttttttttttttttttottttuuttttttt"
          "ttttttttttttttttttttttttttttttttttttttuuuuuuuuuuuuuttttttttuuuuu"
          "uuttuutuuuuuuuuutttttttttttttbtttuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu",
          "ttttttttutttttttuttttttttttutttuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu" },
        { "a string past its heap", 0x70000020,
          "oooooooooooooottttttoooooooooootoooouootttotttttttttttttbbbbbbbb"
          "bbbbbsoooooooooooooooooooooooooooooooooooooooootttttttouutottttt"
          "ttoooooooooottotoooooooooooooooooootttuuuuuuuuuuuuuoooooooouuuuu"
          "uutouutuuuuuuuuutoooooooooooobtoouuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu",
          "oooooottuttttttouotoottootoutoouuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu" },
        { "row 0 of a type", 0x02000000,
          "oooooooooooooooooooooooooooooooooooouootttoooooooooooooobbbbbbbb"
          "bbbbbsoooooooooooooooooooooooooooooooooooooooootttttttouutottttt"
          "ttoooooooooottotoooooooooooooooooootttuuuuuuuuuuuuuoooooooouuuuu"
          "uutouutuuuuuuuuutoooooooooooobooouuuuuuuuuuuuuuuuuuuuuuuuuuuuuou",
          "oooooottuooooooouoooottooooutoouuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu" },
        { "zeros", 0x00000000,
          "oooooooooooooooooooooooooooooooooooouootttoooooooooooooooooooooo"
          "oooooooooooooooooooooooooooooooooooooooooooooootttttttouutottttt"
          "ttoooooooooottotoooooooooooooooooootttuuuuuuuuuuuuuoooooooouuuuu"
          "uutouutuuuuuuuuutoooooooooooooooouuuuuuuuuuuuuuuuuuuuuuuuuuuuuou",
          "oooooottuooooooouoooottooooutoouuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu"
          "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu" },
    };
    // On a mismatch, compare the two strings by position to find the opcode; c.name gives the
    // operand, and the line that fails tells the one-byte form from the 0xFE form.
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.oneByte, VerdictsOfEveryOpcode(false, c.operand)) << c.name;
        EXPECT_EQ(c.twoByte, VerdictsOfEveryOpcode(true, c.operand)) << c.name;
    }
}
