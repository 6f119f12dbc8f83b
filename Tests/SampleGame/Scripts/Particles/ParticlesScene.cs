using OrvelEngine;

// On the camera of "Particles": counts the frames from the scene's load,
// captures frame 50 (the two emitters flowing), reports at frames 10 and 150
// whether the legacy one-shot burst's game object is still there, and ends the
// scene at frame 210 (after the counting probe on "Counter" logged its last frame).
public class ParticlesScene : DizoDadurized
{
    public const int CaptureFrame = 50;
    public const int EndFrame = 210;

    int m_LoadFrame;

    void Awake()
    {
        m_LoadFrame = Time.frameCount;
    }

    void Update()
    {
        int frame = Time.frameCount - m_LoadFrame;
        if (frame == 10 || frame == 150)
            Debug.Log("Particles: LegacyBurst present at frame " + frame + ": " + (GameObject.Find("LegacyBurst") != null));
        if (frame == CaptureFrame)
        {
            SampleDriver.CaptureExtra("frame50");
            Debug.Log("Particles capture of frame 50: " + SampleDriver.CaptureFolder() +
                      "/orvel-sample-Particles-frame50.png");
        }
        else if (frame == EndFrame)
            SampleDriver.EndScene();
    }
}
