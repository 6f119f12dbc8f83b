using OrvelEngine;

// Plays "Showcase": picks the quality level "Good" (shadows out to 40 m in a
// map of medium resolution, enough for the play area), sends the
// walker (its agent is off in the stored scene) to the stored goal once it
// stands on the floor, and every frame draws the stamina bar, full at the
// start and down to a third on arrival, over its dark back. It takes the
// pictures "start" on frame 5 and "half-way" once the walker has passed
// x 10, logs where the walker is then, and ends the scene when the walker has
// arrived (or after LastFrame frames), logging how far each crate was shoved
// and whether the sound plays. With each picture it logs what the walker's
// Animator plays (its state, normalized time and the left leg's swing).
public class ShowcaseGuide : DizoDadurized
{
    public const int LastFrame = 600;
    public const int ShadowQualityLevel = 3;

    public NavMeshAgent walker;
    public Vector3 goal;
    public Rigidbody[] crates;
    public AudioSource sound;
    public RectTransform staminaBack;
    public RectTransform stamina;
    public Animator animator;
    public Transform leftLeg;

    int m_Frame;
    int m_SavedLevel;
    float m_StartX;
    bool m_HalfWay;
    Vector3[] m_CrateStarts;

    static void Log(string text) { Debug.Log("Showcase: " + text); }

    static string Place(Vector3 p) { return SampleDriver.OneDecimal(p.x) + " " + SampleDriver.OneDecimal(p.z); }

    /// degrees within (-180, 180].
    static float Signed(float degrees)
    {
        while (degrees > 180.0f)
            degrees -= 360.0f;
        while (degrees <= -180.0f)
            degrees += 360.0f;
        return degrees;
    }

    // What the walker's Animator plays when a picture is taken: the state,
    // how far into it (in cycles of the clip) and the left leg's swing.
    void LogPose(string when)
    {
        AnimatorStateInfo state = animator.GetCurrentAnimatorStateInfo(0);
        bool walking = state.shortNameHash == Animator.StringToHash("Walk");
        Log(when + ": walker at " + Place(walker.transform.position) + ", state Walk " + walking +
            ", normalized time " + state.normalizedTime.ToString("0.00", System.Globalization.CultureInfo.InvariantCulture) +
            ", left leg " + SampleDriver.OneDecimal(Signed(leftLeg.localEulerAngles.x)));
    }

    void Start()
    {
        m_SavedLevel = QualitySettings.GetQualityLevel();
        QualitySettings.SetQualityLevel(ShadowQualityLevel, true);
        m_StartX = walker.transform.position.x;
        m_CrateStarts = new Vector3[crates.Length];
        for (int i = 0; i < crates.Length; ++i)
            m_CrateStarts[i] = crates[i].transform.position;
        NavMeshHit hit;
        bool onFloor = NavMesh.SamplePosition(walker.transform.position, out hit, 1.0f, NavMesh.AllAreas);
        walker.enabled = true;
        Log("walker on the floor " + onFloor + ", sent " + walker.SetDestination(goal) + " to " + Place(goal));
    }

    void Update()
    {
        ++m_Frame;
        Vector3 at = walker.transform.position;
        float progress = System.Math.Max(0.0f, System.Math.Min(1.0f, (at.x - m_StartX) / (goal.x - m_StartX)));
        Bar(staminaBack, 1.0f, new Color { r = 0.1f, g = 0.1f, b = 0.12f, a = 1.0f });
        Bar(stamina, 1.0f - progress * 2.0f / 3.0f, new Color { r = 0.3f, g = 0.9f, b = 0.3f, a = 1.0f });
        if (m_Frame == 5)
        {
            Log("start: walker at " + Place(at));
            LogPose("start");
            SampleDriver.CaptureExtra("start");
        }
        else if (!m_HalfWay && at.x >= 10.0f)
        {
            m_HalfWay = true;
            Log("half way: walker past x 10");
            LogPose("half way");
            SampleDriver.CaptureExtra("half-way");
        }
        float dx = at.x - goal.x, dz = at.z - goal.z;
        bool arrived = m_Frame > 5 && dx * dx + dz * dz < 0.6f * 0.6f;
        if (!arrived && m_Frame < LastFrame)
            return;
        Log((arrived ? "arrived" : "not arrived") + " at " + Place(at));
        LogPose("last");
        for (int i = 0; i < crates.Length; ++i)
        {
            Vector3 p = crates[i].transform.position;
            float mx = p.x - m_CrateStarts[i].x, mz = p.z - m_CrateStarts[i].z;
            Log("crate " + (i + 1) + " shoved " + SampleDriver.OneDecimal((float)System.Math.Sqrt(mx * mx + mz * mz)) + " m");
        }
        Log("sound playing " + sound.isPlaying + " clip " + (sound.clip != null ? sound.clip.name : "none"));
        QualitySettings.SetQualityLevel(m_SavedLevel, true);
        enabled = false;
        SampleDriver.EndScene();
    }

    // A quad over the element's rectangle, as wide as fraction of it from
    // its left, in the default canvas material tinted by colour.
    static void Bar(RectTransform element, float fraction, Color colour)
    {
        Rect r = element.rect;
        float right = r.m_XMin + r.m_Width * fraction;
        var mesh = new Mesh();
        mesh.vertices = new Vector3[] {
            new Vector3(r.m_XMin, r.m_YMin, 0), new Vector3(r.m_XMin, r.m_YMin + r.m_Height, 0),
            new Vector3(right, r.m_YMin + r.m_Height, 0), new Vector3(right, r.m_YMin, 0) };
        var white = new Color32 { r = 255, g = 255, b = 255, a = 255 };
        mesh.colors32 = new Color32[] { white, white, white, white };
        mesh.triangles = new int[] { 0, 1, 2, 2, 3, 0 };
        CanvasRenderer renderer = (CanvasRenderer)element.gameObject.GetComponent(typeof(CanvasRenderer));
        renderer.SetMesh(mesh);
        renderer.materialCount = 1;
        renderer.SetMaterial(Canvas.GetDefaultCanvasMaterial(), 0);
        renderer.SetTexture(Texture2D.whiteTexture);
        renderer.SetColor(colour);
    }
}
