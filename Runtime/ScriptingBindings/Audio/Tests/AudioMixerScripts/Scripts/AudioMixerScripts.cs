using OrvelEngine.Audio;

namespace AudioFixtures
{
    // What a game script does with a mixer's snapshots.
    public static class SnapshotCalls
    {
        public static string MixerName(AudioMixerSnapshot snapshot)
        {
            AudioMixer mixer = snapshot.audioMixer;
            return mixer != null ? mixer.name : "none";
        }

        public static void Transition(AudioMixerSnapshot snapshot, float seconds)
        {
            snapshot.TransitionTo(seconds);
        }
    }
}
