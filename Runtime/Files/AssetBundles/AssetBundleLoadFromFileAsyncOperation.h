#pragma once

#include <string>

#include "Runtime/Files/AssetBundles/AssetBundleLoadFromStreamAsyncOperation.h"

/// Loads a bundle from a file. A file that can be read in place (an "OrvelFS"
/// archive without compressed streamed blocks) is opened where it is, without
/// a copy; any other archive (one LZMA stream, the older "OrvelWeb" and
/// "OrvelRaw" forms) is read through a buffer of at most 131072 bytes and fed
/// to the stream conversion inside the job, into a temporary "mem:/" folder
/// that goes away with the bundle.
///
/// Execute runs the work as jobs of the background job queue and hands the
/// operation to the preload manager; ExecuteSynchronously does all of it on
/// the calling thread. A job whose operation was cancelled skips its work.
class AssetBundleLoadFromFileAsyncOperation : public AssetBundleLoadFromStreamAsyncOperation
{
public:
    /// The path is the operation's name and the file it opens.
    explicit AssetBundleLoadFromFileAsyncOperation(const std::string& path);

    void Execute();
    void ExecuteSynchronously();
    /// Opens the file in place: 0 ready, 1 it must be converted, -1 unusable.
    int LoadArchive();
    /// Reads the file and converts it; false (after the abort clean-up) on failure.
    bool ConvertArchive();

    static void LoadArchiveJob(void* operation);
    static void ConvertArchiveJob(void* operation);

    /// The largest read of the file while it is converted.
    static constexpr uint64_t kConvertReadBufferSize = 131072;

    std::string m_Path;
};
