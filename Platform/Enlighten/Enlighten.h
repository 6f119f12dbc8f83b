#pragma once
// Our realtime GI kit (see README.md): memory and value types, precomputed
// objects and their readers, material input, debug points and falloff, and
// the update manager with its systems, probe sets, cube maps, lights and solver.

#include "Platform/Enlighten/EnlightenDebug.h"
#include "Platform/Enlighten/EnlightenKit.h"
#include "Platform/Enlighten/EnlightenMaterial.h"
#include "Platform/Enlighten/GeoBase.h"
#include "Platform/Enlighten/EnlightenInterfaces.h"
#include "Platform/Enlighten/EnlightenObjects.h"
#include "Platform/Enlighten/EnlightenRecords.h"
#include "Platform/Enlighten/EnlightenUpdateManager.h"
