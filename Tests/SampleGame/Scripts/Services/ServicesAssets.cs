using System;
using System.Collections;
using OrvelEngine;

// Reads what the game ships beside its scenes and logs it, "Services: <what>
// <values>": the named resources (a text asset with a zero byte inside, a
// crate prefab, a red texture, loaded at once and asynchronously), a file
// beside the data through a download, an asset bundle beside it, an HTML
// colour, a hash, the project's sorting layers, a sprite made from the red
// texture and the download cache.
// Everything is logged before the probe ends the scene.
public class ServicesAssets : DizoDadurized
{
    // A fixed version hash, printed back as it was read.
    const string kHash = "00112233445566778899aabbccddeeff";

    static void Log(string text) { Debug.Log("Services: " + text); }

    void Start()
    {
        TextAsset greeting = Resources.Load<TextAsset>("SAMPLE\\Greeting");
        Log("resource text " + (greeting == null ? "none" : greeting.text + " bytes " + greeting.bytes.Length));
        MeshRenderer renderer = (MeshRenderer)Resources.Load("Sample/Props/Crate", typeof(MeshRenderer));
        Log("resource component " + (renderer == null ? "none" : renderer.GetType().Name));
        Log("resources all " + Resources.LoadAll("Sample").Length + " prefix " + Resources.LoadAll("Sam").Length);

        Color32 colour;
        ColorUtility.TryParseHtmlString("#abc", out colour);
        Log("color " + colour.r + " " + colour.g + " " + colour.b + " " + colour.a);
        Log("hash " + Hash128.Parse(kHash));
        SortingLayer[] layers = SortingLayer.layers;
        Log("sorting layers " + layers.Length + " " + SortingLayer.IDToName(layers.Length > 0 ? layers[0].id : -1));

        AssetBundle crates = AssetBundle.LoadFromFile(Application.dataPath + "/crates.bundle");
        if (crates == null)
        {
            Log("bundle none");
        }
        else
        {
            OrvelEngine.Object crate = crates.LoadAsset("assets/crate.prefab");
            Log("bundle contains " + crates.Contains("Assets/Crate.PREFAB") + " asset " + (crate == null ? "none" : crate.name));
            crates.Unload(true);
        }

        Sprites();

        StartCoroutine(LoadLater());
        StartCoroutine(WaitForTheCache());
    }

    // A sprite over the whole red texture, then one a pixel wider than it.
    static void Sprites()
    {
        Texture2D red = Resources.Load<Texture2D>("Sample/Icons/Red");
        if (red == null)
        {
            Log("sprite no texture");
            return;
        }
        Rect whole;
        whole.m_XMin = 0; whole.m_YMin = 0; whole.m_Width = 4; whole.m_Height = 4;
        Vector2 pivot;
        pivot.x = 0.5f; pivot.y = 0.5f;
        Sprite sprite = Sprite.Create(red, whole, pivot);
        Rect wider = whole;
        wider.m_Width = 5;
        bool refused = false;
        try
        {
            Sprite.Create(red, wider, pivot);
        }
        catch (ArgumentException)
        {
            refused = true;
        }
        Rect made = sprite != null ? sprite.rect : new Rect();
        Log("sprite " + made.m_Width + "x" + made.m_Height + " refused " + refused);
    }

    // The download cache reads its index on a thread of its own; the frames
    // of batch mode pass faster than that, so the wait is on the clock (at
    // most 5 s).
    IEnumerator WaitForTheCache()
    {
        yield return null;
        DateTime giveUp = DateTime.UtcNow.AddSeconds(5);
        while (!Caching.ready && DateTime.UtcNow < giveUp)
            System.Threading.Thread.Sleep(1);
        Log("caching ready " + Caching.ready);
    }

    IEnumerator LoadLater()
    {
        ResourceRequest request = Resources.LoadAsync("Sample/Icons/Red");
        yield return request;
        Texture2D red = request.asset as Texture2D;
        Log("async resource done " + (request.isDone && request.progress == 1 && red != null && red.width == 4));

        WWW download = new WWW("file://" + Application.dataPath + "/greeting.bin");
        yield return download;
        byte[] bytes = download.bytes;
        Log("www bytes " + (bytes == null ? -1 : bytes.Length));
        download.Dispose();
    }
}
