using OrvelEngine;

// The floor's navigation data, which "Navigation" loads beside itself: there
// its camera stays off and its look (the marker's field) and its sun are
// switched off, so that the picture is the walker's, lit by its own sun. Played on its own
// (the tour), its data loads with it; it looks the floor up and ends after a
// few frames.
public class NavigationArea : DizoDadurized
{
    public const string SceneName = "NavigationArea";
    public const int EndFrame = 10;
    /// Set while another scene loads the area beside itself.
    public static bool besideAnotherScene;

    bool m_Alone;
    int m_Frames;

    void Awake()
    {
        m_Alone = !besideAnotherScene;
        if (m_Alone)
            return;
        ((Camera)gameObject.GetComponent(typeof(Camera))).enabled = false;
        GameObject.Find("Area Look").SetActive(false);
        GameObject.Find("Area Sun").SetActive(false);
    }

    void Start()
    {
        if (!m_Alone)
            return;
        NavMeshHit hit;
        bool floor = NavMesh.SamplePosition(new Vector3(4.5f, 1.0f, 4.5f), out hit, 2.0f, NavMesh.AllAreas);
        Debug.Log("NavigationArea: played on its own, floor " + floor);
    }

    void Update()
    {
        if (!m_Alone || ++m_Frames != EndFrame)
            return;
        Debug.Log("NavigationArea: done after " + m_Frames + " frames");
        SampleDriver.EndScene();
    }
}
