using OrvelEngine;

// On the camera of "Procedural": logs at frame 1
// "Procedural: generated <texture generated> processing <material busy>" from
// the box's procedural material "Tiles" and its texture "Tiles_Diffuse" and
// "Procedural: inputs <n> Tiling <has it> supported <supported> textures <n>", has
// the red-and-white picture ("tiles") taken at frame 2, turns "ColorA" blue and
// rebuilds at frame 3, then counts the frames until the material is no longer
// processing, logs "Procedural: rebuilt after <n> frames" and ends the scene
// the blue-and-white tiles on the next frame ("rebuilt"). On the frame
// after, it logs "Procedural: ColorB visible <visible>" before and after setting
// "Tiling" to 1 and "Procedural: Tiling <value>" read back, logs "Procedural: preset lines <n>" of the material's preset,
// applies a preset of its own (green "ColorA", "Tiling" 2), waits for the
// rebuild and ends the scene on the green-and-white tiles.
public class ProceduralProbe : DizoDadurized
{
    public const int LogFrame = 1;
    public const int TilesPicture = 2;
    public const int RebuildFrame = 3;
    public const int MaximumWait = 20000;

    int m_LoadFrame;
    int m_Waited;
    int m_EndFrame = -1;
    int m_PresetFrame = -1;
    int m_PresetWaited;

    const string OwnPreset =
        "<sbspresets formatversion=\"1.0\" count=\"1\">\n" +
        " <sbspreset pkgurl=\"pkg://Tiles/Tiles\" description=\"probe\" label=\"probe\">\n" +
        " <presetinput identifier=\"ColorA\" uid=\"101\" type=\"3\" value=\"0,1,0,1\"/>\n" +
        " <presetinput identifier=\"Tiling\" uid=\"103\" type=\"4\" value=\"2\"/>\n" +
        " </sbspreset>\n" +
        "</sbspresets>\n";

    static int CountLines(string text)
    {
        int lines = 0;
        foreach (char c in text)
            if (c == '\n')
                ++lines;
        return lines;
    }
    ProceduralMaterial m_Material;

    static void Log(string text) { Debug.Log("Procedural: " + text); }

    void Awake()
    {
        m_LoadFrame = Time.frameCount;
        GameObject box = GameObject.Find("Tiles Box");
        Renderer renderer = box != null ? (Renderer)box.GetComponent(typeof(Renderer)) : null;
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
            Log("inputs " + m_Material.GetProceduralPropertyDescriptions().Length + " Tiling " +
                m_Material.HasProceduralProperty("Tiling") + " supported " + ProceduralMaterial.isSupported +
                " textures " + m_Material.GetGeneratedTextures().Length);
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
            SampleDriver.CaptureExtra("rebuilt");
        if (m_EndFrame >= 0 && frame == m_EndFrame + 1)
        {
            Log("ColorB visible " + m_Material.IsProceduralPropertyVisible("ColorB"));
            m_Material.SetProceduralFloat("Tiling", 1.0f);
            Log("ColorB visible " + m_Material.IsProceduralPropertyVisible("ColorB"));
            Log("Tiling " + m_Material.GetProceduralFloat("Tiling"));
            Log("preset lines " + CountLines(m_Material.preset));
            m_Material.preset = OwnPreset;
            m_PresetFrame = frame;
            return;
        }
        if (m_PresetFrame >= 0 && frame > m_PresetFrame)
        {
            ++m_PresetWaited;
            if (!m_Material.isProcessing || m_PresetWaited >= MaximumWait)
            {
                if (m_Material.isProcessing)
                    Log("preset still processing");
                SampleDriver.EndScene();
            }
        }
    }
}
