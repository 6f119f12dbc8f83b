using System.Collections.Generic;
using OrvelEngine;
using OrvelEngine.Rendering;

// On the mirror sphere at the realtime reflection probe: logs the probe's
// settings as the scene loads, and on the scene's last frame the probes its
// renderer reflects, "Probes: mirror reflects <n> probes[: <name> weight <w>]",
// and the texture the probe shows: its own render texture once it has been
// rendered, the black cube before (in batch mode nothing renders the probe).
public class ProbesMirror : DizoDadurized
{
    int m_LoadFrame;
    ReflectionProbe m_Probe;

    static readonly string[] Modes = { "baked", "realtime", "custom" };
    static readonly string[] RefreshModes = { "on awake", "every frame", "by script" };
    static readonly string[] TimeSlicingModes = { "all faces at once", "one face a step", "no time slicing" };

    static void Log(string text) { Debug.Log("Probes: " + text); }

    static string Name(string[] names, int value)
    {
        return value >= 0 && value < names.Length ? names[value] : "mode " + value;
    }

    void Awake()
    {
        m_LoadFrame = Time.frameCount;
        GameObject probeObject = GameObject.Find("Reflection Probe");
        m_Probe = probeObject != null ? (ReflectionProbe)probeObject.GetComponent(typeof(ReflectionProbe)) : null;
        if (m_Probe == null)
        {
            Log("no reflection probe");
            return;
        }
        Log("reflection probe " + Name(Modes, m_Probe.mode) + ", refreshed " + Name(RefreshModes, m_Probe.refreshMode) +
            ", " + Name(TimeSlicingModes, m_Probe.timeSlicingMode) + ", " + m_Probe.resolution + " texels, hdr " +
            m_Probe.hdr + ", realtime probes on " + QualitySettings.realtimeReflectionProbes);
    }

    void LateUpdate()
    {
        if (m_Probe == null || Time.frameCount - m_LoadFrame != ProbesMover.EndFrame)
            return;
        List<ReflectionProbeBlendInfo> probes = new List<ReflectionProbeBlendInfo>();
        ((Renderer)gameObject.GetComponent(typeof(Renderer))).GetClosestReflectionProbes(probes);
        string text = "mirror reflects " + probes.Count + (probes.Count == 1 ? " probe" : " probes");
        for (int i = 0; i < probes.Count; ++i)
            text += (i == 0 ? ": " : ", ") + probes[i].probe.name + " weight " + SampleDriver.Invariant(probes[i].weight, "F2");
        Log(text);
        Texture texture = m_Probe.texture;
        Log("reflection probe texture " + (texture != null ? texture.name + " " + texture.width + "x" + texture.height : "none"));
    }
}
