#pragma once

// The wind model of SpeedTree trees: one wind parameter set, the tree values
// that place the branch anchor, the option flags, and a running state (the
// current direction and strength easing towards requested targets, an
// optional random gust, ten oscillation times). Each step packs what the tree
// shaders read into a table of fifteen four-float vectors.
//
// A wind is a plain object: no allocation, no virtual call, and it is copied
// byte for byte (a tree's local wind starts as a copy of a global wind's whole
// state). Its first four members are its settings and form its serialized part.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class Rand;

/// Field names of the ten-point runs of the wind parameters ("<prefix><i>") and of the curves ("Oscillation<k>_<i>").
enum SpeedTreeWindCurveField
{
    kWindFieldOscillation, ///< index k × 10 + i
    kWindFieldGlobalDistance,
    kWindFieldGlobalDirectionAdherence,
    kWindFieldDistance,
    kWindFieldDirectionAdherence,
    kWindFieldWhip,
    kWindFieldRippleDistance,
    kWindFieldTumbleFlip,
    kWindFieldTumbleTwist,
    kWindFieldTumbleDirectionAdherence,
    kWindFieldTwitchThrow,
    kWindFieldFrondRippleDistance,
    kWindFieldCount
};

/// The stored name of point index of a run (an oscillation index runs to 99).
const char* GetSpeedTreeWindFieldName(SpeedTreeWindCurveField field, int index);

class SpeedTreeWind
{
public:
    enum { kCurvePoints = 10, kOscillationComponents = 10, kShaderTableFloats = 60 };

    /// The option flags; the names are also the stored field names.
    enum EOptions
    {
        GLOBAL_WIND,
        GLOBAL_PRESERVE_SHAPE,
        BRANCH_SIMPLE_1,
        BRANCH_DIRECTIONAL_1,
        BRANCH_DIRECTIONAL_FROND_1,
        BRANCH_TURBULENCE_1,
        BRANCH_WHIP_1,
        BRANCH_OSC_COMPLEX_1,
        BRANCH_SIMPLE_2,
        BRANCH_DIRECTIONAL_2,
        BRANCH_DIRECTIONAL_FROND_2,
        BRANCH_TURBULENCE_2,
        BRANCH_WHIP_2,
        BRANCH_OSC_COMPLEX_2,
        LEAF_RIPPLE_VERTEX_NORMAL_1,
        LEAF_RIPPLE_COMPUTED_1,
        LEAF_TUMBLE_1,
        LEAF_TWITCH_1,
        LEAF_OCCLUSION_1,
        LEAF_RIPPLE_VERTEX_NORMAL_2,
        LEAF_RIPPLE_COMPUTED_2,
        LEAF_TUMBLE_2,
        LEAF_TWITCH_2,
        LEAF_OCCLUSION_2,
        FROND_RIPPLE_ONE_SIDED,
        FROND_RIPPLE_TWO_SIDED,
        FROND_RIPPLE_ADJUST_LIGHTING,
        ROLLING,
        OPTION_COUNT
    };
    /// The name of an option, as stored.
    static const char* GetOptionName(int option);

    /// One branch level: 33 floats.
    struct SBranchWindLevel
    {
        SBranchWindLevel();
        static const char* GetTypeString() { return "SBranchWindLevel"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);

        float m_afDistance[kCurvePoints];
        float m_afDirectionAdherence[kCurvePoints];
        float m_afWhip[kCurvePoints];
        float m_fTurbulence;
        float m_fTwitch;
        float m_fTwitchFreqScale;
    };

    /// One leaf group: 56 floats.
    struct SWindGroup
    {
        SWindGroup();
        static const char* GetTypeString() { return "SWindGroup"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);

        float m_afRippleDistance[kCurvePoints];
        float m_afTumbleFlip[kCurvePoints];
        float m_afTumbleTwist[kCurvePoints];
        float m_afTumbleDirectionAdherence[kCurvePoints];
        float m_afTwitchThrow[kCurvePoints];
        float m_fTwitchSharpness;
        float m_fRollMaxScale;
        float m_fRollMinScale;
        float m_fRollSpeed;
        float m_fRollSeparation;
        float m_fLeewardScalar;
    };

    /// A whole parameter set: 333 floats, stored as 1332 bytes without padding.
    struct SParams
    {
        SParams();
        static const char* GetTypeString() { return "SParams"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);

        float m_fStrengthResponse;
        float m_fDirectionResponse;
        float m_fAnchorOffset;
        float m_fAnchorDistanceScale;
        float m_afOscillation[kOscillationComponents][kCurvePoints];
        float m_fGlobalHeight;
        float m_fGlobalHeightExponent;
        float m_afGlobalDistance[kCurvePoints];
        float m_afGlobalDirectionAdherence[kCurvePoints];
        SBranchWindLevel m_asBranchLevel[2];
        SWindGroup m_asLeafGroup[2];
        float m_afFrondRippleDistance[kCurvePoints];
        float m_fFrondRippleTile;
        float m_fFrondRippleLightingScalar;
        float m_fRollingNoiseSize;
        float m_fRollingNoiseTwist;
        float m_fRollingNoiseTurbulence;
        float m_fRollingNoisePeriod;
        float m_fRollingNoiseSpeed;
        float m_fRollingBranchFieldMin;
        float m_fRollingBranchLightingAdjust;
        float m_fRollingBranchVerticalOffset;
        float m_fRollingLeafRippleMin;
        float m_fRollingLeafTumbleMin;
        float m_fGustFrequency;
        float m_fGustStrengthMin;
        float m_fGustStrengthMax;
        float m_fGustDurationMin;
        float m_fGustDurationMax;
        float m_fGustRiseScalar;
        float m_fGustFallScalar;
    };

    SpeedTreeWind();

    static const char* GetTypeString() { return "SpeedTreeWind"; }
    /// The settings (parameters, anchor, longest branch, options): 1376 streamed bytes.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const SParams& GetParams() const { return m_sParams; }
    /// Replaces the parameters whole; the running state stays.
    void SetParams(const SParams& params) { m_sParams = params; }
    /// Copies the serialized part of another wind; the running state stays.
    void CopySettingsFrom(const SpeedTreeWind* other);
    void SetTreeValues(const Vector3f& branchAnchor, float maxBranchLength);
    const float* GetBranchAnchor() const { return m_afBranchWindAnchor; }
    float GetMaxBranchLength() const { return m_fMaxBranchLevel1Length; }
    /// option must be one of the OPTION_COUNT values.
    void SetOption(EOptions option, bool enabled) { m_abOptions[option] = enabled; }
    bool IsOptionEnabled(EOptions option) const { return m_abOptions[option]; }
    void EnableGusting(bool enabled) { m_bGusting = enabled; }
    void SetGustFrequency(float frequency) { m_sParams.m_fGustFrequency = frequency; }

    /// Puts the wind at direction xyz and strength w at once, without transition.
    void SetInitialDirectionAndStrength(const Vector4f& directionAndStrength);
    /// Starts the transitions towards direction xyz (unit length) and strength w.
    void SetDirectionAndStrength(const Vector4f& directionAndStrength);
    /// Whether the current direction or strength differs from its target (a NaN differs).
    bool InTransition() const;

    /// Steps to time and rebuilds the shader table; disabled, it only records
    /// the time and writes the neutral table.
    void Advance(bool enable, double time);
    /// Records time as the last step's, so that the next Advance measures from it.
    void AdvanceWithoutUpdate(double time) { m_dLastTime = time; }
    /// The gust step of Advance.
    void Gust(double time, double elapsedTime);
    /// Writes the branch anchor point for the current direction.
    void ComputeWindAnchor(float* anchor) const;

    const float* GetShaderTable() const { return m_afShaderTable; }
    /// Adds the last step's increments to ten times, in single precision.
    void ComputeOscillationTimes(float* times) const;
    /// Rescales the size-dependent parameters for a tree drawn at another size.
    void Scale(float factor);

    /// The one generator every wind's gusts draw from, made with seed 0 on first use.
    static Rand& GetSharedRandom();

    // Settings (the serialized part), then the running state.
    SParams m_sParams;
    float m_afBranchWindAnchor[3];
    float m_fMaxBranchLevel1Length;
    bool m_abOptions[OPTION_COUNT];

    float m_fStrength;
    Vector3f m_vDirection;
    double m_dLastTime;
    bool m_bGusting;
    float m_fGust;
    double m_dGustTarget;
    double m_dGustRiseEnd;
    double m_dGustFallEnd;
    double m_dGustStart;
    double m_dGustFrom;
    double m_dGustFallStart;
    float m_fTargetStrength;
    double m_dStrengthStart;
    double m_dStrengthEnd;
    float m_fStrengthFrom;
    Vector3f m_vTargetDirection;
    Vector3f m_vMidDirection;
    double m_dDirectionStart;
    double m_dDirectionEnd;
    Vector3f m_vDirectionFrom;
    float m_afOscillationStep[kOscillationComponents];
    float m_afOscillationTime[kOscillationComponents];
    float m_afShaderTable[kShaderTableFloats];

private:
    /// a × u + b × (1 − u) for the shared generator's next u in [0, 1].
    float RandomFloat(float a, float b) const;
    void WriteNeutralTable();
    void WriteShaderTable(float effectiveStrength);
};

/// The oscillation times of one tree instance, so that trees sharing a wind keep their own phases.
struct SpeedTreeWindTimes
{
    SpeedTreeWindTimes() : m_TickStamp(0.0f)
    {
        for (float& t : m_Times)
            t = 0.0f;
    }
    /// The manager's time at which the times were last advanced.
    float m_TickStamp;
    float m_Times[SpeedTreeWind::kOscillationComponents];
};

/// Reads a ten-point curve at strength e (point i at e = i / 9); a non-finite e reads point 0.
float SampleSpeedTreeWindCurve(const float* curve, float e);

static_assert(std::is_trivially_copyable<SpeedTreeWind>::value, "winds are copied byte for byte");
static_assert(sizeof(SpeedTreeWind::SBranchWindLevel) == 132, "a branch level is 33 floats");
static_assert(sizeof(SpeedTreeWind::SWindGroup) == 224, "a leaf group is 56 floats");
static_assert(sizeof(SpeedTreeWind::SParams) == 1332, "the parameters are 333 floats");
static_assert(offsetof(SpeedTreeWind::SParams, m_afOscillation) == 16, "");
static_assert(offsetof(SpeedTreeWind::SParams, m_fGlobalHeight) == 416, "");
static_assert(offsetof(SpeedTreeWind::SParams, m_afGlobalDistance) == 424, "");
static_assert(offsetof(SpeedTreeWind::SParams, m_afGlobalDirectionAdherence) == 464, "");
static_assert(offsetof(SpeedTreeWind::SParams, m_asBranchLevel) == 504, "");
static_assert(offsetof(SpeedTreeWind::SParams, m_asBranchLevel) + sizeof(SpeedTreeWind::SBranchWindLevel) == 636, "");
static_assert(offsetof(SpeedTreeWind::SParams, m_asLeafGroup) == 768, "");
static_assert(offsetof(SpeedTreeWind::SParams, m_asLeafGroup) + sizeof(SpeedTreeWind::SWindGroup) == 992, "");
static_assert(offsetof(SpeedTreeWind::SParams, m_afFrondRippleDistance) == 1216, "");
static_assert(offsetof(SpeedTreeWind::SParams, m_fFrondRippleTile) == 1256, "");
static_assert(offsetof(SpeedTreeWind::SParams, m_fGustFallScalar) == 1328, "");
static_assert(offsetof(SpeedTreeWind::SBranchWindLevel, m_afDirectionAdherence) == 40, "");
static_assert(offsetof(SpeedTreeWind::SBranchWindLevel, m_afWhip) == 80, "");
static_assert(offsetof(SpeedTreeWind::SBranchWindLevel, m_fTurbulence) == 120, "");
static_assert(offsetof(SpeedTreeWind::SBranchWindLevel, m_fTwitchFreqScale) == 128, "");
static_assert(offsetof(SpeedTreeWind::SWindGroup, m_afTumbleFlip) == 40, "");
static_assert(offsetof(SpeedTreeWind::SWindGroup, m_afTumbleTwist) == 80, "");
static_assert(offsetof(SpeedTreeWind::SWindGroup, m_afTumbleDirectionAdherence) == 120, "");
static_assert(offsetof(SpeedTreeWind::SWindGroup, m_afTwitchThrow) == 160, "");
static_assert(offsetof(SpeedTreeWind::SWindGroup, m_fTwitchSharpness) == 200, "");
static_assert(offsetof(SpeedTreeWind::SWindGroup, m_fRollSeparation) == 216, "");
static_assert(offsetof(SpeedTreeWind::SWindGroup, m_fLeewardScalar) == 220, "");

namespace SpeedTreeWindTransferDetail
{
template<class TransferFunction>
void TransferCurve(TransferFunction& transfer, float* curve, SpeedTreeWindCurveField field, int firstIndex = 0)
{
    for (int i = 0; i < SpeedTreeWind::kCurvePoints; ++i)
        transfer.Transfer(curve[i], GetSpeedTreeWindFieldName(field, firstIndex + i));
}
}

template<class TransferFunction>
void SpeedTreeWind::SBranchWindLevel::Transfer(TransferFunction& transfer)
{
    using SpeedTreeWindTransferDetail::TransferCurve;
    TransferCurve(transfer, m_afDistance, kWindFieldDistance);
    TransferCurve(transfer, m_afDirectionAdherence, kWindFieldDirectionAdherence);
    TransferCurve(transfer, m_afWhip, kWindFieldWhip);
    transfer.Transfer(m_fTurbulence, "m_fTurbulence");
    transfer.Transfer(m_fTwitch, "m_fTwitch");
    transfer.Transfer(m_fTwitchFreqScale, "m_fTwitchFreqScale");
}

template<class TransferFunction>
void SpeedTreeWind::SWindGroup::Transfer(TransferFunction& transfer)
{
    using SpeedTreeWindTransferDetail::TransferCurve;
    TransferCurve(transfer, m_afRippleDistance, kWindFieldRippleDistance);
    TransferCurve(transfer, m_afTumbleFlip, kWindFieldTumbleFlip);
    TransferCurve(transfer, m_afTumbleTwist, kWindFieldTumbleTwist);
    TransferCurve(transfer, m_afTumbleDirectionAdherence, kWindFieldTumbleDirectionAdherence);
    TransferCurve(transfer, m_afTwitchThrow, kWindFieldTwitchThrow);
    transfer.Transfer(m_fTwitchSharpness, "m_fTwitchSharpness");
    transfer.Transfer(m_fRollMaxScale, "m_fRollMaxScale");
    transfer.Transfer(m_fRollMinScale, "m_fRollMinScale");
    transfer.Transfer(m_fRollSpeed, "m_fRollSpeed");
    transfer.Transfer(m_fRollSeparation, "m_fRollSeparation");
    transfer.Transfer(m_fLeewardScalar, "m_fLeewardScalar");
}

template<class TransferFunction>
void SpeedTreeWind::SParams::Transfer(TransferFunction& transfer)
{
    using SpeedTreeWindTransferDetail::TransferCurve;
    transfer.Transfer(m_fStrengthResponse, "m_fStrengthResponse");
    transfer.Transfer(m_fDirectionResponse, "m_fDirectionResponse");
    transfer.Transfer(m_fAnchorOffset, "m_fAnchorOffset");
    transfer.Transfer(m_fAnchorDistanceScale, "m_fAnchorDistanceScale");
    for (int k = 0; k < kOscillationComponents; ++k)
        TransferCurve(transfer, m_afOscillation[k], kWindFieldOscillation, k * kCurvePoints);
    transfer.Transfer(m_fGlobalHeight, "m_fGlobalHeight");
    transfer.Transfer(m_fGlobalHeightExponent, "m_fGlobalHeightExponent");
    TransferCurve(transfer, m_afGlobalDistance, kWindFieldGlobalDistance);
    TransferCurve(transfer, m_afGlobalDirectionAdherence, kWindFieldGlobalDirectionAdherence);
    transfer.Transfer(m_asBranchLevel[0], "BranchLevel1");
    transfer.Transfer(m_asBranchLevel[1], "BranchLevel2");
    transfer.Transfer(m_asLeafGroup[0], "LeafGroup1");
    transfer.Transfer(m_asLeafGroup[1], "LeafGroup2");
    TransferCurve(transfer, m_afFrondRippleDistance, kWindFieldFrondRippleDistance);
    transfer.Transfer(m_fFrondRippleTile, "m_fFrondRippleTile");
    transfer.Transfer(m_fFrondRippleLightingScalar, "m_fFrondRippleLightingScalar");
    transfer.Transfer(m_fRollingNoiseSize, "m_fRollingNoiseSize");
    transfer.Transfer(m_fRollingNoiseTwist, "m_fRollingNoiseTwist");
    transfer.Transfer(m_fRollingNoiseTurbulence, "m_fRollingNoiseTurbulence");
    transfer.Transfer(m_fRollingNoisePeriod, "m_fRollingNoisePeriod");
    transfer.Transfer(m_fRollingNoiseSpeed, "m_fRollingNoiseSpeed");
    transfer.Transfer(m_fRollingBranchFieldMin, "m_fRollingBranchFieldMin");
    transfer.Transfer(m_fRollingBranchLightingAdjust, "m_fRollingBranchLightingAdjust");
    transfer.Transfer(m_fRollingBranchVerticalOffset, "m_fRollingBranchVerticalOffset");
    transfer.Transfer(m_fRollingLeafRippleMin, "m_fRollingLeafRippleMin");
    transfer.Transfer(m_fRollingLeafTumbleMin, "m_fRollingLeafTumbleMin");
    transfer.Transfer(m_fGustFrequency, "m_fGustFrequency");
    transfer.Transfer(m_fGustStrengthMin, "m_fGustStrengthMin");
    transfer.Transfer(m_fGustStrengthMax, "m_fGustStrengthMax");
    transfer.Transfer(m_fGustDurationMin, "m_fGustDurationMin");
    transfer.Transfer(m_fGustDurationMax, "m_fGustDurationMax");
    transfer.Transfer(m_fGustRiseScalar, "m_fGustRiseScalar");
    transfer.Transfer(m_fGustFallScalar, "m_fGustFallScalar");
}

template<class TransferFunction>
void SpeedTreeWind::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_sParams, "m_sParams");
    transfer.Transfer(m_afBranchWindAnchor[0], "BranchWindAnchor0");
    transfer.Transfer(m_afBranchWindAnchor[1], "BranchWindAnchor1");
    transfer.Transfer(m_afBranchWindAnchor[2], "BranchWindAnchor2");
    transfer.Transfer(m_fMaxBranchLevel1Length, "m_fMaxBranchLevel1Length");
    for (int option = 0; option < OPTION_COUNT; ++option)
        transfer.Transfer(m_abOptions[option], GetOptionName(option));
}
