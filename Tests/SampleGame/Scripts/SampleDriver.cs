using System;
using System.Collections;
using System.IO;
using System.Text;
using OrvelEngine;
using OrvelEngine.SceneManagement;

// Reports the sample's progress in the log and quits after a number of frames:
// the "ORVEL_SAMPLE_FRAMES" environment variable, else 300. The first frame and
// the last are captured to PNG files at twice the screen size, in the existing
// folder "ORVEL_SAMPLE_CAPTURES" names, else in "TMPDIR", else in "/tmp".
// With "ORVEL_SAMPLE_SCENE" set it plays other scenes of the build instead
// (SampleScenes.cs). "ORVEL_SAMPLE_ANTIALIASING" sets the quality level's
// anti-aliasing at the start, as a game's options would.
public partial class SampleDriver : DizoDadurized
{
    public const int DefaultFrames = 300;
    public const int ReportEvery = 60;

    int m_Frames;
    int m_QuitAfter;
    int m_ReportEvery = ReportEvery;
    bool m_Quitting;

    /// The frame count the sample runs for.
    public static int FramesToRun()
    {
        string text = Environment.GetEnvironmentVariable("ORVEL_SAMPLE_FRAMES");
        int frames;
        if (text != null && int.TryParse(text, out frames) && frames > 0)
            return frames;
        return DefaultFrames;
    }

    /// Frames between the driver's reports: the "ORVEL_SAMPLE_REPORT_EVERY"
    /// environment variable, else 60. The whole-game benchmark times the
    /// frames between two reports and sets it to their count, so that no
    /// report's own logging falls among the frames it times.
    public static int ReportInterval()
    {
        string text = Environment.GetEnvironmentVariable("ORVEL_SAMPLE_REPORT_EVERY");
        int frames;
        if (text != null && int.TryParse(text, out frames) && frames > 0)
            return frames;
        return ReportEvery;
    }

    /// The spinners the sample turns: the "ORVEL_SAMPLE_SPINNERS" environment
    /// variable, else the scene's one. The frame-cost benchmarks set it; several
    /// spinners stand on a grid in front of the camera (PlaceOnGrid).
    public static int SpinnersToRun()
    {
        string text = Environment.GetEnvironmentVariable("ORVEL_SAMPLE_SPINNERS");
        int spinners;
        if (text != null && int.TryParse(text, out spinners) && spinners > 0)
            return spinners;
        return 1;
    }

    /// The folder the captures go to.
    public static string CaptureFolder()
    {
        foreach (string name in new string[] { "ORVEL_SAMPLE_CAPTURES", "TMPDIR" })
        {
            string folder = Environment.GetEnvironmentVariable(name);
            if (!string.IsNullOrEmpty(folder))
                return folder.TrimEnd('/');
        }
        return "/tmp";
    }

    /// The factor captures are taken at: "ORVEL_SAMPLE_CAPTURE_FACTOR", else 2.
    /// In batch mode nothing draws the frame, and a factor of 2 renders the
    /// cameras for the capture; a windowed player can capture its frame as
    /// drawn with a factor of 1.
    public static int CaptureSuperSize()
    {
        string text = Environment.GetEnvironmentVariable("ORVEL_SAMPLE_CAPTURE_FACTOR");
        int factor;
        if (text != null && int.TryParse(text, out factor) && factor > 0)
            return factor;
        return 2;
    }

    void Capture()
    {
        string path = m_CaptureFolder + "/orvel-sample-frame-" + m_Frames + ".png";
        Application.CaptureScreenshot(path, CaptureSuperSize());
        Debug.Log("Capture of frame " + m_Frames + ": " + path);
    }

    string m_CaptureFolder;

    /// A value with one decimal, formatted with integers only.
    public static string OneDecimal(float value)
    {
        int tenths = (int)Math.Round(value * 10.0f);
        string sign = tenths < 0 ? "-" : "";
        tenths = Math.Abs(tenths);
        return sign + (tenths / 10) + "." + (tenths % 10);
    }

    /// Frames a second of game time: every frame advances the clock by 1/50 s,
    /// however fast the machine runs them.
    public const int FramesPerSecond = 50;

    /// What the scene must hold for the sample to show anything: renderers,
    /// when it has any, of which one at least has a material whose shader
    /// runs. Empty when it holds them, else what is wrong, for the log.
    public static string CheckScene()
    {
        OrvelEngine.Object[] renderers = OrvelEngine.Object.FindObjectsOfType(typeof(Renderer));
        int drawing = 0;
        foreach (OrvelEngine.Object found in renderers)
        {
            Material material = ((Renderer)found).sharedMaterial;
            if (material != null && material.shader != null && material.shader.isSupported)
                ++drawing;
        }
        if (renderers.Length > 0 && drawing == 0)
            return "none of the scene's " + renderers.Length + " renderers has a material it can draw with: " +
                   "the scene's shared assets were not read";
        return "";
    }

    // The log gives a script's Debug.Log and its Debug.LogError the same
    // text; the log callback that scripts receive tells them apart by the
    // message's type. So that the scene checks can fail a scene on its own
    // scripts' errors, every message the callback hands the driver goes to
    // the file "ORVEL_SAMPLE_MESSAGE_TYPES" names, one line each: the type as
    // the callback gives it (0 error, 1 assertion, 2 warning, 3 log, 4
    // exception), a tab, and the message with its line breaks written " / ".
    // The driver listens on the threaded callback, which the engine calls on
    // whichever thread logs, so that a script's worker thread is heard as its
    // main thread is; the lock keeps two threads' lines whole. Without the
    // variable nothing is recorded. The file is flushed after every line, so
    // a run that ends abruptly keeps what it logged.
    static StreamWriter s_MessageTypes;
    static readonly object s_MessageTypesLock = new object();

    void Awake()
    {
        string path = Environment.GetEnvironmentVariable("ORVEL_SAMPLE_MESSAGE_TYPES");
        if (s_MessageTypes != null || string.IsNullOrEmpty(path))
            return;
        s_MessageTypes = new StreamWriter(path, false, new UTF8Encoding(false));
        s_MessageTypes.AutoFlush = true;
        Application.logMessageReceivedThreaded += RecordMessageType;
    }

    static void RecordMessageType(string message, string stackTrace, int type)
    {
        string line = type + "\t" + message.Replace("\r", "").Replace("\n", " / ");
        lock (s_MessageTypesLock)
            s_MessageTypes.WriteLine(line);
    }

    void Start()
    {
        // Running on without what it shows would end "done" with empty pictures.
        string problem = CheckScene();
        if (problem != "")
        {
            m_Quitting = true;
            Debug.LogError("Sample failed: " + problem);
            Application.QuitWithExitCode(1);
            return;
        }
        Time.captureFramerate = FramesPerSecond;
        m_QuitAfter = FramesToRun();
        m_ReportEvery = ReportInterval();
        m_CaptureFolder = CaptureFolder();
        // The player makes the window again for the new sample count.
        int samples;
        string antiAliasing = Environment.GetEnvironmentVariable("ORVEL_SAMPLE_ANTIALIASING");
        if (antiAliasing != null && int.TryParse(antiAliasing, out samples))
            QualitySettings.antiAliasing = samples;
        string scenes = ScenesToPlay();
        // Copies of the scene's spinner, each turning on its own. The copies are
        // the spinner's cube alone: its marks (the nose and the band that show
        // its turn in the pictures) stay on the scene's own spinner, so that a
        // copy is the one object with a renderer and a script that the game
        // benchmark has always counted as a spinner.
        int spinners = SpinnersToRun();
        if (Spinner.current != null && spinners > 1)
        {
            GameObject original = Spinner.current.gameObject;
            Transform body = original.transform;
            PlaceOnGrid(body, 0, spinners);
            Transform[] marks = new Transform[body.childCount];
            for (int i = 0; i < marks.Length; ++i)
                marks[i] = body.GetChild(i);
            foreach (Transform mark in marks)
                mark.SetParent(null, true);
            for (int i = 1; i < spinners; ++i)
            {
                GameObject copy = (GameObject)OrvelEngine.Object.Instantiate(original);
                PlaceOnGrid(copy.transform, i, spinners);
            }
            foreach (Transform mark in marks)
                mark.SetParent(body, true);
            // With its copies the scene is drawn without the anisotropic
            // filtering that the quality level forces on. On llvmpipe, the
            // rasteriser of a device run here, that filter's work per pixel is
            // not bounded by its level and soars where a face is seen nearly
            // edge-on: the capture of 10,000 small copies turned a quarter
            // took 18 s (0.3 s without).
            QualitySettings.anisotropicFiltering = 0;
        }
        Debug.Log("Sample started: product \"" + Application.productName + "\", scene \"" + SceneManager.GetActiveScene().name + "\"");
        if (scenes != "")
            StartScenes(scenes);
    }

    /// Side of the square the spinners stand on when there are several, in
    /// front of the camera: each of count spinners gets a cell of a grid on it,
    /// scaled to 60% of the cell, so that all of them are in view.
    public const float GridSide = 6.0f;

    public static void PlaceOnGrid(Transform spinner, int index, int count)
    {
        int side = (int)Math.Ceiling(Math.Sqrt(count));
        float cell = GridSide / side;
        float scale = cell * 0.6f;
        float x = -GridSide * 0.5f + cell * (index % side + 0.5f);
        float z = -GridSide * 0.5f + cell * (index / side + 0.5f);
        spinner.position = new Vector3(x, scale * 0.5f, z);
        spinner.localScale = new Vector3(scale, scale, scale);
    }

    void Update()
    {
        if (m_Quitting)
            return;
        if (m_PlaysScenes)
        {
            UpdateScenes();
            return;
        }
        if (PlayFirstScene(true))
        {
            m_Quitting = true;
            StartCoroutine(QuitAtTheEndOfTheFrame());
        }
    }

    // What a game saves when it quits, however it was asked to (its own quit,
    // the window's, a terminating signal to a batch player): the frames played,
    // in the player preferences that the quit writes out after this message.
    void OnApplicationQuit()
    {
        PlayerPrefs.SetInt("Sample.FramesPlayed", m_Frames);
        Debug.Log("Sample quitting after " + m_Frames + " frames: frames played saved");
    }

    // The last line comes once the last frame is over, after the other
    // scripts' Update and the frame's rendering, so that what follows it in
    // the log is the quit alone.
    IEnumerator QuitAtTheEndOfTheFrame()
    {
        yield return new WaitForEndOfFrame();
        Debug.Log("Sample done after " + m_Frames + " frames in " + OneDecimal(Time.time) + " s");
        Application.Quit();
    }

    /// One frame of the first scene: the spinner's reports and, when
    /// captureEnds, the captures of the first frame and the last. True on the
    /// last frame.
    bool PlayFirstScene(bool captureEnds)
    {
        ++m_Frames;
        if (captureEnds && (m_Frames == 1 || m_Frames == m_QuitAfter))
            Capture();
        if (m_Frames % m_ReportEvery == 0)
        {
            string angle = Spinner.current != null ? OneDecimal(Spinner.current.Angle) : "none";
            Debug.Log("Frame " + m_Frames + " (frame count " + Time.frameCount + "): spinner at " + angle + " degrees");
        }
        return m_Frames >= m_QuitAfter;
    }
}
