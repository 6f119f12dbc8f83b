using OrvelEngine;

// On "Surround Source" of "Audio" (Scenes/AudioSurround.cpp): logs its 5.1
// clip's channels and plays it on frame 200, after the tone has stopped
// (AudioScene stops it on frame 180), so that the mix the kit writes shows
// its centre on both sides and its front right on the right only.
public class AudioSurround : DizoDadurized
{
    public const int PlayFrame = 200;

    int m_Frame;

    static void Log(string text) { Debug.Log("Audio: " + text); }

    void Update()
    {
        ++m_Frame;
        if (m_Frame != PlayFrame)
            return;
        AudioSource source = (AudioSource)gameObject.GetComponent(typeof(AudioSource));
        AudioClip clip = source != null ? source.clip : null;
        if (clip == null)
        {
            Log("no surround clip");
            return;
        }
        source.Play();
        Log("surround clip " + clip.name + " channels " + clip.channels + " frequency " + clip.frequency + " playing " +
            source.isPlaying);
    }
}
