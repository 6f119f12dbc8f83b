#pragma once

// The value records that the 3D joints (and the wheel collider) keep and
// store: springs, motors, limits, soft limits and drives. Plain values,
// copied by value; each transfers its fields in stored order.

#include <algorithm>
#include <cstdint>

#include "Runtime/Serialize/TransferFlags.h"

namespace JointRecordDetail
{
const TransferMetaFlags kRecordFieldFlags = (TransferMetaFlags)0x800;
const TransferMetaFlags kFreeSpinFlags = (TransferMetaFlags)0x100;
const float kLargestFloat = 3.4028235e38f;
}

/// A spring towards a target position (degrees for the hinge).
struct JointSpring
{
    float spring = 0.0f;
    float damper = 0.0f;
    float targetPosition = 0.0f;

    static const char* GetTypeString() { return "JointSpring"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(spring, "spring", JointRecordDetail::kRecordFieldFlags);
        transfer.Transfer(damper, "damper", JointRecordDetail::kRecordFieldFlags);
        transfer.Transfer(targetPosition, "targetPosition", JointRecordDetail::kRecordFieldFlags);
    }
};

/// The wheel suspension's default spring: spring 35000, damper 4500,
/// targetPosition 0.5.
inline void SetToDefault(JointSpring& spring)
{
    spring.spring = 35000.0f;
    spring.damper = 4500.0f;
    spring.targetPosition = 0.5f;
}

/// A motor: target velocity (degrees per second), maximum force, free spin
/// (an integer read as a boolean).
struct JointMotor
{
    float targetVelocity = 0.0f;
    float force = 0.0f;
    int32_t freeSpin = 0;

    static const char* GetTypeString() { return "JointMotor"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(targetVelocity, "targetVelocity", JointRecordDetail::kRecordFieldFlags);
        transfer.Transfer(force, "force");
        transfer.Transfer(freeSpin, "freeSpin", JointRecordDetail::kFreeSpinFlags);
    }
};

/// Angle limits in degrees. Older data has two bounce values instead of one:
/// the larger becomes the bounciness.
struct JointLimits
{
    float min = 0.0f;
    float max = 0.0f;
    float bounciness = 0.0f;
    float bounceMinVelocity = 0.0f;
    float contactDistance = 0.0f;

    static const char* GetTypeString() { return "JointLimits"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(min, "min", JointRecordDetail::kRecordFieldFlags);
        transfer.Transfer(max, "max", JointRecordDetail::kRecordFieldFlags);
        transfer.Transfer(bounciness, "bounciness", JointRecordDetail::kRecordFieldFlags);
        if constexpr (TransferFunction::IsReading() && TransferFunction::NeedsTypeTree())
        {
            if (!transfer.DidReadLastProperty())
            {
                float minBounce = 0.0f, maxBounce = 0.0f;
                transfer.Transfer(minBounce, "minBounce");
                transfer.Transfer(maxBounce, "maxBounce");
                bounciness = std::max(minBounce, maxBounce);
            }
        }
        transfer.Transfer(bounceMinVelocity, "bounceMinVelocity", JointRecordDetail::kRecordFieldFlags);
        transfer.Transfer(contactDistance, "contactDistance", JointRecordDetail::kRecordFieldFlags);
    }
};

/// A limit (degrees for angles, a distance for linear limits) with its bounce
/// and the distance inside it at which it starts to act.
struct SoftJointLimit
{
    float limit = 0.0f;
    float bounciness = 0.0f;
    float contactDistance = 0.0f;

    static const char* GetTypeString() { return "SoftJointLimit"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(limit, "limit", JointRecordDetail::kRecordFieldFlags);
        transfer.Transfer(bounciness, "bounciness", JointRecordDetail::kRecordFieldFlags);
        transfer.Transfer(contactDistance, "contactDistance", JointRecordDetail::kRecordFieldFlags);
    }
};

/// The spring of a soft limit.
struct SoftJointLimitSpring
{
    float spring = 0.0f;
    float damper = 0.0f;

    static const char* GetTypeString() { return "SoftJointLimitSpring"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(spring, "spring", JointRecordDetail::kRecordFieldFlags);
        transfer.Transfer(damper, "damper", JointRecordDetail::kRecordFieldFlags);
    }
};

/// The older stored form of a soft limit (limit and spring together); read only.
struct SoftJointLimit_Orvel4
{
    float limit = 0.0f;
    float bounciness = 0.0f;
    float spring = 0.0f;
    float damper = 0.0f;

    static const char* GetTypeString() { return "SoftJointLimit_Orvel4"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(limit, "limit");
        transfer.Transfer(bounciness, "bounciness");
        transfer.Transfer(spring, "spring");
        transfer.Transfer(damper, "damper");
    }
};

/// A drive: position spring and damper and the largest force. Version 1 data
/// had no usable force: it becomes the largest float.
struct JointDrive
{
    float positionSpring = 0.0f;
    float positionDamper = 0.0f;
    float maximumForce = JointRecordDetail::kLargestFloat;

    static const char* GetTypeString() { return "JointDrive"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(positionSpring, "positionSpring", JointRecordDetail::kRecordFieldFlags);
        transfer.Transfer(positionDamper, "positionDamper", JointRecordDetail::kRecordFieldFlags);
        transfer.Transfer(maximumForce, "maximumForce", JointRecordDetail::kRecordFieldFlags);
        if constexpr (TransferFunction::IsReading() && TransferFunction::NeedsTypeTree())
        {
            if (transfer.IsOldVersion(1))
                maximumForce = JointRecordDetail::kLargestFloat;
        }
    }
};
