#pragma once

// The property name of a script string. Short ASCII names are interned from a
// stack copy of their UTF-16 characters; anything else through its UTF-8 form.

#include <cstdint>
#include <string>

#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/ShaderNames/FastPropertyName.h"

struct ICallString;

/// The name index of a script string; -1 for a null string.
int ScriptingStringToProperty(ICallString& name);

/// The same for any string with ICallString's IsNull, Length,
/// GetRawCharBuffer and AsUTF8.
template<class ScriptString>
int ScriptingStringToPropertyOf(const ScriptString& name)
{
    if (name.IsNull())
        return -1;
    const int length = name.Length();
    if (length < 256)
    {
        char buffer[256];
        if (FastTestAndConvertUtf16ToAscii(buffer, name.GetRawCharBuffer(), length))
        {
            buffer[length] = '\0';
            return Lumora::FastPropertyName(buffer).index;
        }
    }
    const std::string utf8 = name.AsUTF8();
    return Lumora::FastPropertyName(utf8.c_str()).index;
}
