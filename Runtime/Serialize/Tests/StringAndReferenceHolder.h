#pragma once

// The string and reference holder moved to the asset-bundle records it holds,
// Runtime/Files/Tests/StringAndReferenceHolder.h; this path is kept for the
// tests that include it for GenerateRootTypeTree (now RootTypeTree.h).

#include <map>
#include <vector>

#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialize/Tests/RootTypeTree.h"
