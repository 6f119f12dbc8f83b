using System.Globalization;
using OrvelEngine;

// On "RecordRig", whose Animator plays "RigController": in Start builds two
// generic avatars of the rig at run time (the second with a root motion bone
// the rig lacks, which fails) and counts the controller's clips; records the
// Animator from frame 2 (the Animator is initialised by frame 1's evaluation),
// logs the arm's local z angle on frame 20, and on frame 31 stops recording,
// starts playback and puts the playback time 0.2 s before the recording's
// end, where frame 20 was, and logs the recorder's times and the arm. The
// field holds the rig's "Shoulder/Arm".
public class RigRecorder : DizoDadurized
{
    public Transform arm;
    Animator m_Animator;
    int m_StartFrame;

    static void Log(string text) { Debug.Log("Animation: " + text); }

    static float SignedAngle(float degrees)
    {
        while (degrees > 180.0f)
            degrees -= 360.0f;
        while (degrees <= -180.0f)
            degrees += 360.0f;
        return degrees;
    }

    static string Seconds(float value) { return value.ToString("F3", CultureInfo.InvariantCulture); }

    string ArmAngle() { return SampleDriver.OneDecimal(SignedAngle(arm.localEulerAngles.z)); }

    void Start()
    {
        m_StartFrame = Time.frameCount;
        m_Animator = (Animator)gameObject.GetComponent(typeof(Animator));
        Avatar built = AvatarBuilder.BuildGenericAvatar(gameObject, "");
        Log("Built avatar: valid " + built.isValid);
        Avatar broken = AvatarBuilder.BuildGenericAvatar(gameObject, "NoSuchBone");
        Log("Built avatar: valid " + broken.isValid);
        Log("Controller clips: " + m_Animator.runtimeAnimatorController.animationClips.Length);
    }

    int Frame() { return Time.frameCount - m_StartFrame; }

    void Update()
    {
        int frame = Frame();
        if (frame == 2)
            m_Animator.StartRecording(0);
        if (frame == 31)
        {
            m_Animator.StopRecording();
            m_Animator.StartPlayback();
            m_Animator.playbackTime = m_Animator.recorderStopTime - 0.2f;
        }
    }

    void LateUpdate()
    {
        int frame = Frame();
        if (frame == 20)
            Log("Record 20: arm " + ArmAngle());
        if (frame == 31)
            Log("Playback: start " + Seconds(m_Animator.recorderStartTime) + ", stop " +
                Seconds(m_Animator.recorderStopTime) + ", arm " + ArmAngle());
    }
}
