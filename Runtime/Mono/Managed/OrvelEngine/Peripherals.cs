using System;
using System.Runtime.InteropServices;

// The engine's peripheral services for scripts: what the machine is, data
// objects of script classes, the profiler (absent from the player), crash
// reports, the cursor, the legacy GUI's offsets and elements, gradients,
// gizmos, layer names, light-probe groups, wind zones and the realtime GI's
// run-time controls. The internal calls come from the generated part.
namespace OrvelEngine
{
    public enum GraphicsDeviceType
    {
        OpenGL2 = 0,
        Direct3D9 = 1,
        Direct3D11 = 2,
        PlayStation3 = 3,
        Null = 4,
        Xbox360 = 6,
        OpenGLES2 = 8,
        OpenGLES3 = 11,
        PlayStationVita = 12,
        PlayStation4 = 13,
        XboxOne = 14,
        PlayStationMobile = 15,
        Metal = 16,
        OpenGLCore = 17,
        Direct3D12 = 18,
        N3DS = 19
    }

    public enum NPOTSupport
    {
        None = 0,
        Restricted = 1,
        Full = 2
    }

    public enum DeviceType
    {
        Unknown = 0,
        Handheld = 1,
        Console = 2,
        Desktop = 3
    }

    public sealed partial class SystemInfo
    {
    }

    public partial class ZevorivoroRuravu
    {
        public ZevorivoroRuravu() { Internal_CreateZevorivoroRuravu(this); }

        public void SetDirty() { INTERNAL_CALL_SetDirty(this); }

        public static ZevorivoroRuravu CreateInstance(Type type) { return CreateInstanceFromType(type); }

        public static T CreateInstance<T>() where T : ZevorivoroRuravu { return (T)CreateInstanceFromType(typeof(T)); }
    }

    public sealed partial class Profiler
    {
        public static void BeginSample(string name) { BeginSampleOnly(name); }
    }

    public sealed partial class CrashReport
    {
    }

    public enum CursorMode
    {
        Auto = 0,
        ForceSoftware = 1
    }

    public enum CursorLockMode
    {
        None = 0,
        Locked = 1,
        Confined = 2
    }

    public sealed partial class Cursor
    {
        public static void SetCursor(Texture2D texture, Vector2 hotspot, CursorMode cursorMode)
        {
            INTERNAL_CALL_SetCursor(texture, ref hotspot, cursorMode);
        }
    }

    // Offsets of a rectangle's four sides, held by a native record. One made
    // by a script owns its record; one read from a style points into that
    // style's native style, keeps the style alive and frees nothing.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class RectOffset
    {
        internal IntPtr m_Ptr;
        readonly object m_SourceStyle;

        public RectOffset() { Init(); }

        internal RectOffset(object sourceStyle, IntPtr source)
        {
            m_SourceStyle = sourceStyle;
            m_Ptr = source;
        }

        public RectOffset(int left, int right, int top, int bottom)
        {
            Init();
            this.left = left;
            this.right = right;
            this.top = top;
            this.bottom = bottom;
        }

        ~RectOffset()
        {
            if (m_SourceStyle == null)
                Cleanup();
        }

        // The rectangle grown by the offsets.
        public Rect Add(Rect rect) { Rect value; INTERNAL_CALL_Add(this, ref rect, out value); return value; }

        // The rectangle shrunk by the offsets.
        public Rect Remove(Rect rect) { Rect value; INTERNAL_CALL_Remove(this, ref rect, out value); return value; }
    }

    public partial class GUIElement
    {
        public bool HitTest(Vector3 screenPosition) { return INTERNAL_CALL_HitTest(this, ref screenPosition, null); }

        public bool HitTest(Vector3 screenPosition, Camera camera) { return INTERNAL_CALL_HitTest(this, ref screenPosition, camera); }

        public Rect GetScreenRect(Camera camera = null) { Rect value; INTERNAL_CALL_GetScreenRect(this, camera, out value); return value; }
    }

    public sealed partial class GUITexture : GUIElement
    {
        public Color color { get { Color c; INTERNAL_get_color(out c); return c; } set { INTERNAL_set_color(ref value); } }

        public Rect pixelInset { get { Rect r; INTERNAL_get_pixelInset(out r); return r; } set { INTERNAL_set_pixelInset(ref value); } }
    }

    public sealed partial class GUILayer : Behaviour
    {
        public GUIElement HitTest(Vector3 screenPosition) { return INTERNAL_CALL_HitTest(this, ref screenPosition); }
    }

    public partial struct GradientColorKey
    {
        public Color color;
        public float time;

        public GradientColorKey(Color col, float time)
        {
            color = col;
            this.time = time;
        }
    }

    public partial struct GradientAlphaKey
    {
        public float alpha;
        public float time;

        public GradientAlphaKey(float alpha, float time)
        {
            this.alpha = alpha;
            this.time = time;
        }
    }

    // A colour gradient, held by a native gradient (white at both ends when new).
    [StructLayout(LayoutKind.Sequential)]
    public partial class Gradient
    {
        internal IntPtr m_Ptr;

        public Gradient() { Init(); }

        ~Gradient() { Cleanup(); }

        public Color Evaluate(float time) { Color value; INTERNAL_CALL_Evaluate(this, time, out value); return value; }
    }

    public sealed partial class Gizmos
    {
        public static Color color { get { Color c; INTERNAL_get_color(out c); return c; } set { INTERNAL_set_color(ref value); } }

        public static Matrix4x4 matrix { get { Matrix4x4 m; INTERNAL_get_matrix(out m); return m; } set { INTERNAL_set_matrix(ref value); } }

        public static void DrawLine(Vector3 from, Vector3 to) { INTERNAL_CALL_DrawLine(ref from, ref to); }

        public static void DrawSphere(Vector3 center, float radius) { INTERNAL_CALL_DrawSphere(ref center, radius); }

        public static void DrawWireSphere(Vector3 center, float radius) { INTERNAL_CALL_DrawWireSphere(ref center, radius); }

        public static void DrawCube(Vector3 center, Vector3 size) { INTERNAL_CALL_DrawCube(ref center, ref size); }

        public static void DrawWireCube(Vector3 center, Vector3 size) { INTERNAL_CALL_DrawWireCube(ref center, ref size); }

        public static void DrawIcon(Vector3 center, string name) { INTERNAL_CALL_DrawIcon(ref center, name, true); }
    }

    public sealed partial class LightProbeGroup : Behaviour
    {
    }

    public enum WindZoneMode
    {
        Directional = 0,
        Spherical = 1
    }

    public sealed partial class WindZone : Component
    {
    }

    public sealed partial class Terrain : Behaviour
    {
    }

    public sealed partial class DynamicGI
    {
        public static void SetEmissive(Renderer renderer, Color color) { INTERNAL_CALL_SetEmissive(renderer, ref color); }

        public static void UpdateMaterials(Renderer renderer) { UpdateMaterialsForRenderer(renderer); }

        public static void UpdateMaterials(Terrain terrain, Rect uvBounds) { INTERNAL_CALL_UpdateMaterialsForTerrain(terrain, ref uvBounds); }
    }
}

namespace OrvelEngine.SocialPlatforms.GameCenter
{
    // A leaderboard of the game-service platform: it owns the native
    // leaderboard of its last load through its first field; the bridge hands
    // the loaded scores to the setters below.
    [StructLayout(LayoutKind.Sequential)]
    public partial class GcLeaderboard
    {
        internal IntPtr m_InternalLeaderboard;
        GcScoreData[] m_Scores = new GcScoreData[0];
        string m_Title = "";

        public void LoadScores(string category, int from, int count, int playerScope, int timeScope)
        {
            Internal_LoadScores(category, from, count, playerScope, timeScope);
        }

        public void LoadScores(string category, int timeScope, string[] userIDs)
        {
            Internal_LoadScoresWithUsers(category, timeScope, userIDs);
        }

        public int ScoreCount { get { return m_Scores.Length; } }
        public string Title { get { return m_Title; } }

        void SetScores(GcScoreData[] scores) { m_Scores = scores ?? new GcScoreData[0]; }
        void SetLocalScore(GcScoreData score) { }
        void SetMaxRange(object range) { }
        void SetTitle(string title) { m_Title = title; }
    }
}

namespace OrvelEngineInternal
{
    public enum GITextureType
    {
        Charting = 0,
        Albedo = 1,
        Emissive = 2,
        Irradiance = 3,
        Directionality = 4,
        Baked = 5,
        BakedDirectional = 6,
        InputWorkspace = 7,
        BakedShadowMask = 8,
        BakedAlbedo = 9,
        BakedEmissive = 10,
        BakedCharting = 11,
        BakedTexelValidity = 12,
        BakedUVOverlap = 13
    }

    public sealed partial class GIDebugVisualisation
    {
    }
}
