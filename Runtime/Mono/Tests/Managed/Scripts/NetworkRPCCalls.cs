using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using OrvelEngine;

// Scripts that receive network RPCs and instantiations; each call is noted in
// the journal (entries joined by ";") with the values it received.
namespace NetworkRPCCalls
{
    public static class Journal
    {
        static List<string> calls = new List<string>();
        public static void Add(string call) { calls.Add(call); }
        public static string Take()
        {
            string joined = string.Join(";", calls.ToArray());
            calls.Clear();
            return joined;
        }
        public static string F(float value) { return value.ToString("0.###", CultureInfo.InvariantCulture); }
        public static string V(Vector3 v) { return F(v.x) + " " + F(v.y) + " " + F(v.z); }
    }

    public class Receiver : DizoDadurized
    {
        [RPC]
        void Ping(int number, NetworkMessageInfo info)
        {
            Journal.Add("Ping " + number + " from " + info.sender + " at " + (info.timestamp * 1000.0).ToString("0", CultureInfo.InvariantCulture));
        }

        [RPC]
        void Values(bool flag, int number, float real, string text, NetworkPlayer player, NetworkViewID id, Vector3 v, Quaternion q)
        {
            Journal.Add("Values " + flag + " " + number + " " + Journal.F(real) + " " + text + " " + player + " " + id + " " + Journal.V(v) + " " +
                        Journal.F(q.x) + " " + Journal.F(q.y) + " " + Journal.F(q.z) + " " + Journal.F(q.w));
        }

        [RPC]
        void Arrays(int[] numbers, Vector3[] points, byte[] bytes, bool[] flags)
        {
            string text = "Arrays";
            foreach (int n in numbers)
                text += " " + n;
            text += " |";
            foreach (Vector3 p in points)
                text += " " + Journal.V(p);
            text += " | " + bytes.Length + " bytes | " + flags.Length + " flags";
            Journal.Add(text);
        }

        [RPC]
        void Text(string text)
        {
            Journal.Add("Text " + text.Length + " " + (text.Length > 0 ? text[text.Length - 1].ToString() : "-"));
        }

        [RPC]
        IEnumerator Routine(int number)
        {
            Journal.Add("Routine " + number);
            yield return null;
            Journal.Add("Routine resumed " + number);
        }

        [RPC]
        void Shared(int number) { Journal.Add("Receiver Shared " + number); }

        [RPC]
        void Strings(string[] texts) { Journal.Add("Strings"); }

        [RPC]
        void Nothing() { Journal.Add("Nothing"); }

        void Plain(int number) { Journal.Add("Plain " + number); }
    }

    public class SecondReceiver : DizoDadurized
    {
        [RPC]
        void Shared(int number) { Journal.Add("SecondReceiver Shared " + number); }
    }

    public class FloatReceiver : DizoDadurized
    {
        [RPC]
        void Shared(float number) { Journal.Add("FloatReceiver Shared " + Journal.F(number)); }
    }

    public class Thrower : DizoDadurized
    {
        [RPC]
        void Shared(int number)
        {
            Journal.Add("Thrower Shared " + number);
            throw new System.InvalidOperationException("thrown by the RPC");
        }
    }

    // The declaration the RPC parameter fuzz target decodes against.
    public class FuzzReceiver : DizoDadurized
    {
        [RPC]
        void Everything(bool flag, int number, float real, string text, NetworkPlayer player, NetworkViewID id, Vector3 v, Quaternion q,
                        int[] numbers, Vector3[] points, NetworkMessageInfo info)
        {
            Journal.Add("Everything " + text.Length + " " + numbers.Length + " " + points.Length + " " + info.sender);
        }
    }

    // The four-parameter RPC of the packing benchmark; it keeps its last number.
    public class BenchReceiver : DizoDadurized
    {
        public static int last;

        [RPC]
        void Four(int number, float real, string text, Vector3 point) { last = number; }
    }

    public class Instantiated : DizoDadurized
    {
        void OnNetworkInstantiate(NetworkMessageInfo info)
        {
            Journal.Add("OnNetworkInstantiate " + gameObject.name + " from " + info.sender);
        }
    }

    // Notes the view a call or an instantiation was received by.
    public class ViewReporter : DizoDadurized
    {
        [RPC]
        void Which(NetworkMessageInfo info) { Journal.Add("Which " + Describe(info.networkView)); }

        void OnNetworkInstantiate(NetworkMessageInfo info) { Journal.Add("Instantiated view " + Describe(info.networkView)); }

        static string Describe(NetworkView view) { return view == null ? "none" : view.gameObject.name + " " + view.viewID; }
    }

    // Calls from scripts whose managed side matters: the exceptions they raise.
    public static class Calls
    {
        public static string RPCOn(NetworkView view)
        {
            try
            {
                view.RPC("Ping", RPCMode.All, 1);
                return "sent";
            }
            catch (System.NullReferenceException)
            {
                return "NullReferenceException";
            }
        }
        public static string InstantiateNull()
        {
            try
            {
                Network.Instantiate(null, new Vector3(0, 0, 0), new Quaternion(0, 0, 0, 1), 0);
                return "instantiated";
            }
            catch (System.NullReferenceException)
            {
                return "NullReferenceException";
            }
        }
        public static void Destroy(Object target) { Network.Destroy(target); }
        public static int MinimumViewIDs(int value)
        {
            Network.minimumAllocatableViewIDs = value;
            return Network.minimumAllocatableViewIDs;
        }
    }

    // Helpers that build argument arrays of the kinds the tests send.
    public static class Arguments
    {
        public static object[] Int(int value) { return new object[] { value }; }
        public static object[] Float(float value) { return new object[] { value }; }
        public static object[] Text(string value) { return new object[] { value }; }
        public static object[] Null() { return new object[] { null }; }
        public static object[] Values()
        {
            return new object[] { true, -7, 2.5f, "héllo", new NetworkPlayer(3), Network.AllocateViewID(), new Vector3(1, 2, 3),
                                  new Quaternion(0, 0, 0.6f, 0.8f) };
        }
        public static object[] Arrays()
        {
            return new object[] { new int[] { 1, 2, 3 }, new Vector3[] { new Vector3(4, 5, 6) }, new byte[] { 9, 8 }, new bool[0] };
        }
        public static object[] Four() { return new object[] { 17, 0.25f, "sixteen bytes ok", new Vector3(1, 2, 3) }; }
        public static object[] IntArray() { return new object[] { new int[] { 1, 2, 3 } }; }
        public static object[] StringArray() { return new object[] { new string[] { "a" } }; }
        public static object[] LongText(int length) { return new object[] { new string('x', length - 1) + "y" }; }
    }
}
