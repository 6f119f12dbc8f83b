using System;
using System.Runtime.CompilerServices;

// The value types and curves of the engine's math, as the internal calls serve them.
namespace OrvelEngine
{
    public partial struct Vector3
    {
        public float x, y, z;
        public Vector3(float x, float y, float z) { this.x = x; this.y = y; this.z = z; }

        public static Vector3 Slerp(Vector3 a, Vector3 b, float t) { Vector3 v; INTERNAL_CALL_Slerp(ref a, ref b, t, out v); return v; }
        public static void OrthoNormalize(ref Vector3 a, ref Vector3 b) { INTERNAL_CALL_Internal_OrthoNormalize2(ref a, ref b); }
    }

    public partial struct Quaternion
    {
        public float x, y, z, w;
        public Quaternion(float x, float y, float z, float w) { this.x = x; this.y = y; this.z = z; this.w = w; }
        /// No rotation.
        public static Quaternion identity { get { return new Quaternion(0.0f, 0.0f, 0.0f, 1.0f); } }

        public static Quaternion AngleAxis(float angle, Vector3 axis) { Quaternion q; INTERNAL_CALL_AngleAxis(angle, ref axis, out q); return q; }
        public static Quaternion LookRotation(Vector3 forward, Vector3 upwards) { Quaternion q; INTERNAL_CALL_LookRotation(ref forward, ref upwards, out q); return q; }
        public static Quaternion Lerp(Quaternion a, Quaternion b, float t) { Quaternion q; INTERNAL_CALL_Lerp(ref a, ref b, t, out q); return q; }
        public static Quaternion Inverse(Quaternion rotation) { Quaternion q; INTERNAL_CALL_Inverse(ref rotation, out q); return q; }
    }

    public partial struct Matrix4x4
    {
        public float m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33;

        public static Matrix4x4 Inverse(Matrix4x4 m) { Matrix4x4 r; INTERNAL_CALL_Inverse(ref m, out r); return r; }
        public static bool Invert(Matrix4x4 m, out Matrix4x4 result) { return INTERNAL_CALL_Invert(ref m, out result); }
    }

    public struct Ray
    {
        public Vector3 m_Origin, m_Direction;
    }

    public partial struct Bounds
    {
        public Vector3 m_Center, m_Extents;

        public Vector3 center { get { return m_Center; } set { m_Center = value; } }
        public Vector3 extents { get { return m_Extents; } set { m_Extents = value; } }
        public Vector3 min
        {
            get { return new Vector3(m_Center.x - m_Extents.x, m_Center.y - m_Extents.y, m_Center.z - m_Extents.z); }
        }
        public Vector3 max
        {
            get { return new Vector3(m_Center.x + m_Extents.x, m_Center.y + m_Extents.y, m_Center.z + m_Extents.z); }
        }
        public bool Contains(Vector3 point) { return INTERNAL_CALL_Internal_Contains(ref this, ref point); }
    }

    public partial struct Mathf
    {
    }

    public struct Keyframe
    {
        public float m_Time, m_Value, m_InTangent, m_OutTangent;
        public Keyframe(float time, float value) { m_Time = time; m_Value = value; m_InTangent = 0; m_OutTangent = 0; }
        public float time { get { return m_Time; } }
        public float value { get { return m_Value; } }
    }

    public sealed partial class AnimationCurve
    {
        internal IntPtr m_Ptr;

        ~AnimationCurve() { Cleanup(); }
        public Keyframe[] keys { get { return GetKeys(); } set { SetKeys(value); } }
        public int AddKey(Keyframe key) { return INTERNAL_CALL_AddKey_Internal(this, ref key); }
        public int MoveKey(int index, Keyframe key) { return INTERNAL_CALL_MoveKey(this, index, ref key); }
        public Keyframe this[int index] { get { Keyframe k; INTERNAL_CALL_GetKey_Internal(this, index, out k); return k; } }
        public AnimationCurve(params Keyframe[] keys) { Init(keys); }
        public AnimationCurve() { Init(null); }
        public void DropNative() { m_Ptr = IntPtr.Zero; }
    }
}
