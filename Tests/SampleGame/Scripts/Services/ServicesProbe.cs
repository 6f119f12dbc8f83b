using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Linq;
using OrvelEngine;
using OrvelEngine.SceneManagement;

// A plan with a nested step, lists of steps and of numbers, and floats: what
// JsonUtility writes and reads back.
[Serializable]
public class ServicesStep
{
    public string name;
    public float seconds;
    public List<int> marks = new List<int>();
}

[Serializable]
public class ServicesPlan
{
    public string title;
    public int version;
    public float scale;
    public ServicesStep first = new ServicesStep();
    public List<ServicesStep> steps = new List<ServicesStep>();
    public List<float> weights = new List<float>();
}

// Exercises the services a game gets from the engine and logs what they
// give, "Services: <what> <values>": number formatting and parsing, files,
// JSON, the class libraries beside the core one, preferences kept from one run to the next, delayed calls, the clock,
// and a coroutine that waits and then loads "ServicesRoom" beside this scene.
// The scene ends once the room is in, after its frame EndFrame (2 s of game
// time).
public class ServicesProbe : DizoDadurized
{
    public const int EndFrame = 100;

    int m_Frames;
    int m_StartFrameCount;
    int m_OnceCalls;
    int m_RepeatCalls;

    static void Log(string text) { Debug.Log("Services: " + text); }

    void Start()
    {
        m_StartFrameCount = Time.frameCount;
        Numbers();
        Files();
        Json();
        ClassLibraries();
        Preferences();
        Invoke("Once", 0.31f);
        InvokeRepeating("Repeat", 0.11f, 0.2f);
        StartCoroutine(WaitThenLoadTheRoom());
    }

    // What the class libraries a game ships beside the core one give: LINQ
    // and a set (System.Core), a queue (System).
    static void ClassLibraries()
    {
        int[] marks = { 5, 3, 8, 3, 1, 8 };
        string sorted = string.Join(" ", marks.Distinct().OrderBy(mark => mark).Select(mark => mark.ToString()).ToArray());
        HashSet<int> seen = new HashSet<int>(marks);
        Queue<string> queue = new Queue<string>(new[] { "first", "second", "third" });
        string head = queue.Dequeue();
        Log("linq " + sorted + " sum " + marks.Sum() + " largest " + marks.Max() + ", set of " + seen.Count +
            ", queue " + head + " then " + queue.Count + " more");
    }

    static void Numbers()
    {
        Log("float " + 1.5f);
        Log("double " + 0.25);
        Log("format " + string.Format("{0} {1:F3} {2:0.00} {3}", 2.25f, 1.0f / 3.0f, 1234.5, -0.125));
        float parsed = float.Parse("3.75", CultureInfo.InvariantCulture);
        double parsedDouble = double.Parse("-1e-3", NumberStyles.Float, CultureInfo.InvariantCulture);
        float ignored;
        bool refused = !float.TryParse("3,75", NumberStyles.Float, CultureInfo.InvariantCulture, out ignored);
        Log("parse " + parsed + " " + parsedDouble + " refuses \"3,75\" " + refused);
        Log("invariant " + (12.5f).ToString(CultureInfo.InvariantCulture) + " " + Math.PI.ToString("F4", CultureInfo.InvariantCulture));
    }

    // A folder of this process's own in the game's temporary cache, which
    // another player of the game shares (without TMPDIR it is the working
    // folder): the file written, read and removed, then the folder, and
    // nothing else.
    static void Files()
    {
        string folder = Path.Combine(Application.temporaryCachePath,
                                     "services-probe-" + System.Diagnostics.Process.GetCurrentProcess().Id);
        Directory.CreateDirectory(folder);
        string path = Path.Combine(folder, "notes.txt");
        File.WriteAllText(path, "first line\nsecond line\n");
        File.AppendAllText(path, "third line\n");
        string[] lines = File.ReadAllLines(path);
        Log("file " + lines.Length + " lines, " + new FileInfo(path).Length + " bytes, last \"" + lines[lines.Length - 1] + "\"");
        File.Delete(path);
        Directory.Delete(folder, false);
        Log("file folder removed " + !Directory.Exists(folder));
    }

    static void Json()
    {
        ServicesPlan plan = new ServicesPlan();
        plan.title = "tour";
        plan.version = 3;
        plan.scale = 1.5f;
        plan.first.name = "start";
        plan.first.seconds = 0.25f;
        plan.first.marks.Add(1);
        plan.first.marks.Add(2);
        for (int i = 0; i < 2; ++i)
        {
            ServicesStep step = new ServicesStep();
            step.name = "step " + i;
            step.seconds = 0.5f + i;
            step.marks.Add(10 * i);
            plan.steps.Add(step);
        }
        plan.weights.Add(0.5f);
        plan.weights.Add(-2.75f);
        string json = JsonUtility.ToJson(plan);
        Log("json " + json);
        ServicesPlan back = JsonUtility.FromJson<ServicesPlan>(json);
        string again = JsonUtility.ToJson(back);
        Log("json round trip " + (again == json ? "equal" : "different: " + again));
        Log("json read back " + back.title + " " + back.version + " " + back.scale + " " + back.first.name + " " +
            back.first.marks.Count + " " + back.steps.Count + " " + back.steps[1].seconds + " " + back.weights[1]);
    }

    // Read back what an earlier run stored, then store this run's.
    static void Preferences()
    {
        int runs = PlayerPrefs.GetInt("Services.Runs", 0);
        if (runs == 0)
            Log("prefs nothing stored yet");
        else
            Log("prefs read back runs " + runs + ", volume " + PlayerPrefs.GetFloat("Services.Volume", -1.0f) + ", name \"" +
                PlayerPrefs.GetString("Services.Name", "") + "\"");
        PlayerPrefs.SetInt("Services.Runs", runs + 1);
        PlayerPrefs.SetFloat("Services.Volume", 0.75f);
        PlayerPrefs.SetString("Services.Name", "Orvel player");
        PlayerPrefs.Save();
        Log("prefs stored runs " + (runs + 1));
    }

    void Once() { ++m_OnceCalls; }
    void Repeat() { ++m_RepeatCalls; }

    // Waits half a second, then until the scene's last frame has reported,
    // then loads the room beside this scene and ends the scene once it is in:
    // a load takes as many frames as the machine needs, and nothing logged
    // depends on how many.
    IEnumerator WaitThenLoadTheRoom()
    {
        float started = Time.time;
        int startFrame = Time.frameCount;
        yield return new WaitForSeconds(0.5f);
        Log("coroutine resumed after " + (Time.frameCount - startFrame) + " frames, " +
            (Time.time - started).ToString("F2", CultureInfo.InvariantCulture) + " s");
        while (m_Frames < EndFrame)
            yield return null;
        ServicesRoom.besideAnotherScene = true;
        AsyncOperation load = SceneManager.LoadSceneAsync("ServicesRoom", LoadSceneMode.Additive);
        Log("room load started, done " + load.isDone);
        yield return load;
        ServicesRoom.besideAnotherScene = false;
        Log("room load finished, progress " + load.progress + ", done " + load.isDone);
        Scene room = SceneManager.GetSceneByName("ServicesRoom");
        List<GameObject> roots = new List<GameObject>();
        room.GetRootGameObjects(roots);
        List<string> names = new List<string>();
        foreach (GameObject root in roots)
            names.Add(root.name);
        names.Sort(StringComparer.Ordinal);
        Log("room scene loaded " + room.isLoaded + ", build index " + room.buildIndex + ", roots " +
            string.Join(", ", names.ToArray()));
        GameObject lamp = GameObject.Find("Room Lamp");
        Log("room root object found " + (lamp != null ? "\"" + lamp.name + "\"" : "none"));
        SampleDriver.EndScene();
    }

    void Update()
    {
        ++m_Frames;
        if (m_Frames == 1)
            Log("time delta " + Time.deltaTime + " in batch mode " + Application.isBatchmode + ", capture frame rate " +
                Time.captureFramerate);
        if (m_Frames != EndFrame)
            return;
        Log("frames " + m_Frames + ", frame count advanced " + (Time.frameCount - m_StartFrameCount) + ", delta time " +
            Time.deltaTime);
        Log("invoke once " + m_OnceCalls + ", repeating " + m_RepeatCalls + ", still invoking " + IsInvoking("Repeat"));
        CancelInvoke();
        Log("invoke cancelled, still invoking " + IsInvoking());
    }
}
