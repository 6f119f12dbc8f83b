#pragma once
// The material inputs of GI systems: the albedo and emission a system's
// renderers give, and the emission of one instance changed without rendering.

#include "Platform/Enlighten/GeoBase.h"
#include "Runtime/Math/Color.h"

struct SystemCoreData;

namespace gi
{
// Renders the system's albedo and emission into its input texture data. The
// renderer of the meta pass is not in the player yet: this answers false and
// renders nothing, so no system gets material input.
bool UpdateAlbedo(const Geo::GeoGuid& systemGuid, bool realtimeAllowed, bool force);

// Sets the emission of the instance's clusters to the colour (sRGB; made
// linear here) and rebuilds the system's emission buffer from its emission
// texture data with the new override. False without the data or its blocks,
// or when a kit call fails.
bool FastUpdateEmissive(const Geo::GeoGuid& instanceGuid, SystemCoreData* data, const ColorRGBAf& colour);
} // namespace gi
