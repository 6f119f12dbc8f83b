#pragma once

// What the Transfer bodies of object classes share: the root under which an
// object's fields lie, whether a field was found in the data, and interned
// names. Included by the .cpp files of object classes (through
// ObjectImplement.h), never by headers.

#include <type_traits>
#include <utility>

#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Objects/Strings/CommonString.h"
#include "Runtime/Objects/Strings/ConstantString.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

/// The meta flags of the links between a game object and its components, and
/// of a transform's children: a strong reference (0x40) among them.
const TransferMetaFlags kComponentLinkMetaFlags = (TransferMetaFlags)0x10041;

namespace ObjectTransferDetail
{
template<class Kind, class = void>
struct TracksReadFields : std::false_type
{
};
template<class Kind>
struct TracksReadFields<Kind, std::void_t<decltype(std::declval<Kind&>().DidReadLastProperty())> > : std::true_type
{
};
}

/// Whether the field transferred last came from the data. Only the kind that
/// follows a stored layout can miss a field; every other kind reads all of them.
template<class TransferFunction>
bool DidReadLastField(TransferFunction& transfer)
{
    if constexpr (ObjectTransferDetail::TracksReadFields<TransferFunction>::value)
        return transfer.DidReadLastProperty();
    else
    {
        (void)transfer;
        return true;
    }
}

/// Transfers the fields of an object as its VirtualRedirectTransfer does: the
/// type-tree kinds put them under a root field "Base" typed with the class's
/// registered name, the other kinds visit them directly.
template<class T, class TransferFunction>
void TransferObjectRoot(T& object, TransferFunction& transfer)
{
    if constexpr (TransferFunction::NeedsTypeTree() && !TransferFunction::IsReading())
    {
        transfer.BeginTransfer(Orvel::CommonString::gLiteral_Base, GetObjectClassNameStatic<T>(), &object,
                               kNoTransferFlags);
        object.Transfer(transfer);
        transfer.EndTransfer();
    }
    else if constexpr (TransferFunction::NeedsTypeTree() && TransferFunction::IsReading())
    {
        typename TransferFunction::ConversionFunction* converter = nullptr;
        const int result =
            transfer.BeginTransfer(Orvel::CommonString::gLiteral_Base, GetObjectClassNameStatic<T>(), &converter, true);
        if (result == 0)
            return;
        if (result > 0)
            object.Transfer(transfer);
        else if (converter != nullptr)
            converter(&object, transfer);
        transfer.EndTransfer();
    }
    else
    {
        object.Transfer(transfer);
    }
}

/// Transfers an interned name as a "string" field. Writing copies the text into
/// a temporary string; reading reads one and, when the field was in the data,
/// interns it under label (a common string is shared, other texts copied).
template<class TransferFunction>
void TransferConstantString(ConstantString& text, const char* name, TransferMetaFlags metaFlags,
                            MemLabelIdentifier label, TransferFunction& transfer)
{
    // A name holds no reference.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    // Read from a stored field of another type that cannot be converted, the
    // text stays as it was.
    OrvelStr temporary(text.c_str());
    transfer.Transfer(temporary, name, metaFlags);
    if constexpr (TransferFunction::IsReading())
    {
        if (DidReadLastField(transfer))
            text.assign(temporary.c_str(), label);
    }
}

/// An interned name inside a container (a vector of names, say): a "string"
/// read into a temporary string and interned under the String label; written
/// from a temporary copy. Holds no reference.
template<>
struct SerializeTraits<ConstantString>
{
    typedef ConstantString value_type;
    static const char* GetTypeString(const void* = nullptr) { return Orvel::CommonString::gLiteral_string; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStreamedSize() { return 4; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        OrvelStr temporary(data.c_str());
        SerializeTraits<OrvelStr>::Transfer(temporary, transfer);
        if constexpr (TransferFunction::IsReading())
            data.assign(temporary.c_str(), kMemString);
    }
};
