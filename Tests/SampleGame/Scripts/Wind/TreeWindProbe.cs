using OrvelEngine;

// Plays "Wind" at 30 frames a second: every frame renders the camera (the batch
// player draws no frames of its own, and the cube's tree fills its wind when
// the cube is about to be drawn), reads the wind properties of the cube
// "Sapling" from its property block and logs them; 3 s after its
// first frame turns "Gale" by 90 degrees about y (blowing along +x), at 5 s
// switches "Puff" on, at 7 s off again, and at 9 s ends the scene.
public class TreeWindProbe : DizoDadurized
{
    public const float TurnTime = 3.0f;
    public const float PuffOnTime = 5.0f;
    public const float PuffOffTime = 7.0f;
    public const float EndTime = 9.0f;

    Renderer m_Sapling;
    Camera m_Camera;
    Transform m_Gale;
    GameObject m_Puff;
    MaterialPropertyBlock m_Block;
    float m_Start = -1.0f;
    int m_Stage;
    int m_WindEnabled, m_WindVector, m_WindGlobal;

    static string F(float value)
    {
        return value.ToString("0.######", System.Globalization.CultureInfo.InvariantCulture);
    }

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
        m_Camera = (Camera)GameObject.Find("Wind Camera").GetComponent(typeof(Camera));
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
        m_Camera.Render();
        m_Sapling.GetPropertyBlock(m_Block);
        Vector4 vector = m_Block.GetVector(m_WindVector);
        Vector4 global = m_Block.GetVector(m_WindGlobal);
        Debug.Log("Wind: t " + F(t) + " enabled " + F(m_Block.GetFloat(m_WindEnabled)) + " vector " + F(vector.x) + " " +
                  F(vector.y) + " " + F(vector.z) + " " + F(vector.w) + " sway " + F(global.x));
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
            SampleDriver.EndScene();
        }
    }
}
