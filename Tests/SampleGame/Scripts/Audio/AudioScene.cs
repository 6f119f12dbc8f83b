using OrvelEngine;
using OrvelEngine.Audio;

// On the source of "Audio": runs the scene on frame time (50 frames a game
// second, about one 1024-frame block of the mix at 48000 Hz a frame), and keeps
// the frames in step with the mix: a frame waits until the mixer's clock has
// reached the frame's time, or until that much real time has passed since the
// scene's first frame, whichever comes first. On an output that mixes as time
// goes by (a sound device, or none) the frames thus run at 50 a second of real
// time, and what is heard keeps step with them, as in a game; the kit's
// outputs that mix one block at each update (its WAV file and its
// non-real-time output) are never behind the frames, and nothing waits.
// It logs the output's rate and buffer, the source's clip and mixer group, finds
// the snapshot "Muffled" through the group's mixer, moves the mixer to it over
// half a second on its frame 60, reads the exposed "MusicVolume" on frame 120,
// stops the source on frame 180 (logging the DSP clock in blocks) and ends the
// scene on its frame 350. player-audio.sh reads the mix.
public class AudioScene : DizoDadurized
{
    public const int TransitionFrame = 60;
    public const float TransitionSeconds = 0.5f;
    public const int ReadFrame = 120;
    public const int StopFrame = 180;
    public const int LastFrame = 350;

    int m_Frame;
    AudioSource m_Source;
    AudioMixer m_Mixer;
    AudioMixerSnapshot m_Muffled;
    double m_StartMix;
    float m_StartTime;

    static void Log(string text) { Debug.Log("Audio: " + text); }

    void Awake()
    {
        Time.captureFramerate = SampleDriver.FramesPerSecond;
        m_StartMix = AudioSettings.dspTime;
        m_StartTime = Time.realtimeSinceStartup;
        Log("rate " + AudioSettings.outputSampleRate);
        Log("buffer " + AudioSettings.GetConfiguration().dspBufferSize);
        m_Source = (AudioSource)gameObject.GetComponent(typeof(AudioSource));
        AudioClip clip = m_Source != null ? m_Source.clip : null;
        if (clip != null)
            Log("clip " + clip.name + " samples " + clip.samples + " channels " + clip.channels + " frequency " +
                clip.frequency);
        AudioMixerGroup group = m_Source != null ? m_Source.outputAudioMixerGroup : null;
        m_Mixer = group != null ? group.audioMixer : null;
        if (m_Mixer == null)
        {
            Log("no mixer group");
            return;
        }
        Log("group " + group.name + " of " + m_Mixer.name);
        m_Muffled = m_Mixer.FindSnapshot("Muffled");
        if (m_Muffled == null)
        {
            Log("no snapshot Muffled");
            return;
        }
        AudioMixer mixer = m_Muffled.audioMixer;
        Log("snapshot mixer " + (mixer != null ? mixer.name : "none"));
    }

    // Waits until the mix, or the real time since the first frame, has
    // reached the frame's time.
    void KeepStepWithTheMix()
    {
        double due = (double)(m_Frame - 1) / SampleDriver.FramesPerSecond;
        while (AudioSettings.dspTime - m_StartMix < due && Time.realtimeSinceStartup - m_StartTime < due)
            System.Threading.Thread.Sleep(1);
    }

    void Update()
    {
        ++m_Frame;
        KeepStepWithTheMix();
        if (m_Frame == TransitionFrame)
            Transition();
        if (m_Frame == ReadFrame && m_Mixer != null)
        {
            float volume;
            bool found = m_Mixer.GetFloat("MusicVolume", out volume);
            Log("MusicVolume " + (found ? ((int)System.Math.Round(volume)).ToString() : "none"));
            Log("SetFloat Nope " + m_Mixer.SetFloat("Nope", 0.0f));
        }
        if (m_Frame == StopFrame && m_Source != null)
        {
            m_Source.Stop();
            Log("playing " + m_Source.isPlaying);
            Log("dsp " + (long)System.Math.Round(AudioSettings.dspTime * 48000.0 / 1024.0));
        }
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
