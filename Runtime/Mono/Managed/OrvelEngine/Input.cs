using System;
using System.Runtime.CompilerServices;

// Keys, mouse, text input and the device sensors, as the internal calls serve them.
namespace OrvelEngine
{
    public struct Touch
    {
        public int fingerId;
        public Vector2 position;
        public Vector2 rawPosition;
        public Vector2 positionDelta;
        public float timeDelta;
        public int tapCount;
        public int phase;
        public int type;
        public float pressure;
        public float maximumPossiblePressure;
        public float radius;
        public float radiusVariance;
        public float altitudeAngle;
        public float azimuthAngle;
    }

    public struct AccelerationEvent
    {
        public Vector3 acceleration;
        public float deltaTime;
    }

    public struct LocationInfo
    {
        public double timestamp;
        public float latitude;
        public float longitude;
        public float altitude;
        public float horizontalAccuracy;
        public float verticalAccuracy;
    }

    public sealed partial class Gyroscope
    {
        readonly int m_GyroIndex;
        internal Gyroscope(int index) { m_GyroIndex = index; }
        public Vector3 rotationRate { get { Vector3 v; INTERNAL_CALL_rotationRate_Internal(m_GyroIndex, out v); return v; } }
        public Vector3 rotationRateUnbiased { get { Vector3 v; INTERNAL_CALL_rotationRateUnbiased_Internal(m_GyroIndex, out v); return v; } }
        public Vector3 gravity { get { Vector3 v; INTERNAL_CALL_gravity_Internal(m_GyroIndex, out v); return v; } }
        public Vector3 userAcceleration { get { Vector3 v; INTERNAL_CALL_userAcceleration_Internal(m_GyroIndex, out v); return v; } }
        public Quaternion attitude { get { Quaternion q; INTERNAL_CALL_attitude_Internal(m_GyroIndex, out q); return q; } }
        public bool enabled { get { return getEnabled_Internal(m_GyroIndex); } set { setEnabled_Internal(m_GyroIndex, value); } }
        public float updateInterval { get { return getUpdateInterval_Internal(m_GyroIndex); } set { setUpdateInterval_Internal(m_GyroIndex, value); } }
    }

    public sealed partial class LocationService
    {
    }

    public sealed partial class Compass
    {
        public Vector3 rawVector { get { Vector3 v; INTERNAL_get_rawVector(out v); return v; } }
    }

    public sealed partial class Input
    {
        static Gyroscope s_MainGyro;
        static readonly LocationService s_Location = new LocationService();
        static readonly Compass s_Compass = new Compass();

        public static bool GetKey(int key) { return GetKeyInt(key); }
        public static bool GetKey(string name) { return GetKeyString(name); }
        public static bool GetKeyUp(int key) { return GetKeyUpInt(key); }
        public static bool GetKeyUp(string name) { return GetKeyUpString(name); }
        public static bool GetKeyDown(int key) { return GetKeyDownInt(key); }
        public static bool GetKeyDown(string name) { return GetKeyDownString(name); }
        public static Vector3 mousePosition { get { Vector3 v; INTERNAL_get_mousePosition(out v); return v; } }
        public static Vector2 mouseScrollDelta { get { Vector2 v; INTERNAL_get_mouseScrollDelta(out v); return v; } }
        public static Vector2 compositionCursorPos { get { Vector2 v; INTERNAL_get_compositionCursorPos(out v); return v; } set { INTERNAL_set_compositionCursorPos(ref value); } }
        public static Vector3 acceleration { get { Vector3 v; INTERNAL_get_acceleration(out v); return v; } }
        public static Gyroscope gyro { get { if (s_MainGyro == null) s_MainGyro = new Gyroscope(mainGyroIndex_Internal()); return s_MainGyro; } }
        public static LocationService location { get { return s_Location; } }
        public static Compass compass { get { return s_Compass; } }
    }
}
