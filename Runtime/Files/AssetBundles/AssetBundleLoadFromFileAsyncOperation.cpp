#include "Runtime/Files/AssetBundles/AssetBundleLoadFromFileAsyncOperation.h"

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Files/IO/FileUtilities.h"

AssetBundleLoadFromFileAsyncOperation::AssetBundleLoadFromFileAsyncOperation(const std::string& path)
    : AssetBundleLoadFromStreamAsyncOperation(path), m_Path(path)
{
}

bool AssetBundleLoadFromFileAsyncOperation::ReadArchive()
{
    dynamic_array<uint8_t> bytes;
    if (!ReadBufferFromFile(&bytes, m_Path) || bytes.empty())
    {
        SetResult(kAssetBundleLoadReadFailed, ("Unable to read the asset bundle file '" + m_Path + "'.").c_str());
        return false;
    }
    return FeedStream(bytes.data(), bytes.size()) && FinalizeStream();
}

void AssetBundleLoadFromFileAsyncOperation::Execute()
{
    if (ReadArchive())
    {
        IntegrateWithPreloadManager();
        return;
    }
    // Nothing to integrate: done at once, without a bundle.
    IntegrateImmediately();
    SetStatus(kIntegrated);
}

void AssetBundleLoadFromFileAsyncOperation::ExecuteSynchronously()
{
    ReadArchive();
    IntegrateImmediately();
    SetStatus(kIntegrated);
}
