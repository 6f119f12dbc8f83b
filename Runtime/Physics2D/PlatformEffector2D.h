#pragma once

// The platform effector (class 251): one-way platforms. A contact whose normal
// does not come from within an arc around the platform's up direction is
// disabled for its whole life, so the other body passes through; friction and
// bounce can be removed on the platform's sides. Each contact is judged once,
// when it begins.

#include "Runtime/Physics2D/Effector2D.h"

class PlatformEffector2D : public Effector2D
{
    DECLARE_OBJECT_CLASS(PlatformEffector2D, Effector2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    PlatformEffector2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~PlatformEffector2D() override;

    /// Registers the former names of the one-way and side settings.
    static void InitializeClass();
    static void CleanupClass() {}

    void Reset() override;
    void CheckConsistency() override;

    void BeginContactCallback(EffectorContact& contact) override { CalculateContactState(contact); }
    void PreSolveContactCallback(EffectorContact&) override {}
    void ContactUpdateCallback(float) override {}
    bool UseContactUpdate() const override { return false; }
    bool DesignedForTrigger() const override { return false; }
    bool DesignedForNonTrigger() const override { return true; }
    /// Destroys the listed contacts so that they begin again, then re-filters.
    void RecalculateContacts() override;

    /// Decides a beginning contact: lifetime-disabled, side (friction and bounce) or ordinary.
    void CalculateContactState(EffectorContact& contact);
    /// Disables the contact when another contact of the same body with this platform passes through.
    void GroupOneWayContact(EffectorContact& contact);

    bool GetUseOneWay() const { return m_UseOneWay; }
    void SetUseOneWay(bool use);
    bool GetUseOneWayGrouping() const { return m_UseOneWayGrouping; }
    void SetUseOneWayGrouping(bool use);
    bool GetUseSideFriction() const { return m_UseSideFriction; }
    void SetUseSideFriction(bool use);
    bool GetUseSideBounce() const { return m_UseSideBounce; }
    void SetUseSideBounce(bool use);
    float GetSurfaceArc() const { return m_SurfaceArc; }
    void SetSurfaceArc(float arc);
    float GetSideArc() const { return m_SideArc; }
    void SetSideArc(float arc);

    bool m_UseOneWay;
    bool m_UseOneWayGrouping;
    bool m_UseSideFriction;
    bool m_UseSideBounce;
    float m_SurfaceArc;
    float m_SideArc;
};
