using System;
using OrvelEngine;

// The world queries of ScriptProbe, at its call 150 with the falling box and
// ball at rest on the ground: a ray from (-12, 0.5) along +x for 6 (short of
// the Crate) with each hit's collider and distance in millimetres, the
// colliders within 0.6 of (-10, 0.5) by name, then 1000 rounds of circle
// casts and buffered overlaps with a full collection every 100 rounds, each
// hit checked against the collider it must be.
public partial class ScriptProbe
{
    partial void ProbeQueries()
    {
        RaycastHit2D[] hits = Physics2D.RaycastAll(new Vector2 { x = -12, y = 0.5f }, new Vector2 { x = 1, y = 0 }, 6);
        string text = "Physics2D: RaycastAll " + hits.Length + ":";
        for (int i = 0; i < hits.Length; ++i)
            text += (i == 0 ? " " : ", ") + (hits[i].collider != null ? hits[i].collider.name : "null") + " "
                + Millimetres(hits[i].distance);
        Debug.Log(text);

        Collider2D[] found = Physics2D.OverlapCircleAll(new Vector2 { x = -10, y = 0.5f }, 0.6f);
        string[] names = new string[found.Length];
        for (int i = 0; i < found.Length; ++i)
            names[i] = found[i] != null ? found[i].name : "null";
        Array.Sort(names, StringComparer.Ordinal);
        Debug.Log("Physics2D: Overlap " + string.Join(" ", names));

        Collider2D[] buffer = new Collider2D[4];
        int rounds = 0;
        for (int round = 0; round < 1000; ++round)
        {
            RaycastHit2D[] cast = Physics2D.CircleCastAll(new Vector2 { x = -7, y = 3 }, 0.25f, new Vector2 { x = 0, y = -1 }, 5);
            int count = Physics2D.OverlapCircleNonAlloc(new Vector2 { x = -7, y = 0.5f }, 0.1f, buffer);
            bool right = cast.Length >= 1 && cast[0].collider != null && cast[0].collider.name == "FallingBall"
                && count == 1 && buffer[0] != null && buffer[0].name == "FallingBall";
            if (!right)
            {
                Debug.Log("Physics2D: script round " + round + " saw " + cast.Length + " casts, " + count + " overlaps");
                break;
            }
            ++rounds;
            if ((round + 1) % 100 == 0)
                GC.Collect();
        }
        Debug.Log("Physics2D: script rounds " + rounds);
    }
}
