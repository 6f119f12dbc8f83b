#pragma once

// Plain value types of the Lumora grammar's semantic values. They live in the
// parser's value union, so they stay trivially copyable.

#include "Runtime/Shaders/Lumora/ParserRecords.h"

namespace Lumora
{
/// Four numbers of a property default.
struct ParserVector4
{
    float v[4];
};

/// Four render-state values; property != -1 when the whole vector is one property.
struct ParserVectorValue
{
    FloatVal v[4];
    int property;
};

typedef std::vector<std::string> ParserStringList;
typedef std::vector<ParserBasePass*> ParserPassList;
typedef std::vector<ParserSetTexture> ParserSetTextureList;
}
