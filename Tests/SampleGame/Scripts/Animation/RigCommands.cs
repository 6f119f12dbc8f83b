using OrvelEngine;

// On "PlayRig", whose Animator plays "RigController": drives it through the
// Animator's script calls and logs what it answers, "Animation: Commands
// <n>: ...". Frame 5 sets "Lift" to 0.4 (below the transition's threshold)
// and a parameter the controller lacks; frame 10 plays "Raise"; frames 20 and
// 30 log the shoulder's local z angle; frame 31 fires the trigger "Drop"
// (back to "Rest", the trigger consumed); frame 40 cross-fades to "Raise"
// over half a second, frame 42 is inside that transition and frame 90 after it.
// The field holds the rig's "Shoulder".
public class RigCommands : DizoDadurized
{
    public Transform shoulder;
    Animator m_Animator;
    int m_StartFrame;

    void Start()
    {
        m_StartFrame = Time.frameCount;
        m_Animator = (Animator)gameObject.GetComponent(typeof(Animator));
    }

    static void Log(int frame, string text) { Debug.Log("Animation: Commands " + frame + ": " + text); }

    string StateName(AnimatorStateInfo state)
    {
        if (state.shortNameHash == Animator.StringToHash("Rest"))
            return "Rest";
        if (state.shortNameHash == Animator.StringToHash("Raise"))
            return "Raise";
        return "none";
    }

    int Frame() { return Time.frameCount - m_StartFrame; }

    void Update()
    {
        int frame = Frame();
        if (frame == 5)
        {
            m_Animator.SetFloat("Lift", 0.4f);
            m_Animator.SetFloat("Missing", 1f);
        }
        else if (frame == 10)
            m_Animator.Play("Raise");
        else if (frame == 31)
            m_Animator.SetTrigger("Drop");
        else if (frame == 40)
            m_Animator.CrossFade("Raise", 0.5f);
    }

    void LateUpdate()
    {
        int frame = Frame();
        if (frame == 5)
            Log(frame, "Lift " + SampleDriver.OneDecimal(m_Animator.GetFloat("Lift")) + ", Missing " +
                       SampleDriver.OneDecimal(m_Animator.GetFloat("Missing")));
        else if (frame == 10)
            Log(frame, "state " + StateName(m_Animator.GetCurrentAnimatorStateInfo(0)));
        else if (frame == 20 || frame == 30)
            Log(frame, "shoulder " + SampleDriver.OneDecimal(RigProbe.SignedAngle(shoulder.localEulerAngles.z)));
        else if (frame == 31)
            Log(frame, "state " + StateName(m_Animator.GetCurrentAnimatorStateInfo(0)) + ", Drop " + m_Animator.GetBool("Drop"));
        else if (frame == 42)
            Log(frame, "in transition " + m_Animator.IsInTransition(0) + ", next " +
                       StateName(m_Animator.GetNextAnimatorStateInfo(0)));
        else if (frame == 90)
            Log(frame, "state " + StateName(m_Animator.GetCurrentAnimatorStateInfo(0)) + ", in transition " +
                       m_Animator.IsInTransition(0));
    }
}
