using OrvelEngine;

// The heavy box on a fixed joint too weak for it: counts the joint's breaks
// and logs the force of each; after 250 fixed steps whether the joint is gone
// and how far the box fell.
public class PhysicsHanging : DizoDadurized
{
    int m_Steps;
    int m_Breaks;
    float m_StartHeight;

    void Awake() { m_StartHeight = transform.position.y; }

    void OnJointBreak(float force)
    {
        ++m_Breaks;
        Debug.Log("Physics: Joint broke " + m_Breaks + " force " + SampleDriver.Invariant(force, "F2"));
    }

    void FixedUpdate()
    {
        if (m_Steps++ != 250)
            return;
        bool gone = gameObject.GetComponent(typeof(FixedJoint)) == null;
        Debug.Log("Physics: Hanging joint gone " + (gone ? "True" : "False"));
        Debug.Log("Physics: Hanging box fell from " + SampleDriver.Invariant(m_StartHeight, "F2") + " to " +
                  SampleDriver.Invariant(transform.position.y, "F2"));
    }
}
