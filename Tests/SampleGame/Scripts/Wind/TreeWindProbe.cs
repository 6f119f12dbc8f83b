using System.Collections.Generic;
using System.Globalization;
using OrvelEngine;

// Plays "Wind" at 30 frames a second: every frame renders its probe camera
// (the batch player draws no frames of its own, and a tree fills its wind when
// it is about to be drawn; the probe camera draws the trees alone, into a
// corner of a few pixels) and reads the wind properties of the cube
// "Sapling" from its property block; 3 s after its first frame turns "Gale"
// by 90 degrees about y (blowing along +x), at 5 s switches "Puff" on, at 7 s
// off again, and at 9 s ends the scene with one line of what the frames read:
// "Wind: <n> frames from t <first> to <last> (steps <s> to <s> s), wind on
// from frame <k>;" then, for each stretch between those times (calm, gale,
// puff, after), the direction the wind settles at and how long after the
// stretch's start it stays there, the same of its strength (and, calm, the
// direction it passes half way and whether the strength only rises); last
// the smallest and largest step of the sway.
public class TreeWindProbe : DizoDadurized
{
    public const float TurnTime = 3.0f;
    public const float PuffOnTime = 5.0f;
    public const float PuffOffTime = 7.0f;
    public const float EndTime = 9.0f;

    // The camera that sees the scene's trees and nothing else.
    public Camera probeCamera;

    Renderer m_Sapling;
    Transform m_Gale;
    GameObject m_Puff;
    MaterialPropertyBlock m_Block;
    float m_Start = -1.0f;
    int m_Stage;
    int m_WindEnabled, m_WindVector, m_WindGlobal;

    int m_PreviousCaptureFramerate;

    void Awake()
    {
        m_PreviousCaptureFramerate = Time.captureFramerate;
        Time.captureFramerate = 30;
    }

    // The scenes played after this one keep their own frame rate.
    void OnDestroy()
    {
        Time.captureFramerate = m_PreviousCaptureFramerate;
    }

    void Start()
    {
        m_Sapling = (Renderer)GameObject.Find("Sapling").GetComponent(typeof(Renderer));
        Transform zones = GameObject.Find("Zones").transform;
        m_Gale = zones.Find("Gale");
        m_Puff = zones.Find("Puff").gameObject;
        m_Block = new MaterialPropertyBlock();
        m_WindEnabled = Shader.PropertyToID("_WindEnabled");
        m_WindVector = Shader.PropertyToID("_ST_WindVector");
        m_WindGlobal = Shader.PropertyToID("_ST_WindGlobal");
    }

    void Update()
    {
        // Once the scene is ended, the tour may still run a frame of it before
        // the next scene loads: that frame logs nothing.
        if (m_Stage == 4)
            return;
        float now = Time.time;
        if (m_Start < 0.0f)
            m_Start = now;
        float t = now - m_Start;
        probeCamera.Render();
        m_Sapling.GetPropertyBlock(m_Block);
        Row row = new Row();
        row.t = t;
        row.enabled = m_Block.GetFloat(m_WindEnabled);
        row.vector = m_Block.GetVector(m_WindVector);
        row.sway = m_Block.GetVector(m_WindGlobal).x;
        m_Rows.Add(row);
        if (m_Stage == 0 && t >= TurnTime - 0.001f)
        {
            m_Gale.rotation = Quaternion.AngleAxis(90.0f, new Vector3(0.0f, 1.0f, 0.0f));
            m_Stage = 1;
        }
        else if (m_Stage == 1 && t >= PuffOnTime - 0.001f)
        {
            m_Puff.SetActive(true);
            m_Stage = 2;
        }
        else if (m_Stage == 2 && t >= PuffOffTime - 0.001f)
        {
            m_Puff.SetActive(false);
            m_Stage = 3;
        }
        else if (m_Stage == 3 && t >= EndTime - 0.001f)
        {
            m_Stage = 4;
            Debug.Log("Wind: " + Summary());
            SampleDriver.EndScene();
        }
    }

    // What one frame read.
    struct Row
    {
        public float t;
        public float enabled;
        public Vector4 vector;
        public float sway;
    }

    readonly List<Row> m_Rows = new List<Row>();

    // Values closer than this are the same.
    const float Settle = 1e-3f;

    static string Number(float value, string format)
    {
        return value.ToString(format, CultureInfo.InvariantCulture);
    }

    static string Direction(Vector4 vector, string format)
    {
        return "(" + Number(vector.x, format) + " " + Number(vector.y, format) + " " + Number(vector.z, format) + ")";
    }

    static bool SameDirection(Vector4 a, Vector4 b)
    {
        return System.Math.Abs(a.x - b.x) <= Settle && System.Math.Abs(a.y - b.y) <= Settle &&
               System.Math.Abs(a.z - b.z) <= Settle;
    }

    // The frames from start to end (times to the millisecond).
    List<Row> Stretch(float start, float end)
    {
        List<Row> rows = new List<Row>();
        foreach (Row row in m_Rows)
            if (row.t >= start - 0.0005f && row.t < end - 0.0005f)
                rows.Add(row);
        return rows;
    }

    // How long after start the rows hold what the stretch's last row holds,
    // as same tells, until its end.
    static float HeldSince(List<Row> rows, float start, System.Func<Row, Row, bool> same)
    {
        Row last = rows[rows.Count - 1];
        int first = rows.Count - 1;
        while (first > 0 && same(rows[first - 1], last))
            --first;
        return rows[first].t - start;
    }

    string Settled(string name, float start, float end)
    {
        List<Row> rows = Stretch(start, end);
        if (rows.Count == 0)
            return name + " no frames";
        Row last = rows[rows.Count - 1];
        float direction = HeldSince(rows, start, (a, b) => SameDirection(a.vector, b.vector));
        float strength = HeldSince(rows, start, (a, b) => System.Math.Abs(a.vector.w - b.vector.w) <= Settle);
        return name + " " + Direction(last.vector, "0.####") + " after " + Number(direction, "0.###") + " s, strength " +
               Number(last.vector.w, "0.####") + " after " + Number(strength, "0.###") + " s";
    }

    string Summary()
    {
        int count = m_Rows.Count;
        if (count < 2)
            return count + " frames";
        float shortest = float.MaxValue, longest = 0.0f;
        for (int i = 1; i < count; ++i)
        {
            float step = m_Rows[i].t - m_Rows[i - 1].t;
            shortest = System.Math.Min(shortest, step);
            longest = System.Math.Max(longest, step);
        }
        int on = count;
        while (on > 0 && m_Rows[on - 1].enabled == 1.0f)
            --on;
        string text = count + " frames from t " + Number(m_Rows[0].t, "0.###") + " to " +
                      Number(m_Rows[count - 1].t, "0.###") + " (steps " + Number(shortest, "0.0000") + " to " +
                      Number(longest, "0.0000") + " s), wind on from frame " + (on + 1) + "; ";

        // The calm: half way round, and the strength only rising.
        List<Row> calm = Stretch(0.0f, TurnTime);
        Row half = calm[0];
        bool rising = true;
        for (int i = 0; i < calm.Count; ++i)
        {
            if (System.Math.Abs(calm[i].vector.x - calm[i].vector.z) < System.Math.Abs(half.vector.x - half.vector.z))
                half = calm[i];
            if (i > 0 && calm[i].vector.w < calm[i - 1].vector.w - 1e-6f)
                rising = false;
        }
        text += Settled("calm", 0.0f, TurnTime) + " via " + Direction(half.vector, "0.00") + " rising " + rising + "; ";
        text += Settled("gale", TurnTime, PuffOnTime) + "; " + Settled("puff", PuffOnTime, PuffOffTime) + "; " +
                Settled("after", PuffOffTime, EndTime) + "; ";

        // The sway, from the step after the first with wind on.
        float least = float.MaxValue, most = float.MinValue;
        for (int i = on + 2; i < count; ++i)
        {
            float step = m_Rows[i].sway - m_Rows[i - 1].sway;
            least = System.Math.Min(least, step);
            most = System.Math.Max(most, step);
        }
        return text + "sway steps " + Number(least, "0.00000") + " to " + Number(most, "0.00000");
    }
}
