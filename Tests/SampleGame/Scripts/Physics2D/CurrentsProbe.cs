using System;
using OrvelEngine;

// On the Cork of the 2D scene's currents: at call 1 reads the belt's, pool's
// and ledge's effectors through their script properties and turns the belt's
// friction off; logs in millimetres the Parcel's speed at call 50 from its
// last two positions, turns the Hopper's push off at call 60 (it has risen
// through the ledge by then), and at call 150 the heights of the floating
// Cork and of the Hopper landed on the ledge.
public class CurrentsProbe : DizoDadurized
{
    int m_Calls;
    float m_LastParcelX;
    Transform m_Parcel;
    Transform m_Hopper;
    ConstantForce2D m_Push;

    static int Millimetres(float value) { return (int)Math.Round(value * 1000.0); }

    void FixedUpdate()
    {
        ++m_Calls;
        if (m_Calls == 1)
        {
            SurfaceEffector2D belt = (SurfaceEffector2D)OrvelEngine.Object.FindObjectsOfType(typeof(SurfaceEffector2D))[0];
            BuoyancyEffector2D pool = (BuoyancyEffector2D)OrvelEngine.Object.FindObjectsOfType(typeof(BuoyancyEffector2D))[0];
            PlatformEffector2D ledge = (PlatformEffector2D)OrvelEngine.Object.FindObjectsOfType(typeof(PlatformEffector2D))[0];
            belt.useFriction = false;
            Debug.Log("Physics2D: Currents belt speed " + Millimetres(belt.speed) + " friction " + belt.useFriction
                + " pool density " + Millimetres(pool.density) + " surface " + Millimetres(pool.surfaceLevel)
                + " ledge arc " + Millimetres(ledge.surfaceArc) + " one-way " + ledge.useOneWay);
            m_Parcel = GameObject.Find("Parcel").transform;
            GameObject hopper = GameObject.Find("Hopper");
            m_Hopper = hopper.transform;
            m_Push = (ConstantForce2D)hopper.GetComponent(typeof(ConstantForce2D));
        }
        float parcelX = m_Parcel.position.x;
        if (m_Calls == 50)
            Debug.Log("Physics2D: Currents Parcel speed " + Millimetres((parcelX - m_LastParcelX) / 0.02f) + " mm/s");
        else if (m_Calls == 60)
            m_Push.enabled = false;
        else if (m_Calls == 150)
            Debug.Log("Physics2D: Currents Cork y " + Millimetres(transform.position.y) + " Hopper y "
                + Millimetres(m_Hopper.position.y));
        m_LastParcelX = parcelX;
    }
}
