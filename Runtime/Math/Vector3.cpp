/*
 * Defines the shared constant vectors; their constexpr constructors let them be set before any
 * dynamic initialiser runs.
 */
#include "Runtime/Math/Vector3.h"

const Vector3f Vector3f::infinityVec(Vector3f::infinity, Vector3f::infinity, Vector3f::infinity);
const Vector3f Vector3f::zero(0.0f, 0.0f, 0.0f);
const Vector3f Vector3f::one(1.0f, 1.0f, 1.0f);
const Vector3f Vector3f::xAxis(1.0f, 0.0f, 0.0f);
const Vector3f Vector3f::yAxis(0.0f, 1.0f, 0.0f);
const Vector3f Vector3f::zAxis(0.0f, 0.0f, 1.0f);
