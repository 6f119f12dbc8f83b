#pragma once

// Stored layouts of the Animator component that the current class no longer
// writes, for the tests and the fuzz target of its readers.

#include "Runtime/Objects/PPtr.h"

class Object;

/// Type version 2: "m_AnimatePhysics" (optionally left out) where version 3 stores "m_UpdateMode".
struct AnimatorV2
{
    PPtr<Object> m_GameObject;
    uint8_t m_Enabled = 1;
    PPtr<Object> m_Avatar;
    PPtr<Object> m_Controller;
    int m_CullingMode = 1;
    bool m_AnimatePhysics = true;
    bool m_ApplyRootMotion = true;
    bool m_LinearVelocityBlending = false;
    bool m_HasTransformHierarchy = false;
    bool m_AllowConstantClipSamplingOptimization = true;
    bool m_WithAnimatePhysics = true;

    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(m_Avatar, "m_Avatar");
        transfer.Transfer(m_Controller, "m_Controller");
        transfer.Transfer(m_CullingMode, "m_CullingMode");
        if (m_WithAnimatePhysics)
            transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
        transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion");
        transfer.Transfer(m_LinearVelocityBlending, "m_LinearVelocityBlending");
        transfer.Align();
        transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy");
        transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization");
        transfer.Align();
    }
};
