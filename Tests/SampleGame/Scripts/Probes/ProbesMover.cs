using OrvelEngine;
using OrvelEngine.Rendering;

// On the sphere the baked light probes light: moves it at y 1.8 from x -3.5
// (the red probes' region) to x 3.5 (the blue probes') over EndFrame frames
// and logs the probe lighting the engine interpolates at its place,
// "Probes: frame <n> sphere at (x, y, z) probe constant (r, g, b) up (r, g, b)"
// (the constant and y terms of each channel), at frames 0, the middle and
// EndFrame; frame 0 is captured ("Capture of scene Probes red: <path>"), the
// scene ends on EndFrame with the sphere in the blue region. At the start it
// logs the scene's probe asset and the lighting above the group (outside its
// hull).
public class ProbesMover : DizoDadurized
{
    public const int EndFrame = 50;
    static readonly Vector3 Start = new Vector3(-3.5f, 1.8f, 0.0f);
    static readonly Vector3 End = new Vector3(3.5f, 1.8f, 0.0f);
    static readonly Vector3 AboveTheGroup = new Vector3(0.5f, 5.0f, 0.3f);

    int m_LoadFrame;
    Renderer m_Renderer;

    static void Log(string text) { Debug.Log("Probes: " + text); }

    static string Number(float value) { return SampleDriver.Invariant(value, "F4"); }

    static string Text(Vector3 v) { return "(" + Number(v.x) + ", " + Number(v.y) + ", " + Number(v.z) + ")"; }

    static string Text(SphericalHarmonicsL2 sh)
    {
        return "constant (" + Number(sh.shr0) + ", " + Number(sh.shg0) + ", " + Number(sh.shb0) + ") up (" +
               Number(sh.shr1) + ", " + Number(sh.shg1) + ", " + Number(sh.shb1) + ")";
    }

    SphericalHarmonicsL2 ProbeAt(Vector3 position)
    {
        SphericalHarmonicsL2 sh;
        LightProbes.GetInterpolatedProbe(position, m_Renderer, out sh);
        return sh;
    }

    void Awake()
    {
        m_LoadFrame = Time.frameCount;
        m_Renderer = (Renderer)gameObject.GetComponent(typeof(Renderer));
        LightProbes probes = LightmapSettings.lightProbes;
        if (probes == null)
        {
            Log("the lightmap settings hold no light probes");
            return;
        }
        Log("light probes \"" + probes.name + "\": " + probes.count + " probes, " + probes.cellCount + " cells");
        Log("above the group at " + Text(AboveTheGroup) + " probe " + Text(ProbeAt(AboveTheGroup)));
    }

    void Update()
    {
        int frame = Time.frameCount - m_LoadFrame;
        float f = frame >= EndFrame ? 1.0f : (float)frame / EndFrame;
        transform.position = new Vector3(Start.x + (End.x - Start.x) * f, Start.y, Start.z);
        if (frame == 0 || frame == EndFrame / 2 || frame == EndFrame)
            Log("frame " + frame + " sphere at " + Text(transform.position) + " probe " + Text(ProbeAt(transform.position)));
        if (frame == 0)
            SampleDriver.CaptureExtra("red");
        if (frame == EndFrame)
            SampleDriver.EndScene();
    }
}
