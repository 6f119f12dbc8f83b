using System;
using System.Runtime.InteropServices;

// The older download class and what it hands out, as scripts see them: the
// hand-written halves of the classes whose internal calls are generated.
namespace OrvelEngine
{
    // A 128-bit version hash, passed to the engine as its four words.
    [StructLayout(LayoutKind.Sequential)]
    public partial struct Hash128
    {
        uint m_u32_0;
        uint m_u32_1;
        uint m_u32_2;
        uint m_u32_3;

        public Hash128(uint u32_0, uint u32_1, uint u32_2, uint u32_3)
        {
            m_u32_0 = u32_0;
            m_u32_1 = u32_1;
            m_u32_2 = u32_2;
            m_u32_3 = u32_3;
        }
    }

    public sealed partial class AssetBundle : Object
    {
    }

    // Its only field is the native download (read by the coroutine's wait).
    public sealed partial class WWW : IDisposable
    {
        public WWW(string url) { InitWWW(url, null, null); }
        public WWW(string url, byte[] postData) { InitWWW(url, postData, null); }
        public WWW(string url, byte[] postData, string[] headers) { InitWWW(url, postData, headers); }
        WWW(string url, Hash128 hash, uint crc) { INTERNAL_CALL_WWW(this, url, ref hash, crc); }

        // A download through the bundle cache: a stored bundle of this URL and
        // version is loaded from the cache, anything else is downloaded and stored.
        public static WWW LoadFromCacheOrDownload(string url, Hash128 hash, uint crc)
        {
            return new WWW(url, hash, crc);
        }
        public static WWW LoadFromCacheOrDownload(string url, Hash128 hash)
        {
            return new WWW(url, hash, 0);
        }

        public void Dispose() { DestroyWWW(true); }
        ~WWW() { DestroyWWW(false); }

        public Texture2D texture { get { return GetTexture(false); } }
        public Texture2D textureNonReadable { get { return GetTexture(true); } }
    }
}
