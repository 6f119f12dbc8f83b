#pragma once

// What every transfer kind needs to know of a type: its type-tree type name,
// how its members are visited, whether it can hold object references, and
// whether a container of it may be streamed in one piece.
//
// A class or struct provides `static const char* GetTypeString()` and a member
// `template<class TransferFunction> void Transfer(TransferFunction&)`; the
// primary template below forwards to them. Other types specialise
// SerializeTraits.

#include <cstddef>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Core/Containers/ResizeTrimmed.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Strings/CommonString.h"
#include "Runtime/Serialize/TransferFlags.h"

/// The traits of a class or struct with its own GetTypeString and Transfer.
template<class T>
struct SerializeTraits
{
    typedef T value_type;
    static const char* GetTypeString(const void* = nullptr) { return T::GetTypeString(); }
    /// Whether a value can hold object references (the remapping kind skips it otherwise).
    static constexpr bool MightContainPPtr() { return true; }
    /// Whether a container of it is streamed as one block of sizeof(T) per element.
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

/// A base for the traits of a struct made only of plain values, laid out in the
/// stream exactly as in memory (no padding, no alignment): no references, and
/// containers of it are streamed in one piece.
template<class T>
struct SerializeTraitsForPlainStruct
{
    typedef T value_type;
    static const char* GetTypeString(const void* = nullptr) { return T::GetTypeString(); }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr size_t MinimumStreamedSize() { return sizeof(T); }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

/// A base for the traits of a record: a class made only of basic values and
/// nested records, whose Transfer (a template over the transfer kind) visits
/// the same fields whatever their values, and whose fields take kStreamedSize
/// bytes. The streamed reader then tests a record's bounds once, not field by
/// field (see StreamedRecordRead); containers of it still read element by element.
template<class T, size_t kStreamedSize>
struct SerializeTraitsForRecord
{
    typedef T value_type;
    static const char* GetTypeString(const void* = nullptr) { return T::GetTypeString(); }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool ReadsAsRecord() { return true; }
    static constexpr size_t MinimumStreamedSize() { return kStreamedSize; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

#define BASIC_SERIALIZE_TYPE(type, literal)                                                          \
    template<>                                                                                      \
    struct SerializeTraits<type>                                                                    \
    {                                                                                               \
        typedef type value_type;                                                                    \
        static const char* GetTypeString(const void* = nullptr) { return Orvel::CommonString::gLiteral_##literal; } \
        static constexpr bool MightContainPPtr() { return false; }                                  \
        /* A bool is read value by value so that any stored byte becomes false or true. */        \
        static constexpr bool AllowTransferOptimization() { return !std::is_same<type, bool>::value; } \
        static constexpr size_t MinimumStreamedSize() { return sizeof(type); }                     \
        template<class TransferFunction>                                                            \
        static void Transfer(value_type& data, TransferFunction& transfer)                          \
        {                                                                                           \
            transfer.TransferBasicData(data);                                                       \
        }                                                                                           \
    };
#include "Runtime/Serialize/TransferFunctions/BasicSerializeTypes.inc"
#undef BASIC_SERIALIZE_TYPE

/// A string: an "Array" of "char" (meta flag 0x1), then alignment. Streamed: a
/// signed 32-bit length, the bytes, then padding to 4.
template<class Traits, class Allocator>
struct SerializeTraits<std::basic_string<char, Traits, Allocator> >
{
    typedef std::basic_string<char, Traits, Allocator> value_type;
    static const char* GetTypeString(const void* = nullptr) { return Orvel::CommonString::gLiteral_string; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStreamedSize() { return 4; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kHiddenFieldFlag);
        transfer.Align();
    }
    /// New characters start as the byte 1 until the stored ones are read over them.
    static void ResizeSTLStyleArray(value_type& data, int count, MemLabelIdentifier) { data.resize((size_t)count, '\1'); }
};

/// A sequence container: an "Array" of its elements, resized to exactly the stored count.
template<class T, class Allocator>
struct SerializeTraits<std::vector<T, Allocator> >
{
    static_assert(!std::is_same<T, bool>::value, "std::vector<bool> has no element storage to transfer");
    typedef std::vector<T, Allocator> value_type;
    static const char* GetTypeString(const void* = nullptr) { return Orvel::CommonString::gLiteral_vector; }
    static constexpr bool MightContainPPtr() { return SerializeTraits<T>::MightContainPPtr(); }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStreamedSize() { return 4; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
    }
    static void ResizeSTLStyleArray(value_type& data, int count, MemLabelIdentifier) { resize_trimmed(data, (size_t)count); }
};

/// The engine's array: an "Array" of its elements. An array without storage
/// takes the transfer's memory label before it grows.
template<class T, size_t Align>
struct SerializeTraits<dynamic_array<T, Align> >
{
    typedef dynamic_array<T, Align> value_type;
    static const char* GetTypeString(const void* = nullptr) { return Orvel::CommonString::gLiteral_vector; }
    static constexpr bool MightContainPPtr() { return SerializeTraits<T>::MightContainPPtr(); }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStreamedSize() { return 4; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
    }
    /// Storage of exactly count elements when it is smaller; new elements are zero.
    static void ResizeSTLStyleArray(value_type& data, int count, MemLabelIdentifier label)
    {
        // An array without memory of its own (none, or lent) takes the reader's label.
        if (data.capacity() == 0 || !data.owns_data())
            data.set_memory_label(label);
        data.resize_initialized((size_t)count, T());
    }
};

/// A pair: "first", then "second".
template<class First, class Second>
struct SerializeTraits<std::pair<First, Second> >
{
    typedef std::pair<First, Second> value_type;
    typedef typename std::remove_const<First>::type FirstType;
    static const char* GetTypeString(const void* = nullptr) { return Orvel::CommonString::gLiteral_pair; }
    static constexpr bool MightContainPPtr()
    {
        return SerializeTraits<FirstType>::MightContainPPtr() || SerializeTraits<Second>::MightContainPPtr();
    }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        // A map's keys are const; they are read into a pair of their own.
        transfer.Transfer(const_cast<FirstType&>(data.first), Orvel::CommonString::gLiteral_first);
        transfer.Transfer(data.second, Orvel::CommonString::gLiteral_second);
    }
};

/// A map or multimap: an "Array" of "pair" elements, in key order. Readers
/// empty it first and insert every stored pair (a multimap keeps equal keys in
/// stored order).
template<class Map>
struct SerializeTraitsForMap
{
    typedef Map value_type;
    static const char* GetTypeString(const void* = nullptr) { return Orvel::CommonString::gLiteral_map; }
    static constexpr bool MightContainPPtr()
    {
        return SerializeTraits<typename Map::key_type>::MightContainPPtr() ||
               SerializeTraits<typename Map::mapped_type>::MightContainPPtr();
    }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStreamedSize() { return 4; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data);
    }
};

template<class Key, class Value, class Compare, class Allocator>
struct SerializeTraits<std::map<Key, Value, Compare, Allocator> >
    : SerializeTraitsForMap<std::map<Key, Value, Compare, Allocator> >
{
};

template<class Key, class Value, class Compare, class Allocator>
struct SerializeTraits<std::multimap<Key, Value, Compare, Allocator> >
    : SerializeTraitsForMap<std::multimap<Key, Value, Compare, Allocator> >
{
};

namespace SerializeTraitsDetail
{
template<class T, class = void>
struct MinimumStreamedSize
{
    // A class whose traits say nothing: one byte, so that a count never exceeds
    // the bytes left.
    static constexpr size_t value = 1;
};
template<class T>
struct MinimumStreamedSize<T, std::void_t<decltype(SerializeTraits<T>::MinimumStreamedSize())> >
{
    static constexpr size_t value = SerializeTraits<T>::MinimumStreamedSize();
};
template<class First, class Second>
struct MinimumStreamedSize<std::pair<First, Second>, void>
{
    static constexpr size_t value =
        MinimumStreamedSize<typename std::remove_const<First>::type>::value + MinimumStreamedSize<Second>::value;
};
}

/// The fewest bytes one value of T takes in a stream (a pair: both halves).
template<class T>
constexpr size_t GetMinimumStreamedSize()
{
    return SerializeTraitsDetail::MinimumStreamedSize<T>::value;
}
