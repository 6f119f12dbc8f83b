using System;
using System.Collections;
using System.IO;
using System.Text;
using OrvelEngine;
using OrvelEngine.Experimental.Networking;

// Fetches what the scene's test serves at ORVEL_SAMPLE_WEB ("/files/..."),
// in one coroutine, as a game would: a text and a picture through web
// requests, the same through the older download class, a bundle through a
// bundle handler with a version (stored in the bundle cache), a download
// whose waiting coroutine is stopped, an LZMA bundle downloaded, loaded from
// the data folder and from memory, and last a bundle through the cache or
// a download. Without a server (the tour) it says so and ends; with one,
// WebAnalytics goes on once the fetches are done and ends the scene.
public class Web : DizoDadurized
{
    /// Set once every fetch has been logged.
    public static bool FetchesDone;

    const int StoppedWaitFrames = 60;
    static readonly Hash128 PropsVersion = new Hash128(1, 2, 3, 4);
    static readonly Hash128 LampsVersion = new Hash128(5, 6, 7, 8);
    static readonly Hash128 PropsLzmaVersion = new Hash128(9, 10, 11, 12);

    string m_Base;
    bool m_NoServer;

    void Start()
    {
        string server = Environment.GetEnvironmentVariable("ORVEL_SAMPLE_WEB");
        if (string.IsNullOrEmpty(server))
        {
            Debug.Log("Web: no server");
            m_NoServer = true;
            return;
        }
        m_Base = server.TrimEnd('/') + "/files/";
        StartCoroutine(Fetch());
    }

    void Update()
    {
        if (m_NoServer)
            SampleDriver.EndScene();
    }

    static int Channel(float value) { return (int)Math.Round(value * 255.0f); }

    static string AssetName(AssetBundle bundle, string name)
    {
        OrvelEngine.Object asset = bundle.LoadAsset(name);
        return asset == null ? "null" : asset.name;
    }

    static string Size(Texture2D texture) { return texture == null ? "null" : texture.width + "x" + texture.height; }

    IEnumerator Fetch()
    {
        OrvelWebRequest text = new OrvelWebRequest(m_Base + "greeting.txt", OrvelWebRequest.kHttpVerbGET,
                                                   new DownloadHandlerBuffer(), null);
        yield return text.Send();
        Debug.Log("Web: request text " + (text.isError ? "error " + text.error : text.downloadHandler.text));

        DownloadHandlerTexture swatchHandler = new DownloadHandlerTexture();
        OrvelWebRequest swatch = new OrvelWebRequest(m_Base + "swatch.png", OrvelWebRequest.kHttpVerbGET, swatchHandler, null);
        yield return swatch.Send();
        Texture2D texture = swatchHandler.texture;
        if (texture == null)
        {
            Debug.Log("Web: request texture null " + swatch.error);
        }
        else
        {
            Color pixel = texture.GetPixel(3, 3);
            Debug.Log("Web: request texture " + Size(texture) + " " + Channel(pixel.r) + " " + Channel(pixel.g) + " " +
                      Channel(pixel.b));
        }

        // The same text streamed to a handler of the script's own, four bytes at
        // a time; its completion comes with the frame after the request's end.
        WebTextChunks chunks = new WebTextChunks(new byte[4]);
        OrvelWebRequest streamed = new OrvelWebRequest(m_Base + "greeting.txt", OrvelWebRequest.kHttpVerbGET, chunks, null);
        yield return streamed.Send();
        for (int frame = 0; frame < StoppedWaitFrames && !chunks.Completed; ++frame)
            yield return null;
        Debug.Log("Web: script handler " + chunks.Summary() + ", progress " + streamed.downloadProgress);
        streamed.Dispose();

        WWW greeting = new WWW(m_Base + "greeting.txt");
        yield return greeting;
        byte[] bytes = greeting.bytes;
        Debug.Log("Web: www text " + greeting.size + " " + (bytes == null ? "null " + greeting.error : Encoding.UTF8.GetString(bytes)));
        WWW picture = new WWW(m_Base + "swatch.png");
        yield return picture;
        Debug.Log("Web: www texture " + Size(picture.texture));
        picture.Dispose();

        // Stored in the bundle cache under its URL and version; on a later run
        // the handler finds it there and downloads nothing.
        string propsUrl = m_Base + "props.orvel";
        DownloadHandlerAssetBundle propsHandler = new DownloadHandlerAssetBundle(propsUrl, PropsVersion, 0);
        OrvelWebRequest props = new OrvelWebRequest(propsUrl, OrvelWebRequest.kHttpVerbGET, propsHandler, null);
        yield return props.Send();
        AssetBundle bundle = propsHandler.assetBundle;
        Debug.Log("Web: bundle " + (bundle == null ? "null " + props.error : bundle.name) + " bytes " + props.downloadedBytes);

        // One LZMA stream: re-packed into LZ4 chunks on the conversion thread while it arrives, and stored so.
        string lzmaUrl = m_Base + "props-lzma.orvel";
        DownloadHandlerAssetBundle lzmaHandler = new DownloadHandlerAssetBundle(lzmaUrl, PropsLzmaVersion, 0);
        OrvelWebRequest lzma = new OrvelWebRequest(lzmaUrl, OrvelWebRequest.kHttpVerbGET, lzmaHandler, null);
        yield return lzma.Send();
        AssetBundle lzmaBundle = lzmaHandler.assetBundle;
        Debug.Log("Web: bundle lzma " + (lzmaBundle == null ? "null " + lzma.error : AssetName(lzmaBundle, "Crate")));
        lzma.Dispose();

        // The same bundle from the data folder, converted from the file and
        // from its bytes in memory; each is unloaded before the next load of it.
        if (lzmaBundle != null)
            lzmaBundle.Unload(true);
        string lzmaFile = Application.dataPath + "/props-lzma.orvel";
        AssetBundle fileBundle = AssetBundle.LoadFromFile(lzmaFile);
        Debug.Log("Web: file lzma " + (fileBundle == null ? "null" : AssetName(fileBundle, "Crate")));
        if (fileBundle != null)
            fileBundle.Unload(true);
        AssetBundle memoryBundle = AssetBundle.LoadFromMemory(File.ReadAllBytes(lzmaFile));
        Debug.Log("Web: memory lzma " + (memoryBundle == null ? "null" : AssetName(memoryBundle, "Crate")));
        if (memoryBundle != null)
            memoryBundle.Unload(true);

        // A coroutine waiting on a slow download, stopped a frame later: its
        // wait goes with it.
        StartCoroutine("WaitOnSlowDownload");
        yield return null;
        StopCoroutine("WaitOnSlowDownload");
        for (int frame = 0; frame < StoppedWaitFrames; ++frame)
            yield return null;
        Debug.Log("Web: stopped wait done");

        WWW lamps = WWW.LoadFromCacheOrDownload(m_Base + "lamps.orvel", LampsVersion);
        yield return lamps;
        AssetBundle lampsBundle = lamps.assetBundle;
        Debug.Log("Web: cached " + (lampsBundle == null ? "null " + lamps.error : lampsBundle.name));
        Debug.Log("Web: progress " + text.downloadProgress + " " + greeting.progress + " " + lamps.progress);

        text.Dispose();
        swatch.Dispose();
        props.Dispose();
        greeting.Dispose();
        lamps.Dispose();
        FetchesDone = true;
    }

    // Collects a response body as the script handler is given it.
    class WebTextChunks : DownloadHandlerScript
    {
        readonly StringBuilder m_Text = new StringBuilder();
        int m_ContentLength;
        int m_LargestChunk;

        public bool Completed { get; private set; }

        public WebTextChunks(byte[] buffer) : base(buffer) { }

        protected override bool ReceiveData(byte[] data, int dataLength)
        {
            m_Text.Append(Encoding.UTF8.GetString(data, 0, dataLength));
            m_LargestChunk = Math.Max(m_LargestChunk, dataLength);
            return true;
        }

        protected override void ReceiveContentLength(int contentLength) { m_ContentLength = contentLength; }

        protected override void CompleteContent() { Completed = true; }

        // Above 1 once complete: the request reports it clamped to 1.
        protected override float GetProgress() { return Completed ? 2.0f : 0.5f; }

        public string Summary()
        {
            return "text " + m_Text + ", length " + m_ContentLength + ", largest chunk " + m_LargestChunk +
                   ", complete " + Completed;
        }
    }

    IEnumerator WaitOnSlowDownload()
    {
        WWW slow = new WWW(m_Base.Substring(0, m_Base.Length - "files/".Length) + "slow/800");
        yield return slow;
        Debug.Log("Web: the stopped coroutine went on");
    }
}
