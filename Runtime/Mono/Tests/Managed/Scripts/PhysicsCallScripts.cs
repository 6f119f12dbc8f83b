using System;
using OrvelEngine;

// Scripts of the physics call tests: what a script reads of a contact's
// colliders, and the managed query wrappers over the internal calls.
namespace PhysicsCallScripts
{
    public class ContactColliders : DizoDadurized
    {
        static string Name(Collider collider) { return collider == null ? "null" : collider.gameObject.name; }

        void OnCollisionEnter(Collision collision)
        {
            ContactPoint[] contacts = collision.contacts;
            if (contacts == null || contacts.Length == 0)
            {
                Lifecycle.Journal.Add(gameObject.name + " no contacts");
                return;
            }
            Lifecycle.Journal.Add(gameObject.name + " this " + Name(contacts[0].thisCollider) + " other " +
                                  Name(contacts[0].otherCollider));
        }
    }

    public static class Calls
    {
        // A ray straight down from the point: "<collider> <distance>" or "miss".
        public static string RaycastDown(float x, float y, float z)
        {
            RaycastHit hit;
            if (!Physics.Raycast(new Vector3(x, y, z), new Vector3(0, -1, 0), out hit))
                return "miss";
            return hit.collider.gameObject.name + " " + hit.distance.ToString("F2", System.Globalization.CultureInfo.InvariantCulture)
                + " uv " + hit.textureCoord.x + "," + hit.textureCoord.y;
        }

        // A ray down onto the point from 5 m above: "tri <index> uv <u>,<v> uv2 <u>,<v>"
        // in hundredths, or "miss".
        public static string TexcoordsDown(float x, float z)
        {
            RaycastHit hit;
            if (!Physics.Raycast(new Vector3(x, 5.0f, z), new Vector3(0, -1, 0), out hit))
                return "miss";
            Vector2 first = hit.textureCoord, second = hit.textureCoord2;
            return "tri " + hit.triangleIndex + " uv " + Hundredths(first.x) + "," + Hundredths(first.y) + " uv2 " +
                   Hundredths(second.x) + "," + Hundredths(second.y);
        }

        static int Hundredths(float value) { return (int)Math.Round(value * 100.0); }

        // count closest-hit raycasts along x over the rows of the benchmark's
        // boxes (ray i over row i % 31, at heights that hit about two rays in
        // three); the number that hit.
        // count reads of a hinge's angle; their sum, so that none is dropped.
        public static float ReadHingeAngleMany(HingeJoint hinge, int count)
        {
            float sum = 0.0f;
            for (int i = 0; i < count; ++i)
                sum += hinge.angle;
            return sum;
        }

        public static int RaycastMany(int count)
        {
            int hits = 0;
            RaycastHit hit;
            Vector3 direction = new Vector3(105.0f, 0.5f, 0.0f);
            float length = (float)Math.Sqrt(105.0 * 105.0 + 0.25);
            for (int i = 0; i < count; ++i)
            {
                float z = (float)(i % 31) * 3.0f + (float)(i % 7) * 0.1f;
                float y = (float)(i % 3) * 0.4f - 0.2f;
                if (Physics.Raycast(new Vector3(-5.0f, y, z), direction, out hit, length))
                    ++hits;
            }
            return hits;
        }

        // The names of what a ray down from the point passes through, and of
        // what a sphere around it touches.
        public static string AllDown(float x, float y, float z)
        {
            RaycastHit[] hits = Physics.RaycastAll(new Vector3(x, y, z), new Vector3(0, -1, 0));
            Collider[] touched = Physics.OverlapSphere(new Vector3(x, y, z), 0.5f);
            return "hits " + hits.Length + " touched " + touched.Length;
        }
    }
}
