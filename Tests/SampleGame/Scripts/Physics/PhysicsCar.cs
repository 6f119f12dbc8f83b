using OrvelEngine;

// The car rolling down the ramp on its wheel colliders: after 50, 100 and 150
// fixed steps, how far it is from where it started and how high; after 150,
// how upright (the y of its up direction). Once both rear wheels stand on the
// flat ground after the ramp it drives them with 400 N m each, logs a rear
// wheel's ground contact a few steps later, and on the scene's last step how
// far the car has come.
public class PhysicsCar : DizoDadurized
{
    const float DriveTorque = 400.0f;
    const int GroundLogDelay = 10;

    int m_Steps;
    Vector3 m_Start;
    WheelCollider m_RearLeft;
    WheelCollider m_RearRight;
    int m_DriveStep = -1;

    void Awake()
    {
        m_Start = transform.position;
        m_RearLeft = Wheel("Wheel Rear Left");
        m_RearRight = Wheel("Wheel Rear Right");
    }

    static WheelCollider Wheel(string name)
    {
        return (WheelCollider)GameObject.Find(name).GetComponent(typeof(WheelCollider));
    }

    static string GroundOf(WheelCollider wheel)
    {
        WheelHit hit;
        if (!wheel.GetGroundHit(out hit) || hit.collider == null)
            return "none";
        return hit.collider.gameObject.name;
    }

    float Travel()
    {
        Vector3 p = transform.position;
        float dx = p.x - m_Start.x, dy = p.y - m_Start.y, dz = p.z - m_Start.z;
        return (float)System.Math.Sqrt(dx * dx + dy * dy + dz * dz);
    }

    void FixedUpdate()
    {
        int step = m_Steps++;
        if (m_DriveStep < 0 && GroundOf(m_RearLeft) == "Ground" && GroundOf(m_RearRight) == "Ground")
        {
            m_RearLeft.motorTorque = DriveTorque;
            m_RearRight.motorTorque = DriveTorque;
            m_DriveStep = step;
        }
        if (m_DriveStep >= 0 && step == m_DriveStep + GroundLogDelay)
            Debug.Log("Physics: Wheel grounded " + m_RearLeft.isGrounded + " rpm " +
                      SampleDriver.Invariant(m_RearLeft.rpm, "F1") + " ground " + GroundOf(m_RearLeft));
        if (step == PhysicsWatch.LastStep)
            Debug.Log("Physics: Car travel " + SampleDriver.Invariant(Travel(), "F1"));
        if (step != 50 && step != 100 && step != 150)
            return;
        Debug.Log("Physics: Car travel " + SampleDriver.Invariant(Travel(), "F1") + " height " +
                  SampleDriver.Invariant(transform.position.y, "F1"));
        if (step == 150)
            Debug.Log("Physics: Car upright " + SampleDriver.Invariant(transform.TransformDirection(new Vector3(0, 1, 0)).y, "F2"));
    }
}
