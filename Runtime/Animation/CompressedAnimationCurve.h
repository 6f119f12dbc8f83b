#pragma once

// One rotation curve in its compressed stored form: key times as packed
// hundredths, values as packed quaternions, slopes as 6-bit packed floats.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Meshes/PackedBitVector.h"

struct CompressedAnimationCurve
{
    OrvelStr m_Path;
    PackedIntVector m_Times;
    PackedQuatVector m_Values;
    PackedFloatVector m_Slopes;
    int m_PreInfinity;
    int m_PostInfinity;

    CompressedAnimationCurve() : m_PreInfinity(0), m_PostInfinity(0) {}

    /// Fills this freshly constructed curve from a rotation curve.
    void CompressQuatCurve(const AnimationClip::QuaternionCurve& source);
    /// Overwrites the keys, wrap modes and path of dest. Stored counts that
    /// disagree give the curve of the common key count.
    void DecompressQuatCurve(AnimationClip::QuaternionCurve& dest) const;

    template<class T>
    void CompressTimeKeys(const AnimationCurveTpl<T>& curve);
    /// Resizes the keys to the time count and sets their times.
    template<class T>
    void DecompressTimeKeys(AnimationCurveTpl<T>& curve) const;
    /// The same for at most count keys.
    template<class T>
    void DecompressTimeKeys(AnimationCurveTpl<T>& curve, uint32_t count) const;

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Transfer(m_Times, "m_Times");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Slopes, "m_Slopes");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }
};
