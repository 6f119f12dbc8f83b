using OrvelEngine;

// The flag: logs the bottom of its renderer's bounds on frames 1 and 150, and
// takes the extra picture on frame 1, while it still lies flat. On frame 60
// it starts a wind along +z (the cloth's external acceleration) and logs its
// particle count and the far end of its renderer's bounds along z then and on
// frame 150. In batch mode renderers are seen only by captures, and a cloth
// renderer is skinned and takes its cloth's bounds only in the frame after it
// was seen: further pictures on frames 58 and 148 and on the last frames
// before the scene ends (the watcher ends it in the fixed step it counts as
// its last) keep the renderer up to date for the lines and for the scene's
// last picture, and the camera renders in the frame before each of them, so
// that each picture shows the flag where the cloth has it then.
public class PhysicsCloth : DizoDadurized
{
    static readonly int[] s_LoggedFrames = { 1, 150 };
    static readonly int[] s_WindFrames = { 60, 150 };
    const int WindFrom = 60;
    static readonly Vector3 s_Wind = new Vector3(0.0f, 0.0f, 3.0f);
    const int SeenBeforeLine = 2;
    const int SeenBeforeEnd = 3;
    int m_Frames;
    /// The scene's camera, which renders in the frame before each picture.
    public Camera view;

    /// Whether the frame after this one takes a picture of the flag.
    bool PictureNext()
    {
        return System.Array.IndexOf(s_WindFrames, m_Frames + 1 + SeenBeforeLine) >= 0 ||
               PhysicsWatch.Steps + 1 == PhysicsWatch.LastStep - SeenBeforeEnd;
    }

    void Update()
    {
        ++m_Frames;
        if (PictureNext())
            view.Render();
        if (m_Frames == 1)
            SampleDriver.CaptureExtra("flag");
        else if (System.Array.IndexOf(s_WindFrames, m_Frames + SeenBeforeLine) >= 0)
            SampleDriver.CaptureExtra("flag-" + m_Frames);
        else if (PhysicsWatch.Steps >= PhysicsWatch.LastStep - SeenBeforeEnd && PhysicsWatch.Steps < PhysicsWatch.LastStep)
            SampleDriver.CaptureExtra("flag-step-" + PhysicsWatch.Steps);
        if (System.Array.IndexOf(s_WindFrames, m_Frames) >= 0)
            LogWind(RendererBounds());
        if (System.Array.IndexOf(s_LoggedFrames, m_Frames) < 0)
            return;
        Bounds bounds = RendererBounds();
        float bottom = bounds.m_Center.y - bounds.m_Extents.y;
        Debug.Log("Physics: Cloth bottom " + SampleDriver.Invariant(bottom, "F1") + " on frame " + m_Frames);
    }

    Bounds RendererBounds()
    {
        return ((Renderer)gameObject.GetComponent(typeof(Renderer))).bounds;
    }

    void LogWind(Bounds bounds)
    {
        Cloth cloth = (Cloth)gameObject.GetComponent(typeof(Cloth));
        if (m_Frames == WindFrom)
            cloth.externalAcceleration = s_Wind;
        Debug.Log("Physics: Cloth particles " + cloth.vertices.Length + " on frame " + m_Frames);
        float farZ = bounds.m_Center.z + bounds.m_Extents.z;
        Debug.Log("Physics: Cloth bounds max z " + SampleDriver.Invariant(farZ, "F2") + " on frame " + m_Frames);
    }
}
