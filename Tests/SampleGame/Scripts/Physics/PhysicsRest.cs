using OrvelEngine;

// Logs where each box of the stack stands on the mesh ground at frame 150,
// when the stack has settled.
public class PhysicsRest : DizoDadurized
{
    public const int Frame = 150;
    int m_Frames;

    void Update()
    {
        if (++m_Frames != Frame)
            return;
        for (int i = 1; i <= PhysicsBox.Count; ++i)
            Debug.Log("Physics: Box " + i + " rests at " + SampleDriver.Invariant(PhysicsBox.Get(i).transform.position.y, "F1"));
    }
}
