using OrvelEngine;

// The car rolling down the ramp on its wheel colliders: after 50, 100 and 150
// fixed steps, how far it is from where it started and how high; after 150,
// how upright (the y of its up direction). Once both rear wheels stand on the
// flat ground after the ramp it drives them with 400 N m each, logs a rear
// wheel's ground contact a few steps later, and on the scene's last step how
// far the car has come. The fields hold the rear wheels and the torque.
public class PhysicsCar : DizoDadurized
{
    const int GroundLogDelay = 10;

    public WheelCollider rearLeft;
    public WheelCollider rearRight;
    public float driveTorque;
    int m_Steps;
    Vector3 m_Start;
    int m_DriveStep = -1;
    Rigidbody m_Body;
    float m_DriveSpeed;
    float m_DriveRpm;

    void Awake()
    {
        m_Start = transform.position;
        m_Body = (Rigidbody)gameObject.GetComponent(typeof(Rigidbody));
    }

    float Speed()
    {
        Vector3 v = m_Body.velocity;
        return (float)System.Math.Sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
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
        if (m_DriveStep < 0 && GroundOf(rearLeft) == "Ground" && GroundOf(rearRight) == "Ground")
        {
            rearLeft.motorTorque = driveTorque;
            rearRight.motorTorque = driveTorque;
            m_DriveStep = step;
            m_DriveSpeed = Speed();
            m_DriveRpm = rearLeft.rpm;
        }
        if (m_DriveStep >= 0 && step == m_DriveStep + GroundLogDelay)
        {
            Debug.Log("Physics: Wheel grounded " + rearLeft.isGrounded + " rpm " +
                      SampleDriver.Invariant(rearLeft.rpm, "F1") + " ground " + GroundOf(rearLeft));
            Debug.Log("Physics: Car drive torque " + SampleDriver.Invariant(rearLeft.motorTorque, "F0") + " over " +
                      GroundLogDelay + " steps: speed " + SampleDriver.Invariant(m_DriveSpeed, "F2") + " to " +
                      SampleDriver.Invariant(Speed(), "F2") + ", rpm " + SampleDriver.Invariant(m_DriveRpm, "F1") +
                      " to " + SampleDriver.Invariant(rearLeft.rpm, "F1"));
        }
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
