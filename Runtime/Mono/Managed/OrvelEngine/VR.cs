using System;
using System.Runtime.CompilerServices;

// VR for scripts: the device's settings, what the device is, and the tracked
// poses of the head and eyes.
namespace OrvelEngine.VR
{
    public enum VRDeviceType
    {
        None = 0,
        Stereo = 1,
        Split = 2,
        Oculus = 3,
        PlayStationVR = 4,
        HoloLens = 5
    }

    public enum VRNode
    {
        LeftEye = 0,
        RightEye = 1,
        CenterEye = 2,
        Head = 3
    }

    public sealed partial class VRSettings
    {
    }

    public sealed partial class VRDevice
    {
    }

    public sealed partial class InputTracking
    {
        public static Vector3 GetLocalPosition(VRNode node)
        {
            Vector3 value;
            INTERNAL_CALL_GetLocalPosition(node, out value);
            return value;
        }

        public static Quaternion GetLocalRotation(VRNode node)
        {
            Quaternion value;
            INTERNAL_CALL_GetLocalRotation(node, out value);
            return value;
        }
    }
}
