#pragma once

// What the current device's capabilities allow of a texture's format and size.
// The formats and their sizes themselves are Runtime/TextureFormats'.

#include "Runtime/TextureFormats/TextureFormat.h"

/// Whether the device accepts a size that is not a power of two.
bool IsNPOTTextureAllowed(bool hasMipMap);
/// The smallest size the device and the format accept that is not below size.
int GetNextAllowedTextureSize(int size, bool hasMipMap, TextureFormat format);

/// True when the format is compressed and the device does not sample it.
bool NeedToDecompressTextureFormat(TextureFormat format);
