using System;
using OrvelEngine;

// Calls of the asset bundle, bundle manifest and caching classes, for the
// tests of their bindings: each returns what a script would see.
namespace BundleCalls
{
    public static class Calls
    {
        static string Describe(OrvelEngine.Object found)
        {
            return found == null ? "null" : found.name;
        }

        // Loads the bundle at once, asks for one asset by a mixed-case name and
        // unloads it with what was loaded from it.
        public static string FromMemory(byte[] archive, string name)
        {
            AssetBundle bundle = AssetBundle.LoadFromMemory(archive);
            if (bundle == null)
                return "no bundle";
            string text = bundle.Contains(name) + " " + Describe(bundle.LoadAsset(name.ToLowerInvariant())) + " " +
                          string.Join(",", bundle.GetAllAssetNames()) + " " + bundle.GetAllScenePaths().Length + " " +
                          (bundle.Load("x", typeof(OrvelEngine.Object)) == null) + " " +
                          (bundle.LoadAsync("x", typeof(OrvelEngine.Object)) == null) + " " +
                          (bundle.LoadAll(typeof(OrvelEngine.Object)) == null) + " " +
                          bundle.LoadAssetWithSubAssets("", typeof(OrvelEngine.Object)).Length;
            bundle.Unload(true);
            return text;
        }

        public static string FromFile(string path)
        {
            AssetBundle bundle = AssetBundle.LoadFromFile(path);
            if (bundle == null)
                return "no bundle";
            string text = Describe(bundle.mainAsset);
            bundle.Unload(true);
            return text;
        }

        public static string NullArrays()
        {
            return (AssetBundle.LoadFromMemory(null) == null) + " " + (AssetBundle.LoadFromMemoryAsync(null) == null);
        }

        // The request of a file load: its bundle before the integration ran.
        public static AssetBundleCreateRequest StartFromFile(string path) { return AssetBundle.LoadFromFileAsync(path); }
        public static AssetBundleCreateRequest StartFromMemory(byte[] archive) { return AssetBundle.LoadFromMemoryAsync(archive); }
        public static string RequestState(AssetBundleCreateRequest request)
        {
            return request.isDone + " " + (request.assetBundle == null ? "null" : request.assetBundle.name);
        }
        public static void UnloadRequested(AssetBundleCreateRequest request)
        {
            if (request.assetBundle != null)
                request.assetBundle.Unload(true);
        }

        public static string ContainsOnNull()
        {
            try
            {
                AssetBundle none = null;
                return none.Contains("a").ToString();
            }
            catch (NullReferenceException)
            {
                return "NullReferenceException";
            }
        }

        public static string Cache()
        {
            string text = Caching.GetVersionFromCache("http://example.invalid/a") + " " +
                          Caching.DeleteFromCache("http://example.invalid/a") + " " + Caching.ready + " " +
                          Caching.enabled + " index";
            foreach (CacheIndex cache in Caching.index)
                text += " " + cache.name + ":" + cache.bytesUsed;
            Caching.expirationDelay = 1000;
            return text + " delay " + Caching.expirationDelay;
        }
    }
}
