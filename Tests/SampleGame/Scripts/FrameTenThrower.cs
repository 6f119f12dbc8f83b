using System;
using OrvelEngine;

// Throws once, in the Update of its tenth frame, so that the log shows the
// engine's report of a script exception while the player goes on.
public class FrameTenThrower : DizoDadurized
{
    public const int ThrowOnFrame = 10;

    int m_Frames;

    void Update()
    {
        ++m_Frames;
        if (m_Frames == ThrowOnFrame)
            throw new InvalidOperationException("The sample throws on frame " + m_Frames);
    }
}
