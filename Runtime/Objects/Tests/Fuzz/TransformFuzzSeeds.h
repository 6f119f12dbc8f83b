#pragma once

#include <cstdint>
#include <vector>

/// The seed inputs of the Transform reader fuzz entry.
std::vector<std::vector<uint8_t> > TransformFuzzSeeds();
