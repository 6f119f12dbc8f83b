#pragma once

#include <cstdint>
#include <string>

/// Where a block of data stored outside an object lives: a byte range of a file.
struct StreamingInfo
{
    uint32_t offset = 0;
    uint32_t size = 0;
    std::string path;

    static const char* GetTypeString() { return "StreamingInfo"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(offset, "offset");
        transfer.Transfer(size, "size");
        transfer.Transfer(path, "path");
    }
};
