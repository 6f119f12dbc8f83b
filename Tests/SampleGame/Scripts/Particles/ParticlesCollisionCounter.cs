using OrvelEngine;

// On "Hit", "Block", "LegacyRain" and "RainCatcher" of "Particles": counts the particle collision messages
// the object receives and logs the count at frame 100.
public class ParticlesCollisionCounter : DizoDadurized
{
    public const int CountFrame = 100;

    int m_LoadFrame;
    int m_Messages;

    void Awake()
    {
        m_LoadFrame = Time.frameCount;
    }

    void OnParticleCollision(GameObject other)
    {
        m_Messages++;
    }

    void Update()
    {
        if (Time.frameCount - m_LoadFrame != CountFrame)
            return;
        Debug.Log("Particles: " + gameObject.name + " collision messages at frame 100: " + m_Messages);
    }
}
