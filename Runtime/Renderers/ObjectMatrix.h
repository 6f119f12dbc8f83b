#pragma once

// The object matrix every renderer draws under, set on the device.

class Matrix4x4f;

/// Sets the device's world matrix and transform type.
void SetupObjectMatrix(const Matrix4x4f& matrix, int transformType);
