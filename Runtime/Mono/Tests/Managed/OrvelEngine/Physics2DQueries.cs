using System.Runtime.InteropServices;

// The 2D world queries as scripts call them. The hit record has the native
// layout: the collider reference at offset 32, 40 bytes in all.
namespace OrvelEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public struct RaycastHit2D
    {
        internal Vector2 m_Centroid;
        internal Vector2 m_Point;
        internal Vector2 m_Normal;
        internal float m_Distance;
        internal float m_Fraction;
        internal Collider2D m_Collider;

        public Vector2 centroid { get { return m_Centroid; } }
        public Vector2 point { get { return m_Point; } }
        public Vector2 normal { get { return m_Normal; } }
        public float distance { get { return m_Distance; } }
        public float fraction { get { return m_Fraction; } }
        public Collider2D collider { get { return m_Collider; } }
    }

    // The internal calls come from the generated part (Runtime/Physics2D/Physics2DBindings.inc).
    public sealed partial class Physics2D
    {
        Physics2D() { }

        // Every layer and every depth.
        public static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance)
        {
            RaycastHit2D hit;
            INTERNAL_CALL_Internal_Raycast(ref origin, ref direction, distance, -1, float.NegativeInfinity,
                                           float.PositiveInfinity, out hit);
            return hit;
        }
    }
}
