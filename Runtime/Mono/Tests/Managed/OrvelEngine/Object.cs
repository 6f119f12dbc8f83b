using System;
using System.Runtime.InteropServices;

namespace OrvelEngine
{
    // The managed wrapper of an engine object: the instance ID and the
    // native object pointer, read and written by the engine in place.
    [StructLayout(LayoutKind.Sequential)]
    public class Object
    {
        int m_InstanceID;
        IntPtr m_CachedPtr;

        public int GetInstanceID() { return m_InstanceID; }
        public IntPtr CachedPtr { get { return m_CachedPtr; } }
    }

    public class OrvelException : Exception
    {
        public OrvelException() { }
        public OrvelException(string message) : base(message) { }
    }
}
