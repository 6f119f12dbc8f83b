using OrvelEngine;

// One box of the stack: counts the collisions its rigid body reports and
// remembers what it first touched. The boxes are "Box 1" (the bottom one) to
// "Box 5"; the watcher reads them by number.
public class PhysicsBox : DizoDadurized
{
    public const int Count = 5;
    static PhysicsBox[] s_Boxes = new PhysicsBox[Count];

    // Properties, not fields: the stored scene holds no values of this script.
    public int enters { get; private set; }
    public int exits { get; private set; }
    public string firstContact { get; private set; }

    /// Box number (1 to Count), or null before it woke.
    public static PhysicsBox Get(int number) { return s_Boxes[number - 1]; }

    void Awake()
    {
        firstContact = "nothing";
        int number;
        string name = gameObject.name;
        if (name.StartsWith("Box ") && int.TryParse(name.Substring(4), out number) && number >= 1 && number <= Count)
            s_Boxes[number - 1] = this;
        else
            Debug.LogError("Physics: a box named \"" + name + "\" has no place in the stack");
    }

    void OnCollisionEnter(Collision collision)
    {
        if (enters == 0)
            firstContact = collision.collider != null ? collision.collider.gameObject.name : "null";
        ++enters;
    }

    void OnCollisionExit(Collision collision) { ++exits; }
}
