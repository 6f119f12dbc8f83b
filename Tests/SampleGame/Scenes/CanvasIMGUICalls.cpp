// The "Canvas" scene's immediate-mode GUI script calls
// (Scripts/Canvas/CanvasIMGUICalls.cs): one object whose script asks the
// event, GUI utility and GUI settings calls once and logs their answers.

#include "Runtime/Objects/GameObject.h"
#include "Tests/SampleGame/SceneWriting.h"

void WriteCanvasIMGUICalls(SampleData::SceneWriter& scene)
{
    scene.AddScript(scene.AddGameObject("Canvas IMGUI Calls"), "CanvasIMGUICalls");
}
