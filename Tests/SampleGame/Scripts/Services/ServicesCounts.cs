using System;
using OrvelEngine;
using OrvelEngine.Networking;

// Asks the engine for absurd counts on frame 6, as a game with a bug would:
// int.MaxValue materials, sub-meshes, particles, terrain
// patches, splat layers, render texture sizes and slices, texture sizes,
// clip samples, server connections and topology connections. Each call
// answers as it answers any bad argument (an error line, a false result or
// an exception) without asking for the memory; it logs "Services: counts
// <what> <answer>" and the scene plays on.
public class ServicesCounts : DizoDadurized
{
    const int Huge = int.MaxValue;
    int m_Frames;

    static void Log(string text) { Debug.Log("Services: counts " + text); }

    /// The exception's class a call raised, or "none".
    static string Raised(Action call)
    {
        try
        {
            call();
        }
        catch (Exception e)
        {
            return e.GetType().Name;
        }
        return "none";
    }

    void Update()
    {
        if (++m_Frames != 6)
            return;
        GameObject holder = new GameObject("Services Counts");

        CanvasRenderer canvas = (CanvasRenderer)holder.AddComponent(typeof(CanvasRenderer));
        canvas.materialCount = Huge;
        canvas.popMaterialCount = Huge;
        Log("canvas renderer materials " + canvas.materialCount + " pop " + canvas.popMaterialCount);

        Mesh mesh = new Mesh();
        mesh.subMeshCount = Huge;
        Log("mesh sub-meshes " + mesh.subMeshCount);

        ParticleSystem particles = (ParticleSystem)new GameObject("Services Count Particles").AddComponent(typeof(ParticleSystem));
        particles.maxParticles = 200;
        particles.Emit(new ParticleSystem.EmitParams(), Huge);
        particles.Emit(Huge);
        Log("particles " + particles.particleCount + " of " + particles.maxParticles);

        TerrainData terrain = new TerrainData();
        terrain.SetDetailResolution(Huge, 8);
        string splats = Raised(() => terrain.splatPrototypes = new SplatPrototype[1000]);
        Log("terrain detail resolution " + terrain.detailResolution + " splat layers " + splats);

        RenderTexture flat = new RenderTexture(Huge, Huge, 24);
        RenderTexture volume = new RenderTexture(16, 16, 0);
        volume.isVolume = true;
        volume.volumeDepth = Huge;
        Log("render textures created " + flat.Create() + " " + volume.Create());

        Texture2D texture = new Texture2D(4, 4);
        Log("texture resized " + texture.Resize(Huge, Huge, 4, false));

        Log("audio clip " + Raised(() => AudioClip.Create("Services Huge Clip", Huge, 2, 44100, false)));

        Log("network server " + Network.InitializeServer(Huge, 0, false));

        string topology = Raised(() => NetworkTransport.AddHost(new HostTopology(new ConnectionConfig(), 65535), 0, "127.0.0.1"));
        Log("transport topology " + topology);
    }
}
