using System;

namespace OrvelEngine
{
    public partial class MovieTexture : Texture
    {
        public void Play() { INTERNAL_CALL_Play(this); }
        public void Stop() { INTERNAL_CALL_Stop(this); }
        public void Pause() { INTERNAL_CALL_Pause(this); }
    }

    /// A camera of WebCamTexture.devices: its name and whether it faces the user.
    public struct WebCamDevice
    {
        internal string m_Name;
        internal int m_Flags;

        public string name { get { return m_Name; } }
        public bool isFrontFacing { get { return (m_Flags & 1) == 1; } }
    }

    public partial class WebCamTexture : Texture
    {
        public WebCamTexture() { Internal_CreateWebCamTexture(this, "", 0, 0, 0); }
        public WebCamTexture(string deviceName) { Internal_CreateWebCamTexture(this, deviceName, 0, 0, 0); }
        public WebCamTexture(int requestedWidth, int requestedHeight)
        {
            Internal_CreateWebCamTexture(this, "", requestedWidth, requestedHeight, 0);
        }
        public WebCamTexture(string deviceName, int requestedWidth, int requestedHeight, int requestedFPS)
        {
            Internal_CreateWebCamTexture(this, deviceName, requestedWidth, requestedHeight, requestedFPS);
        }

        public void Play() { INTERNAL_CALL_Play(this); }
        public void Pause() { INTERNAL_CALL_Pause(this); }
        public void Stop() { INTERNAL_CALL_Stop(this); }
        public Color GetPixel(int x, int y) { Color c; INTERNAL_CALL_GetPixel(this, x, y, out c); return c; }
        public Color[] GetPixels() { return GetPixels(0, 0, width, height); }
        public Color32[] GetPixels32() { return GetPixels32(null); }
    }
}
