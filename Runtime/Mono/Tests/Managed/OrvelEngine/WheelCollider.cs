namespace OrvelEngine
{
    // The wheel collider's managed class; its members come with its script calls.
    public sealed class WheelCollider : Collider { }
}
