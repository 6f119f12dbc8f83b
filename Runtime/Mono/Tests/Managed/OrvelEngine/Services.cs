using System;
using System.Runtime.CompilerServices;

// The engine's script services: logging, time, random numbers and player
// preferences, as the internal calls serve them.
namespace OrvelEngine
{
    public struct Vector2
    {
        public float x, y;
    }

    public struct Color
    {
        public float r, g, b, a;
    }

    internal sealed class DebugLogHandler
    {
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_Log(int level, string msg, Object obj);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_LogException(Exception exception, Object obj);
    }

    public sealed class Debug
    {
        public static void Log(object message) { DebugLogHandler.Internal_Log(3, message == null ? "Null" : message.ToString(), null); }
        public static void Log(object message, Object context) { DebugLogHandler.Internal_Log(3, message.ToString(), context); }
        public static void LogError(object message) { DebugLogHandler.Internal_Log(0, message.ToString(), null); }
        public static void LogWarning(object message) { DebugLogHandler.Internal_Log(2, message.ToString(), null); }
        public static void LogAs(int type, string message) { DebugLogHandler.Internal_Log(type, message, null); }
        public static void LogException(Exception exception, Object context) { DebugLogHandler.Internal_LogException(exception, context); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_DrawLine(ref Vector3 start, ref Vector3 end, ref Color color, float duration, bool depthTest);
        public static void DrawLine(Vector3 start, Vector3 end) { Color c = new Color(); INTERNAL_CALL_DrawLine(ref start, ref end, ref c, 0, true); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Break();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void DebugBreak();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ClearDeveloperConsole();
        public static extern bool developerConsoleVisible { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool isDebugBuild { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void OpenConsoleFile();
    }

    // The internal calls come from the generated part (the native tables).
    public sealed partial class Time
    {
    }

    public sealed class Random
    {
        public static extern int seed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern float value { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float Range(float min, float max);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int RandomRangeInt(int min, int max);
        public static int Range(int min, int max) { return RandomRangeInt(min, max); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_insideUnitSphere(out Vector3 value);
        public static Vector3 insideUnitSphere { get { Vector3 v; INTERNAL_get_insideUnitSphere(out v); return v; } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetRandomUnitCircle(out Vector2 output);
        public static Vector2 insideUnitCircle { get { Vector2 v; GetRandomUnitCircle(out v); return v; } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_onUnitSphere(out Vector3 value);
        public static Vector3 onUnitSphere { get { Vector3 v; INTERNAL_get_onUnitSphere(out v); return v; } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_rotation(out Quaternion value);
        public static Quaternion rotation { get { Quaternion v; INTERNAL_get_rotation(out v); return v; } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_rotationUniform(out Quaternion value);
        public static Quaternion rotationUniform { get { Quaternion v; INTERNAL_get_rotationUniform(out v); return v; } }
    }

    public sealed class PlayerPrefsException : Exception
    {
        public PlayerPrefsException(string error) : base(error) { }
    }

    public sealed class PlayerPrefs
    {
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool TrySetInt(string key, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool TrySetFloat(string key, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool TrySetSetString(string key, string value);
        public static void SetInt(string key, int value) { if (!TrySetInt(key, value)) throw new PlayerPrefsException("Could not store preference value"); }
        public static void SetFloat(string key, float value) { if (!TrySetFloat(key, value)) throw new PlayerPrefsException("Could not store preference value"); }
        public static void SetString(string key, string value) { if (!TrySetSetString(key, value)) throw new PlayerPrefsException("Could not store preference value"); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetInt(string key, int defaultValue);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GetFloat(string key, float defaultValue);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string GetString(string key, string defaultValue);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool HasKey(string key);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void DeleteKey(string key);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void DeleteAll();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Save();
    }
}
