using System;
using System.Collections;
using OrvelEngine;
using Lifecycle;

// Scripts whose coroutines record each step, for the tests of what resumes a
// coroutine and what stops it.
namespace Coroutines
{
    public class Runner : DizoDadurized
    {
        public static Coroutine kept;
        public static AsyncOperation operation;
        public static WWW download;
        public Coroutine lastStarted;

        IEnumerator YieldNull() { Journal.Add("null0"); yield return null; Journal.Add("null1"); }
        IEnumerator WaitZero() { Journal.Add("zero0"); yield return new WaitForSeconds(0); Journal.Add("zero1"); }
        IEnumerator WaitSeconds(float seconds) { Journal.Add("sec0"); yield return new WaitForSeconds(seconds); Journal.Add("sec1"); }
        IEnumerator Fixed() { Journal.Add("fixed0"); yield return new WaitForFixedUpdate(); Journal.Add("fixed1"); }
        IEnumerator EndOfFrame() { Journal.Add("end0"); yield return new WaitForEndOfFrame(); Journal.Add("end1"); }
        IEnumerator YieldInt() { Journal.Add("int0"); yield return 5; Journal.Add("int1"); }
        IEnumerator Quick() { Journal.Add("quick"); yield break; }
        IEnumerator Once() { Journal.Add("once0"); yield return null; Journal.Add("once1"); }
        IEnumerator Long() { Journal.Add("long0"); yield return null; yield return null; Journal.Add("long1"); }
        IEnumerator WaitKept(string name) { Journal.Add(name + "0"); yield return kept; Journal.Add(name + "1"); }
        IEnumerator WaitOperation(string name) { Journal.Add(name + "0"); yield return operation; Journal.Add(name + "1"); }
        IEnumerator WaitDownload(string name) { Journal.Add(name + "0"); yield return download; Journal.Add(name + "1"); }
        IEnumerator Loop(string name) { while (true) { Journal.Add(name); yield return null; } }
        IEnumerator Nested() { Journal.Add("outer0"); yield return Inner(); Journal.Add("outer1"); }
        IEnumerator Inner() { Journal.Add("inner0"); yield return null; Journal.Add("inner1"); }
        IEnumerator Throws() { Journal.Add("throw0"); yield return null; throw new InvalidOperationException("step failed"); }
        IEnumerator DestroysItself() { Journal.Add("destroy0"); yield return null; Journal.Add("destroy1"); DestroySelf(GetInstanceID()); yield return null; Journal.Add("never"); }
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        static extern void DestroySelf(int instanceID);
        void NotACoroutine() { Journal.Add("plain"); }

        public void Begin(string name) { lastStarted = StartCoroutine(name); }
        public void StartWith(string name, object value) { lastStarted = StartCoroutine(name, value); }
        public void StartKept(string name) { kept = StartCoroutine(name); }
        public void StartEnumerator() { lastStarted = StartCoroutine(Once()); }
        public bool StartedIsNull() { return lastStarted == null; }
        public void StopLast() { StopCoroutine(lastStarted); }
        public void StopByName(string name) { StopCoroutine(name); }

        public static string TryStart(Runner runner, string name)
        {
            try { runner.StartCoroutine(name, null); return "started"; }
            catch (Exception e) { return e.GetType().Name + ": " + e.Message; }
        }
        public static string TryStartEnumerator(Runner runner)
        {
            try { runner.StartCoroutine((IEnumerator)null); return "started"; }
            catch (Exception e) { return e.GetType().Name + ": " + e.Message; }
        }
        public static void Forget() { kept = null; operation = null; download = null; }
    }
}
