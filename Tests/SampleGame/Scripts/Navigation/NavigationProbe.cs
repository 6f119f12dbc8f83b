using OrvelEngine;

// Plays "Navigation": reports the navigation components the scene's objects
// carry and ends the scene after a few frames. The walk itself comes with the
// navigation manager's frame hooks and the agents' script calls.
public class NavigationProbe : DizoDadurized
{
    public const int EndFrame = 3;

    int m_Frames;

    static string Has(string objectName, System.Type type)
    {
        GameObject found = GameObject.Find(objectName);
        return objectName + " " + (found != null && found.GetComponent(type) != null);
    }

    void Start()
    {
        Debug.Log("Navigation: components " + Has("Walker", typeof(NavMeshAgent)) + ", " +
                  Has("Link", typeof(OffMeshLink)) + ", " + Has("Blocker", typeof(NavMeshObstacle)));
    }

    void Update()
    {
        if (++m_Frames != EndFrame)
            return;
        Debug.Log("Navigation: done after " + m_Frames + " frames");
        SampleDriver.EndScene();
    }
}
