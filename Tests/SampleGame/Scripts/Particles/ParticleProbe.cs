using OrvelEngine;

// On "Counter": logs its particle count at frames 10, 50, 100 and 200 from the
// scene's load; at frame 50 reads the "Stream" emitter's particles and logs
// how many lie in the box of its two-second reach; at frame 60 pauses itself
// and at frame 61 logs that it stayed paused with the same count.
// At its start it switches the Counter's emission module on from script (it
// already is) and reads its burst back: a system whose module a script set
// keeps off the procedural path until it plays again, so it is not culled
// when the cameras stop drawing after the frame-50 capture, and its count
// stays what the simulation holds.
public class ParticleProbe : DizoDadurized
{
    int m_LoadFrame;
    ParticleSystem m_Counter;

    void Awake()
    {
        m_LoadFrame = Time.frameCount;
        m_Counter = (ParticleSystem)gameObject.GetComponent(typeof(ParticleSystem));
    }

    void Start()
    {
        ParticleSystem.EmissionModule emission = m_Counter.emission;
        emission.enabled = true;
        ParticleSystem.Burst[] bursts = new ParticleSystem.Burst[4];
        int count = emission.GetBursts(bursts);
        Debug.Log("Particles: Counter bursts " + count + " of " + bursts[0].minCount + " at " +
                  SampleDriver.OneDecimal(bursts[0].time) + ", rate " + SampleDriver.OneDecimal(emission.rate.constantMax));
    }

    static bool InStreamBox(Vector3 p)
    {
        return p.x >= -0.5f && p.x <= 4.5f && System.Math.Abs(p.y - 1.0f) <= 1.5f && System.Math.Abs(p.z) <= 1.5f;
    }

    void LogStream()
    {
        ParticleSystem stream = (ParticleSystem)GameObject.Find("Stream").GetComponent(typeof(ParticleSystem));
        ParticleSystem.Particle[] particles = new ParticleSystem.Particle[stream.particleCount];
        int n = stream.GetParticles(particles);
        bool local = stream.simulationSpace == ParticleSystemSimulationSpace.Local;
        int k = 0;
        for (int i = 0; i < n; ++i)
        {
            Vector3 p = particles[i].position;
            if (InStreamBox(local ? stream.transform.TransformPoint(p) : p))
                ++k;
        }
        Debug.Log("Particles: Stream particles in box at frame 50: " + k + " of " + n);
    }

    void Update()
    {
        int frame = Time.frameCount - m_LoadFrame;
        if (frame == 10 || frame == 50 || frame == 100 || frame == 200)
            Debug.Log("Particles: Counter particles at frame " + frame + ": " + m_Counter.particleCount);
        if (frame == 50)
            LogStream();
        else if (frame == 60)
        {
            Debug.Log("Particles: Counter particles at frame 60: " + m_Counter.particleCount);
            m_Counter.Pause();
        }
        else if (frame == 61)
            Debug.Log("Particles: Counter at frame 61: isPaused " + m_Counter.isPaused + " particles " +
                      m_Counter.particleCount);
    }
}
