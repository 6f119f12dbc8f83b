using OrvelEngine;

// The box a serialized constant force pushes along +x: logs where it is after
// 50 and 150 fixed steps.
public class PhysicsPushed : DizoDadurized
{
    int m_Steps;

    void FixedUpdate()
    {
        int step = m_Steps++;
        if (step == 50 || step == 150)
            Debug.Log("Physics: Pushed box x " + SampleDriver.Invariant(transform.position.x, "F2") + " at step " + step);
    }
}
