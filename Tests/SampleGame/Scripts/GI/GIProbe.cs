using OrvelEngine;
using OrvelEngine.Rendering;
using OrvelEngineInternal;

// On the emissive panel of "GI": samples the light probes in front of the
// panel every frame; at frames 40, 80 and 120 logs
// "GI: frame <n> probe <r> <g> <b>" (the probe's constant terms times 1000,
// as integers) and has the frame captured ("frame40", "frame80", and the
// scene's own picture at 120). At frame 45 the panel's emission turns green
// and realtime GI renders its material again; at frame 85 it turns blue
// through the emission override alone. At frame 100 the GI debug overlay
// shows the first instance's irradiance for one picture ("overlay"). After
// frame 120: "GI: done".
public class GIProbe : DizoDadurized
{
    public const int FirstFrame = 40;
    public const int GreenFrame = 45;
    public const int SecondFrame = 80;
    public const int BlueFrame = 85;
    public const int OverlayFrame = 100;
    public const int LastFrame = 120;
    static readonly Vector3 ProbePlace = new Vector3(0.0f, 0.5f, 1.3f);

    int m_LoadFrame;
    Renderer m_Panel;
    SphericalHarmonicsL2 m_Probe;

    static void Log(string text) { Debug.Log("GI: " + text); }

    static Color Emission(float r, float g, float b)
    {
        Color c;
        c.r = r;
        c.g = g;
        c.b = b;
        c.a = 1.0f;
        return c;
    }

    static int Thousandths(float value) { return (int)System.Math.Round(value * 1000.0f); }

    void Awake()
    {
        m_LoadFrame = Time.frameCount;
        m_Panel = (Renderer)gameObject.GetComponent(typeof(Renderer));
    }

    void Update()
    {
        int frame = Time.frameCount - m_LoadFrame;
        LightProbes.GetInterpolatedProbe(ProbePlace, null, out m_Probe);
        if (frame == FirstFrame || frame == SecondFrame || frame == LastFrame)
        {
            Log("frame " + frame + " probe " + Thousandths(m_Probe.shr0) + " " + Thousandths(m_Probe.shg0) + " " +
                Thousandths(m_Probe.shb0));
            if (frame != LastFrame)
                SampleDriver.CaptureExtra("frame" + frame);
        }
        if (frame == GreenFrame)
        {
            m_Panel.material.SetColor("_EmissionColor", Emission(0.0f, 3.0f, 0.0f));
            DynamicGI.UpdateMaterials(m_Panel);
        }
        if (frame == BlueFrame)
        {
            Color blue = Emission(0.0f, 0.0f, 3.0f);
            m_Panel.material.SetColor("_EmissionColor", blue);
            DynamicGI.SetEmissive(m_Panel, blue);
        }
        if (frame == OverlayFrame)
        {
            GIDebugVisualisation.PlayCycleMode();
            GIDebugVisualisation.PauseCycleMode();
            Log("overlay cycle " + GIDebugVisualisation.cycleMode + " texture " + GIDebugVisualisation.texType);
            SampleDriver.CaptureExtra("overlay");
        }
        if (frame == OverlayFrame + 1)
            GIDebugVisualisation.StopCycleMode();
        if (frame == LastFrame)
        {
            Log("done");
            SampleDriver.EndScene();
        }
    }
}
