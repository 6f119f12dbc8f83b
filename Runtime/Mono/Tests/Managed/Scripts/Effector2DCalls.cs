using System;
using System.Reflection;
using System.Text;
using OrvelEngine;

// Managed callers of the 2D effector, constant force and material bindings;
// each reports what it saw.
namespace Effector2DCalls
{
    public static class Calls
    {
        static string Try(Func<string> call)
        {
            try { return call(); }
            catch (Exception e) { return e.GetType().Name + ": " + e.Message; }
        }

        static Vector2 V(float x, float y) { Vector2 v; v.x = x; v.y = y; return v; }

        static string Milli(float value) { return ((int)Math.Round(value * 1000.0f)).ToString(); }

        // Sets every property the class itself declares to its own value (floats
        // 0.05, 0.10, ..., bools alternating, enumerations alternating 1 and 0),
        // then reads them all back: "" when each kept its own value, else the
        // mismatches as "name=got".
        public static string RoundTrip(Component component)
        {
            PropertyInfo[] properties = component.GetType().GetProperties(BindingFlags.Public | BindingFlags.Instance | BindingFlags.DeclaredOnly);
            object[] given = new object[properties.Length];
            for (int k = 0; k < properties.Length; ++k)
            {
                Type type = properties[k].PropertyType;
                if (type == typeof(float)) given[k] = 0.05f * (k + 1);
                else if (type == typeof(bool)) given[k] = k % 2 == 0;
                else if (type.IsEnum) given[k] = Enum.ToObject(type, (k + 1) % 2);
                else if (type == typeof(Vector2)) given[k] = V(k + 0.5f, -k - 0.25f);
                if (given[k] != null && properties[k].CanWrite)
                    properties[k].SetValue(component, given[k], null);
            }
            StringBuilder mismatches = new StringBuilder();
            for (int k = 0; k < properties.Length; ++k)
            {
                if (given[k] == null || !properties[k].CanWrite)
                    continue;
                object got = properties[k].GetValue(component, null);
                if (!got.Equals(given[k]))
                    mismatches.Append(properties[k].Name + "=" + got + " ");
            }
            return mismatches.ToString() + properties.Length;
        }

        public static string Describe(Effector2D effector)
        {
            return Try(() => effector.useColliderMask + " " + effector.colliderMask + " " + effector.requiresCollider + " " +
                             effector.designedForTrigger + " " + effector.designedForNonTrigger);
        }

        public static string SetColliderMask(Effector2D effector, int mask)
        {
            return Try(() => { effector.useColliderMask = true; effector.colliderMask = mask; return effector.colliderMask.ToString(); });
        }

        public static string PlatformArcs(PlatformEffector2D platform, float surfaceArc, float sideArc)
        {
            return Try(() => { platform.surfaceArc = surfaceArc; platform.sideArc = sideArc; return Milli(platform.surfaceArc) + " " + Milli(platform.sideArc); });
        }

        public static string SetForceMode(PointEffector2D point, int mode)
        {
            return Try(() => { point.forceMode = (EffectorForceMode2D)mode; return ((int)point.forceMode).ToString(); });
        }

        public static string ReadForceMode(PointEffector2D point)
        {
            return Try(() => ((int)point.forceMode).ToString());
        }

        public static string Surface(SurfaceEffector2D surface)
        {
            return Try(() => Milli(surface.speed) + " " + Milli(surface.forceScale) + " " + surface.useFriction);
        }

        public static string NewMaterial(string name)
        {
            return Try(() => { PhysicsMaterial2D material = new PhysicsMaterial2D(name); return material.name + " " + Milli(material.friction) + " " + Milli(material.bounciness); });
        }

        public static string MaterialClamps()
        {
            return Try(() => { PhysicsMaterial2D material = new PhysicsMaterial2D(); material.friction = -1; material.bounciness = 2e6f; return Milli(material.friction) + " " + (int)material.bounciness; });
        }

        public static string ConstantForce(ConstantForce2D force)
        {
            return Try(() => { force.force = V(1.5f, -2); force.torque = 90; return Milli(force.force.x) + " " + Milli(force.force.y) + " " + Milli(force.torque); });
        }
    }
}
