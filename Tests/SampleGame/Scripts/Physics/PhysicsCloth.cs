using OrvelEngine;

// The flag: logs the bottom of its renderer's bounds on frames 1 and 150, and
// takes the extra picture on frame 1, while it still lies flat. In batch mode
// renderers are seen only by captures, and a cloth renderer is skinned and
// takes its cloth's bounds only in the frame after it was seen: further
// pictures on frame 148 and on the last frames before the scene ends (the
// watcher ends it in the fixed step it counts as its last) keep the renderer
// up to date for the line and for the scene's last picture.
public class PhysicsCloth : DizoDadurized
{
    static readonly int[] s_LoggedFrames = { 1, 150 };
    const int SeenBeforeLine = 148;
    const int SeenBeforeEnd = 3;
    int m_Frames;

    void Update()
    {
        ++m_Frames;
        if (m_Frames == 1)
            SampleDriver.CaptureExtra("flag");
        else if (m_Frames == SeenBeforeLine)
            SampleDriver.CaptureExtra("flag-" + m_Frames);
        else if (PhysicsWatch.Steps >= PhysicsWatch.LastStep - SeenBeforeEnd && PhysicsWatch.Steps < PhysicsWatch.LastStep)
            SampleDriver.CaptureExtra("flag-step-" + PhysicsWatch.Steps);
        if (System.Array.IndexOf(s_LoggedFrames, m_Frames) < 0)
            return;
        Bounds bounds = ((Renderer)gameObject.GetComponent(typeof(Renderer))).bounds;
        float bottom = bounds.m_Center.y - bounds.m_Extents.y;
        Debug.Log("Physics: Cloth bottom " + SampleDriver.Invariant(bottom, "F1") + " on frame " + m_Frames);
    }
}
