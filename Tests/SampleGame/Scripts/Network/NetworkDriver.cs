using System;
using System.Collections.Generic;
using OrvelEngine;

// One half of the scene "Network": a transport's part of the exchange between
// the two players of the scene's pair case. It reads the player's role
// (ORVEL_SAMPLE_NET_ROLE: "server", "client", or another half's own role) and
// calls ReportDone once its part is over; a role it has no part in is done
// at once.
public abstract class NetworkHalf : DizoDadurized
{
    bool m_Done;

    public bool IsDone { get { return m_Done; } }

    protected void ReportDone() { m_Done = true; }

    /// The player's role, "" when none is given (the scene played alone).
    public static string Role()
    {
        string role = Environment.GetEnvironmentVariable("ORVEL_SAMPLE_NET_ROLE");
        return role == null ? "" : role;
    }

    /// The port an environment variable names, -1 without a valid one.
    public static int PortFrom(string variable)
    {
        string text = Environment.GetEnvironmentVariable(variable);
        int port;
        if (text != null && int.TryParse(text, out port) && port > 0 && port < 65536)
            return port;
        return -1;
    }

    /// The scene's other halves are all done.
    protected bool OthersDone() { return NetworkDriver.AllDoneBut(this); }
}

// The scene's driver: it ends the scene once every half (every NetworkHalf
// of the scene) has reported done, or after TimeoutSeconds of real time with
// "Network: timeout". On its first frame a server says it is ready
// ("Network: server ready"): the halves opened their hosts in Start, and the
// pair case starts the client then. Its status panel shows the halves: the
// stored "bars" stand for the stored "halves", each raised to "barHeight" once
// its half is done, flat until then.
public class NetworkDriver : DizoDadurized
{
    public const float TimeoutSeconds = 60.0f;

    public NetworkHalf[] halves;
    public Transform[] bars;
    public float barHeight = 2.0f;

    static NetworkDriver s_Current;

    readonly List<NetworkHalf> m_Halves = new List<NetworkHalf>();
    float m_Start;
    bool m_Started;
    bool m_Ended;

    void Start()
    {
        s_Current = this;
        m_Start = Time.realtimeSinceStartup;
        // The sample's driver gives a scene less time than this one waits.
        SampleDriver.AllowSceneSeconds(TimeoutSeconds + 10.0f);
    }

    /// Every half but one has reported done.
    public static bool AllDoneBut(NetworkHalf half)
    {
        NetworkDriver driver = s_Current;
        if (driver == null)
            return false;
        driver.FindHalves();
        foreach (NetworkHalf other in driver.m_Halves)
        {
            if (other != half && !other.IsDone)
                return false;
        }
        return true;
    }

    void FindHalves()
    {
        if (m_Started)
            return;
        m_Started = true;
        foreach (OrvelEngine.Object found in OrvelEngine.Object.FindObjectsOfType(typeof(NetworkHalf)))
            m_Halves.Add((NetworkHalf)found);
        string role = NetworkHalf.Role();
        if (role == "")
            Debug.Log("Network: no role");
        else if (role == "server")
            Debug.Log("Network: server ready");
    }

    void Update()
    {
        if (m_Ended)
            return;
        FindHalves();
        ShowHalves();
        bool done = true;
        foreach (NetworkHalf half in m_Halves)
            done &= half.IsDone;
        if (done)
        {
            Debug.Log("Network: done");
            End();
        }
        else if (Time.realtimeSinceStartup - m_Start > TimeoutSeconds)
        {
            Debug.Log("Network: timeout");
            End();
        }
    }

    void ShowHalves()
    {
        for (int i = 0; halves != null && bars != null && i < halves.Length && i < bars.Length; ++i)
        {
            float height = halves[i] != null && halves[i].IsDone ? barHeight : 0.1f;
            Vector3 scale = bars[i].localScale;
            bars[i].localScale = new Vector3(scale.x, height, scale.z);
            Vector3 p = bars[i].localPosition;
            bars[i].localPosition = new Vector3(p.x, height * 0.5f, p.z);
        }
    }

    void End()
    {
        m_Ended = true;
        s_Current = null;
        SampleDriver.EndScene();
    }
}
