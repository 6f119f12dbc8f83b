#pragma once
// The start-up the bundle fuzz targets share: the file system, the read
// manager and a path-name persistent manager over the test class table, and
// the classes a fuzzed bundle may hold that load without managers.

#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/FileIO/AsyncReadManager.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Tests/ObjectModelStartup.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/StdConverters.h"

namespace bundlefuzz
{
const int kTextAssetClassID = 49;
const int kAssetBundleClassID = 142;
const int kManifestClassID = 290;

inline bool InitializeBundleFuzzing()
{
    FuzzEntrySupport::InitializeFuzzEntry();
    EnsureObjectModel();
    InitializeStdConverters();
    FileSystem::Start();
    InitializeAsyncReadManager();
    SetPersistentManager(ORVEL_NEW(PathNamePersistentManager, kMemManager)(2));
    return true;
}

/// One start for every entry of a target (the seed writer runs before the
/// replay): a second start would replace, and so leak, the managers the
/// first made.
inline void EnsureBundleFuzzing()
{
    static const bool initialized = InitializeBundleFuzzing();
    (void)initialized;
}
} // namespace bundlefuzz
