#pragma once

#include "Runtime/Serialize/TransferFlags.h"

// Meta flags that only the text (JSON) transfers act on; like every meta flag
// they are inherited by the values nested inside the one that carries them.

/// The value is neither written nor read: no key, no push.
const TransferMetaFlags kSkipInTextTransfersFlag = (TransferMetaFlags)0x80000;
/// 64-bit integers travel as 16 lower-case hexadecimal digits of their bytes in memory order.
const TransferMetaFlags kTransferInt64AsHexFlag = (TransferMetaFlags)0x01000000;
