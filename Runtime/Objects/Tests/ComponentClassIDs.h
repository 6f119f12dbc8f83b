#pragma once

// The class IDs of the components that the object-model tests add by number
// (most of their classes live above the object model).

constexpr int kTransform = 4;
constexpr int kCamera = 20;
constexpr int kMeshRenderer = 23;
constexpr int kMeshFilter = 33;
constexpr int kLight = 108;
constexpr int kSpriteRenderer = 212;
constexpr int kRectTransform = 224;
