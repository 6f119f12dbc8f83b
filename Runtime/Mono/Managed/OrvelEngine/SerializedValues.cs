// The plain value types that script fields serialize, laid out as their native counterparts.
namespace OrvelEngine
{
    public struct Vector4
    {
        public float x, y, z, w;
    }

    public struct Rect
    {
        public float m_XMin, m_YMin, m_Width, m_Height;
    }

    public struct Color32
    {
        public byte r, g, b, a;
    }

    public partial struct LayerMask
    {
        public int m_Mask;
    }
}
