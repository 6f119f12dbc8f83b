using System;
using OrvelEngine;

// The wheel on a configurable joint to the world, every axis locked but its
// turn about x, which the joint's velocity drive (damping, no spring) turns:
// the script asks the drive for a speed at the start and, after 100 fixed
// steps, logs how fast the wheel turns about x beside that target.
public class PhysicsWheel : DizoDadurized
{
    public const float Speed = 3.0f;
    public const int Steps = 100;

    int m_Steps;
    Rigidbody m_Body;

    void Start()
    {
        m_Body = (Rigidbody)gameObject.GetComponent(typeof(Rigidbody));
        ConfigurableJoint joint = (ConfigurableJoint)gameObject.GetComponent(typeof(ConfigurableJoint));
        joint.targetAngularVelocity = new Vector3(Speed, 0.0f, 0.0f);
    }

    void FixedUpdate()
    {
        if (++m_Steps != Steps)
            return;
        // The drive's velocity is the world's turn against the wheel's: the
        // wheel turns the other way; the speed is what it is asked for.
        float speed = Math.Abs(m_Body.angularVelocity.x);
        Debug.Log("Physics: Wheel speed " + SampleDriver.Invariant(speed, "F2") + " target " + SampleDriver.Invariant(Speed, "F2"));
    }
}
