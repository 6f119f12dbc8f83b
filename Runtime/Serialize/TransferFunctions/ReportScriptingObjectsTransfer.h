#pragma once

#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

/// The transfer kind that reports the scripting objects an object holds. Fields
/// that hold none are skipped: visiting a plain field does nothing, so a class
/// without scripting references has nothing to report.
class ReportScriptingObjectsTransfer : public TransferBase
{
public:
    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsSwapping() { return false; }
    static constexpr bool NeedsTypeTree() { return false; }

    template<class T>
    void Transfer(T&, const char*, TransferMetaFlags = kNoTransferFlags)
    {
    }
    void Align() {}
};
