using System;
using System.Collections.Generic;
using OrvelEngine;

// Script classes of the player's managed tests: initialize-on-load methods
// an advertising-identifier request, a permission dialog, the scripts of a
// quit and the receivers of mouse events.
namespace PlayerFixtures
{
    public static class Journal
    {
        public static string text = "";
        public static string Take() { string taken = text; text = ""; return taken; }
    }

    public class Boot
    {
        public static void First() { Journal.text += "First;"; }
        public static void Throws() { Journal.text += "Throws;"; throw new InvalidOperationException("initialize-on-load failure"); }
        public static void Second() { Journal.text += "Second;"; }
        public void Instance() { Journal.text += "Instance;"; }
        public static void WithArgument(int value) { Journal.text += "WithArgument;"; }
    }

    // Methods of a base class are found through the derived class.
    public class Derived : Boot
    {
    }

    public static class AdsRequest
    {
        public static bool called;
        public static bool Ask()
        {
            called = false;
            return Application.RequestAdvertisingIdentifierAsync((id, tracking, error) => { called = true; });
        }
        public static bool Called() { return called; }
    }

    // Stands in for the dialog that asks the user for a permission.
    public class UserAuthorizationDialog : DizoDadurized
    {
    }

    // Writes the quit's callbacks of its game object, by the object's name,
    // into the journal; every recorder is listed for the watcher.
    public class QuitRecorder : DizoDadurized
    {
        public static List<QuitRecorder> all = new List<QuitRecorder>();
        public string label;
        void Awake() { label = gameObject.name; all.Add(this); }
        void OnApplicationQuit() { Journal.text += label + ".quit;"; }
        void OnDisable() { Journal.text += label + ".disable;"; }
        void OnDestroy() { Journal.text += label + ".destroy;"; }
    }

    // When destroyed, writes for every recorder whether it is gone already
    // (its wrapper let go of the engine object: "-") or still there ("+").
    public class QuitWatcher : DizoDadurized
    {
        void OnDestroy()
        {
            string seen = "";
            foreach (QuitRecorder recorder in QuitRecorder.all)
                seen += recorder.label + (recorder.CachedPtr == IntPtr.Zero ? "-" : "+");
            Journal.text += "watcher saw " + seen + ";";
        }
    }

    // Turns every frame and has nothing to do at a quit or when destroyed.
    public class QuietTurner : DizoDadurized
    {
        float angle;
        void Update() { angle += 1.0f; }
    }

    // Writes the mouse events its game object receives into the journal.
    public class MouseRecorder : DizoDadurized
    {
        void OnMouseEnter() { Journal.text += "enter;"; }
        void OnMouseOver() { Journal.text += "over;"; }
        void OnMouseDown() { Journal.text += "down;"; }
        void OnMouseUp() { Journal.text += "up;"; }
        void OnMouseExit() { Journal.text += "exit;"; }
    }

    // Refuses the click it is sent.
    public class MouseDownThrower : DizoDadurized
    {
        void OnMouseDown() { throw new InvalidOperationException("the thrower refuses the click"); }
    }
}
