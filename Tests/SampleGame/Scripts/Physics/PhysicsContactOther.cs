using OrvelEngine;

// On the bottom box: names the other collider of the first contact it hears of.
public class PhysicsContactOther : DizoDadurized
{
    bool m_Heard;

    void OnCollisionEnter(Collision collision)
    {
        if (m_Heard)
            return;
        m_Heard = true;
        ContactPoint[] contacts = collision.contacts;
        Collider other = contacts != null && contacts.Length > 0 ? contacts[0].otherCollider : null;
        Debug.Log("Physics: Contact other " + (other != null ? other.gameObject.name : "none"));
    }
}
