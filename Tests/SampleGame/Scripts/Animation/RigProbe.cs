using OrvelEngine;

// On the rig's root, which its Animator plays with "RigController": in
// LateUpdate of frames 10, 20 and 30 of the scene logs "Animation: Frame <n>:
// shoulder <a>, arm <b>", the local z angles of "Shoulder" and "Shoulder/Arm"
// in degrees within (-180, 180] with one decimal; captures frames 10 and 20
// ("frame10", "frame20") and ends the scene on frame 131 (the looping arm
// is where it was on frame 31, two loops on; the other rigs' scripts are done by then).
public class RigProbe : DizoDadurized
{
    Transform m_Shoulder;
    Transform m_Arm;
    int m_StartFrame;

    void Start()
    {
        m_StartFrame = Time.frameCount;
        m_Shoulder = transform.Find("Shoulder");
        m_Arm = transform.Find("Shoulder/Arm");
    }

    static float SignedAngle(float degrees)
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
                      SampleDriver.OneDecimal(SignedAngle(m_Shoulder.localEulerAngles.z)) + ", arm " +
                      SampleDriver.OneDecimal(SignedAngle(m_Arm.localEulerAngles.z)));
            if (frame != 30)
                SampleDriver.CaptureExtra("frame" + frame);
        }
        if (frame == 131)
            SampleDriver.EndScene();
    }
}
