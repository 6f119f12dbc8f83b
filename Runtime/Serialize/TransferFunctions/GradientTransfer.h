#pragma once

// The serialized form of GradientNEW. Included by the code that transfers gradients
// (and only there, so that Gradient.h stays free of the serialization headers).
//
// Fields in order, each with meta flag 1: "key0" … "key7" ("ColorRGBA", version 2,
// one child "rgba" of type "unsigned int"), "ctime0" … "ctime7" and "atime0" …
// "atime7" ("UInt16"), "m_NumColorKeys" and "m_NumAlphaKeys" ("UInt8"), then the
// stream is aligned: 66 bytes of data and 2 of padding. A key is always its four
// bytes r, g, b, a in memory order, also in byte-swapped streams.
//
// The type-tree reader follows the stored tree instead: it reads the fields it
// finds, converts retyped ones, keeps the current value of absent ones and does
// not align.

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/Math/Gradient.h"
#include "Runtime/Objects/Strings/CommonString.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"
#include "Runtime/Serialize/TransferKinds.h"

namespace GradientTransferDetail
{
inline constexpr const char* kKeyNames[GradientNEW::kMaxNumKeys] = {
    "key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"
};
inline constexpr const char* kColorTimeNames[GradientNEW::kMaxNumKeys] = {
    "ctime0", "ctime1", "ctime2", "ctime3", "ctime4", "ctime5", "ctime6", "ctime7"
};
inline constexpr const char* kAlphaTimeNames[GradientNEW::kMaxNumKeys] = {
    "atime0", "atime1", "atime2", "atime3", "atime4", "atime5", "atime6", "atime7"
};
constexpr TransferMetaFlags kFieldFlags = kHiddenFieldFlag;
constexpr int kColorKeyVersion = 2;

template<class TransferFunction>
struct UnsupportedKind : std::false_type
{
};

template<class TransferFunction>
constexpr bool IsTypeTreeReader()
{
    return std::is_same<TransferFunction, SafeBinaryRead>::value;
}

/// The type-tree reader's form of a key: "rgba" is read (or converted) as an
/// "unsigned int", which in a byte-swapped file reverses the stored bytes r, g, b, a,
/// so the word is reversed back. A key or an "rgba" the stored tree lacks, or one
/// stored as a type without a converter, keeps its current bytes.
template<class TransferFunction>
void ReadKeyFromTypeTree(TransferFunction& transfer, ColorRGBA32& key, const char* name)
{
    typename TransferFunction::ConversionFunction* converter = nullptr;
    if (transfer.BeginTransfer(name, Orvel::CommonString::gLiteral_ColorRGBA, &converter, true) ==
        TransferFunction::kNotFound)
        return;
    transfer.SetVersion(kColorKeyVersion);

    uint32_t word = 0;
    bool read = false;
    const int found = transfer.BeginTransfer("rgba", Orvel::CommonString::gLiteral_unsigned_int, &converter, false);
    if (found != TransferFunction::kNotFound)
    {
        if (found > 0)
        {
            transfer.TransferBasicData(word);
            read = true;
        }
        else if (converter != nullptr)
        {
            read = converter(&word, transfer);
        }
        transfer.EndTransfer();
    }
    if (read)
    {
        if (transfer.ConvertEndianess())
            word = SwapBytes32(word);
        std::memcpy(static_cast<void*>(&key), &word, sizeof(word));
    }
    transfer.EndTransfer();
}

/// One key as a "ColorRGBA" field: its bytes r, g, b, a in memory order for every
/// stream, whatever its byte order. Other ColorRGBA32 fields (a text mesh's colour)
/// share the form with their own meta flags; wordFlags are those of the "rgba" word.
template<class TransferFunction>
void TransferKey(TransferFunction& transfer, ColorRGBA32& key, const char* name, TransferMetaFlags flags = kFieldFlags,
                 TransferMetaFlags wordFlags = kNoTransferFlags)
{
    if constexpr (TransferFunction::NeedsTypeTree() && !TransferFunction::IsReading())
    {
        transfer.BeginTransfer(name, Orvel::CommonString::gLiteral_ColorRGBA, &key, flags);
        transfer.SetVersion(kColorKeyVersion);
        transfer.BeginTransfer("rgba", Orvel::CommonString::gLiteral_unsigned_int, &key, wordFlags);
        transfer.GetActiveNode().m_ByteSize = (int32_t)sizeof(ColorRGBA32);
        transfer.EndTransfer();
        transfer.EndTransfer();
    }
    else if constexpr (IsTypeTreeReader<TransferFunction>())
    {
        ReadKeyFromTypeTree(transfer, key, name);
    }
    else if constexpr (TransferFunction::IsReading() && !TransferFunction::NeedsTypeTree())
    {
        transfer.ReadDirect(&key, (int)sizeof(ColorRGBA32));
    }
    else if constexpr (TransferFunction::IsWriting())
    {
        transfer.GetCachedWriter().Write(&key, sizeof(ColorRGBA32));
    }
    else
    {
        static_assert(UnsupportedKind<TransferFunction>::value, "GradientNEW has no serialized form for this transfer kind yet");
    }
}
}

/// A gradient holds no object references: the reference-remapping kind skips it.
template<>
struct SerializeTraits<GradientNEW>
{
    typedef GradientNEW value_type;
    static const char* GetTypeString(const void* = nullptr) { return Orvel::CommonString::gLiteral_GradientNEW; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

template<class TransferFunction>
void GradientNEW::Transfer(TransferFunction& transfer)
{
    using namespace GradientTransferDetail;
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        return;
    }
    else
    {
        for (int i = 0; i < kMaxNumKeys; ++i)
            TransferKey(transfer, m_Keys[i], kKeyNames[i]);
        for (int i = 0; i < kMaxNumKeys; ++i)
            transfer.Transfer(m_ColorTimes[i], kColorTimeNames[i], kFieldFlags);
        for (int i = 0; i < kMaxNumKeys; ++i)
            transfer.Transfer(m_AlphaTimes[i], kAlphaTimeNames[i], kFieldFlags);
        transfer.Transfer(m_NumColorKeys, "m_NumColorKeys", kFieldFlags);
        transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys", kFieldFlags);
        // The type-tree reader finds every field by its stored position: nothing to align.
        if constexpr (!IsTypeTreeReader<TransferFunction>())
            transfer.Align();

        if constexpr (TransferFunction::IsReading())
        {
            ValidateColorKeys();
            ValidateAlphaKeys();
        }
    }
}
