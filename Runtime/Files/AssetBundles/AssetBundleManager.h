#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"

#include <string>

class ConstantString;
class Object;

/// The loaded asset bundles as scene loading sees them. Bundles are not
/// loaded by this player yet: no bundle holds a scene or preload data.
class AssetBundleManager
{
public:
    /// The path of the loaded bundle that holds the scene, or empty.
    std::string GetAssetBundleScenePath(const std::string& sceneName);
    /// Appends the preload objects of the named bundles.
    /// Removes a bundle from the loaded ones (none are loaded by this player yet).
    void UnloadAssetBundle(Object* bundle);
    void CollectPreloadData(dynamic_array<int>& out, const ConstantString* bundleNames, size_t bundleCount, bool);
};

AssetBundleManager& GetAssetBundleManager();
