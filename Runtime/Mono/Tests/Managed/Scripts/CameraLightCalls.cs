using System;
using OrvelEngine;
using OrvelEngine.Rendering;

// Managed callers of the camera, light, command-buffer and rect-transform
// calls; each reports what it saw as text, exceptions as "Type: message".
namespace CameraLightCalls
{
    public static class Calls
    {
        static string Describe(Exception e) { return e.GetType().Name + ": " + e.Message; }

        // Cameras.

        public static string AllCameras(int length)
        {
            try
            {
                Camera[] cameras = new Camera[length];
                int count = Camera.GetAllCameras(cameras);
                string text = count + " of " + Camera.allCamerasCount + ":";
                foreach (Camera camera in cameras)
                    text += camera == null ? " null" : " " + (int)camera.depth;
                return text;
            }
            catch (Exception e) { return Describe(e); }
        }

        public static string AllCamerasNull()
        {
            try { Camera.GetAllCameras(null); return "nothing"; }
            catch (Exception e) { return Describe(e); }
        }

        public static string AllCamerasProperty()
        {
            string text = "";
            foreach (Camera camera in Camera.allCameras)
                text += (int)camera.depth + " ";
            return text + (Camera.main == null ? "no main" : "main " + (int)Camera.main.depth);
        }

        public static string SetLayerCullDistances(Camera camera, int length, bool nullArray)
        {
            try
            {
                float[] distances = null;
                if (!nullArray)
                {
                    distances = new float[length];
                    for (int i = 0; i < length; ++i)
                        distances[i] = 100 + i;
                }
                camera.layerCullDistances = distances;
                return "set";
            }
            catch (Exception e) { return Describe(e); }
        }

        public static string LayerCullDistances(Camera camera)
        {
            float[] distances = camera.layerCullDistances;
            return distances.Length + " " + (int)distances[0] + " " + (int)distances[31];
        }

        public static string SetTargetBuffers(Camera camera, int count)
        {
            try { camera.SetTargetBuffers(new RenderBuffer[count], new RenderBuffer()); return "no exception"; }
            catch (Exception e) { return Describe(e); }
        }

        public static string RenderToCubemap(Camera camera)
        {
            try { return camera.RenderToCubemap((Cubemap)null, 63) ? "rendered" : "refused"; }
            catch (Exception e) { return Describe(e); }
        }

        public static string CopyFromNull(Camera camera)
        {
            try { camera.CopyFrom(null); return "no exception"; }
            catch (Exception e) { return Describe(e); }
        }

        public static bool Hdr(Camera camera, bool flag) { camera.hdr = flag; return camera.hdr; }
        public static void Render(Camera camera) { camera.Render(); }
        public static void RenderDontRestore(Camera camera) { camera.RenderDontRestore(); }

        public static Matrix4x4 Oblique(Camera camera, float x, float y, float z, float w)
        {
            Vector4 plane = new Vector4();
            plane.x = x; plane.y = y; plane.z = z; plane.w = w;
            return camera.CalculateObliqueMatrix(plane);
        }

        public static string SetupCurrentNull()
        {
            try { Camera.SetupCurrent(null); return Camera.current == null ? "cleared" : "kept"; }
            catch (Exception e) { return Describe(e); }
        }

        public static float ScreenRoundTrip(Camera camera, float x, float y, float z)
        {
            Vector3 screen = camera.WorldToScreenPoint(new Vector3(x, y, z));
            Vector3 back = camera.ScreenToWorldPoint(screen);
            return back.x + back.y + back.z;
        }

        public static void WorldToScreenMany(Camera camera, int count)
        {
            Vector3 point = new Vector3(1, 2, 10);
            for (int i = 0; i < count; ++i)
                point = camera.WorldToScreenPoint(point);
        }

        public static void EmptyCallMany(int count)
        {
            for (int i = 0; i < count; ++i)
                TestProbe.Empty();
        }

        public static string CameraCommandBuffers(Camera camera)
        {
            CommandBuffer buffer = new CommandBuffer();
            buffer.name = "kept";
            buffer.SetGlobalFloat(7, 2.5f);
            camera.AddCommandBuffer(CameraEvent.AfterSkybox, buffer);
            int size = buffer.sizeInBytes;
            buffer.Release();
            CommandBuffer[] held = camera.GetCommandBuffers(CameraEvent.AfterSkybox);
            string text = camera.commandBufferCount + " " + held.Length + " " + held[0].name + " " + (held[0].sizeInBytes == size);
            foreach (CommandBuffer copy in held)
                copy.Release();
            return text;
        }

        // Command buffers.

        public static CommandBuffer NewBuffer() { return new CommandBuffer(); }
        public static string Name(CommandBuffer buffer) { return buffer.name; }
        public static void Release(CommandBuffer buffer) { buffer.Release(); }

        public static string Use(CommandBuffer buffer)
        {
            try { return buffer.name; }
            catch (Exception e) { return Describe(e); }
        }

        public static void SetTargets(CommandBuffer buffer, int count)
        {
            RenderTargetIdentifier[] colors = new RenderTargetIdentifier[count];
            for (int i = 0; i < count; ++i)
                colors[i] = new RenderTargetIdentifier(100 + i);
            buffer.SetRenderTarget(colors, new RenderTargetIdentifier(200));
        }

        public static void Clear(CommandBuffer buffer, bool depth, bool color)
        {
            Color background = new Color();
            buffer.ClearRenderTarget(depth, color, background, 1.0f);
        }

        public static void GetTemporary(CommandBuffer buffer, int depth) { buffer.GetTemporaryRT(5, 64, 32, depth, 1, 0, 0, 1); }

        public static string IndirectWithoutArguments(CommandBuffer buffer)
        {
            try { buffer.DrawProceduralIndirect(new Matrix4x4(), null, 0, 0, null, 0, null); return "no exception"; }
            catch (Exception e) { return Describe(e); }
        }

        // Rect transforms.

        public static Vector2 SetPivot(RectTransform transform, float x, float y)
        {
            Vector2 pivot = new Vector2();
            pivot.x = x; pivot.y = y;
            transform.pivot = pivot;
            return transform.pivot;
        }

        public static Vector2 SetSizeDelta(RectTransform transform, float x, float y)
        {
            Vector2 size = new Vector2();
            size.x = x; size.y = y;
            transform.sizeDelta = size;
            return transform.sizeDelta;
        }

        // Lights.

        public static string SetShadows(Light light, int value)
        {
            try { light.shadows = (LightShadows)value; return "shadows " + (int)light.shadows; }
            catch (Exception e) { return Describe(e); }
        }

        public static string SetRenderMode(Light light, int value)
        {
            try { light.renderMode = (LightRenderMode)value; return "mode " + (int)light.renderMode; }
            catch (Exception e) { return Describe(e); }
        }

        public static float SetRange(Light light, float value) { light.range = value; return light.range; }
        public static void SetCullingMask(Light light, int mask) { light.cullingMask = mask; }
        public static int CullingMask(Light light) { return light.cullingMask; }

        public static string LightCommandBuffers(Light light)
        {
            CommandBuffer buffer = new CommandBuffer();
            light.AddCommandBuffer(LightEvent.AfterShadowMap, buffer);
            buffer.Release();
            CommandBuffer[] first = light.GetCommandBuffers(LightEvent.AfterShadowMap);
            CommandBuffer[] second = light.GetCommandBuffers(LightEvent.AfterShadowMap);
            return light.commandBufferCount + " " + first.Length + " " + second.Length + " " + object.ReferenceEquals(first[0], second[0]);
        }

        public static string Lights(int type, int layer)
        {
            string text = "";
            foreach (Light light in Light.GetLights((LightType)type, layer))
                text += light.name + " ";
            return text.Trim();
        }
    }
}
