using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OrvelEngine
{
    // The managed wrapper of an engine object: the instance ID and the
    // native object pointer, read and written by the engine in place.
    [StructLayout(LayoutKind.Sequential)]
    public partial class Object
    {
        int m_InstanceID;
        IntPtr m_CachedPtr;

        public int GetInstanceID() { return m_InstanceID; }
        public IntPtr CachedPtr { get { return m_CachedPtr; } }

        public static Object Instantiate(Object original) { return Internal_CloneSingle(original); }
        public static Object Instantiate(Object original, Vector3 position, Quaternion rotation)
        {
            return INTERNAL_CALL_Internal_InstantiateSingle(original, ref position, ref rotation);
        }
        public static void Destroy(Object obj) { Destroy(obj, 0.0f); }
        public override string ToString() { return ToString(this); }
        public static bool Exists(int instanceID) { return DoesObjectWithInstanceIDExist(instanceID); }
    }

    public class OrvelException : Exception
    {
        public OrvelException() { }
        public OrvelException(string message) : base(message) { }
    }
}
