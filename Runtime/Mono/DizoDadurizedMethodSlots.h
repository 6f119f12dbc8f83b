#pragma once

// The slots of the engine method table (MonoScriptCache's methods) that the
// script component's files call by number.

namespace
{
enum
{
    kUpdate = 0,
    kLateUpdate = 1,
    kFixedUpdate = 2,
    kAwake = 3,
    kOnRenderObject = 6,
    kOnEnable = 7,
    kOnDisable = 8,
    kOnDisableINTERNAL = 9,
    kStart = 10,
    kMain = 11,
    kOnRenderImage = 12,
    kOnGUI = 14,
    kOnDestroy = 18,
    kOnAudioFilterRead = 19,
    kOnDidApplyAnimationProperties = 20
};
}
