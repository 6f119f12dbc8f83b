#pragma once

// The attribute reader of preset texts (ProceduralMaterial::SetPreset).

#include <cstdint>
#include <string>
#include <vector>

/// Fills values with the comma-separated values of the attribute key ("key=\"a,b\"")
/// at its first occurrence in line; returns how many there are (0 when the key is
/// missing or not followed by "=" and a double quote).
uint32_t ProceduralPreset_parseValues(std::vector<std::string>& values, std::string key, std::string line);
