#include "Runtime/Objects/Strings/CommonString.h"

namespace Orvel
{
namespace CommonString
{
// The strings back to back; the literal's own terminator is the final empty string.
#define COMMON_STRING(name, text) text "\0"
const char gStringBuffer[1043] =
#include "Runtime/Objects/Strings/CommonStrings.inc"
    ;
#undef COMMON_STRING

namespace
{
// Mirrors the buffer's layout so that offsetof gives each string's offset.
struct CommonStringLayout
{
#define COMMON_STRING(name, text) char text_##name[sizeof(text)];
#include "Runtime/Objects/Strings/CommonStrings.inc"
#undef COMMON_STRING
};
static_assert(sizeof(CommonStringLayout) + 1 == sizeof(gStringBuffer), "the buffer ends with the empty string");
}

const char* const BufferBegin = gStringBuffer;
const char* const BufferEnd = gStringBuffer + sizeof(gStringBuffer);

#define COMMON_STRING(name, text) const char* const gLiteral_##name = gStringBuffer + offsetof(CommonStringLayout, text_##name);
#include "Runtime/Objects/Strings/CommonStrings.inc"
#undef COMMON_STRING

const char* const gLiteralEmpty = gStringBuffer + sizeof(gStringBuffer) - 1;
}
}
