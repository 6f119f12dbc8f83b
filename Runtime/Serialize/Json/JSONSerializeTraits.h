#pragma once

// What the JSON transfers need to know of a type: the type name under which
// older names of its members are looked up while it is read, and how it writes
// itself into the writer's current node or converts itself from the reader's.
//
// JSONSerializeTraits<T>::Transfer(data, transfer) runs with transfer being a
// JSONWrite or a JSONRead, inside the named step that the transfer performs
// around it. Leaves call transfer.TransferBasicData(data), containers
// transfer.TransferSTLStyleArray(data), composites transfer.Transfer(member,
// name, flags) once per member. A class or struct with its own
// `static const char* GetTypeString()` and member `Transfer` template needs no
// specialisation; the value types of the engine have theirs in
// JSONSerializeMath.h and JSONSerializePPtr.h, the GUI's styles with the GUI
// (Runtime/IMGUI/JSONSerializeGUIStyle.h).

#include <cstddef>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Strings/CommonString.h"

template<class T>
struct JSONSerializeTraits
{
    static const char* GetTypeString(const T&) { return T::GetTypeString(); }
    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

#define BASIC_SERIALIZE_TYPE(type, literal)                                                              \
    template<>                                                                                          \
    struct JSONSerializeTraits<type>                                                                    \
    {                                                                                                   \
        static const char* GetTypeString(const type&) { return Orvel::CommonString::gLiteral_##literal; } \
        template<class TransferFunction>                                                                \
        static void Transfer(type& data, TransferFunction& transfer)                                    \
        {                                                                                               \
            transfer.TransferBasicData(data);                                                           \
        }                                                                                               \
    };
#include "Runtime/Serialize/TransferFunctions/BasicSerializeTypes.inc"
#undef BASIC_SERIALIZE_TYPE

/// A string: a JSON string (see the string rule of JSONRead).
template<class Traits, class Allocator>
struct JSONSerializeTraits<std::basic_string<char, Traits, Allocator> >
{
    typedef std::basic_string<char, Traits, Allocator> value_type;
    static const char* GetTypeString(const value_type&) { return Orvel::CommonString::gLiteral_string; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.TransferBasicData(data);
    }
};

/// A standard vector: a JSON array of its elements.
template<class T, class Allocator>
struct JSONSerializeTraits<std::vector<T, Allocator> >
{
    typedef std::vector<T, Allocator> value_type;
    static const char* GetTypeString(const value_type&) { return Orvel::CommonString::gLiteral_vector; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
    }
};

/// The engine's array: a JSON array of its elements.
template<class T, size_t Align>
struct JSONSerializeTraits<dynamic_array<T, Align> >
{
    typedef dynamic_array<T, Align> value_type;
    static const char* GetTypeString(const value_type&) { return Orvel::CommonString::gLiteral_vector; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
    }
};

/// Resizes a vector that the reader fills to exactly count elements: kept
/// elements keep their values, new ones are value-initialised, spare capacity
/// is released.
template<class T, class Allocator>
void ResizeJSONReadArray(std::vector<T, Allocator>& data, size_t count, MemLabelIdentifier)
{
    if (data.size() == count && data.capacity() == count)
        return;
    std::vector<T, Allocator> resized(data.get_allocator());
    resized.reserve(count);
    const size_t kept = data.size() < count ? data.size() : count;
    for (size_t i = 0; i < kept; ++i)
        resized.push_back(std::move(data[i]));
    resized.resize(count);
    data.swap(resized);
}

/// The same for the engine's array, whose storage afterwards is under label.
template<class T, size_t Align>
void ResizeJSONReadArray(dynamic_array<T, Align>& data, size_t count, MemLabelIdentifier label)
{
    if (data.size() == count && data.capacity() == count && data.get_memory_label() == label)
        return;
    dynamic_array<T, Align> resized(MemLabel{ label });
    resized.reserve(count);
    const size_t kept = data.size() < count ? data.size() : count;
    resized.assign(data.begin(), data.begin() + kept);
    resized.resize_initialized(count, T());
    data = std::move(resized);
}
