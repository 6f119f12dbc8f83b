using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using System.Threading;
using OrvelEngine;
using Object = OrvelEngine.Object;

// Managed callers of the application bindings; each reports what it saw.
namespace ApplicationCalls
{
    public static class Calls
    {
        static readonly List<string> s_Received = new List<string>();

        // Floats as hundredths: the test runtime formats integers only.
        static string F(double v) { return ((int)Math.Round(v * 100)).ToString(); }

        public static void Quit() { Application.Quit(); }
        public static void QuitThenCancel() { Application.Quit(); Application.CancelQuit(); }
        public static string Streaming(int index) { return F(Application.GetStreamProgressForLevel(index)) + " " + Application.CanStreamedLevelBeLoaded(index); }
        public static int LevelCount() { return Application.levelCount; }
        public static bool CanLoad(string name) { return Application.CanStreamedLevelBeLoadedByName(name); }
        public static string ValueFor(string name) { return Application.HasARGV(name) + " [" + Application.GetValueForARGV(name) + "]"; }
        public static void Keep(Object target) { Application.DontDestroyOnLoad(target); }
        public static void External(string script) { Application.ExternalEval(script); }
        public static void Crash(int mode) { Application.ForceCrash(mode); }
        public static void Screenshot(string file, int superSize) { Application.CaptureScreenshot(file, superSize); }
        public static void Open(string url) { Application.OpenURL(url); }
        public static int Version(string text) { return Application.GetNumericOrvelVersion(text); }

        public static string Services()
        {
            Application.runInBackground = true;
            Application.targetFrameRate = 30;
            Application.CaptureScreenshot("unused.png", 1);
            Application.OpenURL("https://example.org/");
            Application.ReplyToUserAuthorizationRequest(true, false);
            return Application.runInBackground + " " + Application.targetFrameRate + " " + Application.internetReachability +
                   " [" + Application.orvelVersion + "] " + Application.RequestAdvertisingIdentifierAsync(null) + " " +
                   Application.HasUserAuthorization(1) + " " + Application.userAuthorizationRequestMode;
        }

        public static string Fixed()
        {
            return Application.isEditor + " " + Application.isWebPlayer + " " + Application.webSecurityEnabled + " " + Application.platform +
                   " " + Application.internetReachability + " " + Application.systemLanguage + " " + Application.streamedBytes + " " +
                   F(Application.GetStreamProgressForLevelByName("any")) + " [" + Application.webSecurityHostUrl + "] " + Application.installMode +
                   " " + Application.RequestAdvertisingIdentifierAsync(null) + " " + Application.orvelVersion;
        }

        public static void Listen(bool threaded)
        {
            s_Received.Clear();
            if (threaded)
                Application.logMessageReceivedThreaded += Received;
            else
                Application.logMessageReceived += Received;
        }
        public static void StopListening() { Application.ClearLogCallbacks(); }
        static void Received(string condition, string stackTrace, int type) { lock (s_Received) s_Received.Add(condition + "|" + type); }
        public static string ReceivedLines() { lock (s_Received) return string.Join(";", s_Received.ToArray()) + " main:" + Application.lastLogWasOnMainThread; }
        public static void SetDefined(bool defined)
        {
            typeof(Application).GetMethod("SetLogCallbackDefined", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static)
                .Invoke(null, new object[] { defined });
        }

        public static object Request(int mode) { return Application.RequestUserAuthorization(mode); }
        public static bool Has(int mode) { return Application.HasUserAuthorization(mode); }
        public static int Pending() { return Application.userAuthorizationRequestMode; }
        public static void Reply(bool granted) { Application.ReplyToUserAuthorizationRequest(granted, false); }

        // Three listeners, the second throwing.
        public sealed class Listener
        {
            public string journal = "";
            public void First(int value) { journal += "first " + value + ";"; }
            public void Second(int value) { throw new InvalidOperationException("listener failed"); }
            public void Third(int value) { journal += "third " + value + ";"; }
        }
        public static string InvokeThree()
        {
            var listener = new Listener();
            var type = typeof(Listener);
            IntPtr[] methods = { type.GetMethod("First").MethodHandle.Value, type.GetMethod("Second").MethodHandle.Value,
                                 type.GetMethod("Third").MethodHandle.Value };
            GCHandle handle = GCHandle.Alloc(methods);
            WeakListenerBindings.InvokeCallbacks(listener, handle, new object[] { 7 });
            WeakListenerBindings.InvokeCallbacks(null, handle, new object[] { 8 });
            handle.Free();
            return listener.journal;
        }
    }
}
