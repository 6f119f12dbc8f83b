#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/// Checks a managed assembly image (a PE file carrying CLI metadata) before the
/// scripting runtime is handed it, so that a damaged file is refused with a
/// reason instead of crashing the runtime, which trusts what it reads. Checked:
/// the DOS, PE and optional headers and the section table lie inside the file;
/// the CLI header and the metadata root lie inside a section; every metadata
/// stream lies inside the metadata; the table row counts give tables that fit
/// their stream; every heap and table index in a row is in range; every field
/// data address lies inside a section; every IL method body lies inside a
/// section, no two overlap, and each passes CheckMethodBody (header, code,
/// instructions, exception clauses). Returns an empty string for a sound
/// image, else what is wrong, in words for the log. Reads only [data, data + size).
std::string CheckAssemblyImage(const uint8_t* data, size_t size);
