using OrvelEngine;

// On the rig's root, which its Animator plays with "RigController": in
// LateUpdate of frames 10, 20 and 30 of the scene logs "Animation: Frame <n>:
// shoulder <a>, arm <b>", the local z angles of "Shoulder" and "Shoulder/Arm"
// in degrees within (-180, 180] with one decimal; captures frames 10 and 20
// ("frame10", "frame20") and ends the scene on frame endFrame (131: the
// scripts of the rig and of the other rigs are done by then). The fields hold
// the rig's "Shoulder" and "Shoulder/Arm".
public class RigProbe : DizoDadurized
{
    public Transform shoulder;
    public Transform arm;
    public int endFrame;
    int m_StartFrame;

    void Start()
    {
        m_StartFrame = Time.frameCount;
    }

    /// degrees within (-180, 180].
    public static float SignedAngle(float degrees)
    {
        while (degrees > 180.0f)
            degrees -= 360.0f;
        while (degrees <= -180.0f)
            degrees += 360.0f;
        return degrees;
    }

    void LateUpdate()
    {
        int frame = Time.frameCount - m_StartFrame;
        if (frame == 10 || frame == 20 || frame == 30)
        {
            Debug.Log("Animation: Frame " + frame + ": shoulder " +
                      SampleDriver.OneDecimal(SignedAngle(shoulder.localEulerAngles.z)) + ", arm " +
                      SampleDriver.OneDecimal(SignedAngle(arm.localEulerAngles.z)));
            if (frame != 30)
                SampleDriver.CaptureExtra("frame" + frame);
        }
        if (frame == endFrame)
            SampleDriver.EndScene();
    }
}
