using System;
using System.Reflection;
using OrvelEngine;
using OrvelEngine.SocialPlatforms.GameCenter;
using OrvelEngineInternal;

namespace PeripheralCalls
{
    // A data class of the test scripts.
    public class PeripheralData : ZevorivoroRuravu
    {
        public int value = 7;
    }

    // The peripheral calls as scripts make them; each probe answers a line of
    // text, with an exception written as "<type>: <message>".
    public static class Probes
    {
        static string Failure(Exception e)
        {
            Exception inner = e is TargetInvocationException && e.InnerException != null ? e.InnerException : e;
            return inner.GetType().Name + ": " + inner.Message;
        }

        static string Try(Func<string> probe)
        {
            try { return probe(); }
            catch (Exception e) { return Failure(e); }
        }

        static string Keys(Gradient gradient)
        {
            string text = "";
            foreach (GradientColorKey key in gradient.colorKeys)
                text += "[" + key.color.r + " " + key.color.g + " " + key.color.b + " " + key.color.a + " @" + key.time + "]";
            text += " /";
            foreach (GradientAlphaKey key in gradient.alphaKeys)
                text += " [" + key.alpha + " @" + key.time + "]";
            return text;
        }

        static string Channels(Color c)
        {
            return Math.Round(c.r * 255) + " " + Math.Round(c.g * 255) + " " + Math.Round(c.b * 255) + " " + Math.Round(c.a * 255);
        }

        static Color Grey(float v)
        {
            return new Color { r = v, g = v, b = v, a = 1 };
        }

        // kind 0: SupportsTextureFormat, 1: SupportsRenderTextureFormat.
        public static string FormatSupport(int kind, int format)
        {
            return Try(() => (kind == 0 ? SystemInfo.SupportsTextureFormat(format) : SystemInfo.SupportsRenderTextureFormat(format)).ToString());
        }

        public static string SystemText()
        {
            return SystemInfo.operatingSystem + "|" + SystemInfo.deviceType + "|" + SystemInfo.graphicsMemorySize + "|" +
                SystemInfo.supportedRenderTargetCount + "|" + SystemInfo.supportsRenderTextures + "|" + (SystemInfo.processorCount > 0);
        }

        public static string DataObjects()
        {
            PeripheralData data = ZevorivoroRuravu.CreateInstance<PeripheralData>();
            string text = data == null ? "null" : data.GetType().Name + " " + data.value;
            data.name = "made";
            text += " " + data.name;
            data.SetDirty();
            text += " | " + Try(() => { ZevorivoroRuravu made = ZevorivoroRuravu.CreateInstance(typeof(string)); return made == null ? "null" : "made"; });
            return text;
        }

        public static string ProfilerState()
        {
            Profiler.enabled = true;
            Profiler.BeginSample(null);
            Profiler.BeginSample("work", null);
            Profiler.EndSample();
            return Profiler.supported + " " + Profiler.enabled + " " + (Profiler.logFile == null) + " " + Profiler.enableBinaryLog + " " +
                Profiler.usedHeapSize + " " + Profiler.GetMonoHeapSize();
        }

        public static string CrashReports()
        {
            string[] reports = CrashReport.GetReports();
            double time = 5;
            string text = "x";
            CrashReport.GetReportData("any", out time, out text);
            return (reports == null ? "null" : reports.Length.ToString()) + " " + time + " '" + text + "' " + CrashReport.RemoveReport("any");
        }

        public static string CursorState()
        {
            Cursor.SetCursor(null, new Vector2 { x = 2, y = 3 }, CursorMode.ForceSoftware);
            Cursor.visible = false;
            bool hidden = Cursor.visible;
            Cursor.visible = true;
            Cursor.lockState = CursorLockMode.Confined;
            CursorLockMode locked = Cursor.lockState;
            Cursor.lockState = CursorLockMode.None;
            return hidden + " " + Cursor.visible + " " + locked;
        }

        public static string Leaderboards()
        {
            GcLeaderboard board = new GcLeaderboard();
            string text = board.Loading() + "";
            board.Dispose();
            board.Dispose();
            GameCenterPlatform.Internal_ReportScore(12, "board");
            board.LoadScores("board", 1, 10, 0, 2);
            board.LoadScores("board", 2, new string[] { "p1" });
            board.Dispose();
            return text + " " + board.Loading();
        }

        static string Describe(Rect r)
        {
            return r.m_XMin + " " + r.m_YMin + " " + r.m_Width + " " + r.m_Height;
        }

        public static string Offsets()
        {
            RectOffset offset = new RectOffset(3, 4, 5, 6);
            Rect rect = new Rect { m_XMin = 10, m_YMin = 20, m_Width = 30, m_Height = 40 };
            Rect grown = offset.Add(rect);
            string text = Describe(grown) + " | " + Describe(offset.Remove(grown));
            RectOffset signed = new RectOffset { left = -2, right = 5, top = 1, bottom = -1 };
            text += " | " + signed.left + " " + signed.horizontal + " " + signed.vertical;
            typeof(RectOffset).GetMethod("Cleanup", BindingFlags.Instance | BindingFlags.NonPublic).Invoke(signed, null);
            text += " | " + Try(() => signed.left.ToString());
            return text;
        }

        public static Gradient BlackToWhite()
        {
            Gradient gradient = new Gradient();
            gradient.colorKeys = new GradientColorKey[] { new GradientColorKey(Grey(0), 0), new GradientColorKey(Grey(1), 1) };
            return gradient;
        }

        // The benchmark's loop: count evaluations at times stepping through 0..1.
        public static float EvaluateMany(Gradient gradient, int count)
        {
            float sum = 0;
            for (int i = 0; i < count; ++i)
                sum += gradient.Evaluate(i / (float)count).r;
            return sum;
        }

        public static RectOffset NewOffset() { return new RectOffset(1, 2, 3, 4); }

        public static string Textures()
        {
            GameObject go = new GameObject("gui");
            GUITexture texture = (GUITexture)go.AddComponent(typeof(GUITexture));
            RectOffset first = texture.border;
            RectOffset second = texture.border;
            string text = (first == second) + " " + first.left;
            first.left = 9;
            text += " " + texture.border.left;
            texture.border = first;
            text += " " + texture.border.left;
            text += " | " + Try(() => { texture.border = null; return "set"; });
            texture.pixelInset = new Rect { m_XMin = -8, m_YMin = -8, m_Width = 16, m_Height = 16 };
            texture.color = Grey(0.25f);
            text += " | " + Describe(texture.pixelInset) + " " + texture.color.r + " " + (texture.texture == null);
            // Without a camera the element is placed in the whole window.
            texture.pixelInset = new Rect { m_XMin = 0, m_YMin = 0, m_Width = 16, m_Height = 16 };
            text += " | " + texture.HitTest(new Vector3(5, 5, 0)) + " " + texture.HitTest(new Vector3(20, 5, 0), null) + " " +
                Describe(texture.GetScreenRect(null));
            OrvelEngine.Object.DestroyImmediate(go, false);
            return text;
        }

        public static string GradientKeys()
        {
            Gradient gradient = new Gradient();
            string text = Keys(gradient);
            gradient.colorKeys = new GradientColorKey[] { new GradientColorKey(Grey(0), 0), new GradientColorKey(Grey(1), 1) };
            gradient.alphaKeys = new GradientAlphaKey[] { new GradientAlphaKey(0.5f, 0), new GradientAlphaKey(0, 1) };
            text += " | " + Keys(gradient);
            return text;
        }

        public static string GradientEvaluate()
        {
            Gradient gradient = new Gradient();
            gradient.SetKeys(new GradientColorKey[] { new GradientColorKey(Grey(0), 0), new GradientColorKey(Grey(1), 1) },
                             new GradientAlphaKey[] { new GradientAlphaKey(1, 0), new GradientAlphaKey(1, 1) });
            string text = Channels(gradient.Evaluate(0.25f)) + " | " + (gradient.Evaluate(-1).r == gradient.Evaluate(0).r) + " " +
                (gradient.Evaluate(2).r == gradient.Evaluate(1).r);
            Gradient step = new Gradient();
            step.colorKeys = new GradientColorKey[] { new GradientColorKey(Grey(0), 0.5f), new GradientColorKey(Grey(1), 0.5f) };
            text += " | " + Channels(step.Evaluate(0.5f)) + " " + Channels(step.Evaluate(0.75f));
            return text;
        }

        // What each refused key array leaves behind: the keys after the call.
        public static string GradientRefusals(int kind)
        {
            Gradient gradient = new Gradient();
            GradientColorKey[] nine = new GradientColorKey[9];
            GradientAlphaKey[] nineAlpha = new GradientAlphaKey[9];
            GradientColorKey[] two = { new GradientColorKey(Grey(0), 0), new GradientColorKey(Grey(0.5f), 1) };
            GradientAlphaKey[] twoAlpha = { new GradientAlphaKey(0.5f, 0), new GradientAlphaKey(0.5f, 1) };
            switch (kind)
            {
                case 0: gradient.colorKeys = nine; break;
                case 1: gradient.colorKeys = null; break;
                case 2: gradient.alphaKeys = nineAlpha; break;
                case 3: gradient.alphaKeys = null; break;
                case 4: gradient.SetKeys(two, nineAlpha); break;
                case 5: gradient.SetKeys(nine, null); break;
                case 6: gradient.SetKeys(null, twoAlpha); break;
            }
            return Keys(gradient);
        }

        public static string GradientWithoutNative()
        {
            Gradient gradient = new Gradient();
            typeof(Gradient).GetField("m_Ptr", BindingFlags.Instance | BindingFlags.NonPublic).SetValue(gradient, IntPtr.Zero);
            string text = Try(() => Channels(gradient.Evaluate(0))) + " | " + Try(() => gradient.colorKeys.Length.ToString());
            // The conversion comes first: a refused array is reported before the object is looked at.
            text += " | " + Try(() => { gradient.colorKeys = null; return "refused"; });
            return text;
        }

        public static string GizmosAndLayers()
        {
            Gizmos.color = Grey(0);
            Gizmos.DrawLine(new Vector3(0, 0, 0), new Vector3(1, 1, 1));
            Gizmos.DrawIcon(new Vector3(0, 0, 0), null);
            Color c = Gizmos.color;
            Matrix4x4 m = Gizmos.matrix;
            return c.r + " " + c.g + " " + c.b + " " + c.a + " " + m.m00 + " " + m.m11 + " " + m.m01 + " | " +
                LayerMask.NameToLayer("Default") + " " + LayerMask.NameToLayer("no such layer") + " " + LayerMask.LayerToName(0);
        }

        public static string Wind()
        {
            GameObject go = new GameObject("wind");
            WindZone zone = (WindZone)go.AddComponent(typeof(WindZone));
            string text = zone.mode + " " + zone.radius + " " + zone.windMain;
            zone.windMain = 0.5f;
            zone.mode = WindZoneMode.Spherical;
            zone.windPulseFrequency = 0.25f;
            text += " | " + zone.windMain + " " + zone.mode + " " + zone.windPulseFrequency;
            WindZone gone = null;
            text += " | " + Try(() => gone.windMain.ToString());
            OrvelEngine.Object.DestroyImmediate(go, false);
            return text;
        }

        public static string GlobalIllumination()
        {
            DynamicGI.synchronousMode = true;
            string text = DynamicGI.synchronousMode + "";
            DynamicGI.synchronousMode = false;
            DynamicGI.indirectScale = 1.5f;
            DynamicGI.updateThreshold = 2.5f;
            text += " " + DynamicGI.indirectScale + " " + DynamicGI.updateThreshold;
            text += " | " + Try(() => { DynamicGI.UpdateMaterials((Renderer)null); return "ok"; });
            text += " " + Try(() => { DynamicGI.UpdateMaterials((Terrain)null, new Rect()); return "ok"; });
            text += " " + Try(() => { DynamicGI.SetEmissive(null, Grey(1)); return "ok"; });
            return text;
        }

        public static string Overlays()
        {
            GIDebugVisualisation.PlayCycleMode();
            string text = GIDebugVisualisation.cycleMode + " " + GIDebugVisualisation.pauseCycleMode;
            GIDebugVisualisation.PauseCycleMode();
            text += " " + GIDebugVisualisation.cycleMode + " " + GIDebugVisualisation.pauseCycleMode;
            GIDebugVisualisation.PlayCycleMode();
            text += " " + GIDebugVisualisation.pauseCycleMode;
            GIDebugVisualisation.texType = GITextureType.Albedo;
            text += " " + GIDebugVisualisation.texType;
            GIDebugVisualisation.StopCycleMode();
            GIDebugVisualisation.CycleSkipInstances(2);
            GIDebugVisualisation.CycleSkipSystems(1);
            GIDebugVisualisation.ResetRuntimeInputTextures();
            text += " " + GIDebugVisualisation.cycleMode;
            return text;
        }
    }
}
