using OrvelEngine;

// The trigger volume the ball falls through: logs what enters it and in which
// fixed step of the physics (the first is step 1).
public class PhysicsTrigger : DizoDadurized
{
    public static int enters;
    public static int exits;

    void Awake()
    {
        enters = 0;
        exits = 0;
    }

    void OnTriggerEnter(Collider other)
    {
        ++enters;
        Debug.Log("Physics: trigger entered by " + other.gameObject.name + " in step " + (PhysicsWatch.Steps + 1));
    }

    void OnTriggerExit(Collider other) { ++exits; }
}
