using System;
using OrvelEngine;

// Managed writers of a transform's values, each building the value where it
// sets it, as scripts do.
namespace TransformValueCalls
{
    public static class Calls
    {
        public static string Try(Action call)
        {
            try { call(); return "set"; }
            catch (Exception e) { return e.GetType().Name + ": " + e.Message; }
        }

        public static void Turn(Transform transform, float y) { transform.localEulerAngles = new Vector3(0.0f, y, 0.0f); }
        public static void Place(Transform transform, float x, float y, float z) { transform.localPosition = new Vector3(x, y, z); }
        public static void PlaceInWorld(Transform transform, float x, float y, float z) { transform.position = new Vector3(x, y, z); }
        public static void Scale(Transform transform, float x, float y, float z) { transform.localScale = new Vector3(x, y, z); }
        public static void Orient(Transform transform, float x, float y, float z, float w) { transform.localRotation = new Quaternion(x, y, z, w); }
        public static void OrientInWorld(Transform transform, float x, float y, float z, float w) { transform.rotation = new Quaternion(x, y, z, w); }

        public static Vector3 NewVector(float x, float y, float z) { return new Vector3(x, y, z); }
        public static Quaternion NewQuaternion(float x, float y, float z, float w) { return new Quaternion(x, y, z, w); }

        public static string TryTurn(Transform transform) { return Try(() => transform.localEulerAngles = new Vector3(0.0f, 30.0f, 0.0f)); }
        public static string TryPlace(Transform transform) { return Try(() => transform.localPosition = new Vector3(1.0f, 2.0f, 3.0f)); }
        public static string TryOrient(Transform transform) { return Try(() => transform.rotation = new Quaternion(0.0f, 0.0f, 0.0f, 1.0f)); }
    }
}
