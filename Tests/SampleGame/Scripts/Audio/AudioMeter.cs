using OrvelEngine;

// On the listener's camera of "Audio": a level meter of what the listener
// hears. Every frame it reads the listener's output (1024 samples of the
// first channel) and takes their root mean square; the scene's frames fall
// in stretches of "framesPerBar", one for each of the meter's bars (the
// scene's stored "bars", left to right), and each bar lights as many of its
// 50 segments as the loudest frame of its stretch fills, at "fullHeight" for
// all of them (a level of 1). On the scene's last frame of the last stretch
// it logs the bars' levels in thousandths. The listener's output follows the
// mixer's own clock, so a level moves by a thousandth or so from run to run;
// whole segments keep the picture the same.
public class AudioMeter : DizoDadurized
{
    public Transform[] bars;
    public float fullHeight = 12.0f;
    public int framesPerBar = 48;
    const int Segments = 50;

    float[] m_Samples = new float[1024];
    float[] m_Levels;
    int m_Frame;

    void Awake()
    {
        m_Levels = new float[bars != null ? bars.Length : 0];
    }

    void Update()
    {
        int bar = m_Frame / framesPerBar;
        ++m_Frame;
        if (bar >= m_Levels.Length)
            return;
        AudioListener.GetOutputData(m_Samples, 0);
        double sum = 0.0;
        for (int i = 0; i < m_Samples.Length; ++i)
            sum += m_Samples[i] * m_Samples[i];
        float level = (float)System.Math.Sqrt(sum / m_Samples.Length);
        if (level > m_Levels[bar])
        {
            m_Levels[bar] = level;
            Transform t = bars[bar];
            Vector3 scale = t.localScale;
            float lit = (float)System.Math.Floor(level * Segments) / Segments;
            float height = System.Math.Max(0.02f, lit * fullHeight);
            t.localScale = new Vector3(scale.x, height, scale.z);
            Vector3 p = t.localPosition;
            t.localPosition = new Vector3(p.x, height * 0.5f, p.z);
        }
        if (m_Frame == bars.Length * framesPerBar)
        {
            string text = "";
            for (int i = 0; i < m_Levels.Length; ++i)
                text += (i == 0 ? "" : " ") + (int)System.Math.Round(m_Levels[i] * 1000.0f);
            Debug.Log("Audio: meter " + text);
        }
    }
}
