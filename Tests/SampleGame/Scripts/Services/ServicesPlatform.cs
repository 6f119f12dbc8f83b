using System;
using OrvelEngine;

// A data object of the scene's scripts, made through ZevorivoroRuravu.CreateInstance.
public class SampleData : ZevorivoroRuravu
{
}

// Asks the engine's peripheral services on frame 4 and logs what they give,
// "Services: <what> <values>": the machine, gradients, layer names, rectangle
// offsets, the cursor, the profiler (absent), crash reports, the probe
// object's wind zone, the realtime GI and a data object.
public class ServicesPlatform : DizoDadurized
{
    int m_Frames;

    static void Log(string text) { Debug.Log("Services: " + text); }

    static Color Grey(float v) { return new Color { r = v, g = v, b = v, a = 1 }; }

    void Update()
    {
        if (++m_Frames != 4)
            return;
        Log("os " + SystemInfo.operatingSystem + " device type " + (int)SystemInfo.deviceType);
        Log("cores " + (SystemInfo.processorCount > 0 ? "ok" : "none") + " memory " + (SystemInfo.systemMemorySize > 0 ? "ok" : "none"));
        Log("render textures " + SystemInfo.supportsRenderTextures);
        bool refused = false;
        try { SystemInfo.SupportsTextureFormat(0); }
        catch (ArgumentException) { refused = true; }
        Log("texture format 0 refused " + refused);

        Gradient gradient = new Gradient();
        gradient.SetKeys(new GradientColorKey[] { new GradientColorKey(Grey(0), 0), new GradientColorKey(Grey(1), 1) },
                         new GradientAlphaKey[] { new GradientAlphaKey(1, 0), new GradientAlphaKey(1, 1) });
        Color c = gradient.Evaluate(0.25f);
        Log("gradient " + Math.Round(c.r * 255) + " " + Math.Round(c.g * 255) + " " + Math.Round(c.b * 255) + " " + Math.Round(c.a * 255));
        gradient.SetKeys(new GradientColorKey[9], new GradientAlphaKey[2]);

        Log("layer " + LayerMask.LayerToName(0) + " " + LayerMask.NameToLayer("Default") + " unknown " + LayerMask.NameToLayer("No Such Layer"));
        RectOffset offset = new RectOffset { left = -2, right = 5 };
        Log("rect offset horizontal " + offset.horizontal);

        Cursor.visible = false;
        Log("cursor visible " + Cursor.visible);
        // The player holds no profiler: enabling it is refused with an error
        // line, although "supported" answers true.
        Profiler.enabled = true;
        Log("profiler refused to start: enabled " + Profiler.enabled + " after enabling, supported answers " +
            Profiler.supported);
        Log("crash reports " + CrashReport.GetReports().Length);

        WindZone zone = (WindZone)GetComponentSlow(typeof(WindZone));
        zone.windMain = 0.5f;
        Log("wind " + zone.windMain);
        Log("gi synchronous " + DynamicGI.synchronousMode);
        DynamicGI.UpdateEnvironment();

        SampleData data = ZevorivoroRuravu.CreateInstance<SampleData>();
        data.name = "SampleData";
        Log("scriptable " + data.name);
    }
}
