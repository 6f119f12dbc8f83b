#pragma once

#include "Runtime/Core/Threads/ThreadSharedObject.h"

#include <cstdint>

/// The contents of one memory file, shared by reference between their owner
/// and every open MemoryFile.
class MemoryFileData : public ThreadSharedObject
{
public:
    explicit MemoryFileData(MemLabelIdentifier label) : ThreadSharedObject(label) {}

    /// Gives direct access to the contents as one block until Unlock; false when the kind cannot.
    virtual bool Lock(void** block) = 0;
    /// Ends a Lock; block is what Lock gave out.
    virtual void Unlock(void* block) = 0;
    /// Copies up to size bytes from position; returns the count copied.
    virtual uint64_t Read(uint64_t position, uint64_t size, void* buffer) const = 0;
    /// Stores size bytes at position; returns the count stored.
    virtual uint64_t Write(uint64_t position, uint64_t size, const void* buffer) = 0;
    virtual void SetLength(uint64_t length) = 0;
    virtual uint64_t Size() const = 0;

protected:
    ~MemoryFileData() override {}
};
