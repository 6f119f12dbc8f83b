#pragma once

// The JSON transfers' fuzz entry, for any struct of value fields (see
// JSON_DEFINE_VALUE_STRUCT): the input is parsed in place into a JSONRead and
// transferred into the struct. Property: writing that struct, reading the
// text back and writing again gives the same document (doubles bit for bit).
// The input is copied into a heap block of exactly its size plus the
// terminator, so that reading past a string's end is caught by the address
// sanitizer.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Runtime/Serialize/Json/JSONRead.h"
#include "Runtime/Serialize/Json/JSONWrite.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Serialize/Tests/JSONAllValueTypes.h"

namespace JSONRoundTripFuzz
{
template<class Values>
std::string Write(Values& values)
{
    JSONWrite writer(kNoTransferInstructionFlags);
    values.Transfer(writer);
    OrvelStr text;
    writer.OutputToString(text);
    return std::string(text.c_str(), text.size());
}

/// Equal trees; doubles bit for bit.
inline bool SameTree(const JSONValue& a, const JSONValue& b)
{
    if (a.IsDouble() && b.IsDouble())
        return JSONAllValuesDetail::DoublesMatch(a.GetDouble(), b.GetDouble());
    if (a.GetType() != b.GetType())
        return false;
    if (a.IsArray())
    {
        if (a.Size() != b.Size())
            return false;
        for (rapidjson::SizeType i = 0; i < a.Size(); ++i)
        {
            if (!SameTree(a[i], b[i]))
                return false;
        }
        return true;
    }
    if (a.IsObject())
    {
        if (a.MemberCount() != b.MemberCount())
            return false;
        for (JSONValue::ConstMemberIterator ma = a.MemberBegin(), mb = b.MemberBegin(); ma != a.MemberEnd(); ++ma, ++mb)
        {
            if (ma->name != mb->name || !SameTree(ma->value, mb->value))
                return false;
        }
        return true;
    }
    return a == b;
}

[[noreturn]] inline void Fail(const char* what, const std::string& first, const std::string& second)
{
    fprintf(stderr, "JSON round trip: %s\nfirst:  %s\nsecond: %s\n", what, first.c_str(), second.c_str());
    abort();
}

/// One input of the entry; always 0.
template<class Values>
int FuzzOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;

    char* text = (char*)malloc(size + 1);
    if (text == nullptr)
        return 0;
    if (size != 0)
        memcpy(text, data, size);
    text[size] = '\0';
    {
        JSONRead reader(text, kNoTransferInstructionFlags, kMemDefault, true);
        if (!reader.GetDocument().HasParseError() && reader.GetDocument().IsObject())
        {
            Values values;
            values.Transfer(reader);
            const std::string first = Write(values);

            Values again;
            {
                JSONRead firstReader(first.c_str(), kNoTransferInstructionFlags, kMemDefault);
                if (firstReader.GetDocument().HasParseError())
                    Fail("the written text does not parse", first, "");
                again.Transfer(firstReader);
            }
            const std::string second = Write(again);
            JSONRead firstTree(first.c_str(), kNoTransferInstructionFlags, kMemDefault);
            JSONRead secondTree(second.c_str(), kNoTransferInstructionFlags, kMemDefault);
            if (secondTree.GetDocument().HasParseError() || !SameTree(firstTree.GetDocument(), secondTree.GetDocument()))
                Fail("write(read(write(x))) differs from write(x)", first, second);
        }
    }
    free(text);
    return 0;
}
}
