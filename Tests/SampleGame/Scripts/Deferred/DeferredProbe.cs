using System;
using OrvelEngine;
using OrvelEngine.Rendering;
using OrvelEngineInternal;

// Plays "Deferred": three cameras at one place, forward, pre-pass (legacy
// deferred) and deferred shading, one on at a time. Each camera copies, after
// its objects are drawn (CameraEvent.AfterGBuffer, which only the two deferred
// paths reach), the first buffer of its path (the pre-pass normals or G-buffer
// 0) into a texture of the script's; the pixels its objects covered there
// (alpha not 0: the buffers clear to 0, the objects write 1) show that the
// path ran and drew them, where a forward fallback leaves the copy empty.
// The forward and pre-pass pictures are taken on the way; the scene's own
// picture is the deferred camera's. Enough pixel lights for the three lamps
// are asked for while the scene plays (the count found goes back after). It
// also logs the passes of an always-included copy of the scene's shader
// ("Deferred: always-included Lambert passes 5": its "Deferred" pass kept by a
// device that shades deferred).
public class DeferredProbe : DizoDadurized
{
    public const int ForwardFrame = 2;
    public const int PrePassFrame = 4;
    public const int DeferredFrame = 6;
    public const int EndFrame = 8;
    /// Renders of each camera timed for the benchmark line.
    public const int TimedRenders = 10;

    struct PathCamera
    {
        public string label;
        public Camera camera;
        public RenderTexture copy;
    }

    PathCamera[] m_Cameras;
    int m_Frames;
    int m_SavedPixelLights = -1;

    static void Log(string text) { Debug.Log("Deferred: " + text); }

    void Start()
    {
        // An always-included shader, loaded before the graphics device: its
        // passes are those this device keeps, the "Deferred" one among them.
        Shader included = Shader.Find("Hidden/Sample/IncludedLambert");
        Material counted = included != null ? new Material(included) : null;
        Log("always-included Lambert passes " + (counted != null ? counted.passCount : 0));
        m_SavedPixelLights = QualitySettings.pixelLightCount;
        QualitySettings.pixelLightCount = 4;
        Log("pixel lights " + QualitySettings.pixelLightCount);
        m_Cameras = new PathCamera[] {
            MakeCamera("forward", "Forward Camera", BuiltinRenderTextureType.GBuffer0),
            MakeCamera("pre-pass", "PrePass Camera", BuiltinRenderTextureType.PrepassNormalsSpec),
            MakeCamera("deferred", "Deferred Camera", BuiltinRenderTextureType.GBuffer0),
        };
        foreach (PathCamera path in m_Cameras)
            Log(path.label + " camera: rendering path " + path.camera.renderingPath + ", actual " +
                path.camera.actualRenderingPath);
    }

    PathCamera MakeCamera(string label, string name, BuiltinRenderTextureType buffer)
    {
        PathCamera path = new PathCamera();
        path.label = label;
        path.camera = (Camera)GameObject.Find(name).GetComponent(typeof(Camera));
        path.copy = new RenderTexture(Screen.width, Screen.height, 0);
        path.copy.Create();
        CommandBuffer commands = new CommandBuffer();
        commands.name = "Copy of the " + label + " camera's first buffer";
        commands.Blit(buffer, path.copy, null, -1);
        path.camera.AddCommandBuffer(CameraEvent.AfterGBuffer, commands);
        return path;
    }

    void Only(int index)
    {
        for (int i = 0; i < m_Cameras.Length; ++i)
            m_Cameras[i].camera.enabled = i == index;
    }

    /// The pixels of the camera's copy that an object covered.
    static int CoveredPixels(RenderTexture copy)
    {
        RenderTexture previous = RenderTexture.active;
        RenderTexture.active = copy;
        Texture2D read = new Texture2D(copy.width, copy.height, 5, false);
        read.ReadPixels(new Rect { m_XMin = 0, m_YMin = 0, m_Width = copy.width, m_Height = copy.height }, 0, 0);
        RenderTexture.active = previous;
        int covered = 0;
        foreach (Color32 pixel in read.GetPixels32())
            if (pixel.a != 0)
                ++covered;
        Destroy(read);
        return covered;
    }

    /// Clears the copy, draws the camera once and counts what its path's buffer held.
    void Report(int index)
    {
        PathCamera path = m_Cameras[index];
        RenderTexture previous = RenderTexture.active;
        RenderTexture.active = path.copy;
        GL.Clear(true, true, new Color());
        RenderTexture.active = previous;
        RenderStatistics.Begin();
        path.camera.Render();
        RenderStatistics.End();
        Log(path.label + " camera drew " + CoveredPixels(path.copy) + " of " + (path.copy.width * path.copy.height) +
            " pixels through its path's first buffer");
        Log(path.label + " camera: a render makes " + RenderStatistics.drawCalls + " draw calls, " +
            RenderStatistics.setPassCalls + " pass set-ups");
    }

    void Update()
    {
        ++m_Frames;
        if (m_Frames == ForwardFrame)
            Picture(0, "Forward");
        else if (m_Frames == PrePassFrame)
            Picture(1, "PrePass");
        else if (m_Frames == DeferredFrame)
        {
            Only(2);
            Report(2);
            TimeRenders();
        }
        else if (m_Frames == EndFrame)
        {
            Log("done after " + m_Frames + " frames");
            SampleDriver.EndScene();
        }
    }

    void Picture(int index, string suffix)
    {
        Only(index);
        Report(index);
        SampleDriver.CaptureExtra(suffix);
    }

    /// Milliseconds a render of each camera takes, for the benchmark (not a
    /// checked line: it differs from run to run).
    void TimeRenders()
    {
        string line = "Deferred timing:";
        foreach (PathCamera path in m_Cameras)
        {
            path.camera.Render();
            WaitForTheDevice();
            float start = Time.realtimeSinceStartup;
            for (int i = 0; i < TimedRenders; ++i)
                path.camera.Render();
            WaitForTheDevice();
            float milliseconds = (Time.realtimeSinceStartup - start) * 1000.0f / TimedRenders;
            line += " " + path.label + " " + SampleDriver.Invariant(milliseconds, "F2") + " ms";
        }
        Debug.Log(line + " a render at " + Screen.width + " x " + Screen.height);
    }

    /// Reads one pixel of the screen back, which waits until the device has drawn what it was given.
    static void WaitForTheDevice()
    {
        Texture2D one = new Texture2D(1, 1, 5, false);
        RenderTexture.active = null;
        one.ReadPixels(new Rect { m_XMin = 0, m_YMin = 0, m_Width = 1, m_Height = 1 }, 0, 0);
        Destroy(one);
    }

    void OnDestroy()
    {
        if (m_SavedPixelLights >= 0)
            QualitySettings.pixelLightCount = m_SavedPixelLights;
    }
}
