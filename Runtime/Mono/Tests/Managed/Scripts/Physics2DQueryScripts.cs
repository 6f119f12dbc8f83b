using System;
using OrvelEngine;

// Scripts of the 2D query call tests and benchmarks: the queries called in
// long loops, the collector forced between them.
namespace Physics2DQueryScripts
{
    public static class Rounds
    {
        static int Mismatch(Collider2D found, Collider2D expected)
        {
            return object.ReferenceEquals(found, expected) ? 0 : 1;
        }

        // Calls CircleCastAll, OverlapCircleAll and RaycastNonAlloc count
        // times each, with a forced collection every 100 calls, in a world
        // where a ray and a thin circle along +x from the origin meet first,
        // then second, and a circle of radius 0.3 at first's centre (2, 0)
        // overlaps first alone. The number of hits that did not name the
        // expected collider (0 when all did).
        public static int CastsAndOverlaps(int count, Collider2D first, Collider2D second)
        {
            Vector2 origin = new Vector2 { x = 0, y = 0 };
            Vector2 along = new Vector2 { x = 1, y = 0 };
            Vector2 centre = new Vector2 { x = 2, y = 0 };
            RaycastHit2D[] nearest = new RaycastHit2D[1];
            int mismatches = 0;
            int calls = 0;
            for (int i = 0; i < count; ++i)
            {
                RaycastHit2D[] hits = Physics2D.CircleCastAll(origin, 0.2f, along, 10);
                mismatches += hits.Length == 2 ? Mismatch(hits[0].collider, first) + Mismatch(hits[1].collider, second) : 1;
                if (++calls % 100 == 0)
                    GC.Collect();

                Collider2D[] overlaps = Physics2D.OverlapCircleAll(centre, 0.3f);
                mismatches += overlaps.Length == 1 ? Mismatch(overlaps[0], first) : 1;
                if (++calls % 100 == 0)
                    GC.Collect();

                nearest[0] = new RaycastHit2D();
                int written = Physics2D.RaycastNonAlloc(origin, along, nearest, 10);
                mismatches += written == 1 ? Mismatch(nearest[0].collider, first) : 1;
                if (++calls % 100 == 0)
                    GC.Collect();
            }
            return mismatches;
        }

        // What a script reads of RaycastAll along +x from the origin for 10,
        // of OverlapCircleNonAlloc around (2, 0) into 3 elements and of an
        // OverlapCircleAll far away: "<count> <name> <distance in mm>...;
        // <count> <names>; far <length>".
        public static string AllAndNonAllocForms()
        {
            RaycastHit2D[] hits = Physics2D.RaycastAll(new Vector2 { x = 0, y = 0 }, new Vector2 { x = 1, y = 0 }, 10);
            string text = hits.Length.ToString();
            foreach (RaycastHit2D hit in hits)
                text += " " + hit.collider.name + " " + (int)Math.Round(hit.distance * 1000.0);
            Collider2D[] buffer = new Collider2D[3];
            int found = Physics2D.OverlapCircleNonAlloc(new Vector2 { x = 2, y = 0 }, 0.3f, buffer);
            text += "; " + found;
            for (int i = 0; i < buffer.Length; ++i)
                text += " " + (buffer[i] == null ? "null" : buffer[i].name);
            Collider2D[] far = Physics2D.OverlapCircleAll(new Vector2 { x = 50, y = 50 }, 1);
            return text + "; far " + (far == null ? "null" : far.Length.ToString());
        }

        // The loops of the binding benchmarks: the hits (or colliders) found in all.
        public static int RaycastNonAllocMany(int count, float x, float y, float dx, float dy)
        {
            Vector2 origin = new Vector2 { x = x, y = y };
            Vector2 direction = new Vector2 { x = dx, y = dy };
            RaycastHit2D[] results = new RaycastHit2D[4];
            int found = 0;
            for (int i = 0; i < count; ++i)
                found += Physics2D.RaycastNonAlloc(origin, direction, results, 100);
            return found;
        }

        public static int OverlapCircleAllMany(int count, float x, float y, float radius)
        {
            Vector2 centre = new Vector2 { x = x, y = y };
            int found = 0;
            for (int i = 0; i < count; ++i)
                found += Physics2D.OverlapCircleAll(centre, radius).Length;
            return found;
        }
    }
}
