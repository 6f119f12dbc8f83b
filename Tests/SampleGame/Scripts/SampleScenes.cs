using System;
using System.Globalization;
using OrvelEngine;
using OrvelEngine.SceneManagement;

// The driver playing other scenes of the build, as "ORVEL_SAMPLE_SCENE" asks:
// a scene's name plays that scene, "Tour" every scene in build order, the
// first one included. The driver's game object is kept across the loads
// (DontDestroyOnLoad); each scene is loaded through the scene manager and
// plays until its own scripts end it (EndScene); the last frame of each scene
// is captured ("Capture of scene <name>: <path>") and the frames per second
// it ran at are logged. After the last scene the player quits. A scene the
// build does not hold, or one that does not load, quits with status 1.
public partial class SampleDriver
{
    /// The name that plays every scene in build order.
    public const string TourName = "Tour";
    /// Frames a scene may run before the driver gives up on its end, once it
    /// has also run for SceneSecondsLimit: batch frames take microseconds, and
    /// a scene waiting on a loading thread of a busy machine can take more
    /// frames than that without anything being wrong.
    public const int SceneFrameLimit = 3000;
    public const float SceneSecondsLimit = 30.0f;
    // A scene that waits on other processes may allow itself more (AllowSceneSeconds).
    static float s_SceneSeconds = SceneSecondsLimit;

    /// Lets the scene playing run for up to seconds of real time before the driver gives up on it.
    public static void AllowSceneSeconds(float seconds) { s_SceneSeconds = Math.Max(SceneSecondsLimit, seconds); }

    static bool s_SceneEnded;

    bool m_PlaysScenes;
    bool m_Tour;
    /// Frames a load may take: the scene manager completes a LoadScene in
    /// the next frame.
    public const int LoadFrameLimit = 3;

    // The scene being loaded: its name, or its build index in the tour.
    bool m_Loading;
    int m_LoadFrames;
    string m_LoadingName;
    int m_LoadingIndex = -1;
    // The scene playing: its name, frames and start on the real clock.
    string m_Scene;
    int m_SceneFrames;
    float m_SceneStart;
    bool m_SceneOver;
    int m_Played;

    /// What "ORVEL_SAMPLE_SCENE" asks for; "" for the first scene alone, as
    /// when it is unset ("Main" is the first scene).
    public static string ScenesToPlay()
    {
        string text = Environment.GetEnvironmentVariable("ORVEL_SAMPLE_SCENE");
        if (string.IsNullOrEmpty(text) || text == "Main")
            return "";
        return text;
    }

    /// Ends the scene playing; its scripts call it once their work is done.
    public static void EndScene() { s_SceneEnded = true; }

    /// Ends the run with status 1, logging what the scene found wrong with
    /// what it loaded (a scene's data damaged past what it can show).
    public static void FailScene(string problem)
    {
        Debug.LogError("Sample failed: " + problem);
        Application.QuitWithExitCode(1);
    }

    static SampleDriver s_Playing;

    /// A further picture of the scene playing, taken at the end of this frame
    /// as the scene's own is: "orvel-sample-<scene>-<suffix>.png" beside it,
    /// logged "Capture of scene <scene> <suffix>: <path>". The player takes
    /// one picture a frame: a scene asks for at most one a frame, and not on
    /// the frame it ends.
    public static void CaptureExtra(string suffix)
    {
        SampleDriver driver = s_Playing;
        if (driver == null || driver.m_Scene == null)
            return;
        string path = driver.m_CaptureFolder + "/orvel-sample-" + driver.m_Scene + "-" + suffix + ".png";
        Application.CaptureScreenshot(path, CaptureSuperSize());
        Debug.Log("Capture of scene " + driver.m_Scene + " " + suffix + ": " + path);
    }

    /// A number for the log, the same in every culture.
    public static string Invariant(float value, string format)
    {
        return value.ToString(format, CultureInfo.InvariantCulture);
    }

    // The first exception a script threw while the scene played (the log
    // callback's type 4): a scene whose script has thrown would otherwise
    // wait out its limit, as when a class library its scripts use cannot be
    // loaded. The two scripts that throw on purpose, and the player goes on,
    // are not counted.
    static string s_Thrown;
    static readonly string[] s_DeliberateThrowers = { "FrameTenThrower.", "InputThrower." };

    static void NoteException(string message, string stackTrace, int type)
    {
        if (type != 4 || s_Thrown != null)
            return;
        foreach (string thrower in s_DeliberateThrowers)
            if (stackTrace != null && stackTrace.StartsWith(thrower, StringComparison.Ordinal))
                return;
        s_Thrown = message;
    }

    void StartScenes(string scenes)
    {
        m_PlaysScenes = true;
        Application.logMessageReceived += NoteException;
        s_Playing = this;
        DontDestroyOnLoad(gameObject);
        if (scenes == TourName)
        {
            // The first scene is already playing: the tour starts with it.
            m_Tour = true;
            BeginScene(SceneManager.GetActiveScene().name);
            return;
        }
        Load(scenes, -1);
    }

    void Load(string name, int buildIndex)
    {
        m_Loading = true;
        m_LoadFrames = 0;
        s_Thrown = null;
        m_LoadingName = name;
        m_LoadingIndex = buildIndex;
        // A name the build does not hold leaves the scene manager's error in
        // the log, and the scene playing.
        if (name != null)
            SceneManager.LoadScene(name);
        else
            SceneManager.LoadScene(buildIndex);
    }

    // The scene asked for, with its file when the build holds it: the scene
    // manager keeps the record of a load that failed.
    string LoadingText()
    {
        int index = m_LoadingIndex;
        if (m_LoadingName != null)
        {
            Scene record = SceneManager.GetSceneByName(m_LoadingName);
            index = record.IsValid() ? record.buildIndex : -1;
        }
        string file = index >= 0 ? " (file \"level" + index + "\")" : "";
        return (m_LoadingName != null ? "\"" + m_LoadingName + "\"" : "at index " + m_LoadingIndex) + file;
    }

    void BeginScene(string name)
    {
        m_Scene = name;
        m_SceneFrames = 0;
        m_SceneOver = false;
        s_SceneEnded = false;
        m_SceneStart = Time.realtimeSinceStartup;
        Debug.Log("Playing scene " + SceneManager.GetActiveScene().buildIndex + " \"" + name + "\"");
    }

    void UpdateScenes()
    {
        if (m_Loading)
        {
            Scene active = SceneManager.GetActiveScene();
            bool expected = m_LoadingName != null ? active.name == m_LoadingName : active.buildIndex == m_LoadingIndex;
            if (!expected || !active.isLoaded || active.rootCount == 0)
            {
                if (++m_LoadFrames >= LoadFrameLimit)
                    Fail("the scene " + LoadingText() + " could not be loaded");
                return;
            }
            m_Loading = false;
            BeginScene(active.name);
        }
        if (m_SceneOver)
        {
            // The scene ended last frame, and the tour goes on.
            Load(null, SceneManager.GetActiveScene().buildIndex + 1);
            return;
        }
        if (s_Thrown != null)
        {
            Fail("a script of the scene \"" + m_Scene + "\" threw " + s_Thrown.Split('\n')[0]);
            return;
        }
        ++m_SceneFrames;
        // The first scene in the tour plays as it does alone, and ends itself
        // after its frames.
        if (m_Tour && SceneManager.GetActiveScene().buildIndex == 0 && PlayFirstScene(false))
            EndScene();
        if (m_SceneFrames > SceneFrameLimit && Time.realtimeSinceStartup - m_SceneStart > s_SceneSeconds)
            Fail("the scene \"" + m_Scene + "\" did not end within " + SceneFrameLimit + " frames and " +
                 s_SceneSeconds + " s");
    }

    // The scene's scripts end it in their Update or in a delayed call before
    // this: its last frame is the one captured.
    void LateUpdate()
    {
        if (!m_PlaysScenes || m_Quitting || m_Loading || m_SceneOver || !s_SceneEnded)
            return;
        m_SceneOver = true;
        s_SceneSeconds = SceneSecondsLimit;
        ++m_Played;
        float seconds = Time.realtimeSinceStartup - m_SceneStart;
        string path = m_CaptureFolder + "/orvel-sample-" + m_Scene + ".png";
        Application.CaptureScreenshot(path, CaptureSuperSize());
        Debug.Log("Capture of scene " + m_Scene + ": " + path);
        Debug.Log("Scene \"" + m_Scene + "\" ended after " + m_SceneFrames + " frames in " + Invariant(seconds, "F4") +
                  " s: " + Invariant(seconds > 0.0f ? m_SceneFrames / seconds : 0.0f, "F1") + " frames per second");
        // The last scene's capture is written before the player quits.
        if (!m_Tour || SceneManager.GetActiveScene().buildIndex + 1 >= SceneManager.sceneCountInBuildSettings)
        {
            m_Quitting = true;
            Debug.Log("Sample done: played " + m_Played + (m_Played == 1 ? " scene" : " scenes"));
            Application.Quit();
        }
    }

    void Fail(string problem)
    {
        m_Quitting = true;
        Debug.LogError("Sample failed: " + problem);
        Application.QuitWithExitCode(1);
    }
}
