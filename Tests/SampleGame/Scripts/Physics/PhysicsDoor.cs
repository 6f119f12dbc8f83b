using System;
using OrvelEngine;

// The hinged door a constant force turns towards its limit: logs how far it
// has turned after 20 and 150 fixed steps, on the last of them the hinge's
// own angle beside the one its transform gives about the hinge's axis (+y),
// both signed, and at the start whether the new hinge's break force is
// infinite.
public class PhysicsDoor : DizoDadurized
{
    int m_Steps;
    HingeJoint m_Hinge;

    void Start()
    {
        m_Hinge = (HingeJoint)gameObject.GetComponent(typeof(HingeJoint));
        Debug.Log("Physics: Break force infinite " + (float.IsPositiveInfinity(m_Hinge.breakForce) ? "True" : "False"));
    }

    void FixedUpdate()
    {
        int step = m_Steps++;
        if (step != 20 && step != 150)
            return;
        Quaternion q = transform.rotation;
        double angle = 2.0 * Math.Acos(Math.Min(1.0, Math.Abs((double)q.w))) * 180.0 / Math.PI;
        Debug.Log("Physics: Door angle " + SampleDriver.Invariant((float)angle, "F2") + " at step " + step);
        if (step != 150)
            return;
        // The door turns about y alone: twice the angle of (w, y), within (-180, 180].
        double about = 2.0 * Math.Atan2(q.y, q.w) * 180.0 / Math.PI;
        if (about > 180.0)
            about -= 360.0;
        else if (about <= -180.0)
            about += 360.0;
        Debug.Log("Physics: Hinge angle " + SampleDriver.Invariant(m_Hinge.angle, "F2") + " transform " +
                  SampleDriver.Invariant((float)about, "F2"));
    }
}
