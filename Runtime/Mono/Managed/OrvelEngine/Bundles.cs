// Asset bundles, their manifest and the download cache as scripts see them:
// the hand-written halves of the classes whose internal calls are generated.
namespace OrvelEngine
{
    public sealed partial class AssetBundle
    {
        public static AssetBundle LoadFromFile(string path) { return LoadFromFile(path, 0); }
        public static AssetBundleCreateRequest LoadFromFileAsync(string path) { return LoadFromFileAsync(path, 0); }
        public static AssetBundle LoadFromMemory(byte[] binary) { return LoadFromMemory(binary, 0); }
        public static AssetBundleCreateRequest LoadFromMemoryAsync(byte[] binary) { return LoadFromMemoryAsync(binary, 0); }

        public Object LoadAsset(string name) { return LoadAsset(name, typeof(Object)); }
        public Object LoadAsset(string name, System.Type type)
        {
            if (name == null)
                throw new System.NullReferenceException("The input asset name cannot be null.");
            if (type == null)
                throw new System.NullReferenceException("The input type cannot be null.");
            return LoadAsset_Internal(name, type);
        }
        public T LoadAsset<T>(string name) where T : Object { return (T)LoadAsset(name, typeof(T)); }
        public AssetBundleRequest LoadAssetAsync(string name, System.Type type) { return LoadAssetAsync_Internal(name, type); }
        public Object[] LoadAssetWithSubAssets(string name, System.Type type) { return LoadAssetWithSubAssets_Internal(name, type); }
        public AssetBundleRequest LoadAssetWithSubAssetsAsync(string name, System.Type type)
        {
            return LoadAssetWithSubAssetsAsync_Internal(name, type);
        }
        public Object[] LoadAllAssets(System.Type type) { return LoadAssetWithSubAssets_Internal("", type); }
    }

    public partial class AssetBundleManifest : Object
    {
        public Hash128 GetAssetBundleHash(string assetBundleName)
        {
            Hash128 value;
            INTERNAL_CALL_GetAssetBundleHash(this, assetBundleName, out value);
            return value;
        }
    }

    // One download cache: its name, the bytes it uses and when it expires.
    public struct CacheIndex
    {
        public string name;
        public int bytesUsed;
        public int expires;
    }

    public sealed partial class Caching
    {
        public static bool IsVersionCached(string url, Hash128 hash) { return INTERNAL_CALL_IsVersionCached(url, ref hash); }
        public static bool MarkAsUsed(string url, Hash128 hash) { return INTERNAL_CALL_MarkAsUsed(url, ref hash); }
    }
}
