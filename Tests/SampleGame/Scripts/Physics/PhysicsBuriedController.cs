using OrvelEngine;

// The character controller placed inside the rock (a mesh collider over a
// closed box mesh standing on the ground, its top at y 2): its first move
// puts it on top, which it logs with where its foot was before, and it then
// stands there under SimpleMove's gravity. On frame 60 it logs where its foot
// is (the capsule is 2 high about its centre) and whether it stands on ground.
public class PhysicsBuriedController : DizoDadurized
{
    public const int Frame = 60;
    const float HalfHeight = 1.0f;

    int m_Frames;
    CharacterController m_Controller;

    void Awake() { m_Controller = (CharacterController)gameObject.GetComponent(typeof(CharacterController)); }

    void Update()
    {
        if (m_Controller == null || ++m_Frames > Frame)
            return;
        float before = transform.position.y - HalfHeight;
        m_Controller.SimpleMove(new Vector3(0.0f, 0.0f, 0.0f));
        if (m_Frames == 1)
            Debug.Log("Physics: Buried controller pushed out from foot " + SampleDriver.Invariant(before, "F2") +
                      " to " + SampleDriver.Invariant(transform.position.y - HalfHeight, "F2"));
        if (m_Frames != Frame)
            return;
        Debug.Log("Physics: Buried controller foot " + SampleDriver.Invariant(transform.position.y - HalfHeight, "F2") +
                  " grounded " + (m_Controller.isGrounded ? "True" : "False"));
    }
}
