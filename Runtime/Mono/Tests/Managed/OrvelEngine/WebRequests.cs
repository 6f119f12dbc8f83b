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
