#include "Runtime/Files/AssetBundles/AssetBundleManager.h"

std::string AssetBundleManager::GetAssetBundleScenePath(const std::string&)
{
    return std::string();
}

void AssetBundleManager::CollectPreloadData(dynamic_array<int>&, const ConstantString*, size_t, bool)
{
}

AssetBundleManager& GetAssetBundleManager()
{
    static AssetBundleManager manager;
    return manager;
}

void AssetBundleManager::UnloadAssetBundle(Object* bundle)
{
    (void)bundle;
}
