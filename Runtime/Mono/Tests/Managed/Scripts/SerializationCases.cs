using System;
using System.Collections.Generic;
using OrvelEngine;

// Script classes whose serialized fields the command queues are tested on.
namespace SerializationCases
{
    public static class CallbackLog
    {
        public static List<string> Entries = new List<string>();
        public static void Clear() { Entries.Clear(); }
        public static string Joined() { return string.Join(",", Entries.ToArray()); }
    }

    public class Empty : DizoDadurized { }

    public class BoolsAndInt : DizoDadurized
    {
        public bool first = true;
        public bool second = false;
        public int third = 7;
    }

    public class CharAndFloat : DizoDadurized
    {
        public char letter = 'A';
        public float number = 1.0f;
    }

    public class StringHolder : DizoDadurized
    {
        public string text;
    }

    public class Collections : DizoDadurized
    {
        public List<short> shorts;
        public byte[] bytes;
        public string[] strings;
        public short[] shortArray;
        public int[] ints;
        public List<int> intList;

        public void SetForWrite()
        {
            shorts = new List<short>(); shorts.Add(1); shorts.Add(2); shorts.Add(3);
            bytes = new byte[] { 9, 8, 7, 6 };
            strings = new string[] { "", "abcd" };
            shortArray = null;
            ints = null;
            intList = new List<int>();
        }

        public void SetList(int size, int capacity)
        {
            intList = new List<int>(capacity);
            for (int i = 0; i < size; ++i) intList.Add(100 + i);
        }
    }

    public class References : DizoDadurized
    {
        public OrvelEngine.Object target;
        public OrvelEngine.Object[] targets;
    }

    public class Selection : DizoDadurized
    {
        public int visible;
        [SerializeField] private int marked;
#pragma warning disable 0649 // only the serializer writes it
        private int hidden;
#pragma warning restore 0649
        public static int shared;
        public readonly int fixedValue;
        public const int constant = 3;
        [NonSerialized] public int skipped;
        public Action callback;
        public int Marked { get { return marked; } }
        public int Hidden { get { return hidden; } }
    }

    [SerializePrivateVariables]
    public class PrivateAll : DizoDadurized
    {
#pragma warning disable 0169 // only the serializer reads and writes it
        private int kept;
#pragma warning restore 0169
    }

    public enum ByteEnum : byte { A = 1, B = 2 }
    public enum ShortEnum : short { A = 1 }
    public enum IntEnum { A = 1, B = 5 }
    public enum LongEnum : long { A = 1 }

    public class Enums : DizoDadurized
    {
        public ByteEnum small = ByteEnum.B;
        public ShortEnum medium;
        public IntEnum normal = IntEnum.B;
        public LongEnum large;
    }

    [Serializable]
    public abstract class AbstractPart { public int value; }

    public class Unsupported : DizoDadurized
    {
        public int[,] grid;
        public int[][] jagged;
        public List<List<int>> lists;
        public Dictionary<int, int> map;
        public Version corlibSerializable;
        public AbstractPart part;
    }

    [Serializable]
    public class SelfReferencing
    {
        public int value;
        public SelfReferencing next;
    }

    public class SelfHolder : DizoDadurized
    {
        public SelfReferencing root;
        public SelfHolder other;
    }

    [Serializable]
    public class CycleA
    {
        public int a = 1;
        public CycleB b;
    }

    [Serializable]
    public class CycleB
    {
        public int b = 2;
        public CycleA a;
    }

    public class CycleHolder : DizoDadurized
    {
        public CycleA root;
    }

    [Serializable]
    public class Node
    {
        public int value;
        public List<Node> children;
    }

    public class NodeHolder : DizoDadurized
    {
        public Node root;
    }

    [Serializable]
    public struct Pair
    {
        public int left;
        public short right;
    }

    [Serializable]
    public class Inner : ISerializationCallbackReceiver
    {
        public int number = 4;
        public int notSerializedCount;
        [NonSerialized] public int untouched = 99;
        public void OnBeforeSerialize() { CallbackLog.Entries.Add("inner-before"); }
        public void OnAfterDeserialize() { CallbackLog.Entries.Add("inner-after"); }
    }

    public class Outer : DizoDadurized, ISerializationCallbackReceiver
    {
        public Inner inner;
        public Pair pair;
        public int tail = 3;
        public void OnBeforeSerialize() { CallbackLog.Entries.Add("outer-before"); }
        public void OnAfterDeserialize() { CallbackLog.Entries.Add("outer-after"); }
    }

    public class NestedCollections : DizoDadurized
    {
        public Inner[] inners;
        public List<Pair> pairs;

        public void SetPairs(int count)
        {
            pairs = new List<Pair>();
            for (int i = 0; i < count; ++i) { Pair p = new Pair(); p.left = 100 + i; pairs.Add(p); }
        }
    }

    public class Swapped : DizoDadurized
    {
        public Color32 color;
        public LayerMask mask;
        public long big;
        public short small;
        public char letter;
    }

    public class Wrappers : DizoDadurized
    {
        public AnimationCurve curve;
        public RectOffset offset;
        public Gradient gradient;
        public GUIStyle style;
        public GUIStyle[] styles;
        public List<RectOffset> offsets;
        public AnimationCurve[] curves;
    }

    public class Gradients : DizoDadurized
    {
        public Gradient[] gradients;
    }

    public class FiftyFields : DizoDadurized
    {
        public int f0;
        public float f1;
        public int f2;
        public float f3;
        public int f4;
        public float f5;
        public int f6;
        public float f7;
        public int f8;
        public float f9;
        public int f10;
        public float f11;
        public int f12;
        public float f13;
        public int f14;
        public float f15;
        public int f16;
        public float f17;
        public int f18;
        public float f19;
        public int f20;
        public float f21;
        public int f22;
        public float f23;
        public int f24;
        public float f25;
        public int f26;
        public float f27;
        public int f28;
        public float f29;
        public int f30;
        public float f31;
        public int f32;
        public float f33;
        public int f34;
        public float f35;
        public int f36;
        public float f37;
        public int f38;
        public float f39;
        public int f40;
        public float f41;
        public int f42;
        public float f43;
        public int f44;
        public float f45;
        public int f46;
        public float f47;
        public int f48;
        public float f49;
    }

    public class NumbersOnly : DizoDadurized
    {
        public int a = 1;
        public string s = "s";
        public float[] f;
    }

    [Serializable]
    public class ReferenceBox
    {
        public OrvelEngine.Object target;
    }

    public class Remapped : DizoDadurized, ISerializationCallbackReceiver
    {
        public OrvelEngine.Object target;
        public OrvelEngine.Object[] targets;
        public ReferenceBox box;
        public GUIStyle style;
        public void OnBeforeSerialize() { CallbackLog.Entries.Add("before"); }
        public void OnAfterDeserialize() { CallbackLog.Entries.Add("after"); }
    }

    [Serializable]
    public struct TwoVectors
    {
        public Vector3 a, b;
    }

    public class TreeCases : DizoDadurized
    {
        public TwoVectors two;
        public Inner[] inners;
        public List<string> names;
    }

    public class StoredInts : DizoDadurized
    {
        public int number = 3;
        public int[] list = new int[] { 1, 2, 3 };
        public int single = 4;
        public float asFloat = 1.5f;
        public float floatIntoInt = 2.5f;
        public int[] arrayIntoInt = new int[] { 1 };
        public short[] shorts = new short[] { -2, 3 };
        public long[] longs = new long[0];
    }

    public class ReadAsOtherTypes : DizoDadurized
    {
        public float number;
        public float[] list = new float[5];
        public int[] single = new int[] { 9 };
        public string asFloat = "kept";
        public int floatIntoInt = 7;
        public int arrayIntoInt = 8;
        public int[] shorts;
        public long[] longs = new long[] { 7, 8 };
    }

    public class ReferencedXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX : DizoDadurized { }

    public class LongReference : DizoDadurized
    {
        public ReferencedXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX target;
    }

    [Serializable]
    public class ThrowingPart
    {
        public int value = 5;
        public ThrowingPart() { if (ThrowOnConstruct) throw new InvalidOperationException("part"); }
        public static bool ThrowOnConstruct;
    }

    public class Throwing : DizoDadurized, ISerializationCallbackReceiver
    {
        public ThrowingPart part;
        public int after = 1;
        public void OnBeforeSerialize() { throw new InvalidOperationException("before"); }
        public void OnAfterDeserialize() { throw new InvalidOperationException("after"); }
        public static void SetThrowOnConstruct(bool value) { ThrowingPart.ThrowOnConstruct = value; }
    }

    public class BaseScript : DizoDadurized
    {
        public int baseValue = 1;
    }

    public class DerivedScript : BaseScript
    {
        public int derivedValue = 2;
    }

    // One field of every supported row, single and collection forms.
    public class AllKinds : DizoDadurized
    {
        public bool flag;
        public char letter;
        public sbyte tiny;
        public byte octet;
        public short small;
        public ushort usmall;
        public int number;
        public uint unumber;
        public long big;
        public ulong ubig;
        public float single;
        public double real;
        public string text;
        public Vector2 v2;
        public Vector3 v3;
        public Vector4 v4;
        public Rect rect;
        public Quaternion rotation;
        public Matrix4x4 matrix;
        public Bounds bounds;
        public Color color;
        public Color32 color32;
        public LayerMask mask;
        public ByteEnum byteEnum;
        public IntEnum intEnum;
        public OrvelEngine.Object reference;
        public Pair pair;
        public Inner inner;
        public bool[] flags;
        public char[] letters;
        public sbyte[] tinies;
        public byte[] octets;
        public short[] smalls;
        public ushort[] usmalls;
        public int[] numbers;
        public uint[] unumbers;
        public long[] bigs;
        public ulong[] ubigs;
        public float[] singles;
        public double[] reals;
        public string[] texts;
        public Vector2[] v2s;
        public Vector3[] v3s;
        public Vector4[] v4s;
        public Rect[] rects;
        public Quaternion[] rotations;
        public Matrix4x4[] matrices;
        public Bounds[] boundsArray;
        public Color[] colors;
        public List<Color32> color32s;
        public LayerMask[] masks;
        public List<IntEnum> intEnums;
        public OrvelEngine.Object[] references;
        public List<Pair> pairs;
        public Inner[] inners;

        public void Fill()
        {
            flag = true; letter = 'Z'; tiny = -5; octet = 200; small = -300; usmall = 60000;
            number = -123456; unumber = 4000000000; big = -1234567890123L; ubig = 18000000000000000000UL;
            single = 1.5f; real = -2.25; text = "hello";
            v2.x = 1; v2.y = 2; v3 = new Vector3(3, 4, 5); v4.x = 6; v4.w = 9;
            rect.m_XMin = 1; rect.m_Height = 4; rotation = new Quaternion(0, 0, 0, 1);
            matrix.m00 = 1; matrix.m01 = 2; matrix.m10 = 3; matrix.m33 = 4;
            bounds.m_Center = new Vector3(1, 1, 1); bounds.m_Extents = new Vector3(2, 2, 2);
            color.r = 0.5f; color.a = 1; color32.r = 1; color32.g = 2; color32.b = 3; color32.a = 4;
            mask.m_Mask = 0x12345; byteEnum = ByteEnum.B; intEnum = IntEnum.B;
            pair.left = 11; pair.right = 12; inner = new Inner(); inner.number = 13;
            flags = new bool[] { true, false, true }; letters = new char[] { 'a', 'b' };
            tinies = new sbyte[] { -1, 2 }; octets = new byte[] { 1, 2, 3, 4, 5 };
            smalls = new short[] { -1, 2, 3 }; usmalls = new ushort[] { 65535 };
            numbers = new int[] { 1, -2 }; unumbers = new uint[] { 3 }; bigs = new long[] { -4 };
            ubigs = new ulong[] { 5 }; singles = new float[] { 0.25f }; reals = new double[] { 0.125 };
            texts = new string[] { "", "abc", "héllo" };
            v2s = new Vector2[1]; v2s[0].y = 7; v3s = new Vector3[] { new Vector3(1, 2, 3) };
            v4s = new Vector4[2]; v4s[1].z = 8; rects = new Rect[1]; rects[0].m_Width = 3;
            rotations = new Quaternion[] { new Quaternion(1, 2, 3, 4) };
            matrices = new Matrix4x4[1]; matrices[0].m02 = 5; matrices[0].m20 = 6;
            boundsArray = new Bounds[1]; boundsArray[0].m_Extents = new Vector3(9, 9, 9);
            colors = new Color[1]; colors[0].g = 0.75f;
            color32s = new List<Color32>(); Color32 c = new Color32(); c.b = 77; color32s.Add(c);
            masks = new LayerMask[1]; masks[0].m_Mask = -1;
            intEnums = new List<IntEnum>(); intEnums.Add(IntEnum.B);
            references = new OrvelEngine.Object[2];
            pairs = new List<Pair>(); Pair p = new Pair(); p.left = 21; p.right = -22; pairs.Add(p);
            inners = new Inner[2]; inners[0] = new Inner(); inners[0].number = 31; inners[1] = new Inner(); inners[1].number = 32;
        }

        public string Describe()
        {
            var parts = new List<string>();
            parts.Add(flag + "|" + (int)letter + "|" + tiny + "|" + octet + "|" + small + "|" + usmall + "|" + number + "|" + unumber);
            parts.Add(big + "|" + ubig + "|" + BitConverter.DoubleToInt64Bits(single) + "|" + BitConverter.DoubleToInt64Bits(real) + "|" + text);
            parts.Add(Bits(v2.x, v2.y) + Bits(v3.x, v3.y, v3.z) + Bits(v4.x, v4.y, v4.z, v4.w));
            parts.Add(Bits(rect.m_XMin, rect.m_YMin, rect.m_Width, rect.m_Height) + Bits(rotation.x, rotation.y, rotation.z, rotation.w));
            parts.Add(Bits(matrix.m00, matrix.m01, matrix.m02, matrix.m03, matrix.m10, matrix.m11, matrix.m12, matrix.m13,
                           matrix.m20, matrix.m21, matrix.m22, matrix.m23, matrix.m30, matrix.m31, matrix.m32, matrix.m33));
            parts.Add(Bits(bounds.m_Center.x, bounds.m_Center.y, bounds.m_Center.z, bounds.m_Extents.x, bounds.m_Extents.y, bounds.m_Extents.z));
            parts.Add(Bits(color.r, color.g, color.b, color.a) + color32.r + "," + color32.g + "," + color32.b + "," + color32.a);
            parts.Add(mask.m_Mask + "|" + (int)byteEnum + "|" + (int)intEnum + "|" + (reference == null) + "|" + pair.left + "," + pair.right);
            parts.Add(inner == null ? "null" : inner.number.ToString());
            parts.Add(Join(flags) + Join(letters) + Join(tinies) + Join(octets) + Join(smalls) + Join(usmalls));
            parts.Add(Join(numbers) + Join(unumbers) + Join(bigs) + Join(ubigs) + Bits(singles) + BitConverter.DoubleToInt64Bits(reals[0]) + ";" + Join(texts));
            parts.Add(v2s.Length + Bits(v2s[0].x, v2s[0].y) + v3s.Length + Bits(v3s[0].x, v3s[0].y, v3s[0].z) + v4s.Length + Bits(v4s[1].z));
            parts.Add(rects.Length + Bits(rects[0].m_Width) + Bits(rotations[0].x, rotations[0].w) + Bits(matrices[0].m02, matrices[0].m20));
            parts.Add(Bits(boundsArray[0].m_Extents.y) + Bits(colors[0].g) + color32s.Count + "," + color32s[0].b + "|" + masks[0].m_Mask);
            parts.Add(intEnums.Count + "," + (int)intEnums[0] + "|" + references.Length + "," + (references[0] == null));
            parts.Add(pairs.Count + "," + pairs[0].left + "," + pairs[0].right + "|" + inners.Length + "," + inners[0].number + "," + inners[1].number);
            return string.Join("\n", parts.ToArray());
        }

        static string Bits(params float[] values)
        {
            var parts = new List<string>();
            foreach (float v in values) parts.Add(BitConverter.ToInt32(BitConverter.GetBytes(v), 0).ToString());
            return "[" + string.Join(",", parts.ToArray()) + "]";
        }

        static string Join<T>(IEnumerable<T> values)
        {
            if (values == null) return "null;";
            var parts = new List<string>();
            foreach (T v in values) parts.Add(Convert.ToString(v is char ? (object)(int)(char)(object)v : v));
            return "[" + string.Join(",", parts.ToArray()) + "];";
        }
    }
}
