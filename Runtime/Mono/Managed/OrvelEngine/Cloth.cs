namespace OrvelEngine
{
    // How far a cloth particle may leave its skinned position, and how far
    // it may sink behind the skinned surface.
    public struct ClothSkinningCoefficient
    {
        public float maxDistance;
        public float collisionSphereDistance;
    }

    // A sphere collider of a cloth, or with both a capsule between two
    // spheres of different radii.
    public struct ClothSphereColliderPair
    {
        public SphereCollider first;
        public SphereCollider second;

        public ClothSphereColliderPair(SphereCollider a) { first = a; second = null; }
        public ClothSphereColliderPair(SphereCollider a, SphereCollider b) { first = a; second = b; }
    }

    // The cloth component (class 183); the internal calls are declared from
    // the native tables.
    public sealed partial class Cloth : Behaviour
    {
        public Vector3 externalAcceleration
        {
            get { Vector3 v; INTERNAL_get_externalAcceleration(out v); return v; }
            set { INTERNAL_set_externalAcceleration(ref value); }
        }
        public Vector3 randomAcceleration
        {
            get { Vector3 v; INTERNAL_get_randomAcceleration(out v); return v; }
            set { INTERNAL_set_randomAcceleration(ref value); }
        }
        public void ClearTransformMotion() { INTERNAL_CALL_ClearTransformMotion(this); }
    }
}
