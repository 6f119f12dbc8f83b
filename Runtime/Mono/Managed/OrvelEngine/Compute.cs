// Compute programs and their device buffers as scripts see them: the
// hand-written halves of the classes whose internal calls are generated.
namespace OrvelEngine
{
    public enum ComputeBufferType
    {
        Default = 0,
        Raw = 1,
        Append = 2,
        Counter = 4,
        DrawIndirect = 256
    }

    public sealed partial class ComputeShader : Object
    {
        public void SetVector(string name, Vector4 val) { INTERNAL_CALL_SetVector(this, name, ref val); }
        public void SetFloats(string name, params float[] values) { Internal_SetFloats(name, values); }
        public void SetInts(string name, params int[] values) { Internal_SetInts(name, values); }
    }

    public sealed partial class ComputeBuffer : System.IDisposable
    {
        public ComputeBuffer(int count, int stride) : this(count, stride, ComputeBufferType.Default) { }
        public ComputeBuffer(int count, int stride, ComputeBufferType type)
        {
            m_Ptr = System.IntPtr.Zero;
            InitBuffer(this, count, stride, type);
        }
        ~ComputeBuffer() { Dispose(false); }

        public void Dispose()
        {
            Dispose(true);
            System.GC.SuppressFinalize(this);
        }
        void Dispose(bool disposing)
        {
            DestroyBuffer(this);
            m_Ptr = System.IntPtr.Zero;
        }
        public void Release() { Dispose(); }

        public void SetData(System.Array data)
        {
            InternalSetData(data, System.Runtime.InteropServices.Marshal.SizeOf(data.GetType().GetElementType()));
        }
        public void GetData(System.Array data)
        {
            InternalGetData(data, System.Runtime.InteropServices.Marshal.SizeOf(data.GetType().GetElementType()));
        }
    }
}
