#pragma once

#include <cstdint>
#include <type_traits>

#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"

/// Reads the stored field the safe reader stands on as a Stored value
/// (byte-swapped when the reader swaps) and stores it converted to Current:
/// integers are truncated, sign-extended from signed and zero-extended from
/// unsigned types; any nonzero value becomes true; a stored bool byte is
/// widened as it is.
template<class Stored, class Current>
bool StdTemplateConversionFunction(void* data, SafeBinaryRead& transfer)
{
    // A stored bool is read as its byte so that any value survives.
    typedef typename std::conditional<std::is_same<Stored, bool>::value, uint8_t, Stored>::type StoredValue;
    StoredValue value;
    transfer.ReadStoredBytes(transfer.GetCurrentBytePosition(), &value, sizeof(value));
    if (transfer.ConvertEndianess())
        SwapEndianBytes(value);
    if constexpr (std::is_same<Current, bool>::value)
        *static_cast<Current*>(data) = value != 0;
    else
        *static_cast<Current*>(data) = static_cast<Current>(value);
    return true;
}

/// Registers the 75 standard conversions: float to double, double to float,
/// int to float, then each stored integer or boolean type to every integer and
/// boolean type. Each call counts one user of the table.
void InitializeStdConverters();
/// One user lets go of the table: the last one empties it.
void CleanupStdConverters();
