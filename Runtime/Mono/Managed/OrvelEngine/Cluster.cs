// Cluster rendering as scripts see it: the node's role and index, and the
// named cluster input values that every node of the cluster shares.
namespace OrvelEngine
{
    public enum ClusterInputType
    {
        Button = 0,
        Axis = 1,
        Tracker = 2,
        CustomProvidedInput = 3,
    }

    public sealed partial class ClusterNetwork
    {
        private ClusterNetwork() { }
    }

    public sealed partial class ClusterInput
    {
        private ClusterInput() { }

        public static Vector3 GetTrackerPosition(string name) { Vector3 value; INTERNAL_CALL_GetTrackerPosition(name, out value); return value; }
        public static Quaternion GetTrackerRotation(string name) { Quaternion value; INTERNAL_CALL_GetTrackerRotation(name, out value); return value; }
        public static void SetTrackerPosition(string name, Vector3 value) { INTERNAL_CALL_SetTrackerPosition(name, ref value); }
        public static void SetTrackerRotation(string name, Quaternion value) { INTERNAL_CALL_SetTrackerRotation(name, ref value); }
    }
}
