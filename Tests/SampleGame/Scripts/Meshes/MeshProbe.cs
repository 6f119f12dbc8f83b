using OrvelEngine;
using OrvelEngineInternal;

// On the camera of "Meshes": on frame 5 logs what each sphere's mesh reads
// back, "Meshes: <name> vertices <n> triangles <t>", and for the compressed
// ones " error <e>", the largest distance between their vertices and those of
// "Raw"; then renders the camera once inside a frame of statistics and logs
// the dynamic batches the device drew and the objects they held ("Meshes:
// Batch dynamic batches <b> objects <o>": the row of cubes is one batch). The
// scene's picture is taken on frame 10.
public class MeshProbe : DizoDadurized
{
    public const int ReportFrame = 5;
    public const int PictureFrame = 10;

    int m_LoadFrame;

    static void Log(string text) { Debug.Log("Meshes: " + text); }

    void Awake()
    {
        m_LoadFrame = Time.frameCount;
    }

    static Mesh MeshOf(string name)
    {
        GameObject go = GameObject.Find(name);
        if (go == null)
            return null;
        MeshFilter filter = (MeshFilter)go.GetComponent(typeof(MeshFilter));
        return filter != null ? filter.sharedMesh : null;
    }

    void Update()
    {
        int frame = Time.frameCount - m_LoadFrame;
        if (frame == ReportFrame)
        {
            Report();
            ReportBatching();
        }
        else if (frame == PictureFrame)
            SampleDriver.EndScene();
    }

    // A render of the camera inside a frame of statistics: the device counts
    // dynamic batches only there (batch mode draws its captures outside one).
    void ReportBatching()
    {
        Camera camera = (Camera)gameObject.GetComponent(typeof(Camera));
        RenderStatistics.Begin();
        camera.Render();
        RenderStatistics.End();
        Log("Batch dynamic batches " + RenderStatistics.dynamicBatches + " objects " + RenderStatistics.dynamicBatchedObjects);
    }

    void Report()
    {
        Mesh raw = MeshOf("Raw");
        if (raw == null)
        {
            Log("no mesh Raw");
            return;
        }
        Vector3[] reference = raw.vertices;
        Log("Raw vertices " + raw.vertexCount + " triangles " + raw.triangles.Length / 3);
        foreach (string name in new string[] { "Fine", "Coarse" })
        {
            Mesh mesh = MeshOf(name);
            if (mesh == null)
            {
                Log("no mesh " + name);
                continue;
            }
            Vector3[] vertices = mesh.vertices;
            float error = vertices.Length == reference.Length ? 0.0f : float.PositiveInfinity;
            for (int i = 0; i < vertices.Length && i < reference.Length; ++i)
            {
                float dx = vertices[i].x - reference[i].x, dy = vertices[i].y - reference[i].y;
                float dz = vertices[i].z - reference[i].z;
                float distance = (float)System.Math.Sqrt(dx * dx + dy * dy + dz * dz);
                if (distance > error)
                    error = distance;
            }
            Log(name + " vertices " + mesh.vertexCount + " triangles " + mesh.triangles.Length / 3 + " error " +
                SampleDriver.Invariant(error, "E2"));
        }
    }
}
