#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"

/// The classes that may not share a game object with classID: a component
/// whose class derives from one of them conflicts. Empty for most classes.
/// Filled from the conflict rows on first use (after the class registry is built).
const dynamic_array<int>& FindConflictingComponents(int classID);
