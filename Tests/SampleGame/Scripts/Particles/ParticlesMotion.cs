using OrvelEngine;

// On "Bent" of "Particles": logs where the bent stream starts on the frame the
// camera's script captures, so that the picture check knows its emitter.
public class ParticlesMotion : DizoDadurized
{
    int m_LoadFrame;

    void Awake()
    {
        m_LoadFrame = Time.frameCount;
    }

    void Update()
    {
        if (Time.frameCount - m_LoadFrame != ParticlesScene.CaptureFrame)
            return;
        Vector3 p = transform.position;
        Debug.Log("Particles: Bent emitter at " + SampleDriver.Invariant(p.x, "F1") + " " +
                  SampleDriver.Invariant(p.y, "F1") + " " + SampleDriver.Invariant(p.z, "F1"));
    }
}
