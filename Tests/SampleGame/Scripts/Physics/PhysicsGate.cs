using OrvelEngine;

// The kinematic gate: moved along +x through its transform every fixed step
// until step 250, through the static trigger and into the shoved box. After
// 280 steps it logs the trigger's counts and how far the box was shoved. The
// field holds the box. "ORVEL_SAMPLE_SCRIPT_ERROR" makes it log an error at
// its start, for the scene checks' own test.
public class PhysicsGate : DizoDadurized
{
    public Transform shoved;
    public const int MoveSteps = 250;
    public const int ReportStep = 280;
    const float Speed = 0.04f;  // units per fixed step

    int m_Steps;
    Vector3 m_Start;
    Vector3 m_ShovedStart;

    /// The error the scene checks ask the gate for, to show that a script's
    /// own error fails its scene.
    public const string AskedError = "Physics: the gate logs the error the checks asked for";

    void Awake()
    {
        m_Start = transform.position;
        if (shoved != null)
            m_ShovedStart = shoved.position;
        else
            Debug.LogError("Physics: the gate finds no box to shove");
        // The checks' switch: "main" logs the error here, "worker" from a
        // thread of the script's own, as its background work would.
        string asked = System.Environment.GetEnvironmentVariable("ORVEL_SAMPLE_SCRIPT_ERROR");
        if (asked == "main")
        {
            Debug.LogError(AskedError);
        }
        else if (asked == "worker")
        {
            System.Threading.Thread worker = new System.Threading.Thread(() => Debug.LogError(AskedError));
            worker.Start();
            worker.Join();
        }
    }

    void FixedUpdate()
    {
        int step = ++m_Steps;
        if (step <= MoveSteps)
            transform.position = new Vector3(m_Start.x + Speed * step, m_Start.y, m_Start.z);
        if (step != ReportStep)
            return;
        Debug.Log("Physics: Gate trigger enter " + PhysicsGateTrigger.enters + " exit " + PhysicsGateTrigger.exits);
        if (shoved != null)
        {
            Vector3 now = shoved.position;
            float dx = now.x - m_ShovedStart.x, dy = now.y - m_ShovedStart.y, dz = now.z - m_ShovedStart.z;
            float distance = (float)System.Math.Sqrt(dx * dx + dy * dy + dz * dz);
            Debug.Log("Physics: Shoved box moved " + SampleDriver.Invariant(distance, "F2"));
        }
    }
}
