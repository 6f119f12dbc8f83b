#pragma once

// What the asset bundles ask of the web downloads above them. The web requests
// fill the slot when their library starts (a static installer in the source
// that does the work, so the slot is set whenever downloads are linked in). An
// empty slot is a program without web streams: a download has no bundle.
// Tests may save the table, replace the slot and restore it.

class WWW;

struct AssetBundleDownloadHooks
{
    /// The instance ID of the bundle the download loaded (its web stream's, or
    /// for a cached download its cache entry's), after waiting for the
    /// download when it may block; 0 when it has not finished or loaded none.
    /// Installed by the web requests; empty: 0.
    int (*downloadedAssetBundleInstanceID)(WWW& download);
};

extern AssetBundleDownloadHooks gAssetBundleDownloadHooks;
