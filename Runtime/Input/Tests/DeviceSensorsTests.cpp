/*
 * Pins the constant answers that the desktop build gives for acceleration, gyroscope, location and
 * phone notifications, in one test that needs no device or setup.
 */
#include <gtest/gtest.h>

#include "Runtime/Input/DeviceSensors.h"

TEST(DeviceSensors, TheDesktopAnswersAreFixed)
{
    Acceleration event;
    // A nonzero value is planted first, so a call that cleared or filled the event would fail the
    // next check.
    event.deltaTime = 0.5f;
    GetAcceleration(0, event);
    EXPECT_EQ(0.5f, event.deltaTime) << "the event is left as it is";
    EXPECT_EQ(0, GetAccelerationCount());
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), GetAcceleration(0));
    EXPECT_FALSE(IsGyroAvailable());
    // Enabling must have no effect: the query after it still expects false.
    SetGyroEnabled(0, true);
    EXPECT_FALSE(IsGyroEnabled(0));
    const Quaternionf attitude = GetAttitude(0);
    EXPECT_EQ(1.0f, attitude.w);
    EXPECT_EQ(0.0f, attitude.x + attitude.y + attitude.z);
    const Quaternionf rotation = GetRotation(0);
    EXPECT_EQ(0.0f, rotation.w + rotation.x + rotation.y + rotation.z) << "four zeros, not the identity";

    EXPECT_TRUE(LocationService::IsServiceEnabledByUser());
    // Repeated starts must neither move the status away from 0 nor fill in the location.
    for (int i = 0; i < 3; ++i)
        LocationService::StartUpdatingLocation();
    EXPECT_EQ(0, LocationService::GetLocationStatus());
    EXPECT_EQ(0.0f, LocationService::GetLastLocation().latitude);
    EXPECT_EQ(&LocationService::GetLastHeading(), &LocationService::GetLastHeading()) << "one process-wide record";
    EXPECT_EQ(0.0f, LocationService::GetLastHeading().trueHeading);

    iPhoneLocalNotification local;
    // Copying a default-built notification must work and give a null handle.
    iPhoneLocalNotification copy(local);
    EXPECT_EQ(nullptr, copy.GetNotification());
    EXPECT_EQ(0.0, local.GetFireDate());
    EXPECT_TRUE(iPhoneLocalNotification::GetScheduled().empty());
    EXPECT_EQ(0, GetLocalNotificationCount());
    EXPECT_EQ(nullptr, CopyRemoteNotification(0));
}
