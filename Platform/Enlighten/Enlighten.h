#pragma once
// Our realtime GI kit (see README.md): memory and value types, precomputed
// objects and their readers, material input, debug points and falloff.

#include "Platform/Enlighten/EnlightenDebug.h"
#include "Platform/Enlighten/EnlightenKit.h"
#include "Platform/Enlighten/EnlightenMaterial.h"
#include "Platform/Enlighten/GeoBase.h"
