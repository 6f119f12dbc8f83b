#pragma once

// The parts of the dynamics group of internal calls, each registering its own
// table in order; ExportDynamicsBindings calls them in the order of
// DynamicsBindings.inc.
void RegisterPhysicsBindings();
void RegisterRigidbodyBindings();
void RegisterJointBindings();
void RegisterConstantForceBindings();
void RegisterColliderBindings();
void RegisterWheelColliderBindings();
void RegisterRaycastHitBindings();
void RegisterPhysicMaterialBindings();
void RegisterCharacterControllerBindings();
void RegisterClothBindings();

/// The managed names of the whole group in registration order, closed by a
/// null entry, and their count.
extern const char* const* const kDynamicsIcallNames;
extern const int kDynamicsIcallNameCount;
