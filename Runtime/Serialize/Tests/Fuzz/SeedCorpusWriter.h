#pragma once

// The main of a seed writer: writes each seed as "seed<N>" into the corpus
// folder named by the one argument (created when missing).

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Core/Allocator/MemoryManager.h"

namespace SeedCorpusWriter
{
inline bool Save(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* out = fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return fclose(out) == 0 && ok;
}

/// seeds runs after the memory manager has started. 0 on success, 1 when a
/// seed cannot be written, 2 for a wrong command line.
inline int Main(int argc, char** argv, std::vector<std::vector<uint8_t> > (*seeds)())
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    MemoryManager::StaticInitialize();
    const std::string folder = argv[1];
    mkdir(folder.c_str(), 0755);
    const std::vector<std::vector<uint8_t> > all = seeds();
    for (size_t i = 0; i < all.size(); ++i)
    {
        if (!Save(folder + "/seed" + std::to_string(i), all[i]))
        {
            fprintf(stderr, "cannot write the seeds into %s\n", folder.c_str());
            return 1;
        }
    }
    return 0;
}
}
