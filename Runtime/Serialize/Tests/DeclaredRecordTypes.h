#pragma once

// Records declared to the streamed reader (ReadsAsRecord) and the same fields
// without a declaration, for the record tests and the streamed read's fuzz entry.

#include <cstdint>
#include <cstring>

#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"

namespace declaredrecords
{
/// 8 bytes: a nested record.
struct Inner
{
    int a = 0;
    int16_t b = 0;
    uint8_t c = 0;
    bool d = false;
    static const char* GetTypeString() { return "Inner"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
        transfer.Transfer(c, "c");
        transfer.Transfer(d, "d");
    }
};
/// The same fields with no traits of their own: read field by field.
struct PlainInner : Inner
{
};

/// 23 bytes of basic values around a nested record.
template<class InnerType>
struct FixedFields
{
    float x = 0;
    bool flag = false;
    int64_t id = 0;
    InnerType inner;
    int16_t last = 0;
    static const char* GetTypeString() { return "FixedFields"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(flag, "flag");
        transfer.Transfer(id, "id");
        transfer.Transfer(inner, "inner");
        transfer.Transfer(last, "last");
    }
    template<class Other>
    bool operator==(const Other& o) const
    {
        return memcmp(&x, &o.x, 4) == 0 && flag == o.flag && id == o.id && inner.a == o.inner.a &&
               inner.b == o.inner.b && inner.c == o.inner.c && inner.d == o.inner.d && last == o.last;
    }
};
/// Declared with its exact size.
struct DeclaredRecord : FixedFields<Inner>
{
};
/// Declared with a size short of what it reads (13 of 23 bytes): a field
/// straddles the stated size and others lie past it.
struct ShortDeclaredRecord : FixedFields<Inner>
{
};
/// The same fields with no traits: field by field.
struct PlainRecord : FixedFields<PlainInner>
{
};

/// 16 bytes, so that records start exactly on the ends of 16- and 64-byte blocks.
template<bool kDeclared>
struct Quad
{
    int values[4] = {0, 0, 0, 0};
    static const char* GetTypeString() { return "Quad"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        for (int& value : values)
            transfer.Transfer(value, "value");
    }
    template<class Other>
    bool operator==(const Other& o) const
    {
        return memcmp(values, o.values, sizeof(values)) == 0;
    }
};
}

template<>
struct SerializeTraits<declaredrecords::Inner> : SerializeTraitsForRecord<declaredrecords::Inner, 8>
{
};
template<>
struct SerializeTraits<declaredrecords::DeclaredRecord> : SerializeTraitsForRecord<declaredrecords::DeclaredRecord, 23>
{
};
template<>
struct SerializeTraits<declaredrecords::ShortDeclaredRecord> : SerializeTraitsForRecord<declaredrecords::ShortDeclaredRecord, 13>
{
};
template<>
struct SerializeTraits<declaredrecords::Quad<true> > : SerializeTraitsForRecord<declaredrecords::Quad<true>, 16>
{
};

