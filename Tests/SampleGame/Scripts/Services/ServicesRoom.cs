using OrvelEngine;

// The room "Services" loads beside itself: there its camera and its sun stay
// off, so that the picture is the probe's, lit by the probe's sun alone. Played
// on its own (the tour), it shows its lamp and ends after a few frames.
public class ServicesRoom : DizoDadurized
{
    public const int EndFrame = 10;
    /// Set while another scene loads the room beside itself.
    public static bool besideAnotherScene;

    bool m_Alone;
    int m_Frames;

    void Awake()
    {
        m_Alone = !besideAnotherScene;
        if (m_Alone)
            return;
        ((Camera)gameObject.GetComponent(typeof(Camera))).enabled = false;
        GameObject sun = GameObject.Find("Room Sun");
        if (sun != null)
            ((Light)sun.GetComponent(typeof(Light))).enabled = false;
    }

    void Start()
    {
        if (m_Alone)
            Debug.Log("ServicesRoom: played on its own, lamp " + (GameObject.Find("Room Lamp") != null ? "found" : "missing"));
    }

    void Update()
    {
        if (!m_Alone || ++m_Frames != EndFrame)
            return;
        Debug.Log("ServicesRoom: done after " + m_Frames + " frames");
        SampleDriver.EndScene();
    }
}
