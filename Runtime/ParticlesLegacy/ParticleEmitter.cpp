/*
 * Keeps the particles of one game object and drives their work each frame.
 * UpdateAllParticleSystems walks a shared list of active emitters, and each one refreshes
 * m_PrivateInfo from its settings, lets TimedEmit add particles, then passes the same array and
 * info on to the other particle components. Emit grows the array and leaves the shape of the new
 * records to the subclass's SetupParticles. m_EmitterPos and m_PreviousEmitterPos carry the
 * emitter's movement from frame to frame, so activation, SetEmit(true) and the first emission set
 * both to the same point.
 */
#include "Runtime/ParticlesLegacy/ParticleEmitter.h"

#include <algorithm>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ParticlesLegacy/ParticleAnimator.h"
#include "Runtime/ParticlesLegacy/ParticleRenderer.h"
#include "Runtime/ParticlesLegacy/WorldParticleCollider.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"

// Shared by the emitters: each TimedEmit call draws one value, so what an emitter gets depends on
// its place in the update order.
Rand gEmitterRand(5);

namespace
{
const TransferMetaFlags kEnabledFlags = (TransferMetaFlags)1;
const TransferMetaFlags kSettingFlags = (TransferMetaFlags)2048;
const float kEmitterPi = 3.1415927f;
const float kEmitterMaxEnergy = 1e20f;

/// Degrees (per second) to radians as the engine has always converted them.
float EmitterDegreesToRadians(float degrees)
{
    // 90 degrees gives (0.25 + 0.25) * pi, a quarter turn.
    return (degrees / 360.0f + degrees / 360.0f) * kEmitterPi;
}

/// A colour channel in 0..1 to a byte: below 0 (or not a number) 0, above 1 255.
uint8_t EmitterChannelToByte(float channel)
{
    if (!(channel > 0.0f))
        return 0;
    if (channel > 1.0f)
        return 255;
    return (uint8_t)(channel * 255.0f + 0.5f);
}

/// A particle budget as a count: not positive (or not a number) gives 0.
int EmitterBudgetToCount(float budget)
{
    // The conversion to int needs a value that fits, so TimedEmit caps the budget at
    // kMaxParticleCount before calling this.
    return budget > 0.0f ? (int)budget : 0;
}

float ClampEmitterEnergy(float energy)
{
    // The upper bound turns an infinite life into a finite one, so energy / startEnergy stays a
    // number.
    return std::min(std::max(energy, 0.0f), kEmitterMaxEnergy);
}
}

ParticleEmitter::EmitterList& ParticleEmitter::GetActiveEmitters()
{
    // A local static is built on the first call, so the list exists whichever static initialiser
    // asks for it first.
    static EmitterList gActiveEmitters;
    return gActiveEmitters;
}

void ResetRandSeedForEmitter()
{
    gEmitterRand.SetSeed(5);
}

// The node carries this as its data but joins no list yet; AwakeFromLoad does that once the game
// object is known. m_FirstFrame makes the first Emit take the real position instead of the zeros
// set here.
ParticleEmitter::ParticleEmitter(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Enabled(true), m_Emit(true), m_MinSize(0.1f), m_MaxSize(0.1f), m_MinEnergy(3.0f),
      m_MaxEnergy(3.0f), m_MinEmission(50.0f), m_MaxEmission(50.0f), m_WorldVelocity(0.0f, 0.0f, 0.0f),
      m_LocalVelocity(0.0f, 0.0f, 0.0f), m_RndVelocity(0.0f, 0.0f, 0.0f), m_EmitterVelocityScale(0.05f),
      m_TangentVelocity(0.0f, 0.0f, 0.0f), m_AngularVelocity(0.0f), m_RndAngularVelocity(0.0f), m_RndRotation(false),
      m_UseWorldSpace(true), m_OneShot(false), m_EmitterPos(0.0f, 0.0f, 0.0f), m_PreviousEmitterPos(0.0f, 0.0f, 0.0f),
      m_EmissionFrac(0.0f), m_FirstFrame(true), m_EmittersListNode(this)
{
}

ParticleEmitter::~ParticleEmitter()
{
    // The object model deactivates components before destroying them; an
    // emitter destroyed some other way must not stay listed either.
    m_EmittersListNode.RemoveFromList();
}

void ParticleEmitter::InitializeClass()
{
    // Registered and unregistered with the same function pointer, so the two calls must stay a
    // pair.
    GlobalCallbacks::Get().didLoadScene.Register(&ResetRandSeedForEmitter);
}

void ParticleEmitter::CleanupClass()
{
    GlobalCallbacks::Get().didLoadScene.Unregister(&ResetRandSeedForEmitter);
}

void ParticleEmitter::UpdateAllParticleSystems()
{
    const float dt = GetTimeManager().GetDeltaTime();
    // Written as a negated comparison so that a NaN delta is refused as well as a paused or tiny
    // one.
    if (!(dt >= 0.0001f))
        return;
    EmitterList& list = GetActiveEmitters();
    EmitterList::iterator it = list.begin();
    while (it != list.end())
    {
        ParticleEmitter& emitter = *it->GetData();
        // The next member is taken first: the current one may leave the list
        // during its own update. Messages sent during the update can destroy
        // other objects too, so the next one is found again by its ID.
        EmitterList::iterator next = it;
        ++next;
        // 0 stands for "no next emitter" and ends the walk after this update, even if the update
        // appends a new one to the list.
        const int nextID = next != list.end() ? next->GetData()->GetInstanceID() : 0;
        emitter.UpdateParticleSystem(dt);
        if (nextID == 0)
            break;
        // The saved link is only followed while its emitter is alive and listed.
        if (Object::IDToPointer(nextID) != static_cast<Object*>(next->GetData()) || !next->GetData()->IsInActiveList())
            break;
        it = next;
    }
}

void ParticleEmitter::UpdateParticleSystem(float deltaTime)
{
    Orvel::GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
    {
        // Leaves the list here, which is why the walk above looks up its next link before this
        // call.
        UpdateManagerState(false);
        return;
    }
    // A disabled emitter stays listed but its particles freeze: neither emission nor the animator,
    // collider or renderer step runs.
    if (!m_Enabled)
        return;

    // Set before emission and the later steps because those receive this info; the renderer pads
    // its bounds by maxParticleSize.
    m_PrivateInfo.maxEmitterParticleSize = m_MaxSize;
    m_PrivateInfo.maxParticleSize = m_MaxSize;
    m_PrivateInfo.maxEnergy = ClampEmitterEnergy(m_MaxEnergy);
    m_PrivateInfo.useWorldSpace = m_UseWorldSpace;
    if (m_Emit)
        m_PrivateInfo.hadEverEmitOn = true;
    m_PrivateInfo.isEmitOn = m_Emit;

    ParticleAnimator* animator = static_cast<ParticleAnimator*>(go->QueryComponentImplementation(ClassTraits_ParticleAnimator::kClassID));
    if (m_Emit)
    {
        // A one-shot emitter refills as soon as its array is empty. Without this test it would
        // start a new batch in the very frame in which the animator is due to destroy the game
        // object, and the object would never go away.
        const bool spentOneShot = m_OneShot && animator != nullptr && m_Particles.empty() &&
                                  animator->WillAutoDestructIfNoParticles(m_PrivateInfo);
        if (!spentOneShot)
            TimedEmit(deltaTime);
    }
    // Runs after emission, so particles born in this frame are aged and moved in it too;
    // InitParticleEnergy allows for that.
    if (animator != nullptr)
        animator->UpdateAnimator(m_Particles, m_PrivateInfo, deltaTime);
    if (WorldParticleCollider* collider = static_cast<WorldParticleCollider*>(
            go->QueryComponentImplementation(ClassTraits_WorldParticleCollider::kClassID)))
        collider->UpdateParticleCollider(m_Particles, m_PrivateInfo, deltaTime);
    // The collider's messages run scripts, which may have deactivated the game object.
    if (GetGameObjectPtr() != go || !go->IsActive())
        return;
    if (ParticleRenderer* renderer =
            static_cast<ParticleRenderer*>(go->QueryComponentImplementation(ClassTraits_ParticleRenderer::kClassID)))
        renderer->UpdateParticleRenderer();
}

// Works out a budget, reserves it, draws a rate and turns that into a whole number of particles.
// For a one-shot emitter the emission settings are a batch size, otherwise particles per second.
void ParticleEmitter::TimedEmit(float deltaTime)
{
    const float cap = (float)kMaxParticleCount;
    // The steady case is the highest rate times the longest life, with a fraction rounded up: 0.5
    // a second living 3 seconds gives 1.5, so 2. The one-shot case rounds to the nearest.
    const int budget = m_OneShot ? EmitterBudgetToCount(std::min(m_MaxEmission, cap) + 0.5f)
                                 : EmitterBudgetToCount(std::min(m_MaxEmission * m_MaxEnergy, cap) + 0.99999994f);
    // Must come before room is computed below, because the capacity is what limits the count.
    if (budget > 0)
        m_Particles.reserve((size_t)budget);

    // Drawn even when nothing is emitted, one value a call. RandomBetween weights its first
    // argument by r, so r near 1 gives the minimum rate and r near 0 the maximum.
    const float r = gEmitterRand.GetFloat();
    // The budget bounds the rate too: 51 a second with lives of 0.5 seconds gives a budget of 26,
    // hence at most 26 a second.
    float rate = std::min((float)budget, RandomBetween(m_MinEmission, m_MaxEmission, r));
    // A negative rate (from negative settings) emits nothing and carries nothing.
    if (!(rate > 0.0f))
        rate = 0.0f;

    unsigned int count = 0;
    if (m_OneShot)
    {
        if (m_Particles.empty())
            count = (unsigned int)(rate + 0.5f);
    }
    else
    {
        // The fraction left over is carried on. At 40 a second and a delta of 0.0625 the sum is
        // 2.5: 2 particles now and 0.5 kept, then 3.0 and 3 particles in the next frame.
        float a = rate * deltaTime + m_EmissionFrac;
        if (!(a > 0.0f))
            a = 0.0f;
        // Capped before the cast, since converting a float beyond the integer's range is
        // undefined.
        a = std::min(a, (float)(kMaxParticleCount + 1));
        count = (unsigned int)a;
        // Taken before the count is cut to the free room, so particles that do not fit are
        // dropped, not owed to a later frame.
        m_EmissionFrac = a - (float)count;
    }
    const size_t room = m_Particles.capacity() - m_Particles.size();
    count = (unsigned int)std::min<size_t>(count, room);

    if (m_UseWorldSpace)
    {
        // Shifted on each call, even with a count of 0, so the difference of the two positions
        // spans one frame and matches the delta time used with it.
        m_PreviousEmitterPos = m_EmitterPos;
        m_EmitterPos = EmitterPositionForSpace();
    }
    else
    {
        // Particles in local space already move with the transform, so the emitter counts as
        // standing still.
        m_PreviousEmitterPos = m_EmitterPos = Vector3f(0.0f, 0.0f, 0.0f);
    }
    if (count > 0)
        Emit(count, CalcInvDeltaTime(deltaTime));
}

void ParticleEmitter::Emit(unsigned int count, float invDeltaTime)
{
    if (count == 0)
        return;
    // Makes the first batch start with no emitter movement; the distance from the origin would
    // otherwise turn into velocity.
    if (m_FirstFrame)
    {
        m_PreviousEmitterPos = m_EmitterPos = EmitterPositionForSpace();
        m_FirstFrame = false;
    }
    const unsigned int oldCount = (unsigned int)m_Particles.size();
    const unsigned int newCount = std::min(oldCount + count, (unsigned int)kMaxParticleCount);
    if (newCount <= oldCount)
        return;
    // The new records are zeroed first, then SetupParticles fills them from oldCount on; the older
    // particles keep their places.
    m_Particles.resize(newCount, ZeroParticle());

    Vector3f velocityOffset;
    Matrix3x3f localRotation;
    CalcOffsets(&velocityOffset, &localRotation, invDeltaTime);
    SetupParticles(m_Particles, velocityOffset, localRotation, (int)oldCount);
}

void ParticleEmitter::Emit(const Vector3f& position, const Vector3f& velocity, float size, float energy,
                           const ColorRGBA32& color, float rotation, float angularVelocity)
{
    // A full array drops the particle without an error.
    if (m_Particles.size() >= (size_t)kMaxParticleCount)
        return;
    Particle p = ZeroParticle();
    p.position = position;
    p.velocity = velocity;
    p.size = size;
    p.energy = energy;
    p.startEnergy = energy;
    p.color = color;
    p.rotation = EmitterDegreesToRadians(rotation);
    p.angularVelocity = EmitterDegreesToRadians(angularVelocity);
    m_Particles.push_back(p);
    // This path skips SetupParticles, so it has to grow the bounds itself.
    m_PrivateInfo.aabb.Encapsulate(position);
    UpdateManagerState(GetGameObjectPtr() != nullptr && GetGameObject().IsActive());
}

void ParticleEmitter::CalcOffsets(Vector3f* velocityOffset, Matrix3x3f* localRotation, float invDeltaTime)
{
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponentTransform() : nullptr;
    if (!m_UseWorldSpace)
    {
        // Local-space particles get the transform's rotation when drawn, so none is applied here;
        // the world velocity is turned into local space instead.
        localRotation->SetIdentity();
        *velocityOffset =
            m_LocalVelocity + (transform != nullptr ? transform->InverseTransformDirection(m_WorldVelocity) : m_WorldVelocity);
        return;
    }
    if (transform != nullptr)
    {
        // Reads the position again, so an Emit call made between updates counts the movement since
        // the last one. Moving 1 unit in 0.02 seconds with a scale of 0.05 adds 1 * 50 * 0.05 =
        // 2.5 units per second.
        m_EmitterPos = transform->GetPosition();
        QuaternionToMatrix(transform->GetRotation(), *localRotation);
    }
    else
    {
        localRotation->SetIdentity();
    }
    *velocityOffset = localRotation->MultiplyVector3(m_LocalVelocity) + m_WorldVelocity +
                      (m_EmitterPos - m_PreviousEmitterPos) * invDeltaTime * m_EmitterVelocityScale;
}

void ParticleEmitter::InitParticleEnergy(Rand& rand, Particle& particle, float deltaTime)
{
    const float r = rand.GetFloat();
    particle.startEnergy = ClampEmitterEnergy(RandomBetween(m_MinEnergy, m_MaxEnergy, r));
    // The delta is added ahead because the animator ages the new particle in this same update.
    // Energy can thus exceed startEnergy, and the renderer clamps that ratio.
    particle.energy = (deltaTime + particle.startEnergy) + 0.001f;
}

void ParticleEmitter::ReadParticles(SimpleParticle* out, int first, int count) const
{
    // Summed in 64 bits, so a large first plus count cannot wrap round and pass the test.
    if (first < 0 || (long long)first + (long long)count > (long long)m_Particles.size())
    {
        ErrorStringObject("Reading out of bounds particles", GetInstanceID());
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        const Particle& p = m_Particles[(size_t)(first + i)];
        SimpleParticle& s = out[i];
        s.position = p.position;
        s.velocity = p.velocity;
        s.size = p.size;
        s.rotation = p.rotation * 0.5f / kEmitterPi * 360.0f;
        s.angularVelocity = p.angularVelocity * 0.5f / kEmitterPi * 360.0f;
        s.energy = p.energy;
        s.startEnergy = p.startEnergy;
        s.color = ColorRGBAf(p.color.r / 255.0f, p.color.g / 255.0f, p.color.b / 255.0f, p.color.a / 255.0f);
    }
}

// Converts and packs in one pass: j moves on only after a living particle, so the next record
// overwrites a dead one. Energies 3, 0, 2 leave two particles, with 3 and 2.
void ParticleEmitter::WriteParticles(const SimpleParticle* in, int count)
{
    if (count > kMaxParticleCount)
    {
        ErrorStringObject(Format("You are assigning more than %d particles", kMaxParticleCount), GetInstanceID());
        count = kMaxParticleCount;
    }
    if (count < 0 || in == nullptr)
        count = 0;
    m_PrivateInfo.aabb.Init();
    m_Particles.resize((size_t)count, ZeroParticle());
    size_t j = 0;
    for (int i = 0; i < count; ++i)
    {
        const SimpleParticle& s = in[i];
        Particle& p = m_Particles[j];
        p.position = s.position;
        p.velocity = s.velocity;
        p.size = s.size;
        p.rotation = EmitterDegreesToRadians(s.rotation);
        p.angularVelocity = EmitterDegreesToRadians(s.angularVelocity);
        p.energy = s.energy;
        // Raised to at least the energy, so the share of life left starts no higher than 1.
        p.startEnergy = std::max(s.energy, s.startEnergy);
        p.color = ColorRGBA32(EmitterChannelToByte(s.color.r), EmitterChannelToByte(s.color.g),
                              EmitterChannelToByte(s.color.b), EmitterChannelToByte(s.color.a));
        m_PrivateInfo.aabb.Encapsulate(s.position);
        if (p.energy > 0.0f)
            ++j;
    }
    m_Particles.resize(j);
}

void ParticleEmitter::ClearParticles()
{
    m_Particles.clear();
    UpdateManagerState(GetGameObjectPtr() != nullptr && GetGameObject().IsActive());
}

void ParticleEmitter::SetEmit(bool emit)
{
    if (m_Emit == emit)
        return;
    m_Emit = emit;
    // Switching off stops new particles but leaves the living ones updating, so the list state
    // follows the game object and not the flag.
    UpdateManagerState(GetGameObjectPtr() != nullptr && GetGameObject().IsActive());
    if (emit)
        ResetEmitterPos();
}

Vector3f ParticleEmitter::EmitterPositionForSpace() const
{
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponentTransform() : nullptr;
    if (m_UseWorldSpace && transform != nullptr)
        return transform->GetPosition();
    return Vector3f(0.0f, 0.0f, 0.0f);
}

void ParticleEmitter::ResetEmitterPos()
{
    // With both positions equal, a move made while not emitting gives no velocity to the next
    // particles.
    m_PreviousEmitterPos = m_EmitterPos = EmitterPositionForSpace();
}

void ParticleEmitter::UpdateManagerState(bool active)
{
    // Returning when nothing changes keeps the emitter's place in the list and prevents a second
    // insertion.
    if (m_EmittersListNode.IsInList() == active)
        return;
    if (active)
        GetActiveEmitters().push_back(m_EmittersListNode);
    else
        m_EmittersListNode.RemoveFromList();
}

void ParticleEmitter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    const bool active = GetGameObjectPtr() != nullptr && GetGameObject().IsActive();
    if (active)
        ResetEmitterPos();
    // An empty array is what lets TimedEmit release a one-shot batch, so clearing it here makes
    // the batch play again.
    if (m_OneShot)
        m_Particles.clear();
    UpdateManagerState(active);
}

void ParticleEmitter::Deactivate(Orvel::DeactivateOperation operation)
{
    // The particles themselves are kept; just the record of having emitted starts afresh for the
    // next activation.
    m_PrivateInfo.hadEverEmitOn = false;
    UpdateManagerState(false);
    Super::Deactivate(operation);
}

template<class TransferFunction>
void ParticleEmitter::Transfer(TransferFunction& transfer)
{
    // The strings and their order are the stored format, including the one that reads like a
    // label; changing either breaks existing data.
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Enabled, "m_Enabled", kEnabledFlags);
    transfer.Transfer(m_Emit, "m_Emit", kSettingFlags);
    // Pads after the two bools, so the floats that follow start on an aligned offset.
    transfer.Align();
    transfer.Transfer(m_MinSize, "minSize", kSettingFlags);
    transfer.Transfer(m_MaxSize, "maxSize", kSettingFlags);
    transfer.Transfer(m_MinEnergy, "minEnergy", kSettingFlags);
    transfer.Transfer(m_MaxEnergy, "maxEnergy", kSettingFlags);
    transfer.Transfer(m_MinEmission, "minEmission", kSettingFlags);
    transfer.Transfer(m_MaxEmission, "maxEmission", kSettingFlags);
    transfer.Transfer(m_WorldVelocity, "worldVelocity", kSettingFlags);
    transfer.Transfer(m_LocalVelocity, "localVelocity", kSettingFlags);
    transfer.Transfer(m_RndVelocity, "rndVelocity", kSettingFlags);
    transfer.Transfer(m_EmitterVelocityScale, "emitterVelocityScale");
    // Version 1 stored the emitter velocity share 40 times larger.
    if (transfer.IsOldVersion(1))
        m_EmitterVelocityScale /= 40.0f;
    transfer.Transfer(m_TangentVelocity, "tangentVelocity");
    transfer.Transfer(m_AngularVelocity, "angularVelocity", kSettingFlags);
    transfer.Transfer(m_RndAngularVelocity, "rndAngularVelocity", kSettingFlags);
    transfer.Transfer(m_RndRotation, "rndRotation", kSettingFlags);
    transfer.Transfer(m_UseWorldSpace, "Simulate in Worldspace?");
    transfer.Transfer(m_OneShot, "m_OneShot");
}

IMPLEMENT_OBJECT_CLASS(ParticleEmitter, ParticleEmitter)
IMPLEMENT_OBJECT_SERIALIZE(ParticleEmitter)
