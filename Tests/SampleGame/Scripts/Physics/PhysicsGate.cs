using OrvelEngine;

// The kinematic gate: moved along +x through its transform every fixed step
// until step 250, through the static trigger and into the shoved box. After
// 280 steps it logs the trigger's counts and how far the box was shoved. The
// field holds the box.
public class PhysicsGate : DizoDadurized
{
    public Transform shoved;
    public const int MoveSteps = 250;
    public const int ReportStep = 280;
    const float Speed = 0.04f;  // units per fixed step

    int m_Steps;
    Vector3 m_Start;
    Vector3 m_ShovedStart;

    void Awake()
    {
        m_Start = transform.position;
        if (shoved != null)
            m_ShovedStart = shoved.position;
        else
            Debug.LogError("Physics: the gate finds no box to shove");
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
