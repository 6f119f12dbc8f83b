using OrvelEngine;

// The car rolling down the ramp on its wheel colliders: after 50, 100 and 150
// fixed steps, how far it is from where it started and how high; after 150,
// how upright (the y of its up direction).
public class PhysicsCar : DizoDadurized
{
    int m_Steps;
    Vector3 m_Start;

    void Awake() { m_Start = transform.position; }

    void FixedUpdate()
    {
        int step = m_Steps++;
        if (step != 50 && step != 100 && step != 150)
            return;
        Vector3 p = transform.position;
        float dx = p.x - m_Start.x, dy = p.y - m_Start.y, dz = p.z - m_Start.z;
        float travel = (float)System.Math.Sqrt(dx * dx + dy * dy + dz * dz);
        Debug.Log("Physics: Car travel " + SampleDriver.Invariant(travel, "F1") + " height " +
                  SampleDriver.Invariant(p.y, "F1"));
        if (step == 150)
            Debug.Log("Physics: Car upright " + SampleDriver.Invariant(transform.TransformDirection(new Vector3(0, 1, 0)).y, "F2"));
    }
}
