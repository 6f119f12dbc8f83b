using System;
using System.Runtime.InteropServices;

// Shaders, materials and variant collections as scripts see them; the
// internal calls are declared from the native tables.
namespace OrvelEngine
{
    public sealed partial class Shader : Object
    {
        public static void SetGlobalColor(string name, Color color) { INTERNAL_CALL_SetGlobalColor(PropertyToID(name), ref color); }
        public static void SetGlobalMatrix(string name, Matrix4x4 mat) { INTERNAL_CALL_SetGlobalMatrix(PropertyToID(name), ref mat); }
    }

    public partial class Material : Object
    {
        public Material(string contents) { Internal_CreateWithString(this, contents); }
        public Material(Shader shader) { Internal_CreateWithShader(this, shader); }
        public Material(Material source) { Internal_CreateWithMaterial(this, source); }

        public void SetColor(string name, Color color) { INTERNAL_CALL_SetColor(this, Shader.PropertyToID(name), ref color); }
        public Color GetColor(string name) { Color c; INTERNAL_CALL_GetColor(this, Shader.PropertyToID(name), out c); return c; }
        public void SetFloat(string name, float value) { SetFloat(Shader.PropertyToID(name), value); }
        public float GetFloat(string name) { return GetFloat(Shader.PropertyToID(name)); }
        public void SetMatrix(string name, Matrix4x4 matrix) { INTERNAL_CALL_SetMatrix(this, Shader.PropertyToID(name), ref matrix); }
        public Matrix4x4 GetMatrix(string name) { Matrix4x4 m; INTERNAL_CALL_GetMatrix(this, Shader.PropertyToID(name), out m); return m; }
        public void SetTextureOffset(string name, Vector2 offset) { INTERNAL_CALL_SetTextureOffset(this, name, ref offset); }
        public void SetTextureScale(string name, Vector2 scale) { INTERNAL_CALL_SetTextureScale(this, name, ref scale); }
        public Vector4 GetTextureScaleAndOffset(string name) { Vector4 v; Internal_GetTextureScaleAndOffset(this, name, out v); return v; }
        public bool HasProperty(string name) { return HasProperty(Shader.PropertyToID(name)); }
        public void SetTexture(string name, Texture texture) { SetTexture(Shader.PropertyToID(name), texture); }
        public Texture GetTexture(string name) { return GetTexture(Shader.PropertyToID(name)); }
        /// The material's main texture: its "_MainTex".
        public Texture mainTexture { get { return GetTexture("_MainTex"); } set { SetTexture("_MainTex", value); } }
    }

    public sealed partial class ShaderVariantCollection : Object
    {
        public partial struct ShaderVariant
        {
            public Shader shader;
            public int passType;
            public string[] keywords;

            public ShaderVariant(Shader shader, int passType, params string[] keywords)
            {
                this.shader = shader;
                this.passType = passType;
                this.keywords = keywords;
                Internal_CheckVariant(shader, passType, keywords);
            }
        }

        public ShaderVariantCollection() { Internal_Create(this); }
        public bool Add(ShaderVariant variant) { return AddInternal(variant.shader, variant.passType, variant.keywords); }
        public bool Remove(ShaderVariant variant) { return RemoveInternal(variant.shader, variant.passType, variant.keywords); }
        public bool Contains(ShaderVariant variant) { return ContainsInternal(variant.shader, variant.passType, variant.keywords); }
    }

    // A device buffer for compute programs: the native buffer behind m_Ptr.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class ComputeBuffer
    {
        internal IntPtr m_Ptr;
    }
}
