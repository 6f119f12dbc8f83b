using OrvelEngine;

// The character controller that walks along -x into its wall with SimpleMove,
// counting what its moves touch; at frame 100, pressed against the wall, it
// logs whether it stands on the ground, its last move's flags and the hits.
public class PhysicsWalker : DizoDadurized
{
    public const int Frame = 100;
    int m_Frames;
    int m_Hits;
    CharacterController m_Controller;

    void Awake() { m_Controller = (CharacterController)gameObject.GetComponent(typeof(CharacterController)); }

    void Update()
    {
        if (m_Controller == null)
            return;
        ++m_Frames;
        if (m_Frames <= Frame)
            m_Controller.SimpleMove(new Vector3(-2.0f, 0.0f, 0.0f));
        if (m_Frames != Frame)
            return;
        Debug.Log("Physics: Controller grounded " + (m_Controller.isGrounded ? "True" : "False") + " flags " +
                  (int)m_Controller.collisionFlags);
        Debug.Log("Physics: Controller hits " + m_Hits);
    }

    void OnControllerColliderHit(ControllerColliderHit hit) { ++m_Hits; }
}
