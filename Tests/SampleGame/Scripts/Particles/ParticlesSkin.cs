using OrvelEngine;

// On "Skin Emitter" of "Particles": on the capture frame, reads the particles
// it emitted from the skinned quad's vertices and counts those that stand
// where the bones pose the vertices, in the emitter's shape axes (the quad's
// own place is taken off, then (x, y, z) becomes (x, z, -y)), and those from
// the vertex of the second bone.
// Its start sets the emission module's enabled (already on), which keeps the
// system on the incremental path, so that it is never culled.
public class ParticlesSkin : DizoDadurized
{
    int m_LoadFrame;

    void Awake()
    {
        m_LoadFrame = Time.frameCount;
    }

    void Start()
    {
        ParticleSystem.EmissionModule emission = ((ParticleSystem)gameObject.GetComponent(typeof(ParticleSystem))).emission;
        emission.enabled = true;
    }

    static Vector3 ShapeAxes(Vector3 v)
    {
        return new Vector3(v.x, v.z, -v.y);
    }

    static Vector3 Sum(Vector3 a, Vector3 b, float sign)
    {
        return new Vector3(a.x + sign * b.x, a.y + sign * b.y, a.z + sign * b.z);
    }

    void Update()
    {
        int frame = Time.frameCount - m_LoadFrame;
        if (frame != ParticlesScene.CaptureFrame)
            return;
        // A skin matrix is the turn into the shape axes, times the quad's
        // world-to-local translation, times the bone's world matrix.
        Vector3 quad = GameObject.Find("Skin Quad").transform.position;
        Vector3 boneA = GameObject.Find("Skin Bone A").transform.position;
        Vector3 boneB = GameObject.Find("Skin Bone B").transform.position;
        Vector3[] posed = new Vector3[] {
            ShapeAxes(Sum(Sum(new Vector3(0, 0, 0), boneA, 1.0f), quad, -1.0f)),
            ShapeAxes(Sum(Sum(new Vector3(1, 0, 0), boneA, 1.0f), quad, -1.0f)),
            ShapeAxes(Sum(Sum(new Vector3(0, 1, 0), boneA, 1.0f), quad, -1.0f)),
            ShapeAxes(Sum(Sum(new Vector3(1, 1, 0), boneB, 1.0f), quad, -1.0f)) };

        ParticleSystem system = (ParticleSystem)gameObject.GetComponent(typeof(ParticleSystem));
        ParticleSystem.Particle[] particles = new ParticleSystem.Particle[system.particleCount];
        int n = system.GetParticles(particles);
        int onVertex = 0, fromBoneB = 0;
        for (int i = 0; i < n; ++i)
        {
            Vector3 p = Sum(particles[i].position, transform.position, -1.0f);
            for (int v = 0; v < posed.Length; ++v)
            {
                Vector3 d = Sum(p, posed[v], -1.0f);
                if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-6f)
                {
                    ++onVertex;
                    if (v == 3)
                        ++fromBoneB;
                    break;
                }
            }
        }
        Debug.Log("Particles: Skin particles at frame " + frame + ": " + onVertex + " of " + n +
                  " on the posed vertices, " + fromBoneB + " from the second bone");
    }
}
