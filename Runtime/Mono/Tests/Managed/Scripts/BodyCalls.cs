using System;
using System.Globalization;
using OrvelEngine;
using Object = OrvelEngine.Object;

// Managed callers of the rigid-body, constant-force, collider and physic
// material calls: each action reports what it saw as text, an exception as
// "Type: message".
namespace BodyCalls
{
    public static class Calls
    {
        static string Describe(Exception e) { return e.GetType().Name + ": " + e.Message; }

        static string Text(float v) { return v.ToString("0.###", CultureInfo.InvariantCulture); }
        static string Text(Vector3 v) { return "(" + Text(v.x) + ", " + Text(v.y) + ", " + Text(v.z) + ")"; }
        static string Name(Object o) { return o == null ? "null" : o.name; }

        static string Hit(bool hit, RaycastHit info, Collider self)
        {
            string text = hit ? "hit" : "miss";
            if (info.collider == null)
                return text + " null";
            return text + (info.collider == self ? " self " : " " + info.collider.name + " ") + Text(info.distance);
        }

        public static string OnBody(Rigidbody body, string action)
        {
            try
            {
                RaycastHit info;
                switch (action)
                {
                case "sweep zero": return Hit(body.SweepTest(new Vector3(0, 0, 0), out info, 10.0f), info, null);
                case "sweep down": return Hit(body.SweepTest(new Vector3(0, -3, 0), out info, 10.0f), info, null);
                case "sweep all zero": return "hits " + body.SweepTestAll(new Vector3(0, 0.000001f, 0)).Length;
                case "sweep all down": return "hits " + body.SweepTestAll(new Vector3(0, -1, 0), 10.0f).Length;
                case "continuous dynamic": body.collisionDetectionMode = CollisionDetectionMode.ContinuousDynamic; return ((int)body.collisionDetectionMode).ToString();
                case "interpolate": body.interpolation = RigidbodyInterpolation.Interpolate; return ((int)body.interpolation).ToString();
                case "sleep velocity": body.sleepVelocity = 5.0f; body.sleepAngularVelocity = 6.0f; return Text(body.sleepVelocity) + " " + Text(body.sleepAngularVelocity);
                case "mass NaN": body.mass = float.NaN; return Text(body.mass);
                case "mass 2": body.mass = 2.0f; return Text(body.mass);
                case "impulse": body.AddForce(new Vector3(0, 0, 4), ForceMode.Impulse); return "pushed";
                case "velocity": return Text(body.velocity);
                case "velocity set": body.velocity = new Vector3(1, 0, 0); return Text(body.velocity);
                case "gravity off": body.useGravity = false; return body.useGravity.ToString();
                case "drag": return Text(body.drag);
                case "position": return Text(body.position);
                case "world center": return Text(body.worldCenterOfMass);
                case "constraints": body.constraints = RigidbodyConstraints.FreezeRotation; return ((int)body.constraints).ToString();
                case "sleeping": return body.IsSleeping().ToString();
                case "wake": body.WakeUp(); return "woken";
                case "closest": return Text(body.ClosestPointOnBounds(new Vector3(5, 0, 0)));
                case "move": body.MovePosition(new Vector3(0, 1, 0)); return "moved";
                case "density": body.SetDensity(2.0f); return "set";
                }
                return "unknown action " + action;
            }
            catch (Exception e) { return Describe(e); }
        }

        public static string OnForce(ConstantForce force, string action)
        {
            try
            {
                switch (action)
                {
                case "push": force.force = new Vector3(0, 5, 0); force.relativeTorque = new Vector3(0, 0, 1); return Text(force.force) + " " + Text(force.relativeTorque);
                case "read": return Text(force.force) + " " + Text(force.relativeForce) + " " + Text(force.torque) + " " + Text(force.relativeTorque);
                case "relative": force.relativeForce = new Vector3(1, 2, 3); return Text(force.relativeForce);
                }
                return "unknown action " + action;
            }
            catch (Exception e) { return Describe(e); }
        }

        static readonly Ray Down = new Ray { m_Origin = new Vector3(0, 5, 0), m_Direction = new Vector3(0, -1, 0) };

        public static string OnCollider(Collider collider, string action)
        {
            try
            {
                RaycastHit info;
                switch (action)
                {
                case "material": PhysicMaterial m = collider.material; return Name(m) + " " + m.GetInstanceID();
                case "shared": PhysicMaterial s = collider.sharedMaterial; return s == null ? "null" : s.name + " " + s.GetInstanceID();
                case "shared null": collider.sharedMaterial = null; return collider.sharedMaterial == null ? "null" : "not null";
                case "ray down": return Hit(collider.Raycast(Down, out info, 10.0f), info, collider);
                // A miss into a record that held a hit: only its collider is cleared.
                case "ray away":
                    collider.Raycast(Down, out info, 10.0f);
                    bool hit = collider.Raycast(new Ray { m_Origin = new Vector3(0, 5, 0), m_Direction = new Vector3(0, 1, 0) }, out info, 10.0f);
                    return Hit(hit, info, collider) + " kept " + Text(info.distance);
                case "closest": return Text(collider.ClosestPointOnBounds(new Vector3(5, 0, 0)));
                case "enabled": collider.enabled = false; return collider.enabled.ToString();
                case "trigger": collider.isTrigger = true; return collider.isTrigger.ToString();
                case "body": return Name(collider.attachedRigidbody);
                case "bounds": return Text(collider.bounds.m_Extents);
                case "offset": return Text(collider.contactOffset);
                case "box": BoxCollider box = (BoxCollider)collider; box.size = new Vector3(2, 3, 4); return Text(box.size) + " " + Text(box.center);
                case "sphere": SphereCollider sphere = (SphereCollider)collider; sphere.radius = 2.5f; return Text(sphere.radius) + " " + Text(sphere.center);
                case "capsule": CapsuleCollider capsule = (CapsuleCollider)collider; capsule.direction = 7; capsule.height = 3.0f; return capsule.direction + " " + Text(capsule.height) + " " + Text(capsule.radius);
                case "mesh": MeshCollider mesh = (MeshCollider)collider; return Name(mesh.sharedMesh) + " " + mesh.convex;
                case "mesh none": MeshCollider noMesh = (MeshCollider)collider; noMesh.sharedMesh = null; return Name(noMesh.sharedMesh);
                }
                return "unknown action " + action;
            }
            catch (Exception e) { return Describe(e); }
        }

        public static string AssignShared(Collider collider, PhysicMaterial material)
        {
            try { collider.sharedMaterial = material; return Name(collider.sharedMaterial); }
            catch (Exception e) { return Describe(e); }
        }

        public static string OnMaterial(PhysicMaterial material, string action)
        {
            try
            {
                switch (action)
                {
                case "friction2": material.dynamicFriction2 = 3.0f; material.staticFriction2 = 4.0f; return Text(material.dynamicFriction2) + " " + Text(material.staticFriction2);
                case "values": return Text(material.dynamicFriction) + " " + Text(material.staticFriction) + " " + Text(material.bounciness) + " " + (int)material.frictionCombine + " " + (int)material.bounceCombine;
                case "set": material.dynamicFriction = 0.25f; material.bounciness = 0.5f; material.frictionCombine = PhysicMaterialCombine.Maximum; return "set";
                case "combine 9": material.bounceCombine = (PhysicMaterialCombine)9; return ((int)material.bounceCombine).ToString();
                }
                return "unknown action " + action;
            }
            catch (Exception e) { return Describe(e); }
        }

        public static PhysicMaterial NewMaterial(string name) { return name == null ? new PhysicMaterial() : new PhysicMaterial(name); }
    }
}
