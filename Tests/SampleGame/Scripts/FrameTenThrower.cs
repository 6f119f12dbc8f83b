using System;
using OrvelEngine;

// Throws once, in the Update of its tenth frame, so that the log shows the
// engine's report of a script exception, naming this file and the line of the
// throw, while the player goes on.
public class FrameTenThrower : DizoDadurized
{
    public const int ThrowOnFrame = 10;

    int m_Frames;

    void Update()
    {
        ++m_Frames;
        if (m_Frames == ThrowOnFrame)
            Throw(m_Frames);
    }

    // On one line: the runtime places a throw at the statement that follows it,
    // which here is the method's end on the same line.
    static void Throw(int frame) { throw new InvalidOperationException("The sample throws on frame " + frame); }
}
