#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// Checks a script assembly's symbol file (the "X.dll.mdb" beside "X.dll")
/// before the scripting runtime reads it. The runtime reads it when the
/// assembly is loaded and looks source lines up in it for every managed frame
/// of an exception report, trusting its tables: a cut or damaged file made it
/// read past the file's end, and it stops the process on an opcode it does not
/// know. Checked: the header (magic, major version 50) and the file's stated
/// size; every table lies inside the file with room for its entries; every
/// method's line-number program decodes inside the file to its end, with known
/// opcodes and files that exist; every source entry's name lies inside the
/// file. Returns an empty string for a sound file, else what is wrong, in
/// words for the log. Reads only [data, data + size).
std::string CheckSymbolFile(const uint8_t* data, size_t size);

/// A sound symbol file without methods or sources, to hand the runtime in place
/// of a damaged one: it keeps the damaged file's identifier (the assembly's
/// module version, which the runtime compares with the assembly's) when the
/// file is long enough to hold one. Looked up, it names no source line.
std::vector<uint8_t> MakeEmptySymbolFile(const uint8_t* damaged, size_t size);
