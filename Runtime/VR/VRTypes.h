#pragma once

// The kinds of VR device, the tracked nodes and the eyes of a stereo render.

// Every int is a value of this type: numbers outside the enumerators (from
// stored data and scripts) are held and compared as the integers they are.
enum VRDeviceType : int
{
    kVRDeviceNone = 0,
    kVRDeviceStereo = 1,
    kVRDeviceSplit = 2,
    kVRDeviceOculus = 3,
    kVRDeviceMorpheus = 4,
    kVRDeviceHoloLens = 5,
    kVRDeviceTypeCount = 6
};

// Every int is a value of this type: numbers outside the enumerators (from
// stored data and scripts) are held and compared as the integers they are.
enum VRNode : int
{
    kVRNodeLeftEye = 0,
    kVRNodeRightEye = 1,
    kVRNodeCenterEye = 2,
    kVRNodeHead = 3,
    kVRNodeCount = 4
};

/// Text of every device type, by value.
extern const char* const kVRDeviceStrings[kVRDeviceTypeCount];
/// The command-line option that names the device to start.
extern const char* const kVRStartupMode;
