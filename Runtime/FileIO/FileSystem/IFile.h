#pragma once

#include "Runtime/FileIO/FileSystem/FileSystemTypes.h"

#include <cstdint>

/// An open file object that a handler keeps in an entry's handlerData.
/// Positions, sizes and counts are in bytes.
class IFile
{
public:
    virtual ~IFile() {}
    virtual bool IsOpen() const = 0;
    virtual bool Close() = 0;
    /// Reads at an absolute position; *read receives the count.
    virtual bool Read(uint64_t position, uint64_t size, void* buffer, uint64_t* read) = 0;
    /// Reads at the current position.
    virtual bool Read(uint64_t size, void* buffer, uint64_t* read) = 0;
    virtual bool Write(uint64_t position, uint64_t size, const void* buffer, uint64_t* written) = 0;
    /// Writes at the current position.
    virtual bool Write(uint64_t size, const void* buffer, uint64_t* written) = 0;
    virtual bool Seek(int64_t offset, FileOrigin origin) = 0;
    virtual uint64_t Position() const = 0;
    virtual bool SetLength(uint64_t length) = 0;
    virtual uint64_t Size() const = 0;
    virtual bool Flush() = 0;
};
