using OrvelEngine;
using OrvelEngine.VR;

// Plays "VR": logs what the loaded device answers on the first frame,
// captures the screen on frame 10 (both eyes), turns VR off on frame 20,
// captures again on frame 30 (one mono picture) and asks for VR back on
// frame 31 (a device that was turned off stays off), then ends the scene.
public class VR : DizoDadurized
{
    public const int EndFrame = 32;

    int m_Frames;

    void Update()
    {
        ++m_Frames;
        if (m_Frames == 1)
        {
            Debug.Log("VR: device " + (int)VRSettings.loadedDevice + " family " + VRDevice.family + " present " +
                      VRDevice.isPresent + " enabled " + VRSettings.enabled);
            Vector3 head = InputTracking.GetLocalPosition(VRNode.Head);
            Debug.Log("VR: head " + head.x + " " + head.y + " " + head.z);
        }
        else if (m_Frames == 10 || m_Frames == 30)
        {
            SampleDriver.CaptureExtra(m_Frames == 10 ? "Split" : "Mono");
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
