#pragma once

// Builds tomes of our occlusion kit's format for tests and fuzz seeds.

#include <cstdint>
#include <vector>

namespace Umbra
{
struct TestTome
{
    struct Object
    {
        int userID;
        float min[3];
        float max[3];
        int cluster;
    };
    struct Gate
    {
        int userID;
        /// The box hidden while the gate is closed.
        float min[3];
        float max[3];
    };
    /// A solid box that hides what lies behind it from the camera.
    struct Occluder
    {
        float min[3];
        float max[3];
    };
    std::vector<Object> objects;
    std::vector<Gate> gates;
    std::vector<Occluder> occluders;
    int clusterCount = 1;
};

std::vector<uint8_t> WriteTestTome(const TestTome& tome);
}
