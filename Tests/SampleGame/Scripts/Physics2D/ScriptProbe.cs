using System;
using OrvelEngine;

// Drives the 2D scene's Puck from script and reads it back, counting its own
// fixed updates (each comes before that step of physics): at call 5 it makes
// the puck 2 kg and pushes it with an impulse of (4, 0), and logs the
// velocity that gives at once (2 m/s); at call 55, after 50 steps at that
// speed, the puck's x. Every value in millimetres. The world queries of call
// 150 are in ScriptProbeQueries.cs.
public partial class ScriptProbe : DizoDadurized
{
    int m_Calls;
    Rigidbody2D m_Puck;

    static int Millimetres(float value) { return (int)Math.Round(value * 1000.0); }

    void FixedUpdate()
    {
        ++m_Calls;
        if (m_Calls == 1)
        {
            GameObject puck = GameObject.Find("Puck");
            m_Puck = puck != null ? (Rigidbody2D)puck.GetComponent(typeof(Rigidbody2D)) : null;
            if (m_Puck == null)
                Debug.Log("Physics2D: Puck missing");
        }
        if (m_Puck == null)
            return;
        if (m_Calls == 5)
        {
            m_Puck.mass = 2;
            m_Puck.AddForce(new Vector2 { x = 4, y = 0 }, ForceMode2D.Impulse);
            Vector2 velocity = m_Puck.velocity;
            Debug.Log("Physics2D: Puck velocity (" + Millimetres(velocity.x) + ", " + Millimetres(velocity.y) + ") mm/s");
        }
        else if (m_Calls == 55)
        {
            Debug.Log("Physics2D: Puck x " + Millimetres(m_Puck.position.x));
        }
        else if (m_Calls == 150)
        {
            ProbeQueries();
        }
    }

    // The world queries from script (ScriptProbeQueries.cs).
    partial void ProbeQueries();
}
