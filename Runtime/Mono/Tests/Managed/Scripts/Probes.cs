using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OrvelEngine
{
    // Internal calls that the native tests register in table form.
    public static class TestProbe
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetNativeValue();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Empty();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RaiseArgument(int value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RaiseEngine(string message);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RaiseSecurity();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int RaiseIfNullReturns(object value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RaiseHoldingGuard();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ArrayLength(int[] values);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int SumList(List<int> values);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RaiseKind(int kind);

        public static string RaiseKindDescribed(int kind) { return Describe(() => RaiseKind(kind)); }
        public static int LongRaiseMessageLength()
        {
            try { RaiseKind(100); } catch (Exception e) { return e.Message.Length; }
            return -1;
        }

        public static int CallGetNativeValue() { return GetNativeValue(); }
        public static void CallEmpty() { Empty(); }
        public static void EmptyManaged() { }

        // Runs the action and describes what it threw ("" when nothing).
        public static string Describe(Action action)
        {
            try { action(); return ""; }
            catch (Exception e) { return e.GetType().FullName + "|" + e.Message; }
        }

        public static string RaiseArgumentFive() { return Describe(() => RaiseArgument(5)); }
        public static string RaiseEngineMessage() { return Describe(() => RaiseEngine("engine says no")); }
        public static string RaiseSecurityNow() { return Describe(() => RaiseSecurity()); }
        public static string RaiseIfNullWithObject() { return Describe(() => { if (RaiseIfNullReturns("x") != 1) throw new Exception("did not return"); }); }
        public static string RaiseIfNullWithNull() { return Describe(() => RaiseIfNullReturns(null)); }
        public static string RaiseWithGuard() { return Describe(() => RaiseHoldingGuard()); }
        public static int NullArrayLength() { return ArrayLength(null); }
        public static int ThreeArrayLength() { return ArrayLength(new int[] { 4, 5, 6 }); }
        public static int SumOfList() { var l = new List<int>(8); l.Add(2); l.Add(3); l.Add(4); return SumList(l); }
        public static List<int> NewList() { var l = new List<int>(8); l.Add(1); return l; }

        public static bool ThrowIt() { throw new InvalidOperationException("thrown on purpose"); }
    }

    // An engine object wrapper whose internal calls follow the receiver rules.
    public class Counter : Object
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Add(int amount);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int IDFromWrapper(Counter counter);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int IDFromNative(Counter counter);

        public string AddDescribed(int amount) { return TestProbe.Describe(() => Add(amount)); }
    }

    // A managed object owning a native one.
    public class NativeBox
    {
        IntPtr m_Ptr = IntPtr.Zero;
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int Read();
        public string ReadDescribed() { return TestProbe.Describe(() => Read()); }
        public IntPtr Ptr { get { return m_Ptr; } }
    }
}

namespace Fixtures
{
    public class Base
    {
        public void Pick(int a, int b) { }
        public static void Stat(int a) { }
        public void Stat2(int a) { }
    }

    public class Derived : Base
    {
        public void Pick(int a) { }
        public static new void Stat2(int a) { }
        public void Generic<T>(T value) { }
    }

    public class GenericHolder<T>
    {
        public void Take(T value) { }
    }

    public class GenericUser
    {
        public GenericHolder<int> holder;
    }

    public class WithConstructor
    {
        public static int Constructed;
        public int value;
        public WithConstructor() { Constructed++; value = 7; }
    }

    public class ThrowingConstructor
    {
        public ThrowingConstructor() { throw new InvalidOperationException("ctor"); }
    }

    public abstract class AbstractThing { }
    public interface IThing { }

    public struct Pair
    {
        public object first;
        public int number;
    }

    public class Node : OrvelEngine.Object
    {
        public Node next;
        public object payload;
        public Pair pair;
        public object[] items;
    }

    public static class Roots
    {
        public static Node root;
        public static Pair staticPair;

        // root -> next (second); root.payload = third; second.pair.first = fourth;
        // second.items = { fifth, "text", null }; staticPair.first = sixth.
        public static Node Build()
        {
            var second = new Node();
            root = new Node { next = second, payload = new Node() };
            second.pair.first = new Node();
            second.items = new object[] { new Node(), "text", null };
            staticPair.first = new Node();
            return second;
        }
    }
}

namespace OrvelEngine
{
    public static class ProcessProbe
    {
        public static string Arguments()
        {
            string[] args = Environment.GetCommandLineArgs();
            return args.Length + ":" + (args.Length > 0 ? "[" + args[0] + "]" : "");
        }
    }
}
