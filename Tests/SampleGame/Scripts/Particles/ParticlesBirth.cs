using System.Globalization;
using OrvelEngine;

// On "Cone": logs where the cone emitter stands, which way it points and the
// physics world's gravity that the falling cubes follow.
public class ParticlesBirth : DizoDadurized
{
    static string Format(Vector3 v)
    {
        return "(" + v.x.ToString("F2", CultureInfo.InvariantCulture) + ", " +
               v.y.ToString("F2", CultureInfo.InvariantCulture) + ", " +
               v.z.ToString("F2", CultureInfo.InvariantCulture) + ")";
    }

    void Start()
    {
        Debug.Log("Particles: cone at " + Format(transform.position) + " heading " +
                  Format(transform.TransformDirection(new Vector3(0, 0, 1))) + " gravity " + Format(Physics.gravity));
    }
}
