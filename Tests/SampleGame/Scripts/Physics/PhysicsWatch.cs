using OrvelEngine;

// Watches the stack fixed step by fixed step: logs where the boxes and the
// ball are after 0, 50, 100 and 300 steps, then each box's collision counts
// and the trigger's, and ends the scene. The field holds the ball.
public class PhysicsWatch : DizoDadurized
{
    public Transform ball;
    public const int LastStep = 300;
    static readonly int[] s_LoggedSteps = { 0, 50, 100, LastStep };

    /// Fixed steps the physics has taken since the scene started.
    public static int Steps;

    int m_FixedUpdates;
    bool m_Done;

    static void Log(string text) { Debug.Log("Physics: " + text); }

    static string Text(Vector3 v)
    {
        return "(" + SampleDriver.Invariant(v.x, "F2") + ", " + SampleDriver.Invariant(v.y, "F2") + ", " +
               SampleDriver.Invariant(v.z, "F2") + ")";
    }

    void Awake() { Steps = 0; }

    // The behaviours' fixed updates come before the step of physics: the
    // steps taken so far are the calls before this one.
    void FixedUpdate()
    {
        if (m_Done)
            return;
        Steps = m_FixedUpdates++;
        foreach (int step in s_LoggedSteps)
            if (step == Steps)
                LogPositions();
        if (Steps < LastStep)
            return;
        m_Done = true;
        for (int i = 1; i <= PhysicsBox.Count; ++i)
        {
            PhysicsBox box = PhysicsBox.Get(i);
            Log("Box " + i + " collisions enter " + box.enters + " exit " + box.exits + ", first touched " + box.firstContact);
        }
        Log("trigger entered " + PhysicsTrigger.enters + " times, left " + PhysicsTrigger.exits + " times");
        Log("done after " + Steps + " fixed steps");
        SampleDriver.EndScene();
    }

    void LogPositions()
    {
        for (int i = 1; i <= PhysicsBox.Count; ++i)
            Log("step " + Steps + " Box " + i + " at " + Text(PhysicsBox.Get(i).transform.position));
        Log("step " + Steps + " Ball at " + (ball != null ? Text(ball.position) : "nowhere"));
    }
}
