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
