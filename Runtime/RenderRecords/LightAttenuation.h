#pragma once

// The attenuation curve of lights over normalised distance, which the forward
// lights evaluate and the built-in attenuation lookup texture stores.

/// The attenuation lookup curve over normalised distance d: 1 / (1 + 25 d), faded
/// linearly to zero between d = 0.64 and d = 1, zero beyond.
float LightAttenuateNormalized(float distance);
