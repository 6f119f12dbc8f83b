#pragma once

/// Compresses one 4 x 4 block of RGBA8 texels (row order, 64 bytes) into 8
/// bytes of DXT1, or with withAlpha 16 bytes of DXT5.
void SubstanceCompressDxtBlock(unsigned char* destination, const unsigned char* rgbaBlock, bool withAlpha);
