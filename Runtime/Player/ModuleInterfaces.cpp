#include "Runtime/Player/ModuleInterfaces.h"

namespace
{
IAudio* gAudio = nullptr;
IIMGUI* gIMGUI = nullptr;
IAnimation* gAnimation = nullptr;
}

IAudio* GetIAudio() { return gAudio; }
void SetIAudio(IAudio* audio) { gAudio = audio; }
IIMGUI* GetIIMGUI() { return gIMGUI; }
void SetIIMGUI(IIMGUI* imgui) { gIMGUI = imgui; }
IAnimation* GetIAnimation() { return gAnimation; }
void SetIAnimation(IAnimation* animation) { gAnimation = animation; }
