using OrvelEngine;

// On "Uploaded" in "Meshes": builds a gold cube of 24 vertices (lit: its
// normals recalculated, each face flat), shows it
// through the object's filter and uploads it with UploadMeshData(true), which
// drops its CPU copy: logs "Meshes: uploaded readable <isReadable> vertices
// <vertexCount>", then reads its vertices once (refused with an error line).
public class MeshUpload : DizoDadurized
{
    // The corner of the face of axis on side (-1 or 1) at (cu, cw) along the face's two other axes.
    static Vector3 Corner(int axis, int side, float cu, float cw)
    {
        float[] p = new float[3];
        p[axis] = 0.5f * side;
        p[(axis + 1) % 3] = cu;
        p[(axis + 2) % 3] = cw;
        return new Vector3(p[0], p[1], p[2]);
    }

    void Start()
    {
        Mesh mesh = new Mesh();
        mesh.name = "Uploaded Cube";
        Vector3[] vertices = new Vector3[24];
        Color32[] colours = new Color32[24];
        int[] triangles = new int[36];
        int v = 0, t = 0;
        for (int axis = 0; axis < 3; ++axis)
        {
            for (int side = -1; side <= 1; side += 2)
            {
                int first = v;
                vertices[v++] = Corner(axis, side, -0.5f, -0.5f);
                vertices[v++] = Corner(axis, side, 0.5f, -0.5f);
                vertices[v++] = Corner(axis, side, 0.5f, 0.5f);
                vertices[v++] = Corner(axis, side, -0.5f, 0.5f);
                int[] order = side > 0 ? new int[] { 0, 1, 2, 0, 2, 3 } : new int[] { 0, 2, 1, 0, 3, 2 };
                foreach (int k in order)
                    triangles[t++] = first + k;
            }
        }
        for (int i = 0; i < colours.Length; ++i)
        {
            colours[i].r = 230;
            colours[i].g = 200;
            colours[i].b = 40;
            colours[i].a = 255;
        }
        mesh.vertices = vertices;
        mesh.colors32 = colours;
        mesh.triangles = triangles;
        // Each face's four vertices face its way: the scene's shader lights them.
        mesh.RecalculateNormals();

        MeshFilter filter = (MeshFilter)gameObject.GetComponent(typeof(MeshFilter));
        filter.sharedMesh = mesh;
        mesh.UploadMeshData(true);
        Debug.Log("Meshes: uploaded readable " + mesh.isReadable + " vertices " + mesh.vertexCount);
        Vector3[] refused = mesh.vertices;
        if (refused.Length != 0)
            Debug.Log("Meshes: uploaded vertices still readable " + refused.Length);
    }
}
