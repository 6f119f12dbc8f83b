using System;
using OrvelEngine;
using OrvelEngineInternal;

// Plays "Shadows" as a game would: the quality level with soft shadows for the
// scene (the one it found is put back when the scene goes), the sun's shadow
// settings, and for each caster two points of the ground in the picture
// (screen pixels): one in its shadow, on the side away from the sun, and one
// as far on the sun's side, lit. A first picture is taken with the shadow
// distance set to 0 (no shadows), then the distance goes back and the scene's
// own picture shows the shadows. After the first picture (the first camera
// render of the frame loop builds the scene's occlusion data into the renderer
// scene) it renders the camera with its occlusion culling on and off: the lamp
// behind the far wall, which the occlusion data hides, is a visible local
// light only without it, and the post under it is drawn only without it.
public class ShadowsProbe : DizoDadurized
{
    /// "Good": two pixel lights, soft shadows up to 40 units.
    public const int QualityLevel = 3;
    public const int NoShadowsFrame = 3;
    public const int OcclusionFrame = 5;
    public const int EndFrame = 6;
    /// Renders timed for the benchmark line.
    public const int TimedRenders = 10;

    int m_Frames;
    int m_SavedLevel = -1;
    float m_ShadowDistance;

    static void Log(string text) { Debug.Log("Shadows: " + text); }

    void Start()
    {
        m_SavedLevel = QualitySettings.GetQualityLevel();
        QualitySettings.SetQualityLevel(QualityLevel, true);
        m_ShadowDistance = QualitySettings.shadowDistance;
        Log("quality level " + QualitySettings.GetQualityLevel() + " \"" + QualitySettings.names[QualityLevel] +
            "\", shadow distance " + SampleDriver.OneDecimal(m_ShadowDistance) + ", cascades " +
            QualitySettings.shadowCascades);

        Light sun = (Light)GameObject.Find("Shadows Sun").GetComponent(typeof(Light));
        Vector3 toward = sun.transform.TransformDirection(new Vector3(0.0f, 0.0f, 1.0f));
        Log("sun " + sun.shadows + " shadows, strength " + SampleDriver.OneDecimal(sun.shadowStrength) +
            ", shining along " + Direction(toward));

        // Along the ground the shadows fall the way the light goes; a point at
        // height h throws its shadow h / tan(elevation) beyond its foot.
        float across = (float)Math.Sqrt(toward.x * toward.x + toward.z * toward.z);
        float dx = toward.x / across, dz = toward.z / across;
        float reach = across / -toward.y;
        Camera camera = (Camera)GameObject.Find("Shadows Camera").GetComponent(typeof(Camera));
        foreach (string name in new string[] { "Box", "Ball", "Wall" })
        {
            Transform caster = GameObject.Find("Shadows " + name).transform;
            Vector3 at = caster.position;
            Vector3 size = caster.localScale;
            float half = size.x * 0.5f;
            // The middle of the shadow: past a box's far side by half its
            // height's reach; the ball's centre thrown onto the ground.
            float beyond = name == "Ball" ? at.y * reach : half + (at.y + size.y * 0.5f) * 0.5f * reach;
            float before = half + 0.8f;
            Vector3 shadowed = new Vector3(at.x + dx * beyond, 0.0f, at.z + dz * beyond);
            Vector3 lit = new Vector3(at.x - dx * before, 0.0f, at.z - dz * before);
            Log(name.ToLowerInvariant() + " shadow at " + Pixel(camera, shadowed) + ", lit ground at " + Pixel(camera, lit));
        }
    }

    static string Direction(Vector3 v)
    {
        return "(" + SampleDriver.OneDecimal(v.x) + ", " + SampleDriver.OneDecimal(v.y) + ", " + SampleDriver.OneDecimal(v.z) + ")";
    }

    /// The screen pixel a ground point shows at, from the bottom left.
    static string Pixel(Camera camera, Vector3 point)
    {
        Vector3 screen = camera.WorldToScreenPoint(point);
        return (int)Math.Floor(screen.x) + " " + (int)Math.Floor(screen.y);
    }

    /// One render of the camera counted: its draw calls and the shadow casters drawn into the sun's map.
    void CountRender(string when)
    {
        Camera camera = (Camera)GameObject.Find("Shadows Camera").GetComponent(typeof(Camera));
        RenderStatistics.Begin();
        camera.Render();
        RenderStatistics.End();
        Log("a render " + when + " makes " + RenderStatistics.drawCalls + " draw calls, " +
            RenderStatistics.shadowCasters + " shadow casters");
        // Milliseconds a render takes, for the benchmark (not a checked line:
        // it differs from run to run).
        WaitForTheDevice();
        float start = Time.realtimeSinceStartup;
        for (int i = 0; i < TimedRenders; ++i)
            camera.Render();
        WaitForTheDevice();
        float milliseconds = (Time.realtimeSinceStartup - start) * 1000.0f / TimedRenders;
        Debug.Log("Shadows timing: " + SampleDriver.Invariant(milliseconds, "F2") + " ms a render " + when + " at " +
                  Screen.width + " x " + Screen.height);
    }

    /// One render with the camera's occlusion culling on, one with it off: the
    /// visible local lights and the draw calls of each.
    void CountOcclusion()
    {
        Camera camera = (Camera)GameObject.Find("Shadows Camera").GetComponent(typeof(Camera));
        foreach (bool occlusion in new bool[] { true, false })
        {
            camera.useOcclusionCulling = occlusion;
            RenderStatistics.Begin();
            camera.Render();
            RenderStatistics.End();
            Log("occlusion culling " + (occlusion ? "on" : "off") + ": " + RenderStatistics.visibleLocalLights +
                " visible local lights, " + RenderStatistics.drawCalls + " draw calls");
        }
        camera.useOcclusionCulling = true;
    }

    /// Reads one pixel of the screen back, which waits until the device has drawn what it was given.
    static void WaitForTheDevice()
    {
        Texture2D one = new Texture2D(1, 1, 5, false);
        RenderTexture.active = null;
        one.ReadPixels(new Rect { m_XMin = 0, m_YMin = 0, m_Width = 1, m_Height = 1 }, 0, 0);
        Destroy(one);
    }

    void Update()
    {
        ++m_Frames;
        if (m_Frames == 1)
            CountRender("with shadows");
        if (m_Frames == NoShadowsFrame)
        {
            QualitySettings.shadowDistance = 0.0f;
            Log("shadow distance " + SampleDriver.OneDecimal(QualitySettings.shadowDistance) + " for the picture without shadows");
            CountRender("without shadows");
            SampleDriver.CaptureExtra("NoShadows");
        }
        else if (m_Frames == NoShadowsFrame + 1)
        {
            QualitySettings.shadowDistance = m_ShadowDistance;
            Log("shadow distance " + SampleDriver.OneDecimal(QualitySettings.shadowDistance) + " again");
        }
        else if (m_Frames == OcclusionFrame)
        {
            CountOcclusion();
        }
        else if (m_Frames == EndFrame)
        {
            Log("done after " + m_Frames + " frames");
            SampleDriver.EndScene();
        }
    }

    void OnDestroy()
    {
        if (m_SavedLevel >= 0)
            QualitySettings.SetQualityLevel(m_SavedLevel, true);
    }
}
