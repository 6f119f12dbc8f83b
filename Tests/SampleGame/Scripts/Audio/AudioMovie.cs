using OrvelEngine;

// On the movie screen of "Audio" (Scenes/AudioMovie.cpp): at its frame 181 takes
// the screen material's main texture as the movie, plays it and logs its
// duration; captures the screen at frames 206 and 256 (the red and the blue half
// of the movie, which runs on frame time: AudioScene sets the capture rate),
// logs at frame 306 that the movie ended and what the web cameras give on a
// machine without one, and takes the screen away again (the scene's own
// picture shows the jukebox behind it, as before the movie came). At frame 181
// it also tries the 4:4:4 movie of its field, which does not play.
// The movie waits for the tone to stop (AudioScene, frame 180): the tone plays
// from the scene's load on the mixer's clock, which runs on while a frame
// takes a picture, so a picture taken while the tone plays would bring its end
// frames earlier, by as much as the picture took.
public class AudioMovie : DizoDadurized
{
    // A 4:4:4 movie, which the player refuses: it stays unplayable and the scene goes on.
    public MovieTexture fullChroma;

    public const int PlayFrame = 181;
    public const int RedFrame = 206;
    public const int BlueFrame = 256;
    public const int EndFrame = 306;

    int m_Frame;
    MovieTexture m_Movie;

    static void Log(string text) { Debug.Log("Audio: " + text); }

    void Update()
    {
        ++m_Frame;
        if (m_Frame == PlayFrame)
            Play();
        if (m_Frame == RedFrame)
            SampleDriver.CaptureExtra("movie-red");
        if (m_Frame == BlueFrame)
            SampleDriver.CaptureExtra("movie-blue");
        if (m_Frame == EndFrame)
        {
            Log("movie playing " + (m_Movie != null && m_Movie.isPlaying));
            WebCams();
            gameObject.SetActive(false);
        }
    }

    void Play()
    {
        Renderer screen = (Renderer)gameObject.GetComponent(typeof(MeshRenderer));
        Material material = screen != null ? screen.material : null;
        m_Movie = material != null ? material.mainTexture as MovieTexture : null;
        if (m_Movie == null)
        {
            Log("no movie");
            return;
        }
        m_Movie.Play();
        Log("movie duration " + SampleDriver.OneDecimal(m_Movie.duration).Replace(".0", "") + " playing " + m_Movie.isPlaying);
        if (fullChroma == null)
        {
            Log("no full chroma movie");
            return;
        }
        fullChroma.Play();
        Log("full chroma movie playing " + fullChroma.isPlaying);
    }

    static void WebCams()
    {
        WebCamDevice[] devices = WebCamTexture.devices;
        Log("webcams " + (devices != null ? devices.Length : -1));
        WebCamTexture webcam = new WebCamTexture();
        webcam.Play();
        Log("webcam " + webcam.deviceName + " playing " + webcam.isPlaying + " updated " + webcam.didUpdateThisFrame);
    }
}
