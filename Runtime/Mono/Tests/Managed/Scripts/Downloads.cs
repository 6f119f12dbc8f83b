using System;
using OrvelEngine;

// Calls of the older download class, for the tests of its bindings: each
// returns what a script would see.
namespace Downloads
{
    public static class Calls
    {
        public static WWW Start(string url) { return new WWW(url); }

        public static string Bytes(WWW download)
        {
            byte[] bytes = download.bytes;
            return bytes == null ? "null" : bytes.Length + ":" + (bytes.Length > 0 ? bytes[0].ToString() : "");
        }

        public static string State(WWW download)
        {
            return download.isDone + " " + download.progress + " " + download.size + " " + (download.error ?? "null");
        }

        // Dispose twice, then ask: the message of what the last call raised.
        public static string DisposeTwiceThenAsk(string url)
        {
            WWW download = new WWW(url);
            download.Dispose();
            download.Dispose();
            try
            {
                bool done = download.isDone;
                return "no exception " + done;
            }
            catch (NullReferenceException e)
            {
                return e.Message;
            }
        }

        public static string CachedBytes(string url)
        {
            WWW download = WWW.LoadFromCacheOrDownload(url, new Hash128(1, 2, 3, 4));
            string seen = Bytes(download);
            download.Dispose();
            return seen;
        }
    }
}

namespace Uploads
{
    public static class Calls
    {
        // What a script sees of a raw upload handler, or the message of what it raised.
        public static string Raw(int length)
        {
            try
            {
                byte[] payload = length < 0 ? null : new byte[length];
                for (int i = 0; i < length; ++i)
                    payload[i] = (byte)(i + 1);
                OrvelEngine.Experimental.Networking.UploadHandlerRaw handler =
                    new OrvelEngine.Experimental.Networking.UploadHandlerRaw(payload);
                handler.contentType = "application/x-test";
                byte[] data = handler.data;
                string seen = handler.contentType + " " + data.Length + (data.Length > 0 ? ":" + data[data.Length - 1] : "") +
                              " " + handler.progress;
                handler.Dispose();
                handler.Dispose();
                try
                {
                    seen += " " + handler.contentType;
                }
                catch (NullReferenceException e)
                {
                    seen += " / " + e.Message;
                }
                return seen;
            }
            catch (ArgumentException e)
            {
                return e.Message;
            }
        }
    }
}

namespace Handlers
{
    using OrvelEngine.Experimental.Networking;

    // A script download handler that records what it is given.
    public class Recording : DownloadHandlerScript
    {
        public static string log = "";
        static int s_Throws;
        public bool refuse;
        public bool throws;
        public bool throwsOnLength;

        public Recording(byte[] buffer) : base(buffer) { }

        protected override bool ReceiveData(byte[] data, int dataLength)
        {
            if (throws)
                throw new InvalidOperationException("receive failed " + (++s_Throws));
            log += "data " + dataLength + ":" + data[0] + ";";
            return !refuse;
        }
        protected override void ReceiveContentLength(int contentLength)
        {
            if (throwsOnLength)
                throw new InvalidOperationException("length refused");
            log += "length " + contentLength + ";";
        }
        protected override void CompleteContent() { log += "complete;"; }
        protected override float GetProgress() { return 2.5f; }
    }

    // A recording handler whose class hides the receiving method with one of
    // its own: the handler's calls reach the override its class inherits.
    public class Hiding : Recording
    {
        public Hiding(byte[] buffer) : base(buffer) { }

        protected new bool ReceiveData(byte[] data, int dataLength)
        {
            log += "hidden;";
            return true;
        }
    }

    public static class Calls
    {
        public static Recording MakeRecording(int bufferLength, bool refuse, bool throws)
        {
            Recording.log = "";
            Recording handler = new Recording(new byte[bufferLength]);
            handler.refuse = refuse;
            handler.throws = throws;
            return handler;
        }
        public static Recording MakeLengthRefusing()
        {
            Recording handler = MakeRecording(4, false, false);
            handler.throwsOnLength = true;
            return handler;
        }
        public static Recording MakeHiding(int bufferLength)
        {
            Recording.log = "";
            return new Hiding(new byte[bufferLength]);
        }
        public static string TakeLog()
        {
            string log = Recording.log;
            Recording.log = "";
            return log;
        }
        public static DownloadHandlerBuffer MakeBuffer() { return new DownloadHandlerBuffer(); }
        public static string Text(DownloadHandlerBuffer handler) { return handler.text + "/" + handler.data.Length + "/" + handler.isDone; }
        public static void Dispose(DownloadHandler handler) { handler.Dispose(); }

        // What a script sees of a texture handler before its body arrived, and of a destroyed one.
        public static string TextureHandler()
        {
            DownloadHandlerTexture handler = new DownloadHandlerTexture();
            string seen;
            try
            {
                seen = handler.texture == null ? "null" : "texture";
            }
            catch (InvalidOperationException e)
            {
                seen = e.Message;
            }
            handler.Dispose();
            handler.Dispose();
            try
            {
                seen += " / " + handler.isDone;
            }
            catch (NullReferenceException e)
            {
                seen += " / " + e.Message;
            }
            return seen;
        }
    }
}

namespace Requests
{
    using OrvelEngine.Experimental.Networking;

    public static class Calls
    {
        // Runs one call against the request: "ok" or the message of what it raised.
        static string Try(Action call)
        {
            try
            {
                call();
                return "ok";
            }
            catch (Exception e)
            {
                return e.GetType().Name + ": " + e.Message;
            }
        }

        // What a script sees while it sets up a request: one line per call.
        public static string Setup(string url)
        {
            OrvelWebRequest request = OrvelWebRequest.Get(url);
            string seen = request.isModifiable + " " + request.responseCode + " " + request.downloadProgress;
            seen += "|" + Try(() => request.redirectLimit = 200);
            seen += "|" + Try(() => request.redirectLimit = 128) + " " + request.redirectLimit;
            seen += "|" + Try(() => request.SetRequestHeader("Host", "elsewhere"));
            seen += "|" + Try(() => request.SetRequestHeader("X Bad", "1"));
            seen += "|" + Try(() => request.SetRequestHeader("X-Good", "1")) + " " + request.GetRequestHeader("x-good");
            seen += "|" + Try(() => new UploadHandlerRaw(new byte[0]));
            request.Dispose();
            seen += "|" + Try(() => { bool done = request.isDone; });
            return seen;
        }

        public static OrvelWebRequest Started;

        public static string Begin(string url)
        {
            Started = OrvelWebRequest.Get(url);
            Started.uploadHandler = new UploadHandlerRaw(new byte[] { 1, 2, 3 });
            Started.method = "POST";
            AsyncOperation operation = Started.Send();
            string seen = (operation != null) + " " + Started.isModifiable;
            seen += "|" + Try(() => Started.url = "http://127.0.0.1/elsewhere");
            seen += "|" + Try(() => Started.Send());
            return seen;
        }

        public static bool StartedIsDone() { return Started.isDone; }

        public static string Finished()
        {
            string seen = Started.responseCode + " " + Started.isError + " " + (Started.error ?? "null") + " " +
                          Started.downloadHandler.data.Length + " " + Started.downloadedBytes + " " +
                          Started.uploadedBytes + " " + Started.uploadHandler.data.Length + " " + Started.downloadProgress;
            Started.Dispose();
            Started = null;
            return seen;
        }
    }
}
