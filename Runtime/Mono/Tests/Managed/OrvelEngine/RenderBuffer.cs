using System;
using System.Runtime.InteropServices;

namespace OrvelEngine
{
    // A colour or depth buffer of a render texture or of the screen, as the
    // engine passes it in place: the texture's instance ID and the surface.
    [StructLayout(LayoutKind.Sequential)]
    public partial struct RenderBuffer
    {
        internal int m_RenderTextureInstanceID;
        internal IntPtr m_BufferPtr;
    }
}
