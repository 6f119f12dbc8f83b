using OrvelEngine;
using OrvelEngine.VR;

// Plays "VR": logs what the loaded device answers on the first frame.
// With the headset device it logs the tracked head and the camera it drives
// on frames 10, 20 and 30 and captures the screen on frame 30. With any other
// device it captures the screen on frame 10 ("Split": both eyes), turns VR
// off on frame 20, captures again on frame 30 ("Mono": one mono picture) and
// asks for VR back on frame 31 (a device that was turned off stays off). Then
// it ends the scene. Without a device (the tour) every picture is mono: the
// one of frame 10 is "Mono", the one of frame 30, after VR was turned off,
// "Mono-Off".
public class VR : DizoDadurized
{
    public const int EndFrame = 32;

    int m_Frames;

    static string Number(float value)
    {
        return SampleDriver.Invariant(value, "0.#####");
    }

    void Update()
    {
        ++m_Frames;
        bool headset = VRSettings.loadedDevice == VRDeviceType.Oculus;
        if (m_Frames == 1)
        {
            if (headset)
            {
                Debug.Log("VR: device " + (int)VRSettings.loadedDevice + " family " + VRDevice.family + " present " +
                          VRDevice.isPresent + " model " + VRDevice.model);
            }
            else
            {
                Debug.Log("VR: device " + (int)VRSettings.loadedDevice + " family " + VRDevice.family + " present " +
                          VRDevice.isPresent + " enabled " + VRSettings.enabled);
                Vector3 head = InputTracking.GetLocalPosition(VRNode.Head);
                Debug.Log("VR: head " + head.x + " " + head.y + " " + head.z);
            }
        }
        else if (headset)
        {
            if (m_Frames == 10 || m_Frames == 20 || m_Frames == 30)
            {
                Vector3 head = InputTracking.GetLocalPosition(VRNode.Head);
                Quaternion turn = InputTracking.GetLocalRotation(VRNode.Head);
                Debug.Log("VR: head " + m_Frames + " " + Number(head.x) + " " + Number(head.y) + " " + Number(head.z) +
                          " " + Number(turn.x) + " " + Number(turn.y) + " " + Number(turn.z) + " " + Number(turn.w));
                Vector3 camera = GameObject.Find("VR Camera").transform.localPosition;
                Debug.Log("VR: camera " + m_Frames + " " + Number(camera.x) + " " + Number(camera.y) + " " +
                          Number(camera.z));
            }
            if (m_Frames == 30)
                SampleDriver.CaptureExtra("Headset");
            else if (m_Frames == EndFrame)
                SampleDriver.EndScene();
        }
        else if (m_Frames == 10 || m_Frames == 30)
        {
            bool device = VRSettings.loadedDevice != VRDeviceType.None;
            SampleDriver.CaptureExtra(m_Frames == 10 ? (device ? "Split" : "Mono") : (device ? "Mono" : "Mono-Off"));
        }
        else if (m_Frames == 20)
        {
            VRSettings.enabled = false;
            Debug.Log("VR: enabled " + VRSettings.enabled);
        }
        else if (m_Frames == 31)
        {
            VRSettings.enabled = true;
            Debug.Log("VR: enabled " + VRSettings.enabled);
        }
        else if (m_Frames == EndFrame)
        {
            SampleDriver.EndScene();
        }
    }
}
