#pragma once

#include "Runtime/Physics2D/solver/b2Shape.h"

class b2Fixture;
class b2World;
struct b2FixtureDef;
struct b2JointLink;
struct b2ContactLink;

enum b2BodyType
{
    b2_staticBody = 0,
    b2_kinematicBody = 1,
    b2_dynamicBody = 2
};

/// Everything a body is made from; callers fill it completely.
struct b2BodyDef
{
    b2BodyType type = b2_staticBody;
    b2Vec2 position;
    float angle = 0.0f;
    b2Vec2 linearVelocity;
    float angularVelocity = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    bool allowSleep = true;
    bool awake = true;
    bool fixedRotation = false;
    bool bullet = false;
    bool active = true;
    void* userData = nullptr;
    float gravityScale = 1.0f;
};

/// The mass settings of the component that owns a dynamic body, as
/// b2Body::ResetMassData reads and writes them. The rigid-body component
/// implements it; the 2D module maps a body's user data to it through
/// b2SetBodyMassSettingsHook.
class b2BodyMassSettings
{
public:
    virtual ~b2BodyMassSettings() {}
    virtual bool GetUseAutoMass() const = 0;
    /// The component's mass (m_Mass).
    virtual float GetMass() const = 0;
    /// Writes the clamped automatic mass back into the component's m_Mass.
    virtual void SetAutoMassResult(float mass) = 0;
    virtual bool HasExplicitInertia() const = 0;
    virtual float GetExplicitInertia() const = 0;
    virtual bool HasExplicitCenterOfMass() const = 0;
    virtual b2Vec2 GetExplicitCenterOfMass() const = 0;
    /// Rebuilds the component's position constraints (destroyOnly false re-creates them).
    virtual void UpdateConstraints(bool destroyOnly) = 0;
};

/// Maps a body's user data (never null) to its component's mass settings.
typedef b2BodyMassSettings* (*b2BodyMassSettingsHook)(void* userData);
/// Installs the hook (null removes it); returns the previous one.
b2BodyMassSettingsHook b2SetBodyMassSettingsHook(b2BodyMassSettingsHook hook);

/// A rigid body of the world. Made and destroyed only through b2World.
class b2Body
{
public:
    enum
    {
        islandFlag = 0x0001,
        awakeFlag = 0x0002,
        autoSleepFlag = 0x0004,
        bulletFlag = 0x0008,
        fixedRotationFlag = 0x0010,
        activeFlag = 0x0020
    };

    b2Body(const b2BodyDef* bd, b2World* world);
    ~b2Body();

    b2Body(const b2Body&) = delete;
    b2Body& operator=(const b2Body&) = delete;

    /// A fixture with a clone of def's shape; null while the world is locked.
    b2Fixture* CreateFixture(const b2FixtureDef* def, bool resetMass);
    /// A fixture of shape and density with the default material and filter.
    b2Fixture* CreateFixture(const b2Shape* shape, float density);
    void DestroyFixture(b2Fixture* fixture, bool resetMass);

    /// Moves the body without waking it; contacts follow at the next step.
    void SetTransform(const b2Vec2& position, float angle);
    void SetType(b2BodyType type);
    void SetActive(bool flag);
    void SetFixedRotation(bool flag);
    void SetMassData(const b2MassData* data);
    /// Recomputes the mass from the fixtures and applies the component's settings.
    void ResetMassData();
    /// Moves the proxies from the start-of-step transform to the current one.
    void SynchronizeFixtures();
    /// False for two static bodies or a non-colliding joint between them.
    bool ShouldCollide(const b2Body* other) const;
    /// Writes the body and its fixtures as replayable source text.
    void Dump();

    // Inline rules shared by the solver and the components.
    void SetAwake(bool flag)
    {
        if (flag)
        {
            if ((flags & awakeFlag) == 0)
            {
                flags |= awakeFlag;
                sleepTime = 0.0f;
            }
        }
        else
        {
            flags &= ~awakeFlag;
            sleepTime = 0.0f;
            linearVelocity.SetZero();
            angularVelocity = 0.0f;
            force.SetZero();
            torque = 0.0f;
        }
    }
    bool IsAwake() const { return (flags & awakeFlag) != 0; }
    bool IsActive() const { return (flags & activeFlag) != 0; }
    bool IsBullet() const { return (flags & bulletFlag) != 0; }
    bool IsFixedRotation() const { return (flags & fixedRotationFlag) != 0; }
    bool IsSleepingAllowed() const { return (flags & autoSleepFlag) != 0; }
    void SetBullet(bool flag)
    {
        if (flag)
            flags |= bulletFlag;
        else
            flags &= ~bulletFlag;
    }
    void SetSleepingAllowed(bool flag)
    {
        if (flag)
            flags |= autoSleepFlag;
        else
        {
            flags &= ~autoSleepFlag;
            SetAwake(true);
        }
    }

    void SetLinearVelocity(const b2Vec2& v)
    {
        if (type == b2_staticBody)
            return;
        if (b2Dot(v, v) > 0.0f)
            SetAwake(true);
        linearVelocity = v;
    }
    void SetAngularVelocity(float w)
    {
        if (type == b2_staticBody)
            return;
        if (w * w > 0.0f)
            SetAwake(true);
        angularVelocity = w;
    }
    void ApplyForce(const b2Vec2& f, const b2Vec2& point)
    {
        if (type != b2_dynamicBody)
            return;
        SetAwake(true);
        if (IsAwake())
        {
            force += f;
            torque += b2Cross(point - sweep.c, f);
        }
    }
    void ApplyForceToCenter(const b2Vec2& f)
    {
        if (type != b2_dynamicBody)
            return;
        SetAwake(true);
        if (IsAwake())
            force += f;
    }
    void ApplyTorque(float t)
    {
        if (type != b2_dynamicBody)
            return;
        SetAwake(true);
        if (IsAwake())
            torque += t;
    }
    void ApplyLinearImpulse(const b2Vec2& impulse, const b2Vec2& point)
    {
        if (type != b2_dynamicBody)
            return;
        SetAwake(true);
        if (IsAwake())
        {
            linearVelocity += invMass * impulse;
            angularVelocity += invI * b2Cross(point - sweep.c, impulse);
        }
    }
    void ApplyAngularImpulse(float impulse)
    {
        if (type != b2_dynamicBody)
            return;
        SetAwake(true);
        if (IsAwake())
            angularVelocity += invI * impulse;
    }

    b2BodyType GetType() const { return type; }
    const b2Transform& GetTransform() const { return xf; }
    const b2Vec2& GetPosition() const { return xf.p; }
    float GetAngle() const { return sweep.a; }
    const b2Vec2& GetWorldCenter() const { return sweep.c; }
    const b2Vec2& GetLocalCenter() const { return sweep.localCenter; }
    const b2Vec2& GetLinearVelocity() const { return linearVelocity; }
    float GetAngularVelocity() const { return angularVelocity; }
    float GetMass() const { return mass; }
    /// Rotational inertia about the body origin.
    float GetInertia() const { return I + mass * b2Dot(sweep.localCenter, sweep.localCenter); }
    b2Vec2 GetWorldPoint(const b2Vec2& localPoint) const { return b2Mul(xf, localPoint); }
    b2Vec2 GetWorldVector(const b2Vec2& localVector) const { return b2Mul(xf.q, localVector); }
    b2Vec2 GetLocalPoint(const b2Vec2& worldPoint) const { return b2MulT(xf, worldPoint); }
    b2Vec2 GetLocalVector(const b2Vec2& worldVector) const { return b2MulT(xf.q, worldVector); }
    b2Vec2 GetLinearVelocityFromWorldPoint(const b2Vec2& worldPoint) const
    {
        return linearVelocity + b2Cross(angularVelocity, worldPoint - sweep.c);
    }
    b2Fixture* GetFixtureList() { return fixtureList; }
    b2JointLink* GetJointList() { return jointList; }
    b2ContactLink* GetContactList() { return contactList; }
    b2Body* GetNext() { return next; }
    void* GetUserData() const { return userData; }
    b2World* GetWorld() { return world; }

    /// The transform rebuilt from the sweep's end.
    void SynchronizeTransform()
    {
        xf.q.Set(sweep.a);
        xf.p = sweep.c - b2Mul(xf.q, sweep.localCenter);
    }
    /// Moves the body to the fraction alpha of its step (continuous collision).
    void Advance(float alpha)
    {
        sweep.Advance(alpha);
        sweep.c = sweep.c0;
        sweep.a = sweep.a0;
        SynchronizeTransform();
    }

    b2BodyType type;
    uint16 flags;
    int32 islandIndex;
    b2Transform xf;
    b2Sweep sweep;
    b2Vec2 linearVelocity;
    float angularVelocity;
    b2Vec2 force;
    float torque;
    b2World* world;
    b2Body* prev;
    b2Body* next;
    b2Fixture* fixtureList;
    int32 fixtureCount;
    b2JointLink* jointList;
    b2ContactLink* contactList;
    float mass, invMass;
    float I, invI;
    float linearDamping;
    float angularDamping;
    float gravityScale;
    float sleepTime;
    void* userData;
};
