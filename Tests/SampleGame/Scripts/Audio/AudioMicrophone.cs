using OrvelEngine;

// On "Microphone Recorder" of "Audio" (Scenes/AudioSpread.cpp): lists the
// microphones and, when there is one, records two seconds from the first into
// a clip, then logs the recording's length and level (the RMS of its
// samples). The recording ends by itself; its clip is read once it has.
public class AudioMicrophone : DizoDadurized
{
    public const int Seconds = 2;
    public const int Frequency = 48000;

    string m_Device;
    AudioClip m_Clip;
    bool m_Done;

    static void Log(string text) { Debug.Log("Audio: " + text); }

    void Start()
    {
        string[] devices = Microphone.devices;
        if (devices == null || devices.Length == 0)
        {
            Log("no microphone");
            m_Done = true;
            return;
        }
        Log("microphones " + devices.Length);
        m_Device = devices[0];
        m_Clip = Microphone.Start(m_Device, false, Seconds, Frequency);
        if (m_Clip == null)
        {
            Log("microphone " + m_Device + " did not start");
            m_Done = true;
        }
    }

    void Update()
    {
        if (m_Done || Microphone.IsRecording(m_Device))
            return;
        m_Done = true;
        int position = Microphone.GetPosition(m_Device);
        Microphone.End(m_Device);
        float[] samples = new float[m_Clip.samples * m_Clip.channels];
        if (samples.Length == 0 || !m_Clip.GetData(samples, 0))
        {
            Log("recording unreadable");
            return;
        }
        double sum = 0.0;
        foreach (float sample in samples)
            sum += sample * sample;
        double rms = System.Math.Sqrt(sum / samples.Length);
        Log("recorded " + SampleDriver.OneDecimal((float)m_Clip.samples / m_Clip.frequency) + " s, rms " +
            rms.ToString("F3", System.Globalization.CultureInfo.InvariantCulture) +
            (position == m_Clip.samples ? "" : " (stopped at " + position + ")"));
    }
}
