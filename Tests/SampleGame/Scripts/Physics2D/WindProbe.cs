using System;
using OrvelEngine;

// On the Leaf of the 2D scene's wind: counts its trigger enters and exits and
// its fixed updates, and logs in millimetres its x at call 26 and, at call
// 100, its speed from its last two positions.
public class WindProbe : DizoDadurized
{
    int m_Calls;
    int m_Enters;
    int m_Exits;
    float m_LastX;

    static int Millimetres(float value) { return (int)Math.Round(value * 1000.0); }

    void FixedUpdate()
    {
        ++m_Calls;
        float x = transform.position.x;
        if (m_Calls == 26)
            Debug.Log("Physics2D: Wind Leaf x " + Millimetres(x));
        else if (m_Calls == 100)
            Debug.Log("Physics2D: Wind Leaf speed " + Millimetres((x - m_LastX) / 0.02f) + " mm/s enters "
                + m_Enters + " exits " + m_Exits);
        m_LastX = x;
    }

    void OnTriggerEnter2D(Collider2D other) { ++m_Enters; }

    void OnTriggerExit2D(Collider2D other) { ++m_Exits; }
}
