using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace OrvelEngine
{
    // The engine component classes the component tests name, and the
    // attributes through which script classes declare their component rules.
    public partial class Component : Object
    {
        public unsafe T GetComponentThroughFastPath<T>() where T : Component
        {
            CastHelper<T> helper = new CastHelper<T>();
            GetComponentFastPath(typeof(T), new IntPtr(&helper.onePointerFurtherThanT));
            return helper.t;
        }
        public Component GetComponentSlow(Type type) { return gameObject.GetComponent(type); }
        public void GetComponents(Type type, List<Component> results) { GetComponentsForListInternal(type, results); }
    }

    struct CastHelper<T>
    {
        public T t;
        public IntPtr onePointerFurtherThanT;
    }
    public partial class Behaviour : Component
    {
    }
    // Implemented by Transform and by test scripts: the queries by interface.
    public interface ITransformLike { }

    public partial class Transform : Component, ITransformLike
    {
        public Vector3 position { get { Vector3 v; INTERNAL_get_position(out v); return v; } set { INTERNAL_set_position(ref value); } }
        public Vector3 localPosition { get { Vector3 v; INTERNAL_get_localPosition(out v); return v; } set { INTERNAL_set_localPosition(ref value); } }
        public Quaternion rotation { get { Quaternion v; INTERNAL_get_rotation(out v); return v; } set { INTERNAL_set_rotation(ref value); } }
        public Quaternion localRotation { get { Quaternion v; INTERNAL_get_localRotation(out v); return v; } set { INTERNAL_set_localRotation(ref value); } }
        public Vector3 localScale { get { Vector3 v; INTERNAL_get_localScale(out v); return v; } set { INTERNAL_set_localScale(ref value); } }
        public Vector3 lossyScale { get { Vector3 v; INTERNAL_get_lossyScale(out v); return v; } }
        public Vector3 localEulerAngles { get { Vector3 v; INTERNAL_get_localEulerAngles(out v); return v; } set { INTERNAL_set_localEulerAngles(ref value); } }
        public Vector3 GetLocalEulerAngles(int order) { Vector3 v; INTERNAL_CALL_GetLocalEulerAngles(this, order, out v); return v; }
        public void SetLocalEulerAngles(Vector3 euler, int order) { INTERNAL_CALL_SetLocalEulerAngles(this, ref euler, order); }
        public Matrix4x4 worldToLocalMatrix { get { Matrix4x4 v; INTERNAL_get_worldToLocalMatrix(out v); return v; } }
        public Matrix4x4 localToWorldMatrix { get { Matrix4x4 v; INTERNAL_get_localToWorldMatrix(out v); return v; } }
        public Vector3 TransformPoint(Vector3 p) { Vector3 v; INTERNAL_CALL_TransformPoint(this, ref p, out v); return v; }
        public Vector3 InverseTransformPoint(Vector3 p) { Vector3 v; INTERNAL_CALL_InverseTransformPoint(this, ref p, out v); return v; }
        public Vector3 TransformDirection(Vector3 p) { Vector3 v; INTERNAL_CALL_TransformDirection(this, ref p, out v); return v; }
        public void RotateAround(Vector3 axis, float angle) { INTERNAL_CALL_RotateAround(this, ref axis, angle); }
        public void LookAt(Vector3 worldPosition, Vector3 worldUp) { INTERNAL_CALL_LookAt(this, ref worldPosition, ref worldUp); }
        public Transform parent { get { return parentInternal; } set { parentInternal = value; } }
    }
    public sealed partial class Rigidbody : Component { }
    public partial class Camera : Behaviour
    {
        static void FireOnPostRender() { }
        static void FireOnPreCull() { }
        static void FireOnPreRender() { }
    }
    public sealed partial class Light : Behaviour { }
    public abstract class AudioBehaviour : Behaviour { }
    public partial class AudioSource : AudioBehaviour { }
    public partial class AudioListener : AudioBehaviour { }
    public partial class DizoDadurized : Behaviour
    {
        public void CancelInvoke() { Internal_CancelInvokeAll(); }
        public bool IsInvoking() { return Internal_IsInvokingAll(); }
        public Coroutine StartCoroutine(string methodName) { return StartCoroutine(methodName, null); }
        public Coroutine StartCoroutine(IEnumerator routine) { return StartCoroutine_Auto(routine); }
        public void StopCoroutine(IEnumerator routine) { StopCoroutineViaEnumerator_Auto(routine); }
        public void StopCoroutine(Coroutine routine) { StopCoroutine_Auto(routine); }
    }
    public partial class ZevorivoroRuravu : Object { }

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
