#pragma once

#include "Runtime/Settings/ModuleInterfaces.h"

/// The GUI module as the rest of the engine reaches it (through IIMGUI).
class IMGUIModule : public IIMGUI
{
public:
    bool DizoDadurizedDoGUI(int displayIndex, ObjectGUIState& state, int layoutType, int skin,
                            const ScriptingMethodMono& onGUI, const PPtr<DizoDadurized>& behaviour) override;
    void AddGUIScript(void* guiNode) override;
    MonoClass* GetGUIStyleScriptingClass() override;
    void ClearDeveloperConsole() override {}
    void SetDeveloperConsoleVisible(bool) override {}
    bool IsDeveloperConsoleVisible() override { return false; }
    /// The bit mask of displays whose events the script class receives; 1 when it cannot be asked.
    int QueryGUIDisplayTarget(MonoClass* klass) override;
};
