using System;
using System.Runtime.InteropServices;

namespace OrvelEngine
{
    // The 3D joint components and the records they pass to and from native
    // code, laid out as native code copies them.

    /// A motor: target velocity (degrees per second), maximum force, free spin.
    [StructLayout(LayoutKind.Sequential)]
    public struct JointMotor
    {
        private float m_TargetVelocity;
        private float m_Force;
        private int m_FreeSpin;

        public float targetVelocity { get { return m_TargetVelocity; } set { m_TargetVelocity = value; } }
        public float force { get { return m_Force; } set { m_Force = value; } }
        public bool freeSpin { get { return m_FreeSpin != 0; } set { m_FreeSpin = value ? 1 : 0; } }
    }

    /// Angle limits in degrees.
    [StructLayout(LayoutKind.Sequential)]
    public struct JointLimits
    {
        private float m_Min;
        private float m_Max;
        private float m_Bounciness;
        private float m_BounceMinVelocity;
        private float m_ContactDistance;

        public float min { get { return m_Min; } set { m_Min = value; } }
        public float max { get { return m_Max; } set { m_Max = value; } }
        public float bounciness { get { return m_Bounciness; } set { m_Bounciness = value; } }
        public float bounceMinVelocity { get { return m_BounceMinVelocity; } set { m_BounceMinVelocity = value; } }
        public float contactDistance { get { return m_ContactDistance; } set { m_ContactDistance = value; } }
    }

    /// A spring towards a target position (degrees for the hinge).
    [StructLayout(LayoutKind.Sequential)]
    public struct JointSpring
    {
        public float spring;
        public float damper;
        public float targetPosition;
    }

    /// A limit with its bounce and the distance inside it at which it acts.
    [StructLayout(LayoutKind.Sequential)]
    public struct SoftJointLimit
    {
        private float m_Limit;
        private float m_Bounciness;
        private float m_ContactDistance;

        public float limit { get { return m_Limit; } set { m_Limit = value; } }
        public float bounciness { get { return m_Bounciness; } set { m_Bounciness = value; } }
        public float contactDistance { get { return m_ContactDistance; } set { m_ContactDistance = value; } }
    }

    /// The spring of a soft limit.
    [StructLayout(LayoutKind.Sequential)]
    public struct SoftJointLimitSpring
    {
        private float m_Spring;
        private float m_Damper;

        public float spring { get { return m_Spring; } set { m_Spring = value; } }
        public float damper { get { return m_Damper; } set { m_Damper = value; } }
    }

    /// A drive: position spring and damper and the largest force.
    [StructLayout(LayoutKind.Sequential)]
    public struct JointDrive
    {
        private float m_PositionSpring;
        private float m_PositionDamper;
        private float m_MaximumForce;

        public float positionSpring { get { return m_PositionSpring; } set { m_PositionSpring = value; } }
        public float positionDamper { get { return m_PositionDamper; } set { m_PositionDamper = value; } }
        public float maximumForce { get { return m_MaximumForce; } set { m_MaximumForce = value; } }
    }

    /// How one axis of a configurable joint may move.
    public enum ConfigurableJointMotion
    {
        Locked = 0,
        Limited = 1,
        Free = 2
    }

    /// Which drives turn a configurable joint: twist and swing, or slerp.
    public enum RotationDriveMode
    {
        XYAndZ = 0,
        Slerp = 1
    }

    /// Whether a configurable joint projects the bodies back when they drift.
    public enum JointProjectionMode
    {
        None = 0,
        PositionAndRotation = 1,
        PositionOnly = 2
    }

    public partial class Joint : Component
    {
        public Vector3 axis { get { Vector3 v; INTERNAL_get_axis(out v); return v; } set { INTERNAL_set_axis(ref value); } }
        public Vector3 anchor { get { Vector3 v; INTERNAL_get_anchor(out v); return v; } set { INTERNAL_set_anchor(ref value); } }
        public Vector3 connectedAnchor
        {
            get { Vector3 v; INTERNAL_get_connectedAnchor(out v); return v; }
            set { INTERNAL_set_connectedAnchor(ref value); }
        }
    }

    public partial class HingeJoint : Joint
    {
        public JointMotor motor { get { JointMotor m; INTERNAL_get_motor(out m); return m; } set { INTERNAL_set_motor(ref value); } }
        public JointLimits limits { get { JointLimits l; INTERNAL_get_limits(out l); return l; } set { INTERNAL_set_limits(ref value); } }
        public JointSpring spring { get { JointSpring s; INTERNAL_get_spring(out s); return s; } set { INTERNAL_set_spring(ref value); } }
    }

    public class FixedJoint : Joint { }

    public partial class SpringJoint : Joint { }

    public partial class CharacterJoint : Joint
    {
        public Vector3 swingAxis { get { Vector3 v; INTERNAL_get_swingAxis(out v); return v; } set { INTERNAL_set_swingAxis(ref value); } }
        public SoftJointLimitSpring twistLimitSpring
        {
            get { SoftJointLimitSpring s; INTERNAL_get_twistLimitSpring(out s); return s; }
            set { INTERNAL_set_twistLimitSpring(ref value); }
        }
        public SoftJointLimitSpring swingLimitSpring
        {
            get { SoftJointLimitSpring s; INTERNAL_get_swingLimitSpring(out s); return s; }
            set { INTERNAL_set_swingLimitSpring(ref value); }
        }
        public SoftJointLimit lowTwistLimit
        {
            get { SoftJointLimit l; INTERNAL_get_lowTwistLimit(out l); return l; }
            set { INTERNAL_set_lowTwistLimit(ref value); }
        }
        public SoftJointLimit highTwistLimit
        {
            get { SoftJointLimit l; INTERNAL_get_highTwistLimit(out l); return l; }
            set { INTERNAL_set_highTwistLimit(ref value); }
        }
        public SoftJointLimit swing1Limit
        {
            get { SoftJointLimit l; INTERNAL_get_swing1Limit(out l); return l; }
            set { INTERNAL_set_swing1Limit(ref value); }
        }
        public SoftJointLimit swing2Limit
        {
            get { SoftJointLimit l; INTERNAL_get_swing2Limit(out l); return l; }
            set { INTERNAL_set_swing2Limit(ref value); }
        }
    }

    public partial class ConfigurableJoint : Joint
    {
        public Vector3 secondaryAxis
        {
            get { Vector3 v; INTERNAL_get_secondaryAxis(out v); return v; }
            set { INTERNAL_set_secondaryAxis(ref value); }
        }
        public SoftJointLimitSpring linearLimitSpring
        {
            get { SoftJointLimitSpring s; INTERNAL_get_linearLimitSpring(out s); return s; }
            set { INTERNAL_set_linearLimitSpring(ref value); }
        }
        public SoftJointLimitSpring angularXLimitSpring
        {
            get { SoftJointLimitSpring s; INTERNAL_get_angularXLimitSpring(out s); return s; }
            set { INTERNAL_set_angularXLimitSpring(ref value); }
        }
        public SoftJointLimitSpring angularYZLimitSpring
        {
            get { SoftJointLimitSpring s; INTERNAL_get_angularYZLimitSpring(out s); return s; }
            set { INTERNAL_set_angularYZLimitSpring(ref value); }
        }
        public SoftJointLimit linearLimit
        {
            get { SoftJointLimit l; INTERNAL_get_linearLimit(out l); return l; }
            set { INTERNAL_set_linearLimit(ref value); }
        }
        public SoftJointLimit lowAngularXLimit
        {
            get { SoftJointLimit l; INTERNAL_get_lowAngularXLimit(out l); return l; }
            set { INTERNAL_set_lowAngularXLimit(ref value); }
        }
        public SoftJointLimit highAngularXLimit
        {
            get { SoftJointLimit l; INTERNAL_get_highAngularXLimit(out l); return l; }
            set { INTERNAL_set_highAngularXLimit(ref value); }
        }
        public SoftJointLimit angularYLimit
        {
            get { SoftJointLimit l; INTERNAL_get_angularYLimit(out l); return l; }
            set { INTERNAL_set_angularYLimit(ref value); }
        }
        public SoftJointLimit angularZLimit
        {
            get { SoftJointLimit l; INTERNAL_get_angularZLimit(out l); return l; }
            set { INTERNAL_set_angularZLimit(ref value); }
        }
        public Vector3 targetPosition
        {
            get { Vector3 v; INTERNAL_get_targetPosition(out v); return v; }
            set { INTERNAL_set_targetPosition(ref value); }
        }
        public Vector3 targetVelocity
        {
            get { Vector3 v; INTERNAL_get_targetVelocity(out v); return v; }
            set { INTERNAL_set_targetVelocity(ref value); }
        }
        public JointDrive xDrive { get { JointDrive d; INTERNAL_get_xDrive(out d); return d; } set { INTERNAL_set_xDrive(ref value); } }
        public JointDrive yDrive { get { JointDrive d; INTERNAL_get_yDrive(out d); return d; } set { INTERNAL_set_yDrive(ref value); } }
        public JointDrive zDrive { get { JointDrive d; INTERNAL_get_zDrive(out d); return d; } set { INTERNAL_set_zDrive(ref value); } }
        public Quaternion targetRotation
        {
            get { Quaternion q; INTERNAL_get_targetRotation(out q); return q; }
            set { INTERNAL_set_targetRotation(ref value); }
        }
        public Vector3 targetAngularVelocity
        {
            get { Vector3 v; INTERNAL_get_targetAngularVelocity(out v); return v; }
            set { INTERNAL_set_targetAngularVelocity(ref value); }
        }
        public JointDrive angularXDrive
        {
            get { JointDrive d; INTERNAL_get_angularXDrive(out d); return d; }
            set { INTERNAL_set_angularXDrive(ref value); }
        }
        public JointDrive angularYZDrive
        {
            get { JointDrive d; INTERNAL_get_angularYZDrive(out d); return d; }
            set { INTERNAL_set_angularYZDrive(ref value); }
        }
        public JointDrive slerpDrive
        {
            get { JointDrive d; INTERNAL_get_slerpDrive(out d); return d; }
            set { INTERNAL_set_slerpDrive(ref value); }
        }
    }
}
