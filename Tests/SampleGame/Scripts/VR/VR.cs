using OrvelEngine;
using OrvelEngine.VR;

// Plays "VR": logs what the loaded device answers on the first frame, turns
// VR off on frame 20 and asks for it back on frame 31 (a device that was
// turned off stays off), then ends the scene.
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
