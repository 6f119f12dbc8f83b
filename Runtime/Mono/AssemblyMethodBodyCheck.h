#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/// What the check of a method body needs of the image around it: the row
/// count of every metadata table (indexed by table number, tableCount of
/// them) and the size of the user-string heap, which the tokens of the
/// instructions and clauses index.
struct MethodBodyMetadata
{
    const uint64_t* rows;
    int tableCount;
    uint32_t userStringsSize;
};

/// Checks one IL method body that starts at body, of which available bytes
/// lie inside its section: the tiny or fat header and its code size, the
/// local-variable signature token, every instruction (a known opcode whose
/// operand lies inside the code; branch and switch targets on instruction
/// starts; tokens of the tables the instruction takes, in range) and the
/// exception clauses of the sections after the code (inside the section,
/// their ranges on instruction starts, their class tokens in range). The
/// runtime reads bodies on trust, so damage here would reach its compiler.
/// Returns an empty string for a sound body, else what is wrong, in words for
/// the log; *extent receives the bytes the body takes, sections included.
/// Reads only [body, body + available).
std::string CheckMethodBody(const uint8_t* body, uint32_t available, const MethodBodyMetadata& metadata,
                            uint32_t* extent);
