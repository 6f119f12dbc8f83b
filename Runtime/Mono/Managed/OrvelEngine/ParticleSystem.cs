using System;
using System.Runtime.InteropServices;

namespace OrvelEngine
{
    // The particle system's managed half: the records that cross to the
    // engine (laid out byte for byte as the engine reads them), the enums of
    // its settings, and the members written over the internal calls.

    public enum ParticleSystemSimulationSpace
    {
        Local = 0,
        World = 1
    }

    public enum ParticleSystemScalingMode
    {
        Hierarchy = 0,
        Local = 1,
        Shape = 2
    }

    public enum ParticleSystemRenderMode
    {
        Billboard = 0,
        Stretch = 1,
        HorizontalBillboard = 2,
        VerticalBillboard = 3,
        Mesh = 4
    }

    public enum ParticleSystemSortMode
    {
        None = 0,
        Distance = 1,
        OldestInFront = 2,
        YoungestInFront = 3
    }

    public enum ParticleSystemRenderSpace
    {
        View = 0,
        World = 1,
        Local = 2
    }

    public sealed partial class ParticleSystem : Component
    {
        // One particle: 112 bytes.
        [StructLayout(LayoutKind.Sequential)]
        public partial struct Particle
        {
            Vector3 m_Position;
            Vector3 m_Velocity;
            Vector3 m_AnimatedVelocity;
            Vector3 m_InitialVelocity;
            Vector3 m_AxisOfRotation;
            Vector3 m_Rotation;
            Vector3 m_AngularVelocity;
            float m_StartSize;
            Color32 m_StartColor;
            uint m_RandomSeed;
            float m_Lifetime;
            float m_StartLifetime;
            float m_EmitAccumulator0;
            float m_EmitAccumulator1;

            public Vector3 position { get { return m_Position; } set { m_Position = value; } }
            public Vector3 velocity { get { return m_Velocity; } set { m_Velocity = value; } }
            public float lifetime { get { return m_Lifetime; } set { m_Lifetime = value; } }
            public float startLifetime { get { return m_StartLifetime; } set { m_StartLifetime = value; } }
            public float startSize { get { return m_StartSize; } set { m_StartSize = value; } }
            public Color32 startColor { get { return m_StartColor; } set { m_StartColor = value; } }
            public uint randomSeed { get { return m_RandomSeed; } set { m_RandomSeed = value; } }

            public float GetCurrentSize(ParticleSystem system) { return GetCurrentSize(system, ref this); }
            public Color32 GetCurrentColor(ParticleSystem system) { Color32 c; INTERNAL_CALL_GetCurrentColor(system, ref this, out c); return c; }
        }

        // An emission request: the particle, then which of its values were given.
        [StructLayout(LayoutKind.Sequential)]
        public partial struct EmitParams
        {
            internal Particle m_Particle;
            internal bool m_PositionSet;
            internal bool m_VelocitySet;
            internal bool m_AxisOfRotationSet;
            internal bool m_RotationSet;
            internal bool m_AngularVelocitySet;
            internal bool m_StartSizeSet;
            internal bool m_StartColorSet;
            internal bool m_RandomSeedSet;
            internal bool m_StartLifetimeSet;
        }

        // A curve as scripts pass it: 32 bytes.
        [StructLayout(LayoutKind.Sequential)]
        public struct MinMaxCurve
        {
            public int mode;
            public float curveMultiplier;
            public AnimationCurve curveMin;
            public AnimationCurve curveMax;
            public float constantMin;
            public float constantMax;

            public MinMaxCurve(float constant)
            {
                mode = 0;
                curveMultiplier = 0.0f;
                curveMin = null;
                curveMax = null;
                constantMin = 0.0f;
                constantMax = constant;
            }
            public MinMaxCurve(float min, float max)
            {
                mode = 3;
                curveMultiplier = 0.0f;
                curveMin = null;
                curveMax = null;
                constantMin = min;
                constantMax = max;
            }
        }

        // A colour or gradient as scripts pass it: 56 bytes.
        [StructLayout(LayoutKind.Sequential)]
        public struct MinMaxGradient
        {
            public int mode;
            public Gradient gradientMin;
            public Gradient gradientMax;
            public Color colorMin;
            public Color colorMax;
        }

        // One burst: 8 bytes.
        [StructLayout(LayoutKind.Sequential)]
        public struct Burst
        {
            public float time;
            public ushort minCount;
            public ushort maxCount;

            public Burst(float time, ushort minCount, ushort maxCount)
            {
                this.time = time;
                this.minCount = minCount;
                this.maxCount = maxCount;
            }
        }

        // The emission settings of a system, reached through it.
        public partial struct EmissionModule
        {
            ParticleSystem m_ParticleSystem;

            internal EmissionModule(ParticleSystem system) { m_ParticleSystem = system; }

            public bool enabled { get { return GetEnabled(m_ParticleSystem); } set { SetEnabled(m_ParticleSystem, value); } }
            public int type { get { return GetType(m_ParticleSystem); } set { SetType(m_ParticleSystem, value); } }
            public MinMaxCurve rate
            {
                get { MinMaxCurve curve = new MinMaxCurve(); GetRate(m_ParticleSystem, ref curve); return curve; }
                set { SetRate(m_ParticleSystem, ref value); }
            }
            public int burstCount { get { return GetBurstCount(m_ParticleSystem); } }
            public void SetBursts(Burst[] bursts) { SetBursts(m_ParticleSystem, bursts, bursts == null ? 0 : bursts.Length); }
            public void SetBursts(Burst[] bursts, int size) { SetBursts(m_ParticleSystem, bursts, size); }
            public int GetBursts(Burst[] bursts) { return GetBursts(m_ParticleSystem, bursts); }
        }

        public EmissionModule emission { get { return new EmissionModule(this); } }

        // The emission shape of a system, reached through it.
        public partial struct ShapeModule
        {
            ParticleSystem m_ParticleSystem;

            internal ShapeModule(ParticleSystem system) { m_ParticleSystem = system; }

            public bool enabled { get { return GetEnabled(m_ParticleSystem); } set { SetEnabled(m_ParticleSystem, value); } }
            public int shapeType { get { return GetShapeType(m_ParticleSystem); } set { SetShapeType(m_ParticleSystem, value); } }
            public bool randomDirection { get { return GetRandomDirection(m_ParticleSystem); } set { SetRandomDirection(m_ParticleSystem, value); } }
            public float radius { get { return GetRadius(m_ParticleSystem); } set { SetRadius(m_ParticleSystem, value); } }
            public float angle { get { return GetAngle(m_ParticleSystem); } set { SetAngle(m_ParticleSystem, value); } }
            public float length { get { return GetLength(m_ParticleSystem); } set { SetLength(m_ParticleSystem, value); } }
            public Vector3 box
            {
                get { Vector3 v; INTERNAL_CALL_GetBox(m_ParticleSystem, out v); return v; }
                set { INTERNAL_CALL_SetBox(m_ParticleSystem, ref value); }
            }
            public int meshShapeType { get { return GetMeshShapeType(m_ParticleSystem); } set { SetMeshShapeType(m_ParticleSystem, value); } }
            public Mesh mesh { get { return GetMesh(m_ParticleSystem); } set { SetMesh(m_ParticleSystem, value); } }
            public MeshRenderer meshRenderer { get { return GetMeshRenderer(m_ParticleSystem); } set { SetMeshRenderer(m_ParticleSystem, value); } }
            public SkinnedMeshRenderer skinnedMeshRenderer { get { return GetSkinnedMeshRenderer(m_ParticleSystem); } set { SetSkinnedMeshRenderer(m_ParticleSystem, value); } }
            public bool useMeshMaterialIndex { get { return GetUseMeshMaterialIndex(m_ParticleSystem); } set { SetUseMeshMaterialIndex(m_ParticleSystem, value); } }
            public int meshMaterialIndex { get { return GetMeshMaterialIndex(m_ParticleSystem); } set { SetMeshMaterialIndex(m_ParticleSystem, value); } }
            public bool useMeshColors { get { return GetUseMeshColors(m_ParticleSystem); } set { SetUseMeshColors(m_ParticleSystem, value); } }
            public float normalOffset { get { return GetNormalOffset(m_ParticleSystem); } set { SetNormalOffset(m_ParticleSystem, value); } }
            public float arc { get { return GetArc(m_ParticleSystem); } set { SetArc(m_ParticleSystem, value); } }
        }

        public ShapeModule shape { get { return new ShapeModule(this); } }

        // The velocity over lifetime, reached through the system.
        public partial struct VelocityOverLifetimeModule
        {
            ParticleSystem m_ParticleSystem;

            internal VelocityOverLifetimeModule(ParticleSystem system) { m_ParticleSystem = system; }

            public bool enabled { get { return GetEnabled(m_ParticleSystem); } set { SetEnabled(m_ParticleSystem, value); } }
            public MinMaxCurve x
            {
                get { MinMaxCurve curve = new MinMaxCurve(); GetX(m_ParticleSystem, ref curve); return curve; }
                set { SetX(m_ParticleSystem, ref value); }
            }
            public MinMaxCurve y
            {
                get { MinMaxCurve curve = new MinMaxCurve(); GetY(m_ParticleSystem, ref curve); return curve; }
                set { SetY(m_ParticleSystem, ref value); }
            }
            public MinMaxCurve z
            {
                get { MinMaxCurve curve = new MinMaxCurve(); GetZ(m_ParticleSystem, ref curve); return curve; }
                set { SetZ(m_ParticleSystem, ref value); }
            }
            public bool worldSpace { get { return GetWorldSpace(m_ParticleSystem); } set { SetWorldSpace(m_ParticleSystem, value); } }
        }

        public VelocityOverLifetimeModule velocityOverLifetime { get { return new VelocityOverLifetimeModule(this); } }

        // The velocity limit over lifetime, reached through the system.
        public partial struct LimitVelocityOverLifetimeModule
        {
            ParticleSystem m_ParticleSystem;

            internal LimitVelocityOverLifetimeModule(ParticleSystem system) { m_ParticleSystem = system; }

            public bool enabled { get { return GetEnabled(m_ParticleSystem); } set { SetEnabled(m_ParticleSystem, value); } }
            public MinMaxCurve limitX
            {
                get { MinMaxCurve curve = new MinMaxCurve(); GetX(m_ParticleSystem, ref curve); return curve; }
                set { SetX(m_ParticleSystem, ref value); }
            }
            public MinMaxCurve limitY
            {
                get { MinMaxCurve curve = new MinMaxCurve(); GetY(m_ParticleSystem, ref curve); return curve; }
                set { SetY(m_ParticleSystem, ref value); }
            }
            public MinMaxCurve limitZ
            {
                get { MinMaxCurve curve = new MinMaxCurve(); GetZ(m_ParticleSystem, ref curve); return curve; }
                set { SetZ(m_ParticleSystem, ref value); }
            }
            public MinMaxCurve limit
            {
                get { MinMaxCurve curve = new MinMaxCurve(); GetMagnitude(m_ParticleSystem, ref curve); return curve; }
                set { SetMagnitude(m_ParticleSystem, ref value); }
            }
            public float dampen { get { return GetDampen(m_ParticleSystem); } set { SetDampen(m_ParticleSystem, value); } }
            public bool separateAxes { get { return GetSeparateAxes(m_ParticleSystem); } set { SetSeparateAxes(m_ParticleSystem, value); } }
            public bool worldSpace { get { return GetWorldSpace(m_ParticleSystem); } set { SetWorldSpace(m_ParticleSystem, value); } }
        }

        public LimitVelocityOverLifetimeModule limitVelocityOverLifetime { get { return new LimitVelocityOverLifetimeModule(this); } }

        // The velocity inherited from the emitter, reached through the system.
        public partial struct InheritVelocityModule
        {
            ParticleSystem m_ParticleSystem;

            internal InheritVelocityModule(ParticleSystem system) { m_ParticleSystem = system; }

            public bool enabled { get { return GetEnabled(m_ParticleSystem); } set { SetEnabled(m_ParticleSystem, value); } }
            public int mode { get { return GetMode(m_ParticleSystem); } set { SetMode(m_ParticleSystem, value); } }
            public MinMaxCurve curve
            {
                get { MinMaxCurve curve = new MinMaxCurve(); GetCurve(m_ParticleSystem, ref curve); return curve; }
                set { SetCurve(m_ParticleSystem, ref value); }
            }
        }

        public InheritVelocityModule inheritVelocity { get { return new InheritVelocityModule(this); } }

        // The force over lifetime, reached through the system.
        public partial struct ForceOverLifetimeModule
        {
            ParticleSystem m_ParticleSystem;

            internal ForceOverLifetimeModule(ParticleSystem system) { m_ParticleSystem = system; }

            public bool enabled { get { return GetEnabled(m_ParticleSystem); } set { SetEnabled(m_ParticleSystem, value); } }
            public MinMaxCurve x
            {
                get { MinMaxCurve curve = new MinMaxCurve(); GetX(m_ParticleSystem, ref curve); return curve; }
                set { SetX(m_ParticleSystem, ref value); }
            }
            public MinMaxCurve y
            {
                get { MinMaxCurve curve = new MinMaxCurve(); GetY(m_ParticleSystem, ref curve); return curve; }
                set { SetY(m_ParticleSystem, ref value); }
            }
            public MinMaxCurve z
            {
                get { MinMaxCurve curve = new MinMaxCurve(); GetZ(m_ParticleSystem, ref curve); return curve; }
                set { SetZ(m_ParticleSystem, ref value); }
            }
            public bool worldSpace { get { return GetWorldSpace(m_ParticleSystem); } set { SetWorldSpace(m_ParticleSystem, value); } }
            public bool randomized { get { return GetRandomized(m_ParticleSystem); } set { SetRandomized(m_ParticleSystem, value); } }
        }

        public ForceOverLifetimeModule forceOverLifetime { get { return new ForceOverLifetimeModule(this); } }

        // The colour over lifetime, reached through the system.
        public partial struct ColorOverLifetimeModule
        {
            ParticleSystem m_ParticleSystem;

            internal ColorOverLifetimeModule(ParticleSystem system) { m_ParticleSystem = system; }

            public bool enabled { get { return GetEnabled(m_ParticleSystem); } set { SetEnabled(m_ParticleSystem, value); } }
            public MinMaxGradient color
            {
                get { MinMaxGradient value = new MinMaxGradient(); GetColor(m_ParticleSystem, ref value); return value; }
                set { SetColor(m_ParticleSystem, ref value); }
            }
        }

        public ColorOverLifetimeModule colorOverLifetime { get { return new ColorOverLifetimeModule(this); } }

        // The colour by speed, reached through the system.
        public partial struct ColorBySpeedModule
        {
            ParticleSystem m_ParticleSystem;

            internal ColorBySpeedModule(ParticleSystem system) { m_ParticleSystem = system; }

            public bool enabled { get { return GetEnabled(m_ParticleSystem); } set { SetEnabled(m_ParticleSystem, value); } }
            public MinMaxGradient color
            {
                get { MinMaxGradient value = new MinMaxGradient(); GetColor(m_ParticleSystem, ref value); return value; }
                set { SetColor(m_ParticleSystem, ref value); }
            }
            public Vector2 range
            {
                get { Vector2 v; INTERNAL_CALL_GetRange(m_ParticleSystem, out v); return v; }
                set { INTERNAL_CALL_SetRange(m_ParticleSystem, ref value); }
            }
        }

        public ColorBySpeedModule colorBySpeed { get { return new ColorBySpeedModule(this); } }

        // The size over lifetime, reached through the system.
        public partial struct SizeOverLifetimeModule
        {
            ParticleSystem m_ParticleSystem;

            internal SizeOverLifetimeModule(ParticleSystem system) { m_ParticleSystem = system; }

            public bool enabled { get { return GetEnabled(m_ParticleSystem); } set { SetEnabled(m_ParticleSystem, value); } }
            public MinMaxCurve size
            {
                get { MinMaxCurve value = new MinMaxCurve(); GetSize(m_ParticleSystem, ref value); return value; }
                set { SetSize(m_ParticleSystem, ref value); }
            }
        }

        public SizeOverLifetimeModule sizeOverLifetime { get { return new SizeOverLifetimeModule(this); } }

        // The size by speed, reached through the system.
        public partial struct SizeBySpeedModule
        {
            ParticleSystem m_ParticleSystem;

            internal SizeBySpeedModule(ParticleSystem system) { m_ParticleSystem = system; }

            public bool enabled { get { return GetEnabled(m_ParticleSystem); } set { SetEnabled(m_ParticleSystem, value); } }
            public MinMaxCurve size
            {
                get { MinMaxCurve value = new MinMaxCurve(); GetSize(m_ParticleSystem, ref value); return value; }
                set { SetSize(m_ParticleSystem, ref value); }
            }
            public Vector2 range
            {
                get { Vector2 v; INTERNAL_CALL_GetRange(m_ParticleSystem, out v); return v; }
                set { INTERNAL_CALL_SetRange(m_ParticleSystem, ref value); }
            }
        }

        public SizeBySpeedModule sizeBySpeed { get { return new SizeBySpeedModule(this); } }

        // The rotation over lifetime, reached through the system.
        public partial struct RotationOverLifetimeModule
        {
            ParticleSystem m_ParticleSystem;

            internal RotationOverLifetimeModule(ParticleSystem system) { m_ParticleSystem = system; }

            public bool enabled { get { return GetEnabled(m_ParticleSystem); } set { SetEnabled(m_ParticleSystem, value); } }
            public MinMaxCurve x
            {
                get { MinMaxCurve value = new MinMaxCurve(); GetX(m_ParticleSystem, ref value); return value; }
                set { SetX(m_ParticleSystem, ref value); }
            }
            public MinMaxCurve y
            {
                get { MinMaxCurve value = new MinMaxCurve(); GetY(m_ParticleSystem, ref value); return value; }
                set { SetY(m_ParticleSystem, ref value); }
            }
            public MinMaxCurve z
            {
                get { MinMaxCurve value = new MinMaxCurve(); GetZ(m_ParticleSystem, ref value); return value; }
                set { SetZ(m_ParticleSystem, ref value); }
            }
            public bool separateAxes { get { return GetSeparateAxes(m_ParticleSystem); } set { SetSeparateAxes(m_ParticleSystem, value); } }
        }

        public RotationOverLifetimeModule rotationOverLifetime { get { return new RotationOverLifetimeModule(this); } }

        // The rotation by speed, reached through the system.
        public partial struct RotationBySpeedModule
        {
            ParticleSystem m_ParticleSystem;

            internal RotationBySpeedModule(ParticleSystem system) { m_ParticleSystem = system; }

            public bool enabled { get { return GetEnabled(m_ParticleSystem); } set { SetEnabled(m_ParticleSystem, value); } }
            public MinMaxCurve x
            {
                get { MinMaxCurve value = new MinMaxCurve(); GetX(m_ParticleSystem, ref value); return value; }
                set { SetX(m_ParticleSystem, ref value); }
            }
            public MinMaxCurve y
            {
                get { MinMaxCurve value = new MinMaxCurve(); GetY(m_ParticleSystem, ref value); return value; }
                set { SetY(m_ParticleSystem, ref value); }
            }
            public MinMaxCurve z
            {
                get { MinMaxCurve value = new MinMaxCurve(); GetZ(m_ParticleSystem, ref value); return value; }
                set { SetZ(m_ParticleSystem, ref value); }
            }
            public bool separateAxes { get { return GetSeparateAxes(m_ParticleSystem); } set { SetSeparateAxes(m_ParticleSystem, value); } }
            public Vector2 range
            {
                get { Vector2 v; INTERNAL_CALL_GetRange(m_ParticleSystem, out v); return v; }
                set { INTERNAL_CALL_SetRange(m_ParticleSystem, ref value); }
            }
        }

        public RotationBySpeedModule rotationBySpeed { get { return new RotationBySpeedModule(this); } }

        // The external forces' share, reached through the system.
        public partial struct ExternalForcesModule
        {
            ParticleSystem m_ParticleSystem;

            internal ExternalForcesModule(ParticleSystem system) { m_ParticleSystem = system; }

            public bool enabled { get { return GetEnabled(m_ParticleSystem); } set { SetEnabled(m_ParticleSystem, value); } }
            public float multiplier { get { return GetMultiplier(m_ParticleSystem); } set { SetMultiplier(m_ParticleSystem, value); } }
        }

        public ExternalForcesModule externalForces { get { return new ExternalForcesModule(this); } }

        // The collision settings, reached through the system.
        public partial struct CollisionModule
        {
            ParticleSystem m_ParticleSystem;

            internal CollisionModule(ParticleSystem system) { m_ParticleSystem = system; }

            public bool enabled { get { return GetEnabled(m_ParticleSystem); } set { SetEnabled(m_ParticleSystem, value); } }
            public int type { get { return GetType(m_ParticleSystem); } set { SetType(m_ParticleSystem, value); } }
            public int mode { get { return GetMode(m_ParticleSystem); } set { SetMode(m_ParticleSystem, value); } }
            public MinMaxCurve dampen
            {
                get { MinMaxCurve value = new MinMaxCurve(); GetDampen(m_ParticleSystem, ref value); return value; }
                set { SetDampen(m_ParticleSystem, ref value); }
            }
            public MinMaxCurve bounce
            {
                get { MinMaxCurve value = new MinMaxCurve(); GetBounce(m_ParticleSystem, ref value); return value; }
                set { SetBounce(m_ParticleSystem, ref value); }
            }
            public MinMaxCurve lifetimeLoss
            {
                get { MinMaxCurve value = new MinMaxCurve(); GetEnergyLoss(m_ParticleSystem, ref value); return value; }
                set { SetEnergyLoss(m_ParticleSystem, ref value); }
            }
            public float minKillSpeed { get { return GetMinKillSpeed(m_ParticleSystem); } set { SetMinKillSpeed(m_ParticleSystem, value); } }
            public int collidesWith { get { return GetCollidesWith(m_ParticleSystem); } set { SetCollidesWith(m_ParticleSystem, value); } }
            public bool enableDynamicColliders { get { return GetEnableDynamicColliders(m_ParticleSystem); } set { SetEnableDynamicColliders(m_ParticleSystem, value); } }
            public bool enableInteriorCollisions { get { return GetEnableInteriorCollisions(m_ParticleSystem); } set { SetEnableInteriorCollisions(m_ParticleSystem, value); } }
            public int maxCollisionShapes { get { return GetMaxCollisionShapes(m_ParticleSystem); } set { SetMaxCollisionShapes(m_ParticleSystem, value); } }
            public int quality { get { return GetQuality(m_ParticleSystem); } set { SetQuality(m_ParticleSystem, value); } }
            public float voxelSize { get { return GetVoxelSize(m_ParticleSystem); } set { SetVoxelSize(m_ParticleSystem, value); } }
            public float radiusScale { get { return GetRadiusScale(m_ParticleSystem); } set { SetRadiusScale(m_ParticleSystem, value); } }
            public bool sendCollisionMessages { get { return GetUsesCollisionMessages(m_ParticleSystem); } set { SetUsesCollisionMessages(m_ParticleSystem, value); } }
            public void SetPlane(int index, Transform transform) { SetPlane(m_ParticleSystem, index, transform); }
            public Transform GetPlane(int index) { return GetPlane(m_ParticleSystem, index); }
            public int maxPlaneCount { get { return GetMaxPlaneCount(m_ParticleSystem); } }
        }

        public CollisionModule collision { get { return new CollisionModule(this); } }

        // The sub-emitters, reached through the system.
        public partial struct SubEmittersModule
        {
            ParticleSystem m_ParticleSystem;

            internal SubEmittersModule(ParticleSystem system) { m_ParticleSystem = system; }

            public bool enabled { get { return GetEnabled(m_ParticleSystem); } set { SetEnabled(m_ParticleSystem, value); } }
            public ParticleSystem birth0 { get { return GetBirth(m_ParticleSystem, 0); } set { SetBirth(m_ParticleSystem, 0, value); } }
            public ParticleSystem birth1 { get { return GetBirth(m_ParticleSystem, 1); } set { SetBirth(m_ParticleSystem, 1, value); } }
            public ParticleSystem collision0 { get { return GetCollision(m_ParticleSystem, 0); } set { SetCollision(m_ParticleSystem, 0, value); } }
            public ParticleSystem collision1 { get { return GetCollision(m_ParticleSystem, 1); } set { SetCollision(m_ParticleSystem, 1, value); } }
            public ParticleSystem death0 { get { return GetDeath(m_ParticleSystem, 0); } set { SetDeath(m_ParticleSystem, 0, value); } }
            public ParticleSystem death1 { get { return GetDeath(m_ParticleSystem, 1); } set { SetDeath(m_ParticleSystem, 1, value); } }
        }

        public SubEmittersModule subEmitters { get { return new SubEmittersModule(this); } }

        // The texture sheet animation, reached through the system.
        public partial struct TextureSheetAnimationModule
        {
            ParticleSystem m_ParticleSystem;

            internal TextureSheetAnimationModule(ParticleSystem system) { m_ParticleSystem = system; }

            public bool enabled { get { return GetEnabled(m_ParticleSystem); } set { SetEnabled(m_ParticleSystem, value); } }
            public int numTilesX { get { return GetNumTilesX(m_ParticleSystem); } set { SetNumTilesX(m_ParticleSystem, value); } }
            public int numTilesY { get { return GetNumTilesY(m_ParticleSystem); } set { SetNumTilesY(m_ParticleSystem, value); } }
            public int animation { get { return GetAnimationType(m_ParticleSystem); } set { SetAnimationType(m_ParticleSystem, value); } }
            public bool useRandomRow { get { return GetUseRandomRow(m_ParticleSystem); } set { SetUseRandomRow(m_ParticleSystem, value); } }
            public MinMaxCurve frameOverTime
            {
                get { MinMaxCurve value = new MinMaxCurve(); GetFrameOverTime(m_ParticleSystem, ref value); return value; }
                set { SetFrameOverTime(m_ParticleSystem, ref value); }
            }
            public int cycleCount { get { return GetCycleCount(m_ParticleSystem); } set { SetCycleCount(m_ParticleSystem, value); } }
            public int rowIndex { get { return GetRowIndex(m_ParticleSystem); } set { SetRowIndex(m_ParticleSystem, value); } }
        }

        public TextureSheetAnimationModule textureSheetAnimation { get { return new TextureSheetAnimationModule(this); } }

        public Color startColor { get { Color c; INTERNAL_get_startColor(out c); return c; } set { INTERNAL_set_startColor(ref value); } }
        public Vector3 startRotation3D { get { Vector3 v; INTERNAL_get_startRotation3D(out v); return v; } set { INTERNAL_set_startRotation3D(ref value); } }

        public void SetParticles(Particle[] particles) { SetParticles(particles, -1); }
        public void Simulate(float t, bool restart) { Internal_Simulate(t, restart); }
        public void Simulate(float t) { Internal_Simulate(t, true); }
        public void Play() { Internal_Play(); }
        public void Stop() { Internal_Stop(); }
        public void Pause() { Internal_Pause(); }
        public void Clear() { Internal_Clear(); }
        public bool IsAlive() { return Internal_IsAlive(); }
        public void Emit(int count) { INTERNAL_CALL_Emit(this, count); }
        public void Emit(Particle particle) { Internal_EmitOld(ref particle); }
        public void Emit(EmitParams emitParams, int count) { Internal_Emit(ref emitParams, count); }
    }

    // One particle collision as scripts read it: 40 bytes.
    [StructLayout(LayoutKind.Sequential)]
    public partial struct ParticleCollisionEvent
    {
        Vector3 m_Intersection;
        Vector3 m_Normal;
        Vector3 m_Velocity;
        int m_ColliderInstanceID;

        public Vector3 intersection { get { return m_Intersection; } }
        public Vector3 normal { get { return m_Normal; } }
        public Vector3 velocity { get { return m_Velocity; } }
        public Component collider { get { return InstanceIDToColliderComponent(m_ColliderInstanceID); } }
    }

    internal sealed partial class ParticleSystemExtensionsImpl
    {
    }

    public static class ParticlePhysicsExtensions
    {
        public static int GetSafeCollisionEventSize(this ParticleSystem ps)
        {
            return ParticleSystemExtensionsImpl.GetSafeCollisionEventSize(ps);
        }
        public static int GetCollisionEvents(this ParticleSystem ps, GameObject go, ParticleCollisionEvent[] collisionEvents)
        {
            return ParticleSystemExtensionsImpl.GetCollisionEvents(ps, go, collisionEvents);
        }
    }

    public sealed partial class ParticleSystemRenderer : Renderer
    {
        public Vector3 pivot { get { Vector3 v; INTERNAL_get_pivot(out v); return v; } set { INTERNAL_set_pivot(ref value); } }
    }
}
