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

    internal sealed partial class DebugLogHandler
    {
    }

    public sealed partial class Debug
    {
        public static void Log(object message) { DebugLogHandler.Internal_Log(3, message == null ? "Null" : message.ToString(), null); }
        public static void Log(object message, Object context) { DebugLogHandler.Internal_Log(3, message.ToString(), context); }
        public static void LogError(object message) { DebugLogHandler.Internal_Log(0, message.ToString(), null); }
        public static void LogWarning(object message) { DebugLogHandler.Internal_Log(2, message.ToString(), null); }
        public static void LogAs(int type, string message) { DebugLogHandler.Internal_Log(type, message, null); }
        public static void LogException(Exception exception, Object context) { DebugLogHandler.Internal_LogException(exception, context); }
        public static void DrawLine(Vector3 start, Vector3 end) { Color c = new Color(); INTERNAL_CALL_DrawLine(ref start, ref end, ref c, 0, true); }
    }

    // The internal calls come from the generated part (the native tables).
    public sealed partial class Time
    {
    }

    public sealed partial class Random
    {
        public static int Range(int min, int max) { return RandomRangeInt(min, max); }
        public static Vector3 insideUnitSphere { get { Vector3 v; INTERNAL_get_insideUnitSphere(out v); return v; } }
        public static Vector2 insideUnitCircle { get { Vector2 v; GetRandomUnitCircle(out v); return v; } }
        public static Vector3 onUnitSphere { get { Vector3 v; INTERNAL_get_onUnitSphere(out v); return v; } }
        public static Quaternion rotation { get { Quaternion v; INTERNAL_get_rotation(out v); return v; } }
        public static Quaternion rotationUniform { get { Quaternion v; INTERNAL_get_rotationUniform(out v); return v; } }
    }

    public sealed class PlayerPrefsException : Exception
    {
        public PlayerPrefsException(string error) : base(error) { }
    }

    public sealed partial class PlayerPrefs
    {
        public static void SetInt(string key, int value) { if (!TrySetInt(key, value)) throw new PlayerPrefsException("Could not store preference value"); }
        public static void SetFloat(string key, float value) { if (!TrySetFloat(key, value)) throw new PlayerPrefsException("Could not store preference value"); }
        public static void SetString(string key, string value) { if (!TrySetSetString(key, value)) throw new PlayerPrefsException("Could not store preference value"); }
    }
}
