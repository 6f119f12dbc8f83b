#pragma once

#include <string>

// Where a game keeps its data: the persistent data folder, the temporary cache
// and the streaming assets, and the folder name of its asset-bundle cache.
// Every path is empty when it is not available. Main thread.

/// The naming versions of the asset-bundle cache folder.
enum PathVersion
{
    kPathVersion0 = 0, // "Orvel/<company>_<product>"
    kPathVersion1 = 1, // the bundle identifier
    kPathVersion2 = 2  // the bundle identifier
};

/// The application's path with "Contents" appended.
std::string GetAppDataPath();
/// The data folder with "StreamingAssets" appended.
std::string GetStreamingAssetsPath();
/// The game's persistent data folder, created when it does not exist yet.
std::string GetPersistentDataPathApplicationSpecific();
/// The game's temporary cache folder under TMPDIR, created when it does not exist yet.
std::string GetTemporaryCachePathApplicationSpecific();

/// Chooses the game's folder below base: base/company/product (names made safe)
/// when that folder exists, else base/bundle identifier. Returns whether the
/// chosen folder exists.
bool GetApplicationSpecificDataPathAppendix(const std::string& base, std::string& path);

/// The asset-bundle cache folder name of the game in a naming version.
std::string GetDefaultApplicationIdentifierForCacheForVersion(PathVersion version);
/// The version-0 name when a folder of that relative path exists, else the
/// version-1 name when one exists, else the version-2 name.
std::string GetDefaultApplicationIdentifierForCache();

/// A company or product name made safe for a path: every character that
/// follows one that is not an ASCII letter, digit or white space becomes "_"
/// (the first character is kept): "A&B" gives "A&_".
std::string MakeApplicationPathNameSafe(const std::string& name);
