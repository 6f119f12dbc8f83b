using OrvelEngine;

// On the camera of "Flares": renders the camera on each of the first five
// frames (in batch mode the cameras draw only for captures, and only renders
// advance the flares' visibility), logs at frame 5
// "Flares: projector material queue <q> flare brightness <b> fade <f>" from
// the projector's material and the lens flare "Sun", has the first picture
// ("flares") taken at frame 6, switches the lens flare off at frame 7 and
// ends the scene at frame 12, whose picture shows neither flare element.
public class FlareProbe : DizoDadurized
{
    public const int RenderedFrames = 5;
    public const int LogFrame = 5;
    public const int FlaresPicture = 6;
    public const int FlareOff = 7;
    public const int LastFrame = 12;

    int m_LoadFrame;
    Camera m_Camera;
    Projector m_Projector;
    LensFlare m_Sun;

    static void Log(string text) { Debug.Log("Flares: " + text); }

    void Awake()
    {
        m_LoadFrame = Time.frameCount;
        m_Camera = (Camera)gameObject.GetComponent(typeof(Camera));
        GameObject projector = GameObject.Find("Projector");
        m_Projector = projector != null ? (Projector)projector.GetComponent(typeof(Projector)) : null;
        GameObject sun = GameObject.Find("Sun");
        m_Sun = sun != null ? (LensFlare)sun.GetComponent(typeof(LensFlare)) : null;
    }

    int Frame() { return Time.frameCount - m_LoadFrame; }

    void Update()
    {
        if (m_Camera == null || m_Projector == null || m_Sun == null)
        {
            Log("missing " + (m_Camera == null ? "camera " : "") + (m_Projector == null ? "projector " : "") +
                (m_Sun == null ? "lens flare" : ""));
            SampleDriver.EndScene();
            return;
        }
        int frame = Frame();
        if (frame < RenderedFrames)
            m_Camera.Render();
        if (frame == LogFrame)
        {
            Material material = m_Projector.material;
            Log("projector material queue " + (material != null ? material.renderQueue.ToString() : "none") +
                " flare brightness " + SampleDriver.Invariant(m_Sun.brightness, "0.##") + " fade " +
                SampleDriver.Invariant(m_Sun.fadeSpeed, "0.##"));
        }
        if (frame == FlaresPicture)
            SampleDriver.CaptureExtra("flares");
        if (frame == FlareOff)
            m_Sun.enabled = false;
        if (frame == LastFrame)
            SampleDriver.EndScene();
    }
}
