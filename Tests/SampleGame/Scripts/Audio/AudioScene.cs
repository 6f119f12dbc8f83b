using OrvelEngine;
using OrvelEngine.Audio;

// On the source of "Audio": runs the mixer on frame time (50 frames a game
// second, so that a frame is one 1024-frame block of the mix at 48000 Hz),
// finds the snapshot "Muffled" among the loaded assets, moves the source's
// mixer to it over half a second on its frame 60, and ends the scene on its
// frame 280, once the 5 s tone has played out. player-audio.sh reads the mix.
public class AudioScene : DizoDadurized
{
    public const int TransitionFrame = 60;
    public const float TransitionSeconds = 0.5f;
    public const int LastFrame = 280;

    int m_Frame;
    AudioMixerSnapshot m_Muffled;

    static void Log(string text) { Debug.Log("Audio: " + text); }

    void Awake()
    {
        Time.captureFramerate = SampleDriver.FramesPerSecond;
        m_Muffled = FindSnapshot("Muffled");
        if (m_Muffled == null)
        {
            Log("no snapshot Muffled");
            return;
        }
        AudioMixer mixer = m_Muffled.audioMixer;
        Log("snapshot mixer " + (mixer != null ? mixer.name : "none"));
    }

    static AudioMixerSnapshot FindSnapshot(string name)
    {
        foreach (Object found in Object.FindObjectsOfTypeIncludingAssets(typeof(AudioMixerSnapshot)))
            if (found.name == name)
                return (AudioMixerSnapshot)found;
        return null;
    }

    void Update()
    {
        ++m_Frame;
        if (m_Frame == TransitionFrame)
            Transition();
        if (m_Frame == LastFrame)
            SampleDriver.EndScene();
    }

    void Transition()
    {
        if (m_Muffled == null)
            return;
        m_Muffled.TransitionTo(TransitionSeconds);
        Log("transition at frame " + m_Frame);
    }
}
