using System;
using OrvelEngine;

// Plays "Input" on its box: logs the mouse events the player sends it
// ("Input: enter", "Input: down", "Input: up", "Input: exit") and turns the
// box red when it is clicked. The scene waits for a pointer for
// "ORVEL_SAMPLE_INPUT_SECONDS" of real time (0 when unset: batch mode, where
// no pointer comes), at least BatchFrames frames; once the pointer has left
// the box it ends a few frames later, so that the picture shows the click.
public class InputBox : DizoDadurized
{
    public const int BatchFrames = 5;
    public const int FramesAfterExit = 3;

    float m_Wait;
    float m_Start;
    int m_Frames;
    int m_Events;
    int m_FramesSinceExit = -1;
    bool m_Red;
    bool m_Ended;

    static void Log(string text) { Debug.Log("Input: " + text); }

    static Color Colour(float r, float g, float b)
    {
        Color c;
        c.r = r;
        c.g = g;
        c.b = b;
        c.a = 1.0f;
        return c;
    }

    void Start()
    {
        string text = Environment.GetEnvironmentVariable("ORVEL_SAMPLE_INPUT_SECONDS");
        float seconds;
        if (text != null && float.TryParse(text, System.Globalization.NumberStyles.Float,
                                           System.Globalization.CultureInfo.InvariantCulture, out seconds) && seconds > 0.0f)
        {
            m_Wait = seconds;
            SampleDriver.AllowSceneSeconds(seconds + 10.0f);
        }
        m_Start = Time.realtimeSinceStartup;
        Log("ready, the box is blue");
    }

    void Heard(string what)
    {
        ++m_Events;
        Log(what);
    }

    void OnMouseEnter() { Heard("enter"); }

    void OnMouseDown()
    {
        Heard("down");
        Renderer box = (Renderer)gameObject.GetComponent(typeof(Renderer));
        box.material.SetColor("_Color", Colour(0.9f, 0.2f, 0.2f));
        m_Red = true;
    }

    void OnMouseUp() { Heard("up"); }

    void OnMouseExit()
    {
        Heard("exit");
        m_FramesSinceExit = 0;
    }

    void Update()
    {
        ++m_Frames;
        if (m_Ended)
            return;
        if (m_FramesSinceExit >= 0)
        {
            if (++m_FramesSinceExit < FramesAfterExit)
                return;
        }
        else if (m_Frames < BatchFrames || Time.realtimeSinceStartup - m_Start < m_Wait)
            return;
        m_Ended = true;
        Log("done after " + m_Events + " pointer events, the box is " + (m_Red ? "red" : "blue"));
        SampleDriver.EndScene();
    }
}
