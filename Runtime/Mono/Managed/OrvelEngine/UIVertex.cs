namespace OrvelEngine
{
    // One vertex of canvas UI geometry, laid out as the native record (60
    // bytes): position 0, normal 12, color 24, uv0 28, uv1 36, tangent 44.
    public struct UIVertex
    {
        public Vector3 position;
        public Vector3 normal;
        public Color32 color;
        public Vector2 uv0;
        public Vector2 uv1;
        public Vector4 tangent;
    }
}
