/*
 * Checks the VR script calls by calling their native entry points directly, with no managed script
 * in between. Each test registers a device, or none, through SetIVRDevice and then reads and
 * writes through the calls, which look the device up anew every time. That registration is shared
 * by the whole process, so the fixture clears it after each test. One test holds the null device
 * and a missing device to the same answers; the other checks that settings reach a real device.
 */
#include <gtest/gtest.h>

#include <string>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"
#include "Runtime/VR/VRDevices.h"

// The VR calls, called as the scripting runtime calls them.
unsigned char VRSettings_Get_Custom_PropEnabled();
void VRSettings_Set_Custom_PropEnabled(unsigned char value);
float VRSettings_Get_Custom_PropRenderScale();
void VRSettings_Set_Custom_PropRenderScale(float value);
int VRSettings_Get_Custom_PropLoadedDevice();
void VRSettings_Set_Custom_PropLoadedDevice(int type);
unsigned char VRDevice_Get_Custom_PropIsPresent();
MonoString* VRDevice_Get_Custom_PropFamily();
MonoString* VRDevice_Get_Custom_PropModel();
void InputTracking_CUSTOM_INTERNAL_CALL_GetLocalPosition(int node, Vector3f& value);
void InputTracking_CUSTOM_INTERNAL_CALL_GetLocalRotation(int node, Quaternionf& value);

namespace
{
// The text must not be null, since a std::string cannot be built from a null pointer.
std::string VRText(MonoString* text)
{
    char* utf8 = mono_string_to_utf8(text);
    std::string result(utf8);
    // mono_string_to_utf8 hands its buffer to the caller, so it is freed here, after the copy.
    mono_free(utf8);
    return result;
}

/// A split device that counts the render-scale changes it hears.
class ScaleCountingVRDevice : public VRDeviceSplit
{
public:
    void OnRenderScaleUpdated() override { ++updates; }
    int updates = 0;
};

class VRBindingTest : public ScriptComponentTest
{
protected:
    void TearDown() override
    {
        // The tests register devices that are their own local variables, so the registration must
        // not carry over into the next test.
        SetIVRDevice(nullptr);
        ScriptComponentTest::TearDown();
    }
};

TEST_F(VRBindingTest, NullDeviceAndNoDeviceAnswerAlike)
{
    VRDeviceNull nullDevice;
    // Both entries are cast to IVRDevice* because a braced list in a range-for needs a single
    // element type.
    for (IVRDevice* registered : {static_cast<IVRDevice*>(&nullDevice), static_cast<IVRDevice*>(nullptr)})
    {
        SetIVRDevice(registered);
        EXPECT_EQ(0, VRSettings_Get_Custom_PropLoadedDevice());
        EXPECT_EQ("none", VRText(VRDevice_Get_Custom_PropFamily()));
        EXPECT_EQ("", VRText(VRDevice_Get_Custom_PropModel()));
        EXPECT_EQ(0, VRDevice_Get_Custom_PropIsPresent());
        EXPECT_EQ(0, VRSettings_Get_Custom_PropEnabled());
        // The nines make sure that the zeros checked below were written by the call.
        Vector3f position(9, 9, 9);
        InputTracking_CUSTOM_INTERNAL_CALL_GetLocalPosition(7, position);
        EXPECT_EQ(0.0f, position.x);
        EXPECT_EQ(0.0f, position.y);
        EXPECT_EQ(0.0f, position.z);
        // w starts at 4, so reading 1 shows that the call replaced it.
        Quaternionf rotation(1, 2, 3, 4);
        InputTracking_CUSTOM_INTERNAL_CALL_GetLocalRotation(3, rotation);
        EXPECT_EQ(1.0f, rotation.w);
        // Disabling is accepted without VR support; nothing breaks without a device.
        VRSettings_Set_Custom_PropEnabled(0);
        // The request is made only on the first pass; with nothing registered the setter returns
        // before it.
        VRSettings_Set_Custom_PropLoadedDevice(2);
    }
}

TEST_F(VRBindingTest, SettingsForwardToTheRegisteredDevice)
{
    ScaleCountingVRDevice split;
    SetIVRDevice(&split);
    EXPECT_EQ(2, VRSettings_Get_Custom_PropLoadedDevice());
    EXPECT_EQ("split", VRText(VRDevice_Get_Custom_PropFamily()));
    EXPECT_EQ(1, VRDevice_Get_Custom_PropIsPresent());
    // This is the next float above 1, about 1.00000012. No update may be counted, so the device
    // has to treat so small a step as no change.
    VRSettings_Set_Custom_PropRenderScale(1.0000001f);
    EXPECT_EQ(0, split.updates);
    VRSettings_Set_Custom_PropRenderScale(1.25f);
    EXPECT_EQ(1, split.updates);
    EXPECT_FLOAT_EQ(1.25f, VRSettings_Get_Custom_PropRenderScale());
    // Disabling is always accepted.
    VRSettings_Set_Custom_PropEnabled(0);
    EXPECT_EQ(0, VRSettings_Get_Custom_PropEnabled());
}
} // namespace
