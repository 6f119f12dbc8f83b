using System;
using System.Globalization;
using System.Reflection;
using OrvelEngine;
using Object = OrvelEngine.Object;

// Managed callers of the 2D body, collider and joint calls: each action
// reports what it saw as text, an exception as "Type: message".
namespace Body2DCalls
{
    public static class Calls
    {
        static string Describe(Exception e) { return e.GetType().Name + ": " + e.Message; }

        static string Text(float v) { return v.ToString("0.###", CultureInfo.InvariantCulture); }
        static string Text(Vector2 v) { return "(" + Text(v.x) + ", " + Text(v.y) + ")"; }
        static string Text(Vector2[] points)
        {
            if (points == null)
                return "null";
            string text = points.Length.ToString();
            for (int i = 0; i < points.Length; ++i)
                text += " " + Text(points[i]);
            return text;
        }
        static Vector2 V(float x, float y) { return new Vector2 { x = x, y = y }; }
        static string Same(Object a, Object b) { return ReferenceEquals(a, b) ? "same" : (a == null ? "null" : "other"); }

        public static string OnBody(Rigidbody2D body, string action)
        {
            try
            {
                switch (action)
                {
                case "mass": return Text(body.mass);
                case "impulse":
                    body.mass = 2;
                    body.AddForce(V(4, 0), ForceMode2D.Impulse);
                    return Text(body.velocity);
                case "freeze":
                {
                    string text = "";
                    body.fixedAngle = true;
                    text += (int)body.constraints + " " + body.freezeRotation + " " + body.fixedAngle;
                    body.freezeRotation = false;
                    text += " | " + (int)body.constraints + " " + body.freezeRotation + " " + body.fixedAngle;
                    body.constraints = RigidbodyConstraints2D.FreezeAll;
                    text += " | " + (int)body.constraints + " " + body.freezeRotation + " " + body.fixedAngle;
                    return text;
                }
                case "awake": return body.IsAwake() + " " + body.IsSleeping();
                case "sleep":
                {
                    body.Sleep();
                    string text = body.IsAwake() + " " + body.IsSleeping();
                    body.WakeUp();
                    return text + " | " + body.IsAwake() + " " + body.IsSleeping();
                }
                case "touching null": return body.IsTouching(null) + " " + body.IsTouchingLayers();
                case "frames":
                    body.rotation = 90;
                    return Text(body.GetPoint(V(2, 1))) + " " + Text(body.GetRelativeVector(V(1, 0))) + " " + Text(body.rotation);
                case "enums":
                    body.interpolation = (RigidbodyInterpolation2D)2;
                    body.sleepMode = (RigidbodySleepMode2D)7;
                    body.collisionDetectionMode = CollisionDetectionMode2D.Continuous;
                    return (int)body.interpolation + " " + (int)body.sleepMode + " " + (int)body.collisionDetectionMode;
                case "position": return Text(body.position);
                case "move": body.MovePosition(V(1, 1)); return "moved";
                case "torque": body.AddTorque(1); return "turned";
                }
                return "unknown action " + action;
            }
            catch (Exception e)
            {
                return Describe(e);
            }
        }

        public static string OnCollider(Collider2D collider, PhysicsMaterial2D material, string action)
        {
            try
            {
                switch (action)
                {
                case "density": return Text(collider.density);
                case "material":
                {
                    collider.sharedMaterial = material;
                    string text = Same(collider.sharedMaterial, material);
                    collider.sharedMaterial = null;
                    return text + " " + Same(collider.sharedMaterial, null);
                }
                case "touching null": return collider.IsTouching(null) + " " + collider.IsTouchingLayers(-1);
                case "shape":
                    return collider.shapeCount + " " + (int)collider.errorState + " " + collider.OverlapPoint(V(0, 0)) + " "
                        + Text(collider.offset) + " " + (collider.attachedRigidbody == null ? "none" : collider.attachedRigidbody.name);
                case "radius": return Text(((CircleCollider2D)collider).radius);
                case "bounds":
                {
                    collider.offset = V(1, 0);
                    Bounds b = collider.bounds;
                    return Text(V(b.m_Center.x, b.m_Center.y)) + " " + Text(V(b.m_Extents.x, b.m_Extents.y)) + " "
                        + collider.OverlapPoint(V(1.4f, 0)) + " " + collider.OverlapPoint(V(-0.2f, 0));
                }
                case "size": ((BoxCollider2D)collider).size = V(3, 4); return Text(((BoxCollider2D)collider).size);
                }
                return "unknown action " + action;
            }
            catch (Exception e)
            {
                return Describe(e);
            }
        }

        public static string OnEdge(EdgeCollider2D edge, string action)
        {
            try
            {
                switch (action)
                {
                case "five":
                    edge.points = new Vector2[] { V(0, 0), V(1, 0), V(2, 1), V(3, 1), V(4, 0) };
                    return edge.pointCount + " " + edge.edgeCount + " " + Text(edge.points);
                case "one": edge.points = new Vector2[] { V(7, 7) }; return Text(edge.points);
                case "null": edge.points = null; return Text(edge.points);
                case "reset": edge.Reset(); return Text(edge.points);
                case "points": return Text(edge.points);
                }
                return "unknown action " + action;
            }
            catch (Exception e)
            {
                return Describe(e);
            }
        }

        public static string OnPolygon(PolygonCollider2D polygon, string action)
        {
            try
            {
                switch (action)
                {
                case "two paths":
                    polygon.pathCount = 2;
                    polygon.SetPath(1, new Vector2[] { V(3, 0), V(4, 0), V(4, 1) });
                    return polygon.pathCount + " " + polygon.GetTotalPointCount() + " " + Text(polygon.GetPath(1));
                case "path 2": return Text(polygon.GetPath(2));
                case "path -1": return Text(polygon.GetPath(-1));
                case "set path -1": polygon.SetPath(-1, new Vector2[] { V(0, 0) }); return "set";
                case "set path 5": polygon.SetPath(5, new Vector2[] { V(0, 0), V(1, 0), V(0, 1) }); return polygon.pathCount.ToString();
                case "no paths": polygon.pathCount = 0; return Text(polygon.points) + " " + polygon.GetTotalPointCount();
                case "points":
                    polygon.points = new Vector2[] { V(0, 0), V(2, 0), V(2, 2), V(0, 2) };
                    return polygon.pathCount + " " + Text(polygon.points) + " " + polygon.shapeCount;
                case "read": return Text(polygon.points);
                case "primitive 2": polygon.CreatePrimitive(2); return Text(polygon.points);
                case "primitive flat": polygon.CreatePrimitive(3, V(1, 0)); return Text(polygon.points);
                case "primitive 4": polygon.CreatePrimitive(4, V(2, 1), V(1, 0)); return Text(polygon.points) + " " + polygon.shapeCount;
                case "primitive most": polygon.CreatePrimitive(4096); return polygon.GetTotalPointCount() + " " + (polygon.shapeCount > 0);
                case "primitive huge": polygon.CreatePrimitive(1 << 30); return polygon.GetTotalPointCount().ToString();
                case "paths huge": polygon.pathCount = 1 << 30; return polygon.pathCount.ToString();
                }
                return "unknown action " + action;
            }
            catch (Exception e)
            {
                return Describe(e);
            }
        }

        // The primitive's static call with a null object, through reflection
        // (it checks its arguments before the object).
        public static string OnNullPolygon(string action, int number)
        {
            try
            {
                switch (action)
                {
                case "primitive":
                {
                    MethodInfo create = typeof(PolygonCollider2D).GetMethod("INTERNAL_CALL_CreatePrimitive",
                                                                            BindingFlags.NonPublic | BindingFlags.Static);
                    try
                    {
                        create.Invoke(null, new object[] { null, number, V(1, number > 3 ? 1 : 0), V(0, 0) });
                    }
                    catch (TargetInvocationException e)
                    {
                        return Describe(e.InnerException);
                    }
                    return "created";
                }
                }
                return "unknown action " + action;
            }
            catch (Exception e)
            {
                return Describe(e);
            }
        }

        public static string OnJoint(Joint2D joint, Rigidbody2D other, string action)
        {
            try
            {
                switch (action)
                {
                case "connect":
                {
                    joint.connectedBody = other;
                    string text = Same(joint.connectedBody, other);
                    joint.connectedBody = null;
                    return text + " " + Same(joint.connectedBody, null);
                }
                case "keep": joint.connectedBody = other; return Same(joint.connectedBody, other);
                case "read": return joint.connectedBody == null ? "null" : joint.connectedBody.name;
                case "break": joint.breakForce = -5; return Text(joint.breakForce) + " " + Text(joint.GetReactionTorque(0.02f));
                case "hinge":
                {
                    HingeJoint2D hinge = (HingeJoint2D)joint;
                    hinge.limits = new JointAngleLimits2D { min = -30, max = 45 };
                    hinge.motor = new JointMotor2D { motorSpeed = 90, maxMotorTorque = 5 };
                    return Text(hinge.limits.min) + " " + Text(hinge.limits.max) + " " + hinge.useLimits + " "
                        + Text(hinge.motor.motorSpeed) + " " + Text(hinge.motor.maxMotorTorque) + " " + hinge.useMotor + " "
                        + (int)hinge.limitState;
                }
                case "slider":
                {
                    SliderJoint2D slider = (SliderJoint2D)joint;
                    slider.limits = new JointTranslationLimits2D { min = -1, max = 2 };
                    slider.autoConfigureAngle = false;
                    slider.angle = 30;
                    return Text(slider.limits.min) + " " + Text(slider.limits.max) + " " + slider.useLimits + " " + Text(slider.angle);
                }
                case "wheel":
                {
                    WheelJoint2D wheel = (WheelJoint2D)joint;
                    wheel.suspension = new JointSuspension2D { dampingRatio = 0.5f, frequency = 3, angle = 80 };
                    JointSuspension2D s = wheel.suspension;
                    return Text(s.dampingRatio) + " " + Text(s.frequency) + " " + Text(s.angle);
                }
                case "anchors":
                {
                    AnchoredJoint2D anchored = (AnchoredJoint2D)joint;
                    anchored.autoConfigureConnectedAnchor = false;
                    anchored.anchor = V(0.5f, 0);
                    anchored.connectedAnchor = V(-1, 2);
                    return Text(anchored.anchor) + " " + Text(anchored.connectedAnchor) + " " + anchored.autoConfigureConnectedAnchor;
                }
                }
                return "unknown action " + action;
            }
            catch (Exception e)
            {
                return Describe(e);
            }
        }
    }
}
