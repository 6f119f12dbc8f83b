using System;
using OrvelEngine;

// On each falling body of the 2D scene: counts its fixed updates (each comes
// before that step of physics) and logs in millimetres its height at call 26
// (after 25 steps of free fall), the call count and relative velocity of its
// first collision, and its resting height at call 150.
public class FallProbe : DizoDadurized
{
    int m_Calls;

    static int Millimetres(float value) { return (int)Math.Round(value * 1000.0); }

    void FixedUpdate()
    {
        ++m_Calls;
        if (m_Calls == 26)
            Debug.Log("Physics2D: Fall " + gameObject.name + " y " + Millimetres(transform.position.y));
        else if (m_Calls == 150)
            Debug.Log("Physics2D: Fall " + gameObject.name + " rest y " + Millimetres(transform.position.y));
    }

    void OnCollisionEnter2D(Collision2D collision)
    {
        Vector2 v = collision.relativeVelocity;
        Debug.Log("Physics2D: Fall " + gameObject.name + " enter after step " + m_Calls + " relative ("
            + Millimetres(v.x) + ", " + Millimetres(v.y) + ") mm/s");
    }
}
