using OrvelEngine;

// On the camera of "LOD": moves it along -z to the distances below, one every
// few frames, and logs which of the group's levels the camera drew there,
// "LOD: at <distance> drew <renderers> (LOD <level>)", read from the
// renderers' isVisible on the frame after the one drawn. In batch mode the
// cameras draw for the captures only, so every place is captured. The
// relative heights assume a LOD bias of 1, set for the scene and given back
// when it goes. The scene's own picture is taken back at the first place.
public class LODProbe : DizoDadurized
{
    /// Near enough for LOD 0, then LOD 1, then LOD 2, then beyond the last.
    static readonly float[] Distances = { 2.5f, 5.0f, 10.0f, 25.0f };
    static readonly string[] Places = { "near", "middle", "far", "beyond" };
    public const int FirstMove = 2;
    public const int FramesAPlace = 4;

    int m_LoadFrame;
    float m_StoredBias;
    Renderer[][] m_Levels;
    LODGroup m_Group;

    static void Log(string text) { Debug.Log("LOD: " + text); }

    static string Number(float value) { return SampleDriver.Invariant(value, "F2"); }

    void Awake()
    {
        m_LoadFrame = Time.frameCount;
        m_StoredBias = QualitySettings.lodBias;
        QualitySettings.lodBias = 1.0f;
        GameObject root = GameObject.Find("LOD Group");
        m_Group = root != null ? (LODGroup)root.GetComponent(typeof(LODGroup)) : null;
        if (m_Group == null)
        {
            Log("no LOD group");
            return;
        }
        LOD[] lods = m_Group.GetLODs();
        m_Levels = new Renderer[lods.Length][];
        string text = "group of " + m_Group.lodCount + " levels, size " + Number(m_Group.size) + ":";
        for (int i = 0; i < lods.Length; ++i)
        {
            m_Levels[i] = lods[i].renderers;
            text += " LOD " + i + " above " + Number(lods[i].screenRelativeTransitionHeight) + " " + Names(lods[i].renderers);
        }
        Log(text);
    }

    static string Names(Renderer[] renderers)
    {
        string names = "";
        foreach (Renderer renderer in renderers)
            names += (names == "" ? "" : "+") + (renderer != null ? renderer.gameObject.name : "null");
        return names;
    }

    int Frame() { return Time.frameCount - m_LoadFrame; }

    void Place(float distance)
    {
        transform.position = new Vector3(0.0f, 0.0f, -distance);
    }

    void Update()
    {
        if (m_Group == null)
        {
            SampleDriver.EndScene();
            return;
        }
        int step = Frame() - FirstMove;
        int place = step / FramesAPlace;
        if (step < 0)
            return;
        if (place < Distances.Length && step % FramesAPlace == 0)
        {
            Place(Distances[place]);
            SampleDriver.CaptureExtra(Places[place]);
        }
        else if (place < Distances.Length && step % FramesAPlace == 1)
            LogDrawn(Distances[place]);
        else if (place == Distances.Length && step % FramesAPlace == 0)
        {
            // Back at the first place for the scene's picture.
            Place(Distances[0]);
            SampleDriver.EndScene();
        }
    }

    // The scene's picture is drawn with the scene's bias: the stored one comes
    // back as the scene goes.
    void OnDestroy()
    {
        QualitySettings.lodBias = m_StoredBias;
    }

    void LogDrawn(float distance)
    {
        string drawn = "";
        string levels = "";
        for (int i = 0; i < m_Levels.Length; ++i)
        {
            foreach (Renderer renderer in m_Levels[i])
            {
                if (renderer == null || !renderer.isVisible)
                    continue;
                drawn += (drawn == "" ? "" : "+") + renderer.gameObject.name;
                levels += (levels == "" ? "" : ", ") + i;
            }
        }
        Log("at " + Number(distance) + " drew " + (drawn == "" ? "nothing" : drawn + " (LOD " + levels + ")"));
    }
}
