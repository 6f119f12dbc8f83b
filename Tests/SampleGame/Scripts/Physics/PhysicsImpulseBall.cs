using System;
using OrvelEngine;

// The ball of mass 2 floating without gravity beside the stack: on frame 10 an
// impulse of (0, 0, 4) through the body's AddForce, and after the next fixed
// step of physics its speed, 4 / 2; then it is stopped. At its start it reads
// its collider's material, which makes the collider's own copy of the default.
public class PhysicsImpulseBall : DizoDadurized
{
    public const int PushOnFrame = 10;

    Rigidbody m_Body;
    int m_Frames;
    // Fixed updates since the push; -1 before it.
    int m_FixedSincePush = -1;

    static void Log(string text) { Debug.Log("Physics: " + text); }

    void Start()
    {
        m_Body = (Rigidbody)gameObject.GetComponent(typeof(Rigidbody));
        Collider collider = (Collider)gameObject.GetComponent(typeof(SphereCollider));
        Log("Material " + collider.material.name);
    }

    void Update()
    {
        if (++m_Frames != PushOnFrame)
            return;
        m_Body.AddForce(new Vector3(0.0f, 0.0f, 4.0f), ForceMode.Impulse);
        m_FixedSincePush = 0;
    }

    // The behaviours' fixed updates come before the step of physics: the
    // second one after the push sees the velocity of one step.
    void FixedUpdate()
    {
        if (m_FixedSincePush < 0 || ++m_FixedSincePush != 2)
            return;
        Vector3 v = m_Body.velocity;
        float speed = (float)Math.Sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        Log("Ball speed " + SampleDriver.Invariant(speed, "F1"));
        m_Body.velocity = new Vector3(0.0f, 0.0f, 0.0f);
    }
}
