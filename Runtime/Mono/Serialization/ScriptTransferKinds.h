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

/// The signature of each kind's command queue.
template<class T>
struct ScriptTransferKind;
#define ORVEL_SCRIPT_TRANSFER_KIND(Kind, request, flag) \
    template<> \
    struct ScriptTransferKind<Kind> \
    { \
        static constexpr TransferRequestSignature kSignature = {request, flag}; \
    };
ORVEL_SCRIPT_TRANSFER_KIND(StreamedBinaryRead<false>, kRequestStreamedRead, 0)
ORVEL_SCRIPT_TRANSFER_KIND(StreamedBinaryRead<true>, kRequestStreamedReadSwapped, 0)
ORVEL_SCRIPT_TRANSFER_KIND(StreamedBinaryWrite<false>, kRequestStreamedWrite, 0)
ORVEL_SCRIPT_TRANSFER_KIND(SafeBinaryRead, kRequestSafeRead, 0)
ORVEL_SCRIPT_TRANSFER_KIND(ProxyTransfer, kRequestTypeTree, 0)
ORVEL_SCRIPT_TRANSFER_KIND(RemapPPtrTransfer, kRequestRemapPPtr, 1)
ORVEL_SCRIPT_TRANSFER_KIND(JSONWrite, kRequestJSONWrite, 0)
ORVEL_SCRIPT_TRANSFER_KIND(JSONRead, kRequestJSONRead, 0)
#undef ORVEL_SCRIPT_TRANSFER_KIND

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

/// Whether a value a reading kind just transferred is there to store: a member
/// the JSON reader did not find leaves its field as it was; a stream always
/// has the value.
template<class T>
bool ScriptValueWasRead(T& transfer)
{
    if constexpr (IsJSONScriptRead<T>())
        return transfer.DidReadLastProperty();
    else
        return (void)transfer, true;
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
