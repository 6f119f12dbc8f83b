#pragma once

// The transfer kinds script fields are transferred with (ScriptTransferKinds),
// each with the signature of its command queue, what the kinds have in common
// (streamed, by name, JSON), and the temporary native vectors of collections.

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Mono/Serialization/SerializationCommands.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/Json/JSONRead.h"
#include "Runtime/Serialize/Json/JSONWrite.h"

// Kinds.

template<class T>
struct ScriptTransferKind;
template<>
struct ScriptTransferKind<StreamedBinaryRead<false> >
{
    static constexpr TransferRequestSignature kSignature = {kRequestStreamedRead, 0};
};
template<>
struct ScriptTransferKind<StreamedBinaryRead<true> >
{
    static constexpr TransferRequestSignature kSignature = {kRequestStreamedReadSwapped, 0};
};
template<>
struct ScriptTransferKind<StreamedBinaryWrite<false> >
{
    static constexpr TransferRequestSignature kSignature = {kRequestStreamedWrite, 0};
};
template<>
struct ScriptTransferKind<SafeBinaryRead>
{
    static constexpr TransferRequestSignature kSignature = {kRequestSafeRead, 0};
};
template<>
struct ScriptTransferKind<ProxyTransfer>
{
    static constexpr TransferRequestSignature kSignature = {kRequestTypeTree, 0};
};
template<>
struct ScriptTransferKind<RemapPPtrTransfer>
{
    static constexpr TransferRequestSignature kSignature = {kRequestRemapPPtr, 1};
};

template<>
struct ScriptTransferKind<JSONWrite>
{
    static constexpr TransferRequestSignature kSignature = {kRequestJSONWrite, 0};
};
template<>
struct ScriptTransferKind<JSONRead>
{
    static constexpr TransferRequestSignature kSignature = {kRequestJSONRead, 0};
};

/// Every transfer kind that script queues are built for.
template<class... T>
struct ScriptTransferKindList
{
};
typedef ScriptTransferKindList<StreamedBinaryRead<false>, StreamedBinaryRead<true>, StreamedBinaryWrite<false>,
                               SafeBinaryRead, ProxyTransfer, RemapPPtrTransfer, JSONWrite, JSONRead>
    ScriptTransferKinds;

template<class T>
constexpr bool IsJSONScriptWrite()
{
    return std::is_same<T, JSONWrite>::value;
}
template<class T>
constexpr bool IsJSONScriptRead()
{
    return std::is_same<T, JSONRead>::value;
}
/// The JSON kinds find members by name: an absent member leaves its field as it was.
template<class T>
constexpr bool IsJSONScriptTransfer()
{
    return IsJSONScriptWrite<T>() || IsJSONScriptRead<T>();
}

template<class T>
constexpr bool IsStreamedScriptRead()
{
    return std::is_same<T, StreamedBinaryRead<false> >::value || std::is_same<T, StreamedBinaryRead<true> >::value;
}
template<class T>
constexpr bool IsStreamedScriptWrite()
{
    return std::is_same<T, StreamedBinaryWrite<false> >::value;
}
template<class T>
constexpr bool IsStreamedScriptTransfer()
{
    return IsStreamedScriptRead<T>() || IsStreamedScriptWrite<T>();
}

/// The temporary native vectors of collections.
template<class V>
using ScriptTempVector = std::vector<V, stl_allocator<V, kMemTempAlloc, 16> >;

/// Sizes the vector to exactly count elements.
template<class V, class A>
void resize_trimmed(std::vector<V, A>& vector, uint32_t count)
{
    const size_t size = vector.size();
    if (count == size)
        return;
    if (count < size || count != vector.capacity())
    {
        std::vector<V, A> trimmed(vector.get_allocator());
        trimmed.reserve(count);
        const size_t kept = count < size ? count : size;
        for (size_t i = 0; i < kept; ++i)
            trimmed.push_back(std::move(vector[i]));
        trimmed.resize(count);
        vector.swap(trimmed);
        return;
    }
    vector.resize(count);
}
