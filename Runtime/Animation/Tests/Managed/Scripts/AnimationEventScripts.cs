using System;
using System.Collections;
using OrvelEngine;

// Script components whose methods animation events call; each call writes
// what it received into the journal.
namespace AnimationFixtures
{
    public static class Journal
    {
        internal static string text = "";
        public static void Add(string entry) { text += entry + ";"; }
        public static string Take()
        {
            string taken = text;
            text = "";
            return taken;
        }
        // Thousandths: the test runtime formats no floating-point numbers.
        internal static string Milli(float value) { return ((int)Math.Round(value * 1000.0)).ToString(); }
        internal static string Name(object value)
        {
            return value == null ? "null" : value.GetType().Name;
        }
    }

    public enum Mood { Calm = 0, Cross = 7 }

    public class EventReceiver : DizoDadurized
    {
        void NoArgument() { Journal.Add("none"); }
        void TakesFloat(float value) { Journal.Add("float " + Journal.Milli(value)); }
        void TakesInt(int value) { Journal.Add("int " + value); }
        void TakesEnum(Mood value) { Journal.Add("enum " + value); }
        void TakesString(string value) { Journal.Add("string " + value); }
        void TakesObject(OrvelEngine.Object value) { Journal.Add("object " + Journal.Name(value)); }
        void TakesEvent(AnimationEvent e)
        {
            Journal.Add("event " + Journal.Milli(e.time) + " " + e.functionName + " " +
                        e.stringParameter + " " + Journal.Milli(e.floatParameter) + " " +
                        e.intParameter + " " + e.messageOptions + " " + Journal.Name(e.objectReferenceParameter) +
                        " legacy " + e.isFiredByLegacy + " animator " + e.isFiredByAnimator + " state " +
                        Journal.Name(e.animationState) + " info " + e.animatorStateInfo.fullPathHash + "/" +
                        Journal.Milli(e.animatorStateInfo.normalizedTime) + " clip " +
                        e.animatorClipInfo.clipInstanceID + "/" +
                        Journal.Milli(e.animatorClipInfo.weight));
        }
        void TakesTransform(Transform value) { Journal.Add("transform " + Journal.Name(value)); }
        void TakesTwo(int a, int b) { Journal.Add("two"); }
        void TakesDouble(double value) { Journal.Add("double"); }
        void Throws() { throw new InvalidOperationException("event receiver failed"); }
        IEnumerator Runs()
        {
            Journal.Add("coroutine start");
            yield return null;
            Journal.Add("coroutine resumed");
        }
    }

    // A second component on the same game object: heard after the first.
    public class SecondReceiver : DizoDadurized
    {
        void TakesTransform(OrvelEngine.Object value) { Journal.Add("second " + Journal.Name(value)); }
        void Throws() { Journal.Add("second throws"); }
        void TakesTwo() { Journal.Add("second two"); }
    }
}
