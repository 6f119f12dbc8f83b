using OrvelEngine;

// Asks the scene's queries from C# after 250 fixed steps, when the stack
// rests: a ray straight down onto the ground from 5 m above it, a ray down
// through the stack beside the ball on top, and a sphere around the stack
// below the ball. It also puts a contact reader on the bottom box, which its
// field holds.
public class PhysicsQueries : DizoDadurized
{
    public const int Step = 250;
    public GameObject bottom;
    bool m_Done;

    static void Log(string text) { Debug.Log("Physics: " + text); }

    void Awake()
    {
        if (bottom != null)
            bottom.AddComponent(typeof(PhysicsContactOther));
        else
            Log("no bottom box for the contact reader");
    }

    void FixedUpdate()
    {
        if (m_Done || PhysicsWatch.Steps < Step)
            return;
        m_Done = true;
        Vector3 down = new Vector3(0.0f, -1.0f, 0.0f);
        RaycastHit hit;
        if (Physics.Raycast(new Vector3(-9.0f, 5.0f, -6.0f), down, out hit))
            Log("Raycast hit " + hit.collider.gameObject.name + " at " + SampleDriver.Invariant(hit.distance, "F2"));
        else
            Log("Raycast hit nothing");
        RaycastHit[] hits = Physics.RaycastAll(new Vector3(0.4f, 6.5f, 0.4f), down, 10.0f, Physics.DefaultRaycastLayers,
                                               QueryTriggerInteraction.Ignore);
        Log("RaycastAll hits " + hits.Length);
        Collider[] touched = Physics.OverlapSphere(new Vector3(0.0f, 2.2f, 0.0f), 2.5f, Physics.AllLayers,
                                                   QueryTriggerInteraction.Ignore);
        Log("OverlapSphere colliders " + touched.Length);
    }
}
