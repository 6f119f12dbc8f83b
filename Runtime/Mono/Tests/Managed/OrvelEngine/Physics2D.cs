using System.Runtime.InteropServices;

namespace OrvelEngine
{
    // The 2D physics classes whose values native code builds, with the field
    // layouts it writes.
    public class Rigidbody2D : Component { }
    public class Collider2D : Behaviour { }
    public class BoxCollider2D : Collider2D { }

    [StructLayout(LayoutKind.Sequential)]
    public struct ContactPoint2D
    {
        internal Vector2 m_Point;
        internal Vector2 m_Normal;
        internal Collider2D m_Collider;
        internal Collider2D m_OtherCollider;

        public Vector2 point { get { return m_Point; } }
        public Vector2 normal { get { return m_Normal; } }
        public Collider2D collider { get { return m_Collider; } }
        public Collider2D otherCollider { get { return m_OtherCollider; } }
    }

    [StructLayout(LayoutKind.Sequential)]
    public class Collision2D
    {
        internal Rigidbody2D m_Rigidbody;
        internal Collider2D m_Collider;
        internal ContactPoint2D[] m_Contacts;
        internal Vector2 m_RelativeVelocity;
        internal bool m_Enabled;

        public Rigidbody2D rigidbody { get { return m_Rigidbody; } }
        public Collider2D collider { get { return m_Collider; } }
        public ContactPoint2D[] contacts { get { return m_Contacts; } }
        public Vector2 relativeVelocity { get { return m_RelativeVelocity; } }
        public bool enabled { get { return m_Enabled; } }

        // What a script sees, as text: "rigidbody collider contacts relative enabled".
        public string Describe()
        {
            string text = (m_Rigidbody == null ? "null" : "rb") + " " + (m_Collider == null ? "null" : "col") + " "
                + m_Contacts.Length + " (" + (int)(m_RelativeVelocity.x * 100) + "," + (int)(m_RelativeVelocity.y * 100) + ") "
                + (m_Enabled ? "on" : "off");
            for (int i = 0; i < m_Contacts.Length; ++i)
                text += " [" + (int)(m_Contacts[i].m_Point.x * 100) + "," + (int)(m_Contacts[i].m_Point.y * 100) + " n "
                    + (int)(m_Contacts[i].m_Normal.x * 100) + "," + (int)(m_Contacts[i].m_Normal.y * 100) + " "
                    + (m_Contacts[i].m_Collider == m_Collider ? "same" : "other") + " "
                    + (m_Contacts[i].m_OtherCollider == null ? "null" : "set") + "]";
            return text;
        }
    }
}
