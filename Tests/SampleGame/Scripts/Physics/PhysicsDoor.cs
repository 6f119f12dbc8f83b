using System;
using OrvelEngine;

// The hinged door a constant force turns towards its limit: logs how far it
// has turned after 20 and 150 fixed steps.
public class PhysicsDoor : DizoDadurized
{
    int m_Steps;

    void FixedUpdate()
    {
        int step = m_Steps++;
        if (step != 20 && step != 150)
            return;
        Quaternion q = transform.rotation;
        double angle = 2.0 * Math.Acos(Math.Min(1.0, Math.Abs((double)q.w))) * 180.0 / Math.PI;
        Debug.Log("Physics: Door angle " + SampleDriver.Invariant((float)angle, "F2") + " at step " + step);
    }
}
