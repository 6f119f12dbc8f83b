#pragma once

// Stand-in until the file-system issue lands its FileUtilities: only the calls
// the serialization core makes, with the same signatures, over POSIX files
// instead of the virtual file system. Replace this file pair with the real one.

#include <cstddef>
#include <cstdint>
#include <string>

std::string PathToAbsolutePath(const std::string& path);
uint64_t GetFileLength(const std::string& path);
/// Reads count bytes at position; the read's answer.
bool ReadFromFile(const std::string& path, void* buffer, uint64_t position, size_t count);
