using System.Collections;
using OrvelEngine;
using OrvelEngine.SceneManagement;

// Plays "Navigation": loads the floor's navigation data with the scene
// "NavigationArea" beside this one, switches the walker's agent on and sends
// it to the island behind the wall and the trench, logs where it is every
// fifth frame from then, when it first stands on the off-mesh link and when
// it arrives, then ends the scene.
public class NavigationWalker : DizoDadurized
{
    public const int LastFrame = 600;
    /// Whether the walker has set out, and its frames since (the blocker and
    /// the queries go by them).
    public static bool SetOut;
    public static int Frames;

    NavMeshAgent m_Agent;
    int m_Frames;
    bool m_OnLink;
    bool m_Done;

    string Where()
    {
        Vector3 p = transform.position;
        return "(" + SampleDriver.OneDecimal(p.x) + ", " + SampleDriver.OneDecimal(p.z) + ")";
    }

    int m_PreviousCaptureFramerate;

    // The scenes played after this one keep their own frame rate.
    void OnDestroy()
    {
        Time.captureFramerate = m_PreviousCaptureFramerate;
    }

    void Start()
    {
        m_PreviousCaptureFramerate = Time.captureFramerate;
        Time.captureFramerate = 50;
        SetOut = false;
        Frames = 0;
        m_Agent = (NavMeshAgent)gameObject.GetComponent(typeof(NavMeshAgent));
        StartCoroutine(LoadTheFloorThenSetOut());
    }

    IEnumerator LoadTheFloorThenSetOut()
    {
        NavigationArea.besideAnotherScene = true;
        AsyncOperation load = SceneManager.LoadSceneAsync(NavigationArea.SceneName, LoadSceneMode.Additive);
        yield return load;
        NavigationArea.besideAnotherScene = false;
        NavMeshHit hit;
        bool onMesh = NavMesh.SamplePosition(transform.position, out hit, 1.0f, NavMesh.AllAreas);
        Debug.Log("Navigation data loaded beside the scene: " + NavigationArea.SceneName + " loaded " +
                  SceneManager.GetSceneByName(NavigationArea.SceneName).isLoaded + ", walker on the mesh " + onMesh);
        m_Agent.enabled = true;
        m_Agent.SetDestination(new Vector3(20.5f, 0.0f, 4.5f));
        Debug.Log("Navigation started: destination (20.5, 4.5), stopping distance " +
                  SampleDriver.OneDecimal(m_Agent.stoppingDistance));
        SetOut = true;
    }

    void Update()
    {
        if (m_Done || !SetOut)
            return;
        Frames = ++m_Frames;
        if (m_Frames % 5 == 0)
            Debug.Log("Navigation frame " + m_Frames + ": agent at " + Where());
        if (!m_OnLink && m_Agent.isOnOffMeshLink)
        {
            m_OnLink = true;
            Debug.Log("Navigation agent on the off-mesh link at frame " + m_Frames);
        }
        if (m_Frames > 5 && m_Agent.hasPath && !m_Agent.pathPending &&
            m_Agent.remainingDistance < m_Agent.stoppingDistance)
        {
            Debug.Log("Navigation agent arrived at frame " + m_Frames + " at " + Where());
            End();
        }
        else if (m_Frames == LastFrame)
        {
            Debug.Log("Navigation agent did not arrive by frame " + LastFrame);
            End();
        }
    }

    void End()
    {
        m_Done = true;
        SampleDriver.EndScene();
    }
}
