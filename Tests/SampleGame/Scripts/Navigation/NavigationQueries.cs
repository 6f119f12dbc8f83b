using OrvelEngine;

// Plays "Navigation": once the walker set out asks the navigation mesh what scripts
// can ask it (a sample with all areas and with none, a path and its corners,
// a ray towards the wall, the blocker's obstacle and the link, the
// triangulation) and logs the answers.
public class NavigationQueries : DizoDadurized
{
    bool m_Done;

    static string Point(Vector3 p)
    {
        return "(" + SampleDriver.OneDecimal(p.x) + ", " + SampleDriver.OneDecimal(p.y) + ", " +
               SampleDriver.OneDecimal(p.z) + ")";
    }

    void Update()
    {
        if (m_Done || !NavigationWalker.SetOut)
            return;
        m_Done = true;

        NavMeshHit hit;
        if (NavMesh.SamplePosition(new Vector3(4.5f, 1.0f, 4.5f), out hit, 2.0f, NavMesh.AllAreas))
            Debug.Log("Navigation query: sample True " + Point(hit.position));
        else
            Debug.Log("Navigation query: sample False");
        bool masked = NavMesh.SamplePosition(new Vector3(4.5f, 1.0f, 4.5f), out hit, 2.0f, 0);
        Debug.Log("Navigation query: sample " + (masked ? "True " + Point(hit.position) : "False"));

        NavMeshPath path = new NavMeshPath();
        NavMesh.CalculatePath(new Vector3(4.5f, 0.0f, 4.5f), new Vector3(8.5f, 0.0f, 4.5f), NavMesh.AllAreas, path);
        Debug.Log("Navigation query: path " + (int)path.status + " corners " + path.corners.Length);

        bool blocked = NavMesh.Raycast(new Vector3(8.5f, 0.0f, 5.5f), new Vector3(15.5f, 0.0f, 5.5f), out hit,
                                       NavMesh.AllAreas);
        Debug.Log("Navigation query: raycast " + blocked + " at (" + SampleDriver.OneDecimal(hit.position.x) + ", " +
                  SampleDriver.OneDecimal(hit.position.z) + ")");

        NavMeshObstacle blocker = (NavMeshObstacle)GameObject.Find("Blocker").GetComponent(typeof(NavMeshObstacle));
        Debug.Log("Navigation query: blocker size " + Point(blocker.size) + " carving " + blocker.carving);
        OffMeshLink link = (OffMeshLink)GameObject.Find("Link").GetComponent(typeof(OffMeshLink));
        Debug.Log("Navigation query: link activated " + link.activated + " area " + link.area);

        NavMeshTriangulation triangulation = NavMesh.CalculateTriangulation();
        Debug.Log("Navigation query: triangulation " + triangulation.vertices.Length + " vertices " +
                  triangulation.indices.Length + " indices");
    }
}
