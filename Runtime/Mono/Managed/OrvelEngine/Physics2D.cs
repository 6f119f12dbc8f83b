using System;
using System.Runtime.InteropServices;

// The 2D bodies, colliders and joints as scripts see them (their internal
// calls are declared from the native table, Runtime/Physics2D/
// Physics2DBodyBindings.inc), and the 2D physics values native code builds,
// with the field layouts it writes.
namespace OrvelEngine
{
    public enum RigidbodyInterpolation2D
    {
        None = 0,
        Interpolate = 1,
        Extrapolate = 2
    }

    public enum RigidbodySleepMode2D
    {
        NeverSleep = 0,
        StartAwake = 1,
        StartAsleep = 2
    }

    public enum CollisionDetectionMode2D
    {
        Discrete = 0,
        Continuous = 1
    }

    public enum ForceMode2D
    {
        Force = 0,
        Impulse = 1
    }

    [Flags]
    public enum RigidbodyConstraints2D
    {
        None = 0,
        FreezePositionX = 1,
        FreezePositionY = 2,
        FreezeRotation = 4,
        FreezePosition = 3,
        FreezeAll = 7
    }

    public enum ColliderErrorState2D
    {
        None = 0,
        NoShapes = 1,
        RemovedShapes = 2
    }

    public enum JointLimitState2D
    {
        Inactive = 0,
        LowerLimit = 1,
        UpperLimit = 2,
        EqualLimits = 3
    }

    // The joints' value records cross byte for byte: their fields in the
    // native order.
    [StructLayout(LayoutKind.Sequential)]
    public struct JointMotor2D
    {
        float m_MotorSpeed;
        float m_MaximumMotorForce;

        public float motorSpeed { get { return m_MotorSpeed; } set { m_MotorSpeed = value; } }
        public float maxMotorTorque { get { return m_MaximumMotorForce; } set { m_MaximumMotorForce = value; } }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct JointAngleLimits2D
    {
        float m_LowerAngle;
        float m_UpperAngle;

        public float min { get { return m_LowerAngle; } set { m_LowerAngle = value; } }
        public float max { get { return m_UpperAngle; } set { m_UpperAngle = value; } }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct JointTranslationLimits2D
    {
        float m_LowerTranslation;
        float m_UpperTranslation;

        public float min { get { return m_LowerTranslation; } set { m_LowerTranslation = value; } }
        public float max { get { return m_UpperTranslation; } set { m_UpperTranslation = value; } }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct JointSuspension2D
    {
        float m_DampingRatio;
        float m_Frequency;
        float m_Angle;

        public float dampingRatio { get { return m_DampingRatio; } set { m_DampingRatio = value; } }
        public float frequency { get { return m_Frequency; } set { m_Frequency = value; } }
        public float angle { get { return m_Angle; } set { m_Angle = value; } }
    }

    public partial class Rigidbody2D : Component
    {
        public Vector2 position { get { Vector2 v; INTERNAL_get_position(out v); return v; } set { INTERNAL_set_position(ref value); } }
        public Vector2 velocity { get { Vector2 v; INTERNAL_get_velocity(out v); return v; } set { INTERNAL_set_velocity(ref value); } }
        public Vector2 centerOfMass { get { Vector2 v; INTERNAL_get_centerOfMass(out v); return v; } set { INTERNAL_set_centerOfMass(ref value); } }
        public Vector2 worldCenterOfMass { get { Vector2 v; INTERNAL_get_worldCenterOfMass(out v); return v; } }

        public void MovePosition(Vector2 position) { INTERNAL_CALL_MovePosition(this, ref position); }
        public void MoveRotation(float angle) { INTERNAL_CALL_MoveRotation(this, angle); }
        public bool IsTouchingLayers() { return IsTouchingLayers(-1); }

        public void AddForce(Vector2 force) { AddForce(force, ForceMode2D.Force); }
        public void AddForce(Vector2 force, ForceMode2D mode) { INTERNAL_CALL_AddForce(this, ref force, mode); }
        public void AddRelativeForce(Vector2 relativeForce) { AddRelativeForce(relativeForce, ForceMode2D.Force); }
        public void AddRelativeForce(Vector2 relativeForce, ForceMode2D mode) { INTERNAL_CALL_AddRelativeForce(this, ref relativeForce, mode); }
        public void AddForceAtPosition(Vector2 force, Vector2 position) { AddForceAtPosition(force, position, ForceMode2D.Force); }
        public void AddForceAtPosition(Vector2 force, Vector2 position, ForceMode2D mode)
        {
            INTERNAL_CALL_AddForceAtPosition(this, ref force, ref position, mode);
        }
        public void AddTorque(float torque) { AddTorque(torque, ForceMode2D.Force); }

        public Vector2 GetPoint(Vector2 point) { Vector2 v; INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetPoint(this, ref point, out v); return v; }
        public Vector2 GetRelativePoint(Vector2 relativePoint) { Vector2 v; INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativePoint(this, ref relativePoint, out v); return v; }
        public Vector2 GetVector(Vector2 vector) { Vector2 v; INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetVector(this, ref vector, out v); return v; }
        public Vector2 GetRelativeVector(Vector2 relativeVector) { Vector2 v; INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativeVector(this, ref relativeVector, out v); return v; }
        public Vector2 GetPointVelocity(Vector2 point) { Vector2 v; INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetPointVelocity(this, ref point, out v); return v; }
        public Vector2 GetRelativePointVelocity(Vector2 relativePoint) { Vector2 v; INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativePointVelocity(this, ref relativePoint, out v); return v; }
    }

    public partial class Collider2D : Behaviour
    {
        public Vector2 offset { get { Vector2 v; INTERNAL_get_offset(out v); return v; } set { INTERNAL_set_offset(ref value); } }
        public Bounds bounds { get { Bounds b; INTERNAL_get_bounds(out b); return b; } }

        public bool OverlapPoint(Vector2 point) { return INTERNAL_CALL_OverlapPoint(this, ref point); }
        public bool IsTouchingLayers() { return IsTouchingLayers(-1); }
    }

    public sealed partial class CircleCollider2D : Collider2D { }

    public partial class BoxCollider2D : Collider2D
    {
        public Vector2 size { get { Vector2 v; INTERNAL_get_size(out v); return v; } set { INTERNAL_set_size(ref value); } }
    }

    public sealed partial class EdgeCollider2D : Collider2D { }

    public sealed partial class PolygonCollider2D : Collider2D
    {
        public void CreatePrimitive(int sides)
        {
            CreatePrimitive(sides, new Vector2 { x = 1, y = 1 }, new Vector2 { x = 0, y = 0 });
        }
        public void CreatePrimitive(int sides, Vector2 scale) { CreatePrimitive(sides, scale, new Vector2 { x = 0, y = 0 }); }
        public void CreatePrimitive(int sides, Vector2 scale, Vector2 offset)
        {
            INTERNAL_CALL_CreatePrimitive(this, sides, ref scale, ref offset);
        }
    }

    // The material of 2D colliders; what it holds is declared with its own calls.
    public partial class PhysicsMaterial2D : Object { }

    public partial class Joint2D : Behaviour
    {
        public Vector2 GetReactionForce(float timeStep)
        {
            Vector2 v;
            Joint2D_CUSTOM_INTERNAL_GetReactionForce(this, timeStep, out v);
            return v;
        }
        public float GetReactionTorque(float timeStep) { return INTERNAL_CALL_GetReactionTorque(this, timeStep); }
    }

    public partial class AnchoredJoint2D : Joint2D
    {
        public Vector2 anchor { get { Vector2 v; INTERNAL_get_anchor(out v); return v; } set { INTERNAL_set_anchor(ref value); } }
        public Vector2 connectedAnchor
        {
            get { Vector2 v; INTERNAL_get_connectedAnchor(out v); return v; }
            set { INTERNAL_set_connectedAnchor(ref value); }
        }
    }

    public sealed partial class SpringJoint2D : AnchoredJoint2D { }

    public sealed partial class SliderJoint2D : AnchoredJoint2D
    {
        public JointMotor2D motor { get { JointMotor2D m; INTERNAL_get_motor(out m); return m; } set { INTERNAL_set_motor(ref value); } }
        public JointTranslationLimits2D limits
        {
            get { JointTranslationLimits2D l; INTERNAL_get_limits(out l); return l; }
            set { INTERNAL_set_limits(ref value); }
        }
        public float GetMotorForce(float timeStep) { return INTERNAL_CALL_GetMotorForce(this, timeStep); }
    }

    public sealed partial class WheelJoint2D : AnchoredJoint2D
    {
        public JointSuspension2D suspension
        {
            get { JointSuspension2D s; INTERNAL_get_suspension(out s); return s; }
            set { INTERNAL_set_suspension(ref value); }
        }
        public JointMotor2D motor { get { JointMotor2D m; INTERNAL_get_motor(out m); return m; } set { INTERNAL_set_motor(ref value); } }
        public float GetMotorTorque(float timeStep) { return INTERNAL_CALL_GetMotorTorque(this, timeStep); }
    }

    public sealed partial class DistanceJoint2D : AnchoredJoint2D { }

    public sealed partial class FrictionJoint2D : AnchoredJoint2D { }

    public sealed partial class HingeJoint2D : AnchoredJoint2D
    {
        public JointMotor2D motor { get { JointMotor2D m; INTERNAL_get_motor(out m); return m; } set { INTERNAL_set_motor(ref value); } }
        public JointAngleLimits2D limits
        {
            get { JointAngleLimits2D l; INTERNAL_get_limits(out l); return l; }
            set { INTERNAL_set_limits(ref value); }
        }
        public float GetMotorTorque(float timeStep) { return INTERNAL_CALL_GetMotorTorque(this, timeStep); }
    }

    public sealed partial class RelativeJoint2D : Joint2D
    {
        public Vector2 linearOffset
        {
            get { Vector2 v; INTERNAL_get_linearOffset(out v); return v; }
            set { INTERNAL_set_linearOffset(ref value); }
        }
        public Vector2 target { get { Vector2 v; INTERNAL_get_target(out v); return v; } }
    }

    public sealed partial class TargetJoint2D : Joint2D
    {
        public Vector2 anchor { get { Vector2 v; INTERNAL_get_anchor(out v); return v; } set { INTERNAL_set_anchor(ref value); } }
        public Vector2 target { get { Vector2 v; INTERNAL_get_target(out v); return v; } set { INTERNAL_set_target(ref value); } }
    }

    public sealed partial class FixedJoint2D : AnchoredJoint2D { }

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
