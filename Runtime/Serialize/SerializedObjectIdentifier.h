#pragma once

#include <cstdint>

/// A reference as a serialized file stores it: the file index relative to the
/// file's name space (0 is the file itself) and the object's local ID in that
/// file. (0, 0) is the null reference.
struct LocalSerializedObjectIdentifier
{
    int localSerializedFileIndex = 0;
    int64_t localIdentifierInFile = 0;
};
