using OrvelEngine;

// The static trigger on the gate's lane: counts the gate's entries and exits.
public class PhysicsGateTrigger : DizoDadurized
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
        if (other.gameObject.name == "Gate")
            ++enters;
    }

    void OnTriggerExit(Collider other)
    {
        if (other.gameObject.name == "Gate")
            ++exits;
    }
}
