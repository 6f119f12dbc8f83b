using OrvelEngine;
using OrvelEngine.Experimental.Director;

// On "BlendRig", whose Animator has no controller: in Start makes a
// controller playable of the stored controller ("RigController") and a mixer, connects the first to
// input 0 of the second at weight 0.5 and plays the mixer on the Animator;
// on frame 16 the weight becomes 1.0. In LateUpdate of frames 10 and 20 logs
// "Animation: Blend <n>: arm <b>", the local z angle of the stored arm
// ("BlendRig/Shoulder/Arm") as RigProbe formats it.
public class RigBlender : DizoDadurized
{
    public RuntimeAnimatorController controller;
    public Transform arm;
    AnimationMixerPlayable m_Mixer;
    int m_StartFrame;

    void Start()
    {
        m_StartFrame = Time.frameCount;
        AnimatorControllerPlayable playable = new AnimatorControllerPlayable(controller);
        m_Mixer = new AnimationMixerPlayable();
        Playable.Connect(playable, m_Mixer, 0, -1);
        m_Mixer.SetInputWeight(0, 0.5f);
        DirectorPlayer player = (DirectorPlayer)gameObject.GetComponent(typeof(DirectorPlayer));
        player.Play(m_Mixer);
    }

    static float SignedAngle(float degrees)
    {
        while (degrees > 180.0f)
            degrees -= 360.0f;
        while (degrees <= -180.0f)
            degrees += 360.0f;
        return degrees;
    }

    void Update()
    {
        if (Time.frameCount - m_StartFrame == 16)
            m_Mixer.SetInputWeight(0, 1.0f);
    }

    void LateUpdate()
    {
        int frame = Time.frameCount - m_StartFrame;
        if (frame == 10 || frame == 20)
            Debug.Log("Animation: Blend " + frame + ": arm " + SampleDriver.OneDecimal(SignedAngle(arm.localEulerAngles.z)));
    }
}
