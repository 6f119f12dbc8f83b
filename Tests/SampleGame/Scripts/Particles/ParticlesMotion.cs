using OrvelEngine;

// On "Bent" of "Particles": logs where the bent stream starts on the frame the
// camera's script captures, so that the picture check knows its emitter; on
// that frame also the mean upward velocity of Bent's particles (the force
// accumulates in their velocity) and how many particles "Shrink" holds
// (it draws none of them), both read through the particle calls.
public class ParticlesMotion : DizoDadurized
{
    int m_LoadFrame;

    void Awake()
    {
        m_LoadFrame = Time.frameCount;
    }

    void Update()
    {
        int frame = Time.frameCount - m_LoadFrame;
        if (frame != ParticlesScene.CaptureFrame)
            return;
        Vector3 p = transform.position;
        Debug.Log("Particles: Bent emitter at " + SampleDriver.Invariant(p.x, "F1") + " " +
                  SampleDriver.Invariant(p.y, "F1") + " " + SampleDriver.Invariant(p.z, "F1"));

        ParticleSystem bent = (ParticleSystem)gameObject.GetComponent(typeof(ParticleSystem));
        ParticleSystem.Particle[] particles = new ParticleSystem.Particle[bent.particleCount];
        int n = bent.GetParticles(particles);
        float sum = 0.0f;
        for (int i = 0; i < n; ++i)
            sum += particles[i].velocity.y;
        Debug.Log("Particles: Bent mean velocity y at frame " + frame + ": " +
                  SampleDriver.Invariant(n > 0 ? sum / n : 0.0f, "F2"));
        ParticleSystem shrink = (ParticleSystem)GameObject.Find("Shrink").GetComponent(typeof(ParticleSystem));
        Debug.Log("Particles: Shrink particles at frame " + frame + ": " + shrink.particleCount);
    }
}
