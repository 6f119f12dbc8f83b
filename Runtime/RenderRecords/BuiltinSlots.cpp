/*
 * Builds two name tables from one shared list and finds names in them by linear search. A slot is
 * the position within its table, so the order of the list's entries decides the numbers.
 */
#include "Runtime/RenderRecords/BuiltinSlots.h"

#include <cstring>

namespace
{
const char* const kVectorNames[] = {
#define BUILTIN_VECTOR(name) name,
#include "Runtime/ShaderNames/BuiltinShaderParams.inc"
#undef BUILTIN_VECTOR
};
const char* const kMatrixNames[] = {
#define BUILTIN_MATRIX(name) name,
#include "Runtime/ShaderNames/BuiltinShaderParams.inc"
#undef BUILTIN_MATRIX
};

// Compares with strcmp, so name must not be null; the first match wins.
template<int kCount>
int Find(const char* const (&names)[kCount], const char* name)
{
    for (int i = 0; i < kCount; ++i)
        if (std::strcmp(names[i], name) == 0)
            return i;
    return -1;
}
}

int GetBuiltinVectorSlot(const char* name)
{
    return Find(kVectorNames, name);
}

int GetBuiltinMatrixSlot(const char* name)
{
    return Find(kMatrixNames, name);
}
