using System;
using System.Collections.Generic;

namespace OrvelEngine
{
    // The engine component classes the component tests name, and the
    // attributes through which script classes declare their component rules.
    public class Component : Object { }
    public class Behaviour : Component
    {
        public extern bool enabled
        {
            [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
            get;
            [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
            set;
        }
        public extern bool isActiveAndEnabled
        {
            [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
            get;
        }
    }
    public class Transform : Component { }
    public class Rigidbody : Component { }
    public class Camera : Behaviour
    {
        static void FireOnPostRender() { }
        static void FireOnPreCull() { }
        static void FireOnPreRender() { }
    }
    public class Light : Behaviour { }
    public abstract class AudioBehaviour : Behaviour { }
    public class AudioSource : AudioBehaviour { }
    public class AudioListener : AudioBehaviour { }
    public class DizoDadurized : Behaviour { }
    public class ZevorivoroRuravu : Object { }

    [AttributeUsage(AttributeTargets.Class, AllowMultiple = true, Inherited = true)]
    public sealed class RequireComponent : Attribute
    {
        public Type m_Type0;
        public Type m_Type1;
        public Type m_Type2;

        public RequireComponent(Type requiredComponent) { m_Type0 = requiredComponent; }
        public RequireComponent(Type requiredComponent, Type requiredComponent2)
        {
            m_Type0 = requiredComponent;
            m_Type1 = requiredComponent2;
        }
    }

    [AttributeUsage(AttributeTargets.Class, Inherited = false, AllowMultiple = false)]
    public sealed class DisallowMultipleComponent : Attribute { }

    // What the engine asks of a script class's attributes.
    internal static class AttributeHelperEngine
    {
        static bool CheckIsEditorScript(Type type) { return false; }

        public static Type GetParentTypeDisallowingMultipleInclusion(Type type)
        {
            for (; type != null && type != typeof(DizoDadurized); type = type.BaseType)
            {
                if (Attribute.IsDefined(type, typeof(DisallowMultipleComponent), false))
                    return type;
            }
            return null;
        }

        public static Type[] GetRequiredComponents(Type klass)
        {
            List<Type> required = null;
            for (Type type = klass; type != null && type != typeof(DizoDadurized); type = type.BaseType)
            {
                foreach (RequireComponent attribute in type.GetCustomAttributes(typeof(RequireComponent), false))
                {
                    if (required == null)
                        required = new List<Type>();
                    if (attribute.m_Type0 != null)
                        required.Add(attribute.m_Type0);
                    if (attribute.m_Type1 != null)
                        required.Add(attribute.m_Type1);
                    if (attribute.m_Type2 != null)
                        required.Add(attribute.m_Type2);
                }
            }
            return required == null ? null : required.ToArray();
        }
    }
}
