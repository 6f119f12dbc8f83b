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

/// An object's global name: the file index of its file (-1 for none) and its
/// local ID there. Ordered by file index, then local ID.
struct SerializedObjectIdentifier
{
    int serializedFileIndex = -1;
    int64_t localIdentifierInFile = 0;

    SerializedObjectIdentifier() = default;
    SerializedObjectIdentifier(int fileIndex, int64_t localID) : serializedFileIndex(fileIndex), localIdentifierInFile(localID) {}

    bool operator<(const SerializedObjectIdentifier& other) const
    {
        if (serializedFileIndex != other.serializedFileIndex)
            return serializedFileIndex < other.serializedFileIndex;
        return localIdentifierInFile < other.localIdentifierInFile;
    }
    bool operator==(const SerializedObjectIdentifier& other) const
    {
        return serializedFileIndex == other.serializedFileIndex && localIdentifierInFile == other.localIdentifierInFile;
    }
};
