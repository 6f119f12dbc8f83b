using System;
using OrvelEngine;

// Casts two 2D rays in the first fixed step and logs what each hits, every
// value in thousandths (so that the line does not depend on float
// formatting): one down the free column x = 3 onto the ground, and one from
// inside the Crate, which the start check reports at the start.
public class RayProbe : DizoDadurized
{
    bool m_Done;

    void FixedUpdate()
    {
        if (m_Done)
            return;
        m_Done = true;
        Probe(new Vector2 { x = 3, y = 10 });
        Probe(new Vector2 { x = -4, y = 1 });
    }

    static void Probe(Vector2 origin)
    {
        RaycastHit2D hit = Physics2D.Raycast(origin, new Vector2 { x = 0, y = -1 }, 20);
        if (hit.collider == null)
        {
            Debug.Log("Physics2D: Raycast2D nothing from (" + Thousandths(origin.x) + ", " + Thousandths(origin.y) + ")");
            return;
        }
        Debug.Log("Physics2D: Raycast2D " + hit.collider.name
            + " point (" + Thousandths(hit.point.x) + ", " + Thousandths(hit.point.y) + ")"
            + " normal (" + Thousandths(hit.normal.x) + ", " + Thousandths(hit.normal.y) + ")"
            + " distance " + Thousandths(hit.distance) + " fraction " + Thousandths(hit.fraction));
    }

    static int Thousandths(float value)
    {
        return (int)Math.Round(value * 1000.0);
    }
}
