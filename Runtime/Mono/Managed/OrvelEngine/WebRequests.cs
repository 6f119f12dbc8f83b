using System;
using System.Runtime.InteropServices;

// The web request classes as scripts see them: the hand-written halves of the
// classes whose internal calls are generated.
namespace OrvelEngine.Experimental.Networking
{
    // The source of a request body; its only field is the native handler.
    [StructLayout(LayoutKind.Sequential)]
    public partial class UploadHandler : IDisposable
    {
        internal IntPtr m_Ptr;

        internal UploadHandler() { }
        ~UploadHandler() { InternalDestroy(); }
        public void Dispose() { InternalDestroy(); GC.SuppressFinalize(this); }

        public byte[] data { get { return GetData(); } }
        public string contentType { get { return GetContentType(); } set { SetContentType(value); } }
        public float progress { get { return GetProgress(); } }

        internal virtual byte[] GetData() { return null; }
        internal virtual string GetContentType() { return "None"; }
        internal virtual void SetContentType(string newContentType) { }
        internal virtual float GetProgress() { return 0.5f; }
    }

    // A body held in memory: a copy of the bytes given.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class UploadHandlerRaw : UploadHandler
    {
        public UploadHandlerRaw(byte[] data) { InternalCreateRaw(data); }

        internal override byte[] GetData() { return InternalGetData(); }
        internal override string GetContentType() { return InternalGetContentType(); }
        internal override void SetContentType(string newContentType) { InternalSetContentType(newContentType); }
        internal override float GetProgress() { return InternalGetProgress(); }
    }
}

namespace OrvelEngine.Experimental.Networking
{
    // The destination of a response body; its only field is the native handler.
    // A script handler overrides the four methods below.
    [StructLayout(LayoutKind.Sequential)]
    public partial class DownloadHandler : IDisposable
    {
        internal IntPtr m_Ptr;

        internal DownloadHandler() { }
        ~DownloadHandler() { InternalDestroy(); }
        public void Dispose() { InternalDestroy(); GC.SuppressFinalize(this); }

        public byte[] data { get { return GetData(); } }
        public string text { get { return GetText(); } }

        protected virtual byte[] GetData() { return null; }
        protected virtual string GetText() { return null; }
        protected virtual bool ReceiveData(byte[] data, int dataLength) { return true; }
        protected virtual void ReceiveContentLength(int contentLength) { }
        protected virtual void CompleteContent() { }
        protected virtual float GetProgress() { return 0.0f; }
    }

    // Keeps the whole body in memory.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class DownloadHandlerBuffer : DownloadHandler
    {
        public DownloadHandlerBuffer() { InternalCreateString(); }
        protected override byte[] GetData() { return InternalGetData(); }
        protected override string GetText() { return InternalGetText(); }
    }

    // Hands the body to the script as it arrives, once a frame on the main thread.
    [StructLayout(LayoutKind.Sequential)]
    public abstract partial class DownloadHandlerScript : DownloadHandler
    {
        public DownloadHandlerScript() { InternalCreateScript(); }
        public DownloadHandlerScript(byte[] preallocatedBuffer)
        {
            if (preallocatedBuffer == null || preallocatedBuffer.Length < 1)
                throw new ArgumentException("Cannot create a preallocated-buffer DownloadHandlerScript backed by a null or zero-length array");
            InternalCreateScript();
            InternalSetPreallocatedBuffer(preallocatedBuffer);
        }
    }

    // Decodes the body into a texture once it arrived.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class DownloadHandlerTexture : DownloadHandler
    {
        public DownloadHandlerTexture() { InternalCreateTexture(true); }
        public DownloadHandlerTexture(bool readable) { InternalCreateTexture(readable); }
        public Texture2D texture { get { return InternalGetTexture(); } }
        protected override byte[] GetData() { return InternalGetData(); }
    }

    // Loads the body as an asset bundle, through the bundle cache when given a version.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class DownloadHandlerAssetBundle : DownloadHandler
    {
        public DownloadHandlerAssetBundle(string url, uint crc) { InternalCreateWebStream(url, crc); }
        public DownloadHandlerAssetBundle(string url, Hash128 hash, uint crc) { INTERNAL_CALL_InternalCreateWebStream(this, url, ref hash, crc); }
    }
}

namespace OrvelEngine.Experimental.Networking
{
    // A web request; its first field is the native request.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class OrvelWebRequest : IDisposable
    {
        internal IntPtr m_Ptr;
        // The handlers it was made with, kept alive as long as the request:
        // a native handler holds only a weak handle on its script object, so
        // a handler passed inline would otherwise be collected mid-transfer
        // and its request would answer that it was destroyed.
        DownloadHandler m_MadeWithDownloadHandler;
        UploadHandler m_MadeWithUploadHandler;

        public const string kHttpVerbGET = "GET";
        public const string kHttpVerbHEAD = "HEAD";
        public const string kHttpVerbPOST = "POST";
        public const string kHttpVerbPUT = "PUT";

        public OrvelWebRequest() { InternalCreate(); }
        public OrvelWebRequest(string url) { InternalCreate(); this.url = url; }
        public OrvelWebRequest(string url, string method, DownloadHandler downloadHandler, UploadHandler uploadHandler)
        {
            InternalCreate();
            this.url = url;
            this.method = method;
            this.downloadHandler = downloadHandler;
            this.uploadHandler = uploadHandler;
            m_MadeWithDownloadHandler = downloadHandler;
            m_MadeWithUploadHandler = uploadHandler;
        }
        ~OrvelWebRequest() { InternalDestroy(); }
        public void Dispose() { InternalDestroy(); GC.SuppressFinalize(this); }

        public static OrvelWebRequest Get(string url)
        {
            return new OrvelWebRequest(url, kHttpVerbGET, new DownloadHandlerBuffer(), null);
        }

        // The request's operation: yield it to wait for the exchange.
        public AsyncOperation Send() { return InternalBegin(); }
        public void Abort() { InternalAbort(); }

        public string url { get { return InternalGetUrl(); } set { InternalSetUrl(value); } }
        public string method
        {
            get
            {
                switch (InternalGetMethod())
                {
                    case 0: return kHttpVerbGET;
                    case 1: return kHttpVerbPOST;
                    case 2: return kHttpVerbPUT;
                    case 3: return kHttpVerbHEAD;
                    default: return InternalGetCustomMethod();
                }
            }
            set
            {
                if (string.IsNullOrEmpty(value))
                    throw new ArgumentException("Cannot set a OrvelWebRequest's method to an empty or null string");
                switch (value.ToUpper())
                {
                    case kHttpVerbGET: InternalSetMethod(0); break;
                    case kHttpVerbPOST: InternalSetMethod(1); break;
                    case kHttpVerbPUT: InternalSetMethod(2); break;
                    case kHttpVerbHEAD: InternalSetMethod(3); break;
                    default: InternalSetCustomMethod(value.ToUpper()); break;
                }
            }
        }

        public void SetRequestHeader(string name, string value)
        {
            if (string.IsNullOrEmpty(name))
                throw new ArgumentException("Cannot set a Request Header with a null or empty name");
            InternalSetRequestHeader(name, value);
        }

        public string[] GetResponseHeaderKeys() { return InternalGetResponseHeaderKeys(); }
    }
}
