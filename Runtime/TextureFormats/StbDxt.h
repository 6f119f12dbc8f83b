#pragma once

/// Compresses one block of 16 RGBA32 pixels (row-major): 16 bytes of DXT5 with
/// withAlpha, else 8 bytes of DXT1. Never the high-quality mode.
void CompressDXTBlock(unsigned char* dest, const unsigned char* rgba, bool withAlpha, bool dither);
