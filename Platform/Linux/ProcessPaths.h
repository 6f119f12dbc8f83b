#pragma once

// The running executable and the libraries loaded into the process.

#include <cstdint>
#include <string>
#include <vector>

/// The main bundle's executable path (UTF-8); empty when there is none.
std::string GetApplicationExecutablePath();
/// The size of the executable's file, or -1 when its status cannot be read.
int64_t GetApplicationExecutableFileSize();
/// The size of the named file, or -1 when its status cannot be read.
int64_t GetFileSize(const std::string& path);
/// The path of every library loaded into the process, in the loader's order;
/// the executable itself and images without a file (the kernel's vdso) are
/// left out.
std::vector<std::string> GetLoadedDylibs();
/// The total file size of the libraries GetLoadedDylibs lists; a file whose
/// size cannot be read adds 0.
int64_t GetLoadedDylibFileSize();
