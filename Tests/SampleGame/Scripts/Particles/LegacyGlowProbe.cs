using OrvelEngine;

// On "LegacyGlow" of "Particles": logs its legacy emitter's particle count at
// frame 50 from the scene's load, clears the particles at frame 60 and logs
// the count again at frame 61.
public class LegacyGlowProbe : DizoDadurized
{
    int m_LoadFrame;
    ParticleEmitter m_Emitter;

    void Awake()
    {
        m_LoadFrame = Time.frameCount;
        m_Emitter = (ParticleEmitter)gameObject.GetComponent(typeof(ParticleEmitter));
    }

    void Update()
    {
        int frame = Time.frameCount - m_LoadFrame;
        if (frame == 50 || frame == 61)
            Debug.Log("Particles: LegacyGlow particles at frame " + frame + ": " + m_Emitter.particleCount);
        if (frame == 60)
            m_Emitter.ClearParticles();
    }
}
