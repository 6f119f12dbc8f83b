using System;
using OrvelEngine;

// The weight on a configurable joint to the world whose x and y axes share a
// linear limit (z locked, angles free): let go on that circle 45 degrees from
// its bottom, it swings along the circle to the other side and back. From
// step 20 to step 250 the script measures its distance from the circle's
// centre and its angle from the bottom (positive towards +x); on step 250 it
// logs the least and greatest of each.
public class PhysicsCircleWeight : DizoDadurized
{
    public const int FirstStep = 20;
    public const int LastStep = 250;
    // The circle's centre (PhysicsJointObjects.cpp).
    static readonly Vector3 Centre = new Vector3(-14.0f, 6.0f, 12.0f);

    int m_Steps;
    double m_Nearest = double.MaxValue, m_Farthest;
    double m_Lowest = double.MaxValue, m_Highest = double.MinValue;

    void FixedUpdate()
    {
        ++m_Steps;
        if (m_Steps < FirstStep || m_Steps > LastStep)
            return;
        Vector3 p = transform.position;
        double dx = p.x - Centre.x, dy = p.y - Centre.y, dz = p.z - Centre.z;
        double radius = Math.Sqrt(dx * dx + dy * dy + dz * dz);
        double angle = Math.Atan2(dx, -dy) * 180.0 / Math.PI;
        m_Nearest = Math.Min(m_Nearest, radius);
        m_Farthest = Math.Max(m_Farthest, radius);
        m_Lowest = Math.Min(m_Lowest, angle);
        m_Highest = Math.Max(m_Highest, angle);
        if (m_Steps != LastStep)
            return;
        Debug.Log("Physics: Weight radius " + SampleDriver.Invariant((float)m_Nearest, "F2") + " to " +
                  SampleDriver.Invariant((float)m_Farthest, "F2") + " swing " + SampleDriver.Invariant((float)m_Lowest, "F1") +
                  " to " + SampleDriver.Invariant((float)m_Highest, "F1"));
    }
}
