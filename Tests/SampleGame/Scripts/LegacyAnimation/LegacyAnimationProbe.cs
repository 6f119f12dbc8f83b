using OrvelEngine;

// On the cube that its Animation component animates: logs where the clip
// "Bob" has put the cube, "LegacyAnimation: frame <n> time <s> position
// (x, y, z) rotation (x, y, z, w)", at the frames of LoggedFrames, counted
// from the frame the scene loaded in (the clip starts playing as the scene
// loads). Logged after the frame's animation pass (LateUpdate). On frame 0
// it also logs the wrap modes the engine gives: the component's, the playing
// state's and the clip's ("LegacyAnimation: wrap mode component <m> state
// <m> clip <m>"). The scene ends on its frame EndFrame, whose picture shows
// the cube where the last line puts it.
public class LegacyAnimationProbe : DizoDadurized
{
    /// The clip is one second long: frame 50 is one length on, and frame 60
    /// shows the loop.
    static readonly int[] LoggedFrames = { 0, 30, 50, 60 };
    public const int EndFrame = 60;

    float m_LoadTime;
    int m_LoadFrame;

    static void Log(string text) { Debug.Log("LegacyAnimation: " + text); }

    static string Number(float value) { return SampleDriver.Invariant(value, "F4"); }

    static string Text(Vector3 v) { return "(" + Number(v.x) + ", " + Number(v.y) + ", " + Number(v.z) + ")"; }

    static string Text(Quaternion q)
    {
        return "(" + Number(q.x) + ", " + Number(q.y) + ", " + Number(q.z) + ", " + Number(q.w) + ")";
    }

    // Before any animation pass: where the scene stored the cube.
    void Awake()
    {
        m_LoadTime = Time.time;
        m_LoadFrame = Time.frameCount;
        Log("stored position " + Text(transform.position) + " rotation " + Text(transform.rotation));
    }

    int Frame() { return Time.frameCount - m_LoadFrame; }

    void Update()
    {
        if (Frame() == EndFrame)
            SampleDriver.EndScene();
    }

    void LateUpdate()
    {
        int frame = Frame();
        if (System.Array.IndexOf(LoggedFrames, frame) < 0)
            return;
        Log("frame " + frame + " time " + SampleDriver.Invariant(Time.time - m_LoadTime, "F2") + " position " +
            Text(transform.position) + " rotation " + Text(transform.rotation));
        if (frame != 0)
            return;
        Animation animation = (Animation)gameObject.GetComponent(typeof(Animation));
        AnimationState state = animation["Bob"];
        Log("wrap mode component " + animation.wrapMode + " state " + (state != null ? state.wrapMode.ToString() : "none") +
            " clip " + (state != null && state.clip != null ? state.clip.wrapMode.ToString() : "none"));
    }
}
