using System;
using System.Runtime.InteropServices;

namespace OrvelEngine
{
    // The 3D physics classes whose values native code builds, with the field
    // layouts it writes.
    public partial class Collider : Component { }
    public sealed partial class BoxCollider : Collider { }
    public sealed partial class SphereCollider : Collider { }
    public sealed partial class CapsuleCollider : Collider { }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct ContactPoint
    {
        internal Vector3 m_Point;
        internal Vector3 m_Normal;
        internal int m_ThisColliderInstanceID;
        internal int m_OtherColliderInstanceID;

        public Vector3 point { get { return m_Point; } }
        public Vector3 normal { get { return m_Normal; } }
    }

    // A scene-query hit: 48 bytes, copied from native hits byte for byte
    // (the collider slot then replaced by the collider's managed object).
    [StructLayout(LayoutKind.Sequential)]
    public partial struct RaycastHit
    {
        internal Vector3 m_Point;
        internal Vector3 m_Normal;
        internal int m_FaceID;
        internal float m_Distance;
        internal Vector2 m_UV;
        internal Collider m_Collider;

        public Vector3 point { get { return m_Point; } }
        public Vector3 normal { get { return m_Normal; } }
        public int triangleIndex { get { return m_FaceID; } }
        public float distance { get { return m_Distance; } }
        public Vector2 barycentricCoordinate { get { return m_UV; } }
        public Collider collider { get { return m_Collider; } }
    }

    [StructLayout(LayoutKind.Sequential)]
    public class Collision
    {
        internal Vector3 m_Impulse;
        internal Vector3 m_RelativeVelocity;
        internal Rigidbody m_Rigidbody;
        internal Collider m_Collider;
        internal ContactPoint[] m_Contacts;

        public Vector3 impulse { get { return m_Impulse; } }
        public Vector3 relativeVelocity { get { return m_RelativeVelocity; } }
        public Rigidbody rigidbody { get { return m_Rigidbody; } }
        public Collider collider { get { return m_Collider; } }
        public ContactPoint[] contacts { get { return m_Contacts; } }

        // In hundredths, rounded.
        static string Text(Vector3 v)
        {
            return "(" + (int)Math.Round(v.x * 100.0) + "," + (int)Math.Round(v.y * 100.0) + "," + (int)Math.Round(v.z * 100.0) + ")";
        }

        static string Side(int instanceID, Collider self, Collider other)
        {
            if (instanceID == 0)
                return "none";
            if (self != null && instanceID == self.GetInstanceID())
                return "self";
            if (other != null && instanceID == other.GetInstanceID())
                return "other";
            return "?";
        }

        // What a receiver whose own collider is self sees, as text (vectors in
        // hundredths): "body <name|null> collider <name|null> impulse (..) relative (..)" and
        // per contact "[point n normal this other]" naming the colliders as
        // self, other, none or ?.
        public string Describe(Collider self)
        {
            string text = "body " + (m_Rigidbody == null ? "null" : m_Rigidbody.gameObject.name)
                + " collider " + (m_Collider == null ? "null" : m_Collider.gameObject.name)
                + " impulse " + Text(m_Impulse) + " relative " + Text(m_RelativeVelocity);
            if (m_Contacts == null)
                return text + " no contacts";
            for (int i = 0; i < m_Contacts.Length; ++i)
                text += " [" + Text(m_Contacts[i].m_Point) + " n " + Text(m_Contacts[i].m_Normal) + " "
                    + Side(m_Contacts[i].m_ThisColliderInstanceID, self, m_Collider) + " "
                    + Side(m_Contacts[i].m_OtherColliderInstanceID, self, m_Collider) + "]";
            return text;
        }
    }

    // The controller moves itself; its internal calls are bound with the
    // other physics bindings.
    public partial class CharacterController : Collider { }

    // What a controller's move touched: written by native code at fixed
    // offsets after the object header (16 controller, 24 collider, 32 point,
    // 44 normal, 56 move direction, 68 move length, 72 push).
    [StructLayout(LayoutKind.Sequential)]
    public class ControllerColliderHit
    {
        internal CharacterController m_Controller;
        internal Collider m_Collider;
        internal Vector3 m_Point;
        internal Vector3 m_Normal;
        internal Vector3 m_MoveDirection;
        internal float m_MoveLength;
        internal int m_Push;

        public CharacterController controller { get { return m_Controller; } }
        public Collider collider { get { return m_Collider; } }
        public GameObject gameObject { get { return m_Collider.gameObject; } }
        public Vector3 point { get { return m_Point; } }
        public Vector3 normal { get { return m_Normal; } }
        public Vector3 moveDirection { get { return m_MoveDirection; } }
        public float moveLength { get { return m_MoveLength; } }
    }
}
