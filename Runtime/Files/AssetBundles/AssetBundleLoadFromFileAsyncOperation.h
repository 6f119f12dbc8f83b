#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Files/AssetBundles/AssetBundleLoadFromStreamAsyncOperation.h"

/// Loads an asset bundle from an archive file: the file's bytes are read and
/// fed as one stream, then the bundle is made on the main thread (queued
/// with the preload manager, or at once for a blocking load). A file that
/// cannot be read ends with result 8 and no bundle. The result is the
/// loaded bundle's instance ID (GetAssetBundleInstanceID).
class AssetBundleLoadFromFileAsyncOperation : public AssetBundleLoadFromStreamAsyncOperation
{
public:
    explicit AssetBundleLoadFromFileAsyncOperation(const std::string& path);

    void SetCRC(uint32_t crc) { SetExpectedCRC(crc); }
    uint32_t GetCRC() const { return GetExpectedCRC(); }
    void SetPath(const std::string& path) { m_Path = path; }
    const std::string& GetPath() const { return m_Path; }

    /// Reads the file now; the bundle is made by the preload manager's next integration.
    void Execute();
    /// Reads the file and makes the bundle on the calling thread.
    void ExecuteSynchronously();

private:
    /// Feeds the whole file and ends the stream; false with a result.
    bool ReadArchive();

    std::string m_Path;
};
