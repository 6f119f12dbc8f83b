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
