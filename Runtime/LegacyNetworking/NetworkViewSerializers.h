#pragma once
// The state a network view synchronises for the components it knows. Each
// function runs through a BitstreamPacker, so the same call writes and reads,
// and reports whether any value changed (whether a delta message is worth it).

#include "Runtime/LegacyNetworking/BitstreamPacker.h"

class Transform;

namespace NetworkStateThresholds
{
/// Positions, scales and velocities.
constexpr float kPosition = 0.00001f;
constexpr float kRotation = 0.0001f;
/// Animation weights and times.
constexpr float kAnimation = 0.01f;
}

/// Local position, rotation and scale, in that order.
bool PackTransform(Transform& transform, BitstreamPacker& packer);
/// Reads the three values and applies them with one SetLocalTRS. A full-mode
/// message cut short leaves the transform as it was; in delta mode the values
/// that could not be read keep their recorded values.
void UnpackTransform(Transform& transform, BitstreamPacker& packer);
