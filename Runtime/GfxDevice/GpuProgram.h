#pragma once

/// A compiled program of one shader stage, made by the device's back end.
class GpuProgram
{
public:
    virtual ~GpuProgram() {}
};
