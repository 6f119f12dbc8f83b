#pragma once

#include <memory>

#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/osx/NScreen/NScreenSharedMem.h"

class InputEvent;

/// The player's side of the remote screen: once per frame it copies the back
/// buffer into the host's region, takes the view size the host asks for and
/// feeds the host's mouse and keys into the input manager and the GUI queue.
class NScreenBridge : public Object
{
    DECLARE_OBJECT_CLASS(NScreenBridge, Object)
public:
    NScreenBridge(MemLabelIdentifier label, ObjectCreationMode mode);
    ~NScreenBridge() override;

    enum { kPixelAreaSize = 1280 * 720 * 4 };

    /// Attaches to the region of clientId; false (and inactive) when it cannot.
    bool InitClient(int clientId);
    /// One frame of the exchange while attached.
    void Update();
    void UpdateClient();
    /// Detaches: client id -1, region unmapped and closed. Safe twice.
    void Shutdown();

    int GetClientId() const { return m_ClientId; }
    NScreenSharedMem* GetSharedMem() const { return m_SharedMem.get(); }

private:
    int m_ClientId = -1;
    std::unique_ptr<NScreenSharedMem> m_SharedMem;
    float m_PreviousMouseX = 0.0f;
    float m_PreviousMouseY = 0.0f;
};

/// The one bridge; null without the "nscreenid" option.
extern NScreenBridge* g_NScreenBridge;

/// The region's name for a client id: "OrvelRemoteGameNScreen" and the id.
std::string NScreenRegionName(int clientId);

void InitializeModule_NScreen();
void CleanupModule_NScreen();

/// GUI events from the input manager's mouse state for a display.
void SendGUIEvents(int displayIndex);
void SimulateInputEvents(int displayIndex, bool button0Down, bool button1Down);
void GenerateAndSendInputDownUpEvent(int displayIndex, int mouseButton, bool down);
void CaptureEventMousePosition(int displayIndex, InputEvent& event);
/// Forgets the mouse-button states SendGUIEvents last sent (both up).
void ResetSentGUIButtonStates();
