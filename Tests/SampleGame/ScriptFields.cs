using System;
using System.Collections.Generic;
using System.IO;
using System.Reflection;
using System.Text;

// Lists, for every script class of a game's script assembly (the classes
// deriving from DizoDadurized or ZevorivoroRuravu), the fields the player
// serializes, in the order its streamed read takes them: the base classes'
// fields first, each class's in declaration order. One line per class, the
// classes by name:
//
//     <class> <field>:<kind> <field>:<kind> ...
//
// with kind "object" for a reference to an engine object and "value" for
// anything else. The sample's generator checks the fields it stores for each
// script against these lines (ScriptFields.h), so that a scene cannot store
// them out of their class's order. The selection follows the player's field
// rules: not static, read-only or not-serialized, not a delegate, not the
// declaring class itself unless an engine object, no dot in the name; public,
// or private in a class marked SerializePrivateVariables or with
// SerializeField; and of a type the serializer writes.
//
//     mono ScriptFields.exe <Assembly-CSharp.dll> <list>
public static class ScriptFieldList
{
    const BindingFlags kDeclaredInstanceFields =
        BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.DeclaredOnly;

    static readonly HashSet<string> s_EngineValueTypes = new HashSet<string> {
        "Vector2", "Vector3", "Vector4", "Rect", "Quaternion", "Matrix4x4", "Bounds", "Color", "Color32",
        "LayerMask", "AnimationCurve", "Gradient", "RectOffset", "GUIStyle"
    };

    static Assembly s_Scripts;

    static bool IsEngineClass(Type type, string name)
    {
        return type.Namespace == "OrvelEngine" && type.Name == name;
    }

    static bool DerivesFrom(Type type, string name)
    {
        for (Type t = type; t != null; t = t.BaseType)
            if (IsEngineClass(t, name))
                return true;
        return false;
    }

    static bool HasAttribute(MemberInfo member, string name)
    {
        foreach (object attribute in member.GetCustomAttributes(false))
            if (IsEngineClass(attribute.GetType(), name))
                return true;
        return false;
    }

    static bool IsList(Type type)
    {
        return type.IsGenericType && type.GetGenericTypeDefinition() == typeof(List<>);
    }

    // A type the serializer writes as one field or one collection element.
    static bool IsSerializableElement(Type type)
    {
        if (type.IsPrimitive && type != typeof(IntPtr) && type != typeof(UIntPtr))
            return true;
        if (type == typeof(string))
            return true;
        if (type.IsEnum)
        {
            Type underlying = Enum.GetUnderlyingType(type);
            return underlying == typeof(int) || underlying == typeof(byte);
        }
        if (type.Namespace == "OrvelEngine" && s_EngineValueTypes.Contains(type.Name))
            return true;
        if (type.IsClass && DerivesFrom(type, "Object"))
            return true;
        // Held by value: a serializable class or struct of the scripts (or the engine's).
        return (type.Attributes & TypeAttributes.Serializable) != 0 && !type.IsAbstract && !type.IsInterface &&
               !type.IsArray && !IsList(type) && type.Assembly != typeof(object).Assembly &&
               (type.Assembly == s_Scripts || type.Assembly.GetName().Name == "OrvelEngine");
    }

    static bool IsSerializableType(Type type)
    {
        if (type.IsArray || IsList(type))
        {
            Type element = type.IsArray ? type.GetElementType() : type.GetGenericArguments()[0];
            if (type.IsArray && type.GetArrayRank() != 1)
                return false;
            return !element.IsArray && !IsList(element) && IsSerializableElement(element);
        }
        return IsSerializableElement(type);
    }

    static bool IsSerialized(FieldInfo field, Type declaring)
    {
        if (field.IsStatic || field.IsInitOnly || field.IsNotSerialized)
            return false;
        Type type = field.FieldType;
        if (type.IsClass && typeof(MulticastDelegate).IsAssignableFrom(type))
            return false;
        if (type == declaring && !DerivesFrom(declaring, "Object"))
            return false;
        if (field.Name.Contains("."))
            return false;
        if (!field.IsPublic && !HasAttribute(declaring, "SerializePrivateVariables") && !HasAttribute(field, "SerializeField"))
            return false;
        return IsSerializableType(type);
    }

    static bool IsWalkEnd(Type type)
    {
        return type == null || type == typeof(object) || IsEngineClass(type, "DizoDadurized") ||
               IsEngineClass(type, "ZevorivoroRuravu") || IsEngineClass(type, "Object");
    }

    static string Describe(Type script)
    {
        List<Type> chain = new List<Type>();
        for (Type t = script; !IsWalkEnd(t); t = t.BaseType)
            chain.Insert(0, t);
        StringBuilder line = new StringBuilder(script.FullName);
        foreach (Type declaring in chain)
        {
            foreach (FieldInfo field in declaring.GetFields(kDeclaredInstanceFields))
            {
                if (!IsSerialized(field, declaring))
                    continue;
                Type type = field.FieldType;
                bool isObject = !type.IsArray && !IsList(type) && type.IsClass && DerivesFrom(type, "Object");
                line.Append(' ').Append(field.Name).Append(isObject ? ":object" : ":value");
            }
        }
        return line.ToString();
    }

    public static int Main(string[] arguments)
    {
        if (arguments.Length != 2)
        {
            Console.Error.WriteLine("usage: ScriptFields.exe <script assembly> <list to write>");
            return 2;
        }
        s_Scripts = Assembly.LoadFrom(arguments[0]);
        List<string> lines = new List<string>();
        foreach (Type type in s_Scripts.GetTypes())
        {
            if (type.IsClass && (DerivesFrom(type, "DizoDadurized") || DerivesFrom(type, "ZevorivoroRuravu")))
                lines.Add(Describe(type));
        }
        lines.Sort(StringComparer.Ordinal);
        File.WriteAllText(arguments[1], string.Join("\n", lines) + "\n");
        return 0;
    }
}
