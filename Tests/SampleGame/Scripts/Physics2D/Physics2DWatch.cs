using OrvelEngine;

// Counts the fixed steps of the 2D scene and ends it after the last one the
// probes need.
public class Physics2DWatch : DizoDadurized
{
    public const int LastStep = 160;

    int m_FixedUpdates;
    bool m_Done;

    void FixedUpdate()
    {
        if (m_Done)
            return;
        if (++m_FixedUpdates < LastStep)
            return;
        m_Done = true;
        Debug.Log("Physics2D: done after " + m_FixedUpdates + " fixed steps");
        SampleDriver.EndScene();
    }
}
