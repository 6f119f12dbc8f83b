#pragma once

// The value records that the 3D joints and the wheel collider keep and store.
// Plain values, copied by value; each transfers its fields in stored order.

#include "Runtime/Serialize/TransferFlags.h"

namespace JointRecordDetail
{
const TransferMetaFlags kRecordFieldFlags = (TransferMetaFlags)0x800;
}

/// A spring towards a target position.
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
