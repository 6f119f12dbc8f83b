#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

// Device services a desktop computer does not have: accelerometer, gyroscope,
// location and compass, device orientation and notifications. Every answer is
// fixed and nothing has a side effect.

/// One accelerometer sample.
struct Acceleration
{
    Vector3f acc;
    float deltaTime = 0.0f;
};

/// A location fix.
struct LocationInfo
{
    double timestamp = 0.0;
    float latitude = 0.0f;
    float longitude = 0.0f;
    float altitude = 0.0f;
    float horizontalAccuracy = 0.0f;
    float verticalAccuracy = 0.0f;
};

/// A compass heading.
struct HeadingInfo
{
    float magneticHeading = 0.0f;
    float trueHeading = 0.0f;
    float headingAccuracy = 0.0f;
    Vector3f raw;
    double timestamp = 0.0;
};

int GetOrientation();
int GetAccelerationCount();
void GetAcceleration(int index, Acceleration& event);
Vector3f GetAcceleration(int deviceIndex);
bool IsCompensatingSensors();
void SetCompensatingSensors(bool compensate);
bool IsGyroAvailable();
int GetGyro();
bool IsGyroEnabled(int gyro);
void SetGyroEnabled(int gyro, bool enabled);
float GetGyroUpdateInterval(int gyro);
void SetGyroUpdateInterval(int gyro, float seconds);
Vector3f GetGyroRotationRate(int gyro);
Vector3f GetGyroRotationRateUnbiased(int gyro);
Vector3f GetGravity(int gyro);
Vector3f GetUserAcceleration(int gyro);
/// The identity rotation.
Quaternionf GetAttitude(int gyro);
/// A rotation of four zeros.
Quaternionf GetRotation(int deviceIndex);
Vector3f GetPosition(int deviceIndex);
void SetActuator(int deviceIndex, float value);
void SetBackButtonLeavesApp(bool leaves);
bool GetBackButtonLeavesApp();

class LocationService
{
public:
    static LocationInfo GetLastLocation() { return LocationInfo(); }
    static int GetLocationStatus() { return 0; }
    /// True: the user has not turned the service off.
    static bool IsServiceEnabledByUser() { return true; }
    static void StartUpdatingLocation() {}
    static void StopUpdatingLocation() {}
    static void SetDesiredAccuracy(float) {}
    static void SetDistanceFilter(float) {}
    static void SetHeadingUpdatesEnabled(bool) {}
    static bool IsHeadingUpdatesEnabled() { return false; }
    static int GetHeadingStatus() { return 0; }
    static bool IsHeadingAvailable() { return false; }
    /// One process-wide all-zero record.
    static const HeadingInfo& GetLastHeading();
};

/// A scheduled local notification; there is never a platform object behind it here.
class iPhoneLocalNotification
{
public:
    iPhoneLocalNotification() : m_Notification(nullptr) {}
    explicit iPhoneLocalNotification(void*) : m_Notification(nullptr) {}
    iPhoneLocalNotification(const iPhoneLocalNotification&) : m_Notification(nullptr) {}
    ~iPhoneLocalNotification() { m_Notification = nullptr; }
    iPhoneLocalNotification& operator=(const iPhoneLocalNotification&) { return *this; }

    double GetFireDate() const { return 0.0; }
    const char* GetTimeZone() const { return nullptr; }
    int GetRepeatInterval() const { return 0; }
    int GetRepeatCalendar() const { return 0; }
    const char* GetAlertBody() const { return nullptr; }
    const char* GetAlertAction() const { return nullptr; }
    bool HasAction() const { return false; }
    const char* GetAlertLaunchImage() const { return nullptr; }
    int GetApplicationIconBadgeNumber() const { return 0; }
    const char* GetSoundName() const { return nullptr; }
    static const char* GetDefaultSoundName() { return nullptr; }
    void* GetUserInfo() const { return nullptr; }
    void SetFireDate(double) {}
    void SetTimeZone(const char*) {}
    void SetRepeatInterval(int) {}
    void SetRepeatCalendar(int) {}
    void SetAlertBody(const char*) {}
    void SetAlertAction(const char*) {}
    void HasAction(bool) {}
    void SetAlertLaunchImage(const char*) {}
    void SetApplicationIconBadgeNumber(int) {}
    void SetSoundName(const char*) {}
    void SetUserInfo(void*) {}
    void Schedule() {}
    void PresentNow() {}
    void Cancel() {}
    static void CancelAll() {}
    static std::vector<iPhoneLocalNotification*> GetScheduled() { return {}; }
    void* GetNotification() const { return m_Notification; }

private:
    void* m_Notification;
};

/// A received remote notification; empty here.
class iPhoneRemoteNotification
{
public:
    explicit iPhoneRemoteNotification(void* = nullptr) {}
    iPhoneRemoteNotification(const iPhoneRemoteNotification&) {}
    ~iPhoneRemoteNotification() { m_UserInfo = nullptr; }
    iPhoneRemoteNotification& operator=(const iPhoneRemoteNotification&) { return *this; }

    const char* GetAlertBody() const { return nullptr; }
    bool HasAction() const { return false; }
    int GetApplicationIconBadgeNumber() const { return 0; }
    const char* GetSoundName() const { return nullptr; }
    void* GetUserInfo() const { return nullptr; }
    static int GetEnabledTypes() { return 0; }
    static int GetDeviceTokenLength() { return 0; }
    static const uint8_t* GetDeviceToken() { return nullptr; }
    static const char* GetError() { return nullptr; }
    static void Register(int) {}
    static void Unregister() {}
    static void SetDeviceToken(const uint8_t*, int) {}
    static void SetError(const char*) {}

private:
    // Empty on the desktop, where no notification arrives to fill them.
    [[maybe_unused]] bool m_HasAction = false;
    [[maybe_unused]] int m_BadgeNumber = 0;
    void* m_UserInfo = nullptr;
};

int GetLocalNotificationCount();
iPhoneLocalNotification* CopyLocalNotification(int index);
void ClearLocalNotifications();
int GetRemoteNotificationCount();
iPhoneRemoteNotification* CopyRemoteNotification(int index);
void ClearRemoteNotifications();
void RegisterForNotifications(int types);
int GetEnabledNotificationTypes();
