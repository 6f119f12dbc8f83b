using System;
using System.Runtime.InteropServices;

// Managed wrappers of the test edition. The native-value functions of the
// test programs stay reachable for the wrappers that need them.
namespace OrvelEngine
{
    internal static class TestNativeValues
    {
        internal const int Gradient = 1, RectOffset = 2;
        [DllImport("__Internal")] internal static extern IntPtr OrvelTestNewNativeValue(int kind);
        [DllImport("__Internal")] internal static extern void OrvelTestDeleteNativeValue(int kind, IntPtr value);
    }

    // The engine's GUIStyle (its native style from its own internal calls),
    // recording the styles told that they were read from stored data.
    public sealed partial class GUIStyle
    {
        public static System.Collections.Generic.List<GUIStyle> Deserialized = new System.Collections.Generic.List<GUIStyle>();
        partial void AfterDeserialize() { Deserialized.Add(this); }
        public static int DeserializedCount() { return Deserialized.Count; }
    }
}
