#pragma once

// The fixture of the stand-in's tests: the device and a queue, an idle GPU
// thread and cleared counters before each test, and after it the objects the
// test handed over released and the validation errors it expected counted.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Platform/Metal/MetalStandIn.h"

class MetalStandInFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MetalStandIn::SetHeldCompletions(0);
        MetalStandIn::WaitForIdle();
        MetalStandIn::ResetCounters();
        device = MetalStandIn::Device();
        queue = device->newCommandQueue();
    }
    void TearDown() override
    {
        MetalStandIn::SetHeldCompletions(0);
        MetalStandIn::WaitForIdle();
        for (MTLObject* object : owned)
            object->release();
        queue->release();
        EXPECT_EQ(MetalStandIn::GetCounters().validationErrors, expectedValidationErrors);
        MetalStandIn::SetDeviceEnabled(false);
    }
    /// Keeps a created object (expected to exist) until the test ends.
    template<class T>
    T* Own(T* object)
    {
        EXPECT_NE(object, nullptr);
        if (object != nullptr)
            owned.push_back(object);
        return object;
    }
    MTLDevice* device = nullptr;
    MTLCommandQueue* queue = nullptr;
    std::vector<MTLObject*> owned;
    uint64_t expectedValidationErrors = 0;
    MTLAutoreleasePool pool;
};
