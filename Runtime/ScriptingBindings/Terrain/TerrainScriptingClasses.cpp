/*
 * Looks up the managed classes that the terrain bindings create arrays of, and converts prototype
 * records between their native and managed forms. The class table is built on first use and kept
 * in one global pointer, which the fill and cleanup callbacks replace and free. In the
 * conversions, object references change form, between instance IDs on the native side and wrappers
 * on the managed side, while the remaining values are copied as they are.
 */
#include "Runtime/ScriptingBindings/Terrain/TerrainScriptingClasses.h"

#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ScriptingModuleClasses.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/TreeDatabase.h"

namespace
{
TerrainScriptingClasses* gTerrainScriptingClasses = nullptr;
bool gTerrainScriptingCallbacksRegistered = false;

// Everything but the references, the same in both directions.
template<class From, class To>
void CopyDetailPrototypeValues(const From& src, To& dest)
{
    dest.healthyColor = src.healthyColor;
    dest.dryColor = src.dryColor;
    dest.minWidth = src.minWidth;
    dest.maxWidth = src.maxWidth;
    dest.minHeight = src.minHeight;
    dest.maxHeight = src.maxHeight;
    dest.noiseSpread = src.noiseSpread;
    dest.bendFactor = src.bendFactor;
    dest.renderMode = src.renderMode;
    dest.usePrototypeMesh = src.usePrototypeMesh;
}

// Takes the ID from the native object behind the wrapper. The conversions to native use it for
// each reference they store.
int TerrainWrapperInstanceID(MonoObject* wrapper)
{
    return ReadOnlyScriptingObjectOfType<Object>(wrapper).GetInstanceIDFromNativeObject();
}
}

void InitializeTerrainScriptingClasses()
{
    TerrainScriptingClasses* table = static_cast<TerrainScriptingClasses*>(
        ORVEL_MALLOC_ALIGNED(kMemScriptManager, sizeof(TerrainScriptingClasses), 16));
    std::memset(static_cast<void*>(table), 0, sizeof(*table));
    table->detailPrototype = OptionalType(kEngineAssemblyName, kEngineNameSpace, "DetailPrototype");
    table->splatPrototype = OptionalType(kEngineAssemblyName, kEngineNameSpace, "SplatPrototype");
    table->terrain = OptionalType(kEngineAssemblyName, kEngineNameSpace, "Terrain");
    table->treeInstance = OptionalType(kEngineAssemblyName, kEngineNameSpace, "TreeInstance");
    table->treePrototype = OptionalType(kEngineAssemblyName, kEngineNameSpace, "TreePrototype");
    // The new table is complete before the old one is freed and the pointer moves over. On the
    // first fill there is no old table and this does nothing.
    CleanupTerrainScriptingClasses();
    gTerrainScriptingClasses = table;
}

void CleanupTerrainScriptingClasses()
{
    if (gTerrainScriptingClasses != nullptr)
        ORVEL_FREE(kMemScriptManager, gTerrainScriptingClasses);
    gTerrainScriptingClasses = nullptr;
}

TerrainScriptingClasses& GetTerrainScriptingClasses()
{
    if (gTerrainScriptingClasses == nullptr)
    {
        InitializeTerrainScriptingClasses();
        // Registered once: later fills rebuild the table and clears free it.
        if (!gTerrainScriptingCallbacksRegistered)
        {
            gTerrainScriptingCallbacksRegistered = true;
            SetupModuleScriptingClasses(&InitializeTerrainScriptingClasses, &CleanupTerrainScriptingClasses);
        }
    }
    // The reference holds only until the next fill or cleanup frees the table, so it should be
    // used at once and not kept.
    return *gTerrainScriptingClasses;
}

void DetailPrototypeToMono(const DetailPrototype& src, MonoDetailPrototype& dest)
{
    // The inner cast resolves the PPtr to a typed pointer, and the outer one goes up to Object,
    // which the wrapper lookup takes.
    dest.prototype = Scripting::ScriptingWrapperFor(static_cast<Object*>(static_cast<Orvel::GameObject*>(src.prototype)));
    dest.prototypeTexture = Scripting::ScriptingWrapperFor(static_cast<Object*>(static_cast<Texture2D*>(src.prototypeTexture)));
    CopyDetailPrototypeValues(src, dest);
}

void DetailPrototypeToCpp(const MonoDetailPrototype& src, DetailPrototype& dest)
{
    // Setting the ID is enough to store the reference; the object itself is not touched through
    // the PPtr here.
    dest.prototype.SetInstanceID(TerrainWrapperInstanceID(src.prototype));
    dest.prototypeTexture.SetInstanceID(TerrainWrapperInstanceID(src.prototypeTexture));
    CopyDetailPrototypeValues(src, dest);
}

void TreePrototypeToMono(const TreePrototype& src, MonoTreePrototype& dest)
{
    dest.prefab = Scripting::ScriptingWrapperFor(static_cast<Object*>(static_cast<Orvel::GameObject*>(src.prefab)));
    dest.bendFactor = src.bendFactor;
}

void TreePrototypeToCpp(const MonoTreePrototype& src, TreePrototype& dest)
{
    dest.prefab.SetInstanceID(TerrainWrapperInstanceID(src.prefab));
    dest.bendFactor = src.bendFactor;
}
