using System;
using OrvelEngine;

// Script classes of the player's managed tests: initialize-on-load methods
// an advertising-identifier request and a permission dialog.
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
}
