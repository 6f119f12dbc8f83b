#pragma once

// Stand-in until the safe binary read lands: the interface subset that object
// Transfer bodies compile against. It finds no field, so it reads nothing.

#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

class SafeBinaryRead : public TransferBase
{
public:
    typedef bool ConversionFunction(void* data, SafeBinaryRead& transfer);

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsSwapping() { return false; }
    static constexpr bool NeedsTypeTree() { return true; }

    bool DidReadLastProperty() const { return false; }
    int BeginTransfer(const char*, const char*, ConversionFunction** converter, bool)
    {
        if (converter != nullptr)
            *converter = nullptr;
        return 0;
    }
    void EndTransfer() {}

    template<class T>
    void Transfer(T&, const char*, TransferMetaFlags = kNoTransferFlags)
    {
    }
    template<class T>
    void TransferBasicData(T&)
    {
    }
    template<class T>
    void TransferSTLStyleArray(T&, TransferMetaFlags = kNoTransferFlags)
    {
    }
    void Align() {}
};
