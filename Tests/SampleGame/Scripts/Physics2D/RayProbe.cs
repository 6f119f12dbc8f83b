using System;
using OrvelEngine;

// Casts two 2D rays in the first fixed step and logs what each hits, every
// value in thousandths (so that the line does not depend on float
// formatting): one down the free column x = 3 onto the ground, and one from
// inside the Crate, which the start check reports at the start. Then the
// other query forms and the settings around the Crate, where nothing moves
// (x -6 .. 0, y below 3).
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
        ProbeForms();
    }

    static string Names(Collider2D[] colliders, int count)
    {
        string[] names = new string[count];
        for (int i = 0; i < count; ++i)
            names[i] = colliders[i].name;
        Array.Sort(names, StringComparer.Ordinal);
        return string.Join(" ", names);
    }

    static void ProbeForms()
    {
        Vector2 down = new Vector2 { x = 0, y = -1 };
        RaycastHit2D[] line = Physics2D.LinecastAll(new Vector2 { x = -6, y = 1 }, new Vector2 { x = 0, y = 1 });
        string text = "Physics2D: LinecastAll2D " + line.Length;
        foreach (RaycastHit2D hit in line)
            text += " " + hit.collider.name + " " + Thousandths(hit.distance);
        Debug.Log(text);

        RaycastHit2D box = Physics2D.BoxCast(new Vector2 { x = -1, y = 3 }, new Vector2 { x = 1, y = 1 }, 0, down, 10);
        Debug.Log("Physics2D: BoxCast2D " + (box.collider == null ? "nothing" : box.collider.name)
            + " centroid (" + Thousandths(box.centroid.x) + ", " + Thousandths(box.centroid.y) + ")");

        Ray ray = new Ray { m_Origin = new Vector3(-4, 1, -10), m_Direction = new Vector3(0, 0, 1) };
        RaycastHit2D through = Physics2D.GetRayIntersection(ray, 100);
        Debug.Log("Physics2D: GetRayIntersection2D " + (through.collider == null ? "nothing" : through.collider.name)
            + " distance " + Thousandths(through.distance));

        Collider2D[] atPoint = Physics2D.OverlapPointAll(new Vector2 { x = -4, y = 0.5f });
        Vector2 cornerA = new Vector2 { x = -6, y = -0.5f }, cornerB = new Vector2 { x = -2, y = 0.5f };
        Collider2D[] inArea = Physics2D.OverlapAreaAll(cornerA, cornerB);
        Collider2D[] one = new Collider2D[1];
        int kept = Physics2D.OverlapAreaNonAlloc(cornerA, cornerB, one);
        Debug.Log("Physics2D: Overlap2D point " + Names(atPoint, atPoint.Length) + ", area " + Names(inArea, inArea.Length)
            + ", area into 1 " + kept + " " + (one[0] == inArea[0] ? "first" : "other")
            + ", circle into null " + Physics2D.CircleCastNonAlloc(cornerA, 1, down, null));

        Vector2 gravity = Physics2D.gravity;
        Debug.Log("Physics2D: Settings2D gravity (" + Thousandths(gravity.x) + ", " + Thousandths(gravity.y) + ")"
            + " iterations " + Physics2D.velocityIterations + "/" + Physics2D.positionIterations
            + " layers 0-0 " + (Physics2D.GetIgnoreLayerCollision(0, 0) ? "ignored" : "collide"));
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
