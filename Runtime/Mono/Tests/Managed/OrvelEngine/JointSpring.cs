namespace OrvelEngine
{
    // A spring towards a target position: spring, damper, targetPosition, as
    // the joints and the wheel's suspension store it.
    public struct JointSpring
    {
        public float spring;
        public float damper;
        public float targetPosition;
    }
}
