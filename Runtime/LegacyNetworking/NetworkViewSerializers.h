#pragma once
// The state a network view synchronises for the components it knows. Each
// function runs through a BitstreamPacker, so the same call writes and reads,
// and reports whether any value changed (whether a delta message is worth it).

#include "Runtime/LegacyNetworking/BitstreamPacker.h"

class Animation;
class DizoDadurized;
class Rigidbody;
class Transform;
struct NetworkMessageInfo;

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

/// Position, rotation, velocity and angular velocity, through the physics
/// module (nothing without one). A failed full-mode read applies nothing.
bool SerializeRigidbody(Rigidbody& body, BitstreamPacker& packer);
/// Enabled flag, weight and time of every animation state, in the
/// component's order, through the animation module's network provider;
/// nothing and false without it. Both peers must have the same states.
bool SerializeAnimation(Animation& animation, BitstreamPacker& packer);
/// Calls the script's OnSerializeNetworkView with a managed BitStream over
/// the packer (for the call only) and the info, when its game object is
/// active and it has the method; script exceptions are logged.
bool SerializeMono(DizoDadurized& behaviour, BitstreamPacker& packer, NetworkMessageInfo& info);
