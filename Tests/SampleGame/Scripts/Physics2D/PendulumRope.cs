using OrvelEngine;

// The rope of a 2D pendulum bob: each frame it stretches the line renderer of
// "<bob> Rope" from the bob's joint's connected anchor (its pivot, in world
// coordinates: the joint hangs on no body) to the bob's centre, so that the
// rope follows the swing the physics gives the bob.
public class PendulumRope : DizoDadurized
{
    AnchoredJoint2D m_Joint;
    LineRenderer m_Rope;

    void Start()
    {
        m_Joint = (AnchoredJoint2D)gameObject.GetComponent(typeof(AnchoredJoint2D));
        GameObject rope = GameObject.Find(gameObject.name + " Rope");
        m_Rope = rope != null ? (LineRenderer)rope.GetComponent(typeof(LineRenderer)) : null;
        if (m_Joint == null || m_Rope == null)
            Debug.Log("Physics2D: Pendulum " + gameObject.name + " has no joint or no rope");
        LateUpdate();
    }

    void LateUpdate()
    {
        if (m_Joint == null || m_Rope == null)
            return;
        Vector2 pivot = m_Joint.connectedAnchor;
        m_Rope.SetPosition(0, new Vector3(pivot.x, pivot.y, 0.0f));
        m_Rope.SetPosition(1, transform.position);
    }
}
