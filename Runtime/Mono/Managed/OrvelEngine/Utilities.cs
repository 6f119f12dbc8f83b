// Hashes, the download class's other accessors, the console log writer and
// the event queue as scripts see them: the hand-written halves of the types
// whose internal calls are generated.
namespace OrvelEngine
{
    public enum ThreadPriority
    {
        Low = 0,
        BelowNormal = 1,
        Normal = 2,
        High = 4
    }

    public enum AudioType
    {
        UNKNOWN = 0,
        OGGVORBIS = 14,
        WAV = 20
    }

    public partial struct Hash128
    {
        public static Hash128 Parse(string hashString)
        {
            Hash128 value;
            INTERNAL_CALL_Parse(hashString, out value);
            return value;
        }
        public override string ToString()
        {
            return Internal_Hash128ToString(m_u32_0, m_u32_1, m_u32_2, m_u32_3);
        }
    }

    public sealed partial class WWW
    {
        public AudioClip audioClip { get { return GetAudioClip(true); } }
        public AudioClip GetAudioClip(bool threeD) { return GetAudioClip(threeD, false); }
        public AudioClip GetAudioClip(bool threeD, bool stream) { return GetAudioClip(threeD, stream, AudioType.UNKNOWN); }
        public AudioClip GetAudioClip(bool threeD, bool stream, AudioType audioType)
        {
            return GetAudioClipInternal(threeD, stream, false, audioType);
        }
        public string text
        {
            get
            {
                byte[] data = bytes;
                return data == null ? null : System.Text.Encoding.UTF8.GetString(data, 0, data.Length);
            }
        }
    }

    // Writes the standard output of scripts to the engine's console.
    public sealed partial class OrvelLogWriter : System.IO.TextWriter
    {
        public override System.Text.Encoding Encoding { get { return System.Text.Encoding.UTF8; } }
        public override void Write(char value) { WriteStringToOrvelLog(value.ToString()); }
        public override void Write(string s) { WriteStringToOrvelLog(s); }
    }

    public sealed partial class OrvelEventQueueSystem
    {
    }
}
