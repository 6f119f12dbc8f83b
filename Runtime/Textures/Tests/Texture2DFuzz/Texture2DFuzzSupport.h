#pragma once

// The object model and a recording device for the 2D texture fuzz entry and
// its seed writer.

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Textures/Texture2D.h"

// The texture classes: Texture, Texture2D, ComputeShader, RenderTexture, Cubemap,
// Texture3D, SparseTexture.
ORVEL_DEFINE_CLASS_REGISTRATION(inline RegisterTextureClasses, 27, 28, 72, 84, 89, 117, 171)

namespace texturefuzz
{
/// Readers the first input byte picks.
enum Reader
{
    kStreamed = 0,
    kStreamedSwapped = 1,
    kTypeTree = 2,
    kReaderCount = 3
};

inline void StartObjectModel()
{
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterObjectModelClasses();
    RegisterTextureClasses();
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
    static RecordingGfxDevice device;
    SetRealGfxDevice(&device);
    SetGfxDevice(&device);
    // A device that needs power-of-two sizes, so that uploads make their copies.
    gGraphicsCaps.npotSupport = 0;
    gGraphicsCaps.maxTextureSize = 2048;
}

inline Texture2D* NewTexture()
{
    return static_cast<Texture2D*>(Object::Produce(28, 0, kMemBaseObject, kCreateObjectDefault));
}

inline void DeleteTexture(Texture2D* texture)
{
    texture->MainThreadCleanup();
    LockObjectCreation();
    delete_object_internal(texture);
    UnlockObjectCreation();
}
}
