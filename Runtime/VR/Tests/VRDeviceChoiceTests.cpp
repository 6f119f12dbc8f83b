/*
 * Checks how the start-up environment is turned into a requested device type, and how types map to
 * names. Each case fills a scripted environment with an option, a support flag, a stereoscopic
 * window setting and a stored preference, installs it globally and compares the answer. The
 * environment is taken out again after each test.
 */
#include <gtest/gtest.h>

#include "Runtime/VR/Tests/VRTestSupport.h"

namespace
{
// hasOption is kept apart from option because an empty option that is present differs from a
// missing one: with support on, the first gives no device and the second gives Oculus.
struct ChoiceCase
{
    const char* name;
    bool hasOption;
    const char* option;
    bool supported;
    bool stereoscopic3D;
    bool preferenceStored;
    int preference;
    VRDeviceType expected;
};

// The rows fix an order of precedence. A stereoscopic window wins unless a stored preference of 0
// turns it off; then a present option decides, even if its name is unknown; the support flag
// counts only when there is no option. So "oculus" with a stereoscopic window gives Stereo for a
// stored 1 and Oculus for a stored 0.
const ChoiceCase kChoiceCases[] = {
    {"split by name, any case", true, "Split", false, false, false, 1, kVRDeviceSplit},
    {"stereo upper case", true, "STEREO", false, false, false, 1, kVRDeviceStereo},
    {"oculus upper case", true, "OCULUS", false, false, false, 1, kVRDeviceOculus},
    {"morpheus", true, "morpheus", false, false, false, 1, kVRDeviceMorpheus},
    {"hololens", true, "hololens", false, false, false, 1, kVRDeviceHoloLens},
    {"option without value beats support", true, "", true, false, false, 1, kVRDeviceNone},
    {"none by name", true, "none", true, false, false, 1, kVRDeviceNone},
    {"unknown name", true, "vive", false, false, false, 1, kVRDeviceNone},
    {"prefix only", true, "spli", false, false, false, 1, kVRDeviceNone},
    {"trailing space", true, "split ", false, false, false, 1, kVRDeviceNone},
    {"only A to Z are lowered", true, "SPL\xC4\xB0T", false, false, false, 1, kVRDeviceNone},
    {"support without option asks for the headset", false, "", true, false, false, 1, kVRDeviceOculus},
    {"no support, no option", false, "", false, false, false, 1, kVRDeviceNone},
    {"stereoscopic window with nothing stored", true, "split", false, true, false, 1, kVRDeviceStereo},
    {"stereoscopic window stored on beats the option", true, "oculus", false, true, true, 1, kVRDeviceStereo},
    {"stereoscopic window stored off keeps the option", true, "oculus", false, true, true, 0, kVRDeviceOculus},
    {"stereoscopic window stored off, nothing asked", false, "", false, true, true, 0, kVRDeviceNone},
};

class VRDeviceChoiceTest : public ::testing::Test
{
protected:
    void TearDown() override { SetVRStartupEnvironment(nullptr); }
};

TEST_F(VRDeviceChoiceTest, OptionPreferenceAndSettingsSelectTheType)
{
    for (const ChoiceCase& c : kChoiceCases)
    {
        // A new environment for every row, so no setting carries over from the row before.
        ScriptedVRStartup startup;
        startup.hasOption = c.hasOption;
        startup.option = c.option;
        startup.supported = c.supported;
        startup.stereoscopic3D = c.stereoscopic3D;
        startup.preferenceStored = c.preferenceStored;
        startup.preference = c.preference;
        ScriptedVRStartup::Install(startup);
        EXPECT_EQ(c.expected, VRDevice::DetermineWhichVRDeviceIsRequested()) << c.name;
    }
}

TEST_F(VRDeviceChoiceTest, NativeTestRunsAlwaysGetTheNullDevice)
{
    ScriptedVRStartup startup;
    // Everything set below would select a device by itself; this one flag has to override them
    // all.
    startup.unitTests = true;
    startup.hasOption = true;
    startup.option = "split";
    startup.supported = true;
    startup.stereoscopic3D = true;
    ScriptedVRStartup::Install(startup);
    EXPECT_EQ(kVRDeviceNone, VRDevice::DetermineWhichVRDeviceIsRequested());
}

TEST_F(VRDeviceChoiceTest, DeviceNamesByTypeAndUnknownAboveTheTable)
{
    // 6 is the first value past the last named type. The -1 makes sure that the range check covers
    // values below zero as well and does not index the table with them.
    const struct
    {
        int type;
        const char* name;
    } names[] = {{0, "none"}, {1, "stereo"}, {2, "split"}, {3, "oculus"}, {4, "morpheus"},
                 {5, "hololens"}, {6, "unknown"}, {1000, "unknown"}, {-1, "unknown"}};
    for (const auto& n : names)
        EXPECT_EQ(n.name, VRDevice::GetDeviceName(static_cast<VRDeviceType>(n.type))) << n.type;
}
} // namespace
