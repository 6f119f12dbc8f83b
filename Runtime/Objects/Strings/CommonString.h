#pragma once

// The common string buffer: the most frequent type and field names, once each,
// back to back with their terminating zeros. Type trees refer to them by byte
// offset and transfer code names types by the gLiteral_<name> pointers, so
// that they are recognised as common strings by address.

#include <cstddef>

namespace Orvel
{
namespace CommonString
{
/// 1043 bytes: the strings of CommonStrings.inc, then the empty string.
extern const char gStringBuffer[1043];
/// The first byte of the buffer.
extern const char* const BufferBegin;
/// One past the buffer's last byte.
extern const char* const BufferEnd;

#define COMMON_STRING(name, text) extern const char* const gLiteral_##name;
#include "Runtime/Objects/Strings/CommonStrings.inc"
#undef COMMON_STRING

/// The empty string at the buffer's end (offset 1042).
extern const char* const gLiteralEmpty;

/// Whether text points into the buffer.
inline bool IsCommonString(const char* text)
{
    return text >= BufferBegin && text < BufferEnd;
}
}
}
