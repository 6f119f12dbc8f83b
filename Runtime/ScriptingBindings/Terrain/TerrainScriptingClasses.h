#pragma once

// The managed classes of the terrain that native code builds objects and
// arrays of, looked up in the engine assembly once per scripting domain, and
// the records exchanged with scripts by value.

#include "Runtime/Math/Color.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"

struct DetailPrototype;
struct TreePrototype;

struct TerrainScriptingClasses
{
    MonoClass* detailPrototype; // optional, each of them
    MonoClass* splatPrototype;
    MonoClass* terrain;
    MonoClass* treeInstance;
    MonoClass* treePrototype;
};

/// The table, filled (and its fill and clear registered) on first use.
TerrainScriptingClasses& GetTerrainScriptingClasses();
void InitializeTerrainScriptingClasses();
void CleanupTerrainScriptingClasses();

/// The fields of a managed DetailPrototype, in order; the light-map factor
/// stays on the native side.
struct MonoDetailPrototype
{
    MonoObject* prototype;
    MonoObject* prototypeTexture;
    ColorRGBAf healthyColor;
    ColorRGBAf dryColor;
    float minWidth, maxWidth, minHeight, maxHeight, noiseSpread, bendFactor;
    int renderMode;
    int usePrototypeMesh;
};

/// References become the wrappers of the objects they resolve to (null when none).
void DetailPrototypeToMono(const DetailPrototype& src, MonoDetailPrototype& dest);
/// Wrappers become the instance IDs of their native objects (0 when none);
/// dest keeps its light-map factor.
void DetailPrototypeToCpp(const MonoDetailPrototype& src, DetailPrototype& dest);

/// The fields of a managed TreePrototype, in order.
struct MonoTreePrototype
{
    MonoObject* prefab;
    float bendFactor;
};

/// The prefab becomes its game object's wrapper (null when none).
void TreePrototypeToMono(const TreePrototype& src, MonoTreePrototype& dest);
/// The wrapper becomes its native object's instance ID (0 when none).
void TreePrototypeToCpp(const MonoTreePrototype& src, TreePrototype& dest);
