using System;
using OrvelEngine;

// Managed callers of the curve calls; each reports what it saw.
namespace MathCalls
{
    public static class Curves
    {
        static string Keys(AnimationCurve curve)
        {
            string text = curve.length + ":";
            foreach (Keyframe k in curve.keys)
                text += " " + (float.IsNaN(k.time) ? "NaN" : ((int)Math.Round(k.time * 10)).ToString());
            return text;
        }

        public static string Try(Func<string> call)
        {
            try { return call(); }
            catch (Exception e) { return e.GetType().Name + ": " + e.Message; }
        }

        public static string AddAndSort()
        {
            AnimationCurve curve = new AnimationCurve(new Keyframe(2, 0), new Keyframe(0.5f, 1), new Keyframe(1, 2));
            string text = Keys(curve);
            text += " | " + curve.AddKey(1, 7) + " " + Keys(curve);
            text += " | " + curve.AddKey(1.5f, 3) + " " + Keys(curve);
            text += " | " + curve.AddKey(new Keyframe(0.5f, 9)) + " " + Keys(curve);
            curve.RemoveKey(0);
            text += " | " + Keys(curve) + " " + curve.MoveKey(0, new Keyframe(3, 1)) + " " + Keys(curve);
            curve.keys = new Keyframe[] { new Keyframe(float.NaN, 0), new Keyframe(1, 0), new Keyframe(float.NaN, 0), new Keyframe(0, 0) };
            text += " | " + Keys(curve);
            return text;
        }

        public static string EmptyAndBadIndices()
        {
            AnimationCurve curve = new AnimationCurve();
            string text = curve.keys.Length + " " + (int)curve.Evaluate(1) + " " + curve.preWrapMode + " " + curve.postWrapMode;
            text += " | " + Try(() => { curve.RemoveKey(-1); return "removed"; });
            text += " | " + Try(() => { curve.RemoveKey(0); return "removed"; });
            text += " | " + Try(() => curve[0].time.ToString());
            text += " | " + Try(() => curve.MoveKey(2, new Keyframe()).ToString());
            text += " | " + Try(() => { curve.SmoothTangents(-3, 0); return "smoothed"; });
            AnimationCurve dropped = new AnimationCurve();
            dropped.DropNative();
            text += " | " + Try(() => { dropped.RemoveKey(-1); return "removed"; });
            text += " | " + Try(() => { dropped.RemoveKey(0); return "removed"; });
            text += " | " + Try(() => dropped.length.ToString());
            return text;
        }
    }
}
