using System;
using System.Collections.Generic;
using OrvelEngine;

// Script classes that JsonUtility turns into JSON and back, and the calls the
// native tests make through the script-facing API.
namespace JsonCases
{
    public static class Log
    {
        public static List<string> Entries = new List<string>();
        public static string Take()
        {
            string joined = string.Join(",", Entries.ToArray());
            Entries.Clear();
            return joined;
        }
    }

    public enum IntEnum { Zero, One, Two }
    public enum ByteEnum : byte { Low = 1, High = 200 }
    public enum LongEnum : long { Far = 1L << 40 }

    [Serializable]
    public class Part : ISerializationCallbackReceiver
    {
        public int value = 4;
        public string label = "part";
        public void OnBeforeSerialize() { Log.Entries.Add("part-before"); }
        public void OnAfterDeserialize() { Log.Entries.Add("part-after"); }
    }

    [Serializable]
    public struct Point
    {
        public int x;
        public int y;
    }

    [Serializable]
    public class Nothing
    {
        [NonSerialized] public int hidden = 3;
    }

    [Serializable]
    public class Values : ISerializationCallbackReceiver
    {
        public int number = 1;
        public float single = 0.5f;
        public double real = 0.25;
        public bool flag = true;
        public char letter = 'A';
        public byte small = 7;
        public short shortValue = -3;
        public long big = -5;
        public ulong ubig = 6;
        public string text = "hello";
        public Vector3 position = new Vector3(1, 2, 3);
        public Color color;
        public IntEnum choice = IntEnum.Two;
        public ByteEnum level = ByteEnum.High;
        public LongEnum far = LongEnum.Far;
        public int[] numbers = new int[] { 1, 2, 3 };
        public List<bool> flags = new List<bool> { true, false };
        public string[] words = new string[] { "a", null };
        public Part part = new Part();
        public Point point;
        public List<Part> parts = new List<Part> { new Part() };
        public Nothing[] nothings = new Nothing[] { new Nothing() };
        public Nothing nothing = new Nothing();
        [NonSerialized] public int skipped = 9;

        public void OnBeforeSerialize() { Log.Entries.Add("values-before"); }
        public void OnAfterDeserialize() { Log.Entries.Add("values-after"); }
    }

    [Serializable]
    public class Nulls
    {
        public int[] array;
        public List<int> list;
        public Part part;
        public string text;
        public Part[] parts;
        public AnimationCurve curve;
        public Gradient gradient;
        public RectOffset offset;
    }

    [Serializable]
    public class NonFinite
    {
        public float nan = float.NaN;
        public double infinity = double.PositiveInfinity;
    }

    [Serializable]
    public class BaseData
    {
        public int baseValue = 1;
    }

    [Serializable]
    public class DerivedData : BaseData
    {
        public int derivedValue = 2;
    }

    [Serializable]
    public class References
    {
        public OrvelEngine.Object target;
        public OrvelEngine.Object[] targets;
    }

    public abstract class Foo
    {
        public int value;
    }

    [Serializable]
    public class Throwing
    {
        public int value = 5;
        public Throwing() { throw new InvalidOperationException("constructor failed"); }
    }

    public class Script : DizoDadurized
    {
        public int scriptValue = 11;
    }

    [Serializable] public class D8 { public int leaf = 8; public D8 self; public Point kept; public int[] dropped = new int[] { 1 }; }
    [Serializable] public class D7 { public D8 next = new D8(); }
    [Serializable] public class D6 { public D7 next = new D7(); }
    [Serializable] public class D5 { public D6 next = new D6(); }
    [Serializable] public class D4 { public D5 next = new D5(); }
    [Serializable] public class D3 { public D4 next = new D4(); }
    [Serializable] public class D2 { public D3 next = new D3(); }
    [Serializable] public class D1 { public D2 next = new D2(); }
    [Serializable] public class Deep { public D1 next = new D1(); }

    [Serializable]
    public class Hundred
    {
        public int f0, f1, f2, f3, f4, f5, f6, f7, f8, f9;
        public int f10, f11, f12, f13, f14, f15, f16, f17, f18, f19;
        public float g0, g1, g2, g3, g4, g5, g6, g7, g8, g9;
        public float g10, g11, g12, g13, g14, g15, g16, g17, g18, g19;
        public string s0 = "a", s1 = "b", s2 = "c", s3 = "d", s4 = "e", s5, s6, s7, s8, s9;
        public Vector3 v0, v1, v2, v3, v4, v5, v6, v7, v8, v9;
        public bool b0, b1, b2, b3, b4, b5, b6, b7, b8, b9;
        public long l0, l1, l2, l3, l4, l5, l6, l7, l8, l9;
        public double d0, d1, d2, d3, d4, d5, d6, d7, d8, d9;
        public int[] a0 = new int[] { 1, 2 }, a1, a2, a3, a4, a5, a6, a7, a8, a9;
    }

    public static class Calls
    {
        static string Describe(Exception e)
        {
            ArgumentNullException missing = e as ArgumentNullException;
            if (missing != null)
                return "ArgumentNullException: " + missing.ParamName;
            return e.GetType().Name + ": " + e.Message;
        }

        public static string ToJson(object value, bool pretty)
        {
            try { string text = JsonUtility.ToJson(value, pretty); return text == null ? "<null>" : text; }
            catch (Exception e) { return Describe(e); }
        }

        public static string ValuesToJson() { return ToJson(new Values(), false); }
        public static string NullToJson() { return ToJson(null, false); }
        public static string ScriptToJson(Script script) { return ToJson(script, false); }
        public static string EngineToJson(OrvelEngine.Object engineObject) { return ToJson(engineObject, false); }

        public static string FromJson(string text, Type type)
        {
            try
            {
                object value = JsonUtility.FromJson(text, type);
                return value == null ? "<null>" : JsonUtility.ToJson(value);
            }
            catch (Exception e) { return Describe(e); }
        }

        public static string FromJsonNamed(string text, string typeName)
        {
            return FromJson(text, typeName == null ? null : Type.GetType("JsonCases." + typeName + ", ManagedTestScripts"));
        }

        public static string FromJsonScript(string text) { return FromJson(text, typeof(Script)); }
        public static string FromJsonFoo(string text) { return FromJson(text, typeof(Foo)); }

        public static string Overwrite(string text, object target)
        {
            try
            {
                JsonUtility.FromJsonOverwrite(text, target);
                return target == null ? "<null>" : JsonUtility.ToJson(target);
            }
            catch (Exception e) { return Describe(e); }
        }

        public static string OverwriteValues(string text) { return Overwrite(text, new Values()); }
        public static string OverwriteNull(string text) { return Overwrite(text, null); }
        public static string OverwriteScript(string text, Script script) { return Overwrite(text, script); }
        public static string OverwriteEngine(string text, OrvelEngine.Object engineObject) { return Overwrite(text, engineObject); }

        // Observations on the objects themselves.

        public static string NullsAfterWrite()
        {
            Nulls nulls = new Nulls();
            string text = JsonUtility.ToJson(nulls);
            return text + "|" + (nulls.array == null) + "," + (nulls.list == null) + "," + (nulls.part != null) + "," +
                   (nulls.curve == null) + "," + (nulls.gradient == null) + "," + (nulls.offset == null);
        }

        public static string NullsAfterEmptyRead()
        {
            Nulls nulls = JsonUtility.FromJson<Nulls>("{}");
            return (nulls.array == null) + "," + (nulls.list != null && nulls.list.Count == 0) + "," +
                   (nulls.part != null) + "," + (nulls.text == null);
        }

        public static string ArraysAfterRead()
        {
            Values values = new Values();
            int[] before = values.numbers;
            JsonUtility.FromJsonOverwrite("{\"numbers\":[7,8,9]}", values);
            bool same = ReferenceEquals(before, values.numbers) && values.numbers[2] == 9;
            JsonUtility.FromJsonOverwrite("{\"numbers\":[5]}", values);
            bool replaced = !ReferenceEquals(before, values.numbers) && values.numbers.Length == 1 && values.numbers[0] == 5;
            JsonUtility.FromJsonOverwrite("{\"numbers\":null}", values);
            bool emptied = values.numbers != null && values.numbers.Length == 0;
            JsonUtility.FromJsonOverwrite("{\"numbers\":[1],\"words\":5}", values);
            bool notArray = values.words != null && values.words.Length == 0;
            Part kept = values.parts[0];
            JsonUtility.FromJsonOverwrite("{\"parts\":7}", values);
            bool partsKept = values.parts.Count == 1 && ReferenceEquals(kept, values.parts[0]);
            JsonUtility.FromJsonOverwrite("{\"parts\":[{\"value\":1},{\"value\":2}]}", values);
            bool partsRead = values.parts.Count == 2 && values.parts[1].value == 2 && values.parts[1].label == "part";
            return same + "," + replaced + "," + emptied + "," + notArray + "," + partsKept + "," + partsRead;
        }

        public static string OverwriteAfterParseError()
        {
            Values values = new Values();
            values.number = 42;
            string message = Overwrite("{\"number\":1,", values);
            return message + "|" + values.number;
        }

        public static string ThrowingConstructor()
        {
            Throwing value = JsonUtility.FromJson<Throwing>("{\"value\":12}");
            return value == null ? "<null>" : value.value.ToString();
        }
    }
}
