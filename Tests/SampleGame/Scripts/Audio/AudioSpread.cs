using OrvelEngine;

// On "Spread Source" of "Audio" (Scenes/AudioSpread.cpp): a 3D source at the
// listener's right. Plays the tone on frame 270 with spread 0 (heard on the
// right only), widens it to 180 degrees on frame 300 (heard on both sides
// alike) and stops it on frame 330; player-audio.sh reads the mix.
public class AudioSpread : DizoDadurized
{
    public const int PlayFrame = 270;
    public const int WideFrame = 300;
    public const int StopFrame = 330;

    int m_Frame;
    AudioSource m_Source;

    static void Log(string text) { Debug.Log("Audio: " + text); }

    void Update()
    {
        ++m_Frame;
        if (m_Frame == PlayFrame)
        {
            m_Source = (AudioSource)gameObject.GetComponent(typeof(AudioSource));
            if (m_Source == null)
            {
                Log("no spread source");
                return;
            }
            m_Source.spread = 0.0f;
            m_Source.Play();
            Log("3D source at the right, spatial blend " + SampleDriver.OneDecimal(m_Source.spatialBlend) + " spread " +
                SampleDriver.OneDecimal(m_Source.spread));
        }
        if (m_Source == null)
            return;
        if (m_Frame == WideFrame)
        {
            m_Source.spread = 180.0f;
            Log("3D source spread " + SampleDriver.OneDecimal(m_Source.spread));
        }
        if (m_Frame == StopFrame)
        {
            m_Source.Stop();
            Log("3D source playing " + m_Source.isPlaying);
        }
    }
}
