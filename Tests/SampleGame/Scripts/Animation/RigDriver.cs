using OrvelEngine;

// On "Rig", beside RigProbe: the script-driven parameter. In Update of frame
// liftFrame (30) it sets "Lift" to 1, which takes the controller from "Rest" to "Raise";
// LateUpdate of frames 29 and 30 logs "Animation: Frame <n>: state <name>",
// of frames 40, 50 and 100 "Animation: Frame <n>: shoulder <a>" (the local z
// angle of "Shoulder" in degrees within (-180, 180] with one decimal), and
// frame 100 is captured ("frame100"). The fields hold the rig's "Shoulder"
// and the frame.
public class RigDriver : DizoDadurized
{
    public Transform shoulder;
    public int liftFrame;
    Animator m_Animator;
    int m_StartFrame;

    void Start()
    {
        m_StartFrame = Time.frameCount;
        m_Animator = (Animator)gameObject.GetComponent(typeof(Animator));
    }

    void Update()
    {
        if (Time.frameCount - m_StartFrame == liftFrame)
            m_Animator.SetFloat("Lift", 1);
    }

    void LateUpdate()
    {
        int frame = Time.frameCount - m_StartFrame;
        if (frame == liftFrame - 1 || frame == liftFrame)
        {
            int state = m_Animator.GetCurrentAnimatorStateInfo(0).shortNameHash;
            string name = state == Animator.StringToHash("Rest") ? "Rest" : state == Animator.StringToHash("Raise") ? "Raise" : "none";
            Debug.Log("Animation: Frame " + frame + ": state " + name);
        }
        if (frame == 40 || frame == 50 || frame == 100)
            Debug.Log("Animation: Frame " + frame + ": shoulder " + SampleDriver.OneDecimal(RigProbe.SignedAngle(shoulder.localEulerAngles.z)));
        if (frame == 100)
            SampleDriver.CaptureExtra("frame100");
    }
}
