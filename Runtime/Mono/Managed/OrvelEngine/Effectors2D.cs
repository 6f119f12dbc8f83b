// The 2D force behaviours as scripts see them: the physics update behaviours
// with the constant force, the effectors and the 2D physics material. Their
// internal calls come from the generated part (Runtime/Physics2D/Physics2DEffectorBindings.inc).
namespace OrvelEngine
{
    // Where an effector takes a point of a body.
    public enum EffectorSelection2D
    {
        Rigidbody = 0,
        Collider = 1
    }

    // How a point effector's force falls off with distance.
    public enum EffectorForceMode2D
    {
        Constant = 0,
        InverseLinear = 1,
        InverseSquared = 2
    }

    public partial class PhysicsUpdateBehaviour2D : Behaviour { }

    public sealed partial class ConstantForce2D : PhysicsUpdateBehaviour2D
    {
        public Vector2 force { get { Vector2 v; INTERNAL_get_force(out v); return v; } set { INTERNAL_set_force(ref value); } }
        public Vector2 relativeForce { get { Vector2 v; INTERNAL_get_relativeForce(out v); return v; } set { INTERNAL_set_relativeForce(ref value); } }
    }

    public partial class Effector2D : Behaviour { }
    public sealed partial class AreaEffector2D : Effector2D { }
    public sealed partial class BuoyancyEffector2D : Effector2D { }
    public sealed partial class PointEffector2D : Effector2D { }
    public sealed partial class PlatformEffector2D : Effector2D { }
    public sealed partial class SurfaceEffector2D : Effector2D { }

    public sealed partial class PhysicsMaterial2D : Object
    {
        public PhysicsMaterial2D() { Internal_Create(this, null); }
        public PhysicsMaterial2D(string name) { Internal_Create(this, name); }
    }
}
