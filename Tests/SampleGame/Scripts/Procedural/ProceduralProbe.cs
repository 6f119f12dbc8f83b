using OrvelEngine;

// On the camera of "Procedural": logs at frame 1
// "Procedural: generated <texture generated> processing <material busy>" from
// the quad's procedural material "Tiles" and its texture "Tiles_Diffuse", has
// the red-and-white picture ("tiles") taken at frame 2, turns "ColorA" blue and
// rebuilds at frame 3, then counts the frames until the material is no longer
// processing, logs "Procedural: rebuilt after <n> frames" and ends the scene
// on the next frame, whose picture shows the blue-and-white tiles.
public class ProceduralProbe : DizoDadurized
{
    public const int LogFrame = 1;
    public const int TilesPicture = 2;
    public const int RebuildFrame = 3;
    public const int MaximumWait = 20000;

    int m_LoadFrame;
    int m_Waited;
    int m_EndFrame = -1;
    ProceduralMaterial m_Material;

    static void Log(string text) { Debug.Log("Procedural: " + text); }

    void Awake()
    {
        m_LoadFrame = Time.frameCount;
        GameObject quad = GameObject.Find("Tiles Quad");
        Renderer renderer = quad != null ? (Renderer)quad.GetComponent(typeof(Renderer)) : null;
        m_Material = renderer != null ? renderer.sharedMaterial as ProceduralMaterial : null;
    }

    int Frame() { return Time.frameCount - m_LoadFrame; }

    void Update()
    {
        if (m_Material == null)
        {
            Log("missing procedural material");
            SampleDriver.EndScene();
            return;
        }
        int frame = Frame();
        if (frame == LogFrame)
        {
            ProceduralTexture texture = m_Material.GetGeneratedTexture("Tiles_Diffuse");
            Log("generated " + (texture != null ? texture.HasBeenGenerated().ToString() : "none") + " processing " +
                m_Material.isProcessing);
        }
        if (frame == TilesPicture)
            SampleDriver.CaptureExtra("tiles");
        if (frame == RebuildFrame)
        {
            Color blue = new Color();
            blue.b = 1.0f;
            blue.a = 1.0f;
            m_Material.SetProceduralColor("ColorA", blue);
            m_Material.RebuildTextures();
            return;
        }
        if (frame > RebuildFrame && m_EndFrame < 0)
        {
            ++m_Waited;
            if (!m_Material.isProcessing || m_Waited >= MaximumWait)
            {
                Log((m_Material.isProcessing ? "still processing after " : "rebuilt after ") + m_Waited + " frames");
                m_EndFrame = frame + 1;
            }
        }
        if (frame == m_EndFrame)
            SampleDriver.EndScene();
    }
}
