using System.Runtime.CompilerServices;
using OrvelEngine;
using OrvelEngine.Audio;

namespace AudioBindingFixtures
{
    // A script clip whose reader writes a ramp (value i / 1000 for sample i,
    // counted from the last position) and can be told to throw once.
    public static class Ramp
    {
        public static bool throwNext;
        public static int reads;
        public static int lastPosition = -1;
        static int next;

        public static AudioClip Make(bool stream, int lengthSamples, int channels)
        {
            next = 0;
            reads = 0;
            lastPosition = -1;
            throwNext = false;
            return AudioClip.Create("Ramp", lengthSamples, channels, 48000, stream, Read, SetPosition);
        }

        public static float Value(int sample) { return (sample % 1000) / 1000.0f; }

        static void Read(float[] data)
        {
            reads++;
            if (throwNext)
            {
                throwNext = false;
                throw new System.InvalidOperationException("the reader failed");
            }
            for (int i = 0; i < data.Length; i++)
                data[i] = Value(next++);
        }

        static void SetPosition(int position)
        {
            lastPosition = position;
            next = position;
        }
    }

    // The calls the sample game's audio scene makes, each step's lines joined
    // by new lines as the scene logs them.
    public static class SceneCalls
    {
        public static string AtStart(AudioSource source)
        {
            AudioClip clip = source.clip;
            AudioMixerGroup group = source.outputAudioMixerGroup;
            AudioMixerSnapshot muffled = group.audioMixer.FindSnapshot("Muffled");
            return "Audio: rate " + AudioSettings.outputSampleRate + "\n" +
                   "Audio: buffer " + AudioSettings.GetConfiguration().dspBufferSize + "\n" +
                   "Audio: clip " + clip.name + " samples " + clip.samples + " channels " + clip.channels + " frequency " + clip.frequency + "\n" +
                   "Audio: group " + group.name + " of " + group.audioMixer.name + "\n" +
                   "Audio: snapshot " + (muffled != null ? muffled.name : "none");
        }

        public static string AtFrame120(AudioMixer mixer)
        {
            float volume = 12345.0f;
            bool found = mixer.GetFloat("MusicVolume", out volume);
            float untouched = 12345.0f;
            bool missing = mixer.GetFloat("Nope", out untouched);
            return "Audio: MusicVolume " + (found ? ((int)System.Math.Round(volume)).ToString() : "none") + "\n" +
                   "Audio: SetFloat Nope " + mixer.SetFloat("Nope", 0.0f) + "\n" +
                   "Audio: GetFloat Nope " + missing + " " + untouched;
        }

        public static string AtStop(AudioSource source)
        {
            source.Stop();
            long blocks = (long)System.Math.Round(AudioSettings.dspTime * 48000.0 / 1024.0);
            return "Audio: playing " + source.isPlaying + "\n" + "Audio: dsp " + blocks;
        }
    }

    // Hears the audio configuration change.
    public static class ConfigurationListener
    {
        public static int calls;
        public static bool deviceWasChanged;

        public static void Listen()
        {
            calls = 0;
            AudioSettings.OnAudioConfigurationChanged -= Changed;
            AudioSettings.OnAudioConfigurationChanged += Changed;
        }

        public static void Stop() { AudioSettings.OnAudioConfigurationChanged -= Changed; }

        static void Changed(bool changed)
        {
            calls++;
            deviceWasChanged = changed;
        }
    }

    // Loops over property calls, for the allocation count around them.
    public static class Loops
    {
        public static void SourceVolume(AudioSource source, int count)
        {
            for (int i = 0; i < count; i++)
                source.volume = source.volume;
        }

        public static void MixerSetFloat(AudioMixer mixer, int count)
        {
            for (int i = 0; i < count; i++)
                mixer.SetFloat("MusicVolume", -5.0f);
        }

        public static void ZoneRoom(AudioReverbZone zone, int count)
        {
            for (int i = 0; i < count; i++)
                zone.room = -100;
        }
    }

    // The binding's overhead against an internal call of the same signature
    // that does nothing, and a clip's samples read into one array.
    public static class BenchmarkLoops
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void EmptySetVolume(AudioSource source, float value);

        public static void SetVolume(AudioSource source, int count)
        {
            for (int i = 0; i < count; i++)
                source.volume = 0.5f;
        }

        public static void SetVolumeEmpty(AudioSource source, int count)
        {
            for (int i = 0; i < count; i++)
                EmptySetVolume(source, 0.5f);
        }

        public static bool GetData(AudioClip clip, float[] data)
        {
            return clip.GetData(data, 0);
        }
    }
}
