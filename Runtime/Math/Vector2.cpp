/*
 * Defines Vector2f's shared constants; their constexpr constructor initialises them before any
 * dynamic initialiser runs.
 */
#include "Runtime/Math/Vector2.h"

const Vector2f Vector2f::infinityVec(Vector2f::infinity, Vector2f::infinity);
const Vector2f Vector2f::zero(0.0f, 0.0f);
const Vector2f Vector2f::one(1.0f, 1.0f);
const Vector2f Vector2f::xAxis(1.0f, 0.0f);
const Vector2f Vector2f::yAxis(0.0f, 1.0f);
