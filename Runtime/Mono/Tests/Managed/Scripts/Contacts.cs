using System;
using OrvelEngine;

// Scripts that record the collision records the physics messages hand them.
namespace Contacts
{
    public class CollisionJournal : DizoDadurized
    {
        void Record(string message, Collision collision)
        {
            if (collision == null)
            {
                Lifecycle.Journal.Add(gameObject.name + " " + message + " null");
                return;
            }
            Collider self = (Collider)gameObject.GetComponent(typeof(Collider));
            Lifecycle.Journal.Add(gameObject.name + " " + message + " " + collision.Describe(self));
        }

        void OnCollisionEnter(Collision collision) { Record("enter", collision); }
        void OnCollisionStay(Collision collision) { Record("stay", collision); }
    }
}
