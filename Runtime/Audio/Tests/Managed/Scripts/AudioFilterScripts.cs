using OrvelEngine;

namespace AudioFixtures
{
    // Doubles every sample it is handed; records what it saw.
    public class Doubler : DizoDadurized
    {
        public static int calls;
        public static int lastLength;
        public static int lastChannels;
        public static bool throwNext;

        void OnAudioFilterRead(float[] data, int channels)
        {
            calls++;
            lastLength = data.Length;
            lastChannels = channels;
            if (throwNext)
                throw new System.InvalidOperationException("filter failed");
            for (int i = 0; i < data.Length; ++i)
                data[i] *= 2.0f;
        }
    }

    // A script without an audio filter callback.
    public class Quiet : DizoDadurized { }
}
