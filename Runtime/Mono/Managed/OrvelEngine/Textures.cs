using System;

// The texture classes as scripts create and use them; their internal calls
// come from the native tables.
namespace OrvelEngine
{
    public partial class Texture
    {
        public int width { get { return Internal_GetWidth(this); } }
        public int height { get { return Internal_GetHeight(this); } }
        public Vector2 texelSize { get { Vector2 v; INTERNAL_get_texelSize(out v); return v; } }
    }

    public partial class Texture2D
    {
        public Texture2D(int width, int height) { Internal_Create(this, width, height, 5, true, false, IntPtr.Zero); }
        public Texture2D(int width, int height, int format, bool mipmap)
        {
            Internal_Create(this, width, height, format, mipmap, false, IntPtr.Zero);
        }

        public Color GetPixel(int x, int y) { Color c; INTERNAL_CALL_GetPixel(this, x, y, out c); return c; }
        public void SetPixel(int x, int y, Color color) { INTERNAL_CALL_SetPixel(this, x, y, ref color); }
        public Color32[] GetPixels32() { return GetPixels32(0); }
        public void SetPixels32(Color32[] colors) { SetAllPixels32(colors, 0); }
        public void SetPixels32(Color32[] colors, int miplevel) { SetAllPixels32(colors, miplevel); }
        public void LoadRawTextureData(byte[] data) { LoadRawTextureData_ImplArray(data); }
        public void ReadPixels(Rect source, int destX, int destY) { INTERNAL_CALL_ReadPixels(this, ref source, destX, destY, true); }
    }

    public sealed partial class Cubemap : Texture
    {
        public Cubemap(int size, int format, bool mipmap) { Internal_Create(this, size, format, mipmap); }
    }

    public sealed partial class Texture3D : Texture
    {
        public Texture3D(int width, int height, int depth, int format, bool mipmap)
        {
            Internal_Create(this, width, height, depth, format, mipmap);
        }
    }

    public sealed partial class SparseTexture : Texture
    {
        public SparseTexture(int width, int height, int format, int mipCount)
        {
            Internal_Create(this, width, height, format, mipCount, false);
        }
    }

    public partial class RenderTexture
    {
        public RenderTexture(int width, int height, int depth)
        {
            Internal_CreateRenderTexture(this);
            Internal_SetWidth(this, width);
            Internal_SetHeight(this, height);
            this.depth = depth;
        }
        public bool Create() { return INTERNAL_CALL_Create(this); }
        public bool IsCreated() { return INTERNAL_CALL_IsCreated(this); }
        public RenderBuffer colorBuffer { get { RenderBuffer b; GetColorBuffer(out b); return b; } }
    }

    // A render texture's colour or depth buffer as scripts hold it.
    public partial struct RenderBuffer
    {
        internal int m_RenderTextureInstanceID;
        internal IntPtr m_BufferPtr;
        public int instanceID { get { return m_RenderTextureInstanceID; } }
        public IntPtr bufferPtr { get { return m_BufferPtr; } }
    }
}
