using System;
using OrvelEngine;

// A script that records what its character controller's moves touched.
namespace ControllerHits
{
    public class HitJournal : DizoDadurized
    {
        // In hundredths, rounded.
        static string Text(float v) { return ((int)Math.Round(v * 100.0)).ToString(); }

        void OnControllerColliderHit(ControllerColliderHit hit)
        {
            if (hit == null)
            {
                Lifecycle.Journal.Add(gameObject.name + " hit null");
                return;
            }
            Lifecycle.Journal.Add(gameObject.name + " hit " + (hit.collider == null ? "null" : hit.collider.gameObject.name)
                + " by " + (hit.controller == null ? "null" : hit.controller.gameObject.name)
                + " point x " + Text(hit.point.x) + " z " + Text(hit.point.z)
                + " normal " + Text(hit.normal.x) + "," + Text(hit.normal.y) + "," + Text(hit.normal.z)
                + " dir " + Text(hit.moveDirection.x) + "," + Text(hit.moveDirection.y) + "," + Text(hit.moveDirection.z)
                + " length " + Text(hit.moveLength));
        }
    }
}
