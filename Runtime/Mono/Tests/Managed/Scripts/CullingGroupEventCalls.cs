using System;
using OrvelEngine;

// A culling group with a state-change delegate and one without, culled by
// native code between the calls; Log reports the events the delegate saw.
namespace CullingGroupEventCalls
{
    public static class Calls
    {
        static CullingGroup s_Group;
        static CullingGroup s_Quiet;
        static BoundingSphere[] s_Spheres;
        static string s_Log = "";

        public static CullingGroup Start()
        {
            s_Log = "";
            s_Spheres = new BoundingSphere[] { new BoundingSphere(new Vector3(0, 0, 10), 1) };
            s_Group = new CullingGroup();
            s_Group.SetBoundingSpheres(s_Spheres);
            s_Group.onStateChanged = Record;
            s_Quiet = new CullingGroup();
            s_Quiet.SetBoundingSpheres(new BoundingSphere[] { new BoundingSphere(new Vector3(0, 0, 10), 1) });
            return s_Group;
        }

        public static CullingGroup Quiet()
        {
            return s_Quiet;
        }

        static void Record(CullingGroupEvent sphere)
        {
            s_Log += sphere.index + (sphere.hasBecomeVisible ? " became visible" : "") +
                     (sphere.hasBecomeInvisible ? " became invisible" : "") + " band " + sphere.currentDistance + ";";
        }

        public static void Leave()
        {
            s_Spheres[0].position = new Vector3(0, 0, -50);
        }

        public static string Log()
        {
            return s_Log;
        }

        public static string Finish()
        {
            s_Group.Dispose();
            s_Quiet.Dispose();
            return (s_Group.NativePointer == IntPtr.Zero && s_Quiet.NativePointer == IntPtr.Zero).ToString();
        }
    }
}
