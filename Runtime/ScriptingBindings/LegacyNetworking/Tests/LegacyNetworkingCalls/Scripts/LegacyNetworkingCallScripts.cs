using System;
using OrvelEngine;

namespace LegacyNetworkingCallFixtures
{
    // Serializes an int, a float with a threshold of 0.5 and a string; the
    // values received are written down.
    public class StateScript : DizoDadurized
    {
        public int count;
        public float level;
        public string label = "";
        public static string journal = "";

        void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
        {
            stream.Serialize(ref count);
            stream.Serialize(ref level, 0.5f);
            stream.Serialize(ref label);
            if (stream.isReading)
                journal += count + " " + level + " " + label + ";";
        }

        public static string Take()
        {
            string taken = journal;
            journal = "";
            return taken;
        }
    }

    // The one-parameter form, which keeps the stream it was given.
    public class KeepingScript : DizoDadurized
    {
        public static BitStream kept;
        public short value = 7;

        void OnSerializeNetworkView(BitStream stream)
        {
            kept = stream;
            stream.Serialize(ref value);
        }

        // Uses the kept stream after the call it was given for.
        public static void UseKept()
        {
            short late = 1;
            kept.Serialize(ref late);
        }
    }

    // Writes one value, then fails.
    public class ThrowingScript : DizoDadurized
    {
        void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
        {
            int first = 3;
            stream.Serialize(ref first);
            throw new InvalidOperationException("the script's own failure");
        }
    }

    // A script without a serialization method.
    public class SilentScript : DizoDadurized
    {
        public int untouched = 5;
    }
}
