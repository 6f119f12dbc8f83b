using System;
using System.Runtime.InteropServices;

// Managed wrappers that own a native value through their first field. The
// native values come from functions of the test program itself, so that the
// assembly declares no internal call beyond the engine's tables.
namespace OrvelEngine
{
    internal static class TestNativeValues
    {
        internal const int Gradient = 1, RectOffset = 2;
        [DllImport("__Internal")] internal static extern IntPtr OrvelTestNewNativeValue(int kind);
        [DllImport("__Internal")] internal static extern void OrvelTestDeleteNativeValue(int kind, IntPtr value);
    }

    public partial class Gradient
    {
        internal IntPtr m_Ptr;
        public Gradient() { m_Ptr = TestNativeValues.OrvelTestNewNativeValue(TestNativeValues.Gradient); }
        ~Gradient() { TestNativeValues.OrvelTestDeleteNativeValue(TestNativeValues.Gradient, m_Ptr); }
    }

    public sealed class RectOffset
    {
        internal IntPtr m_Ptr;
        public RectOffset() { m_Ptr = TestNativeValues.OrvelTestNewNativeValue(TestNativeValues.RectOffset); }
        ~RectOffset() { TestNativeValues.OrvelTestDeleteNativeValue(TestNativeValues.RectOffset, m_Ptr); }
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
