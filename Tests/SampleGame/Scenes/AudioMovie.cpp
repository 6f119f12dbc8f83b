// The movie of "Audio": a 64 x 48 Theora-only movie of 20 frames at 10 frames
// a second with the comment "DURATION=2.0", written by the tests' movie
// writer: frames 0-9 flat YUV (81, 90, 240), which the video tables turn into
// (254, 0, 0), frames 10-19 flat (41, 240, 110), turned into (0, 0, 255). A
// movie texture holds it on an unlit material (the texture's centre texel) of
// a flat box in a frame of dark paint that fills the middle of the camera's
// view, in front of the jukebox; the script
// (Scripts/Audio/AudioMovie.cs) plays it and captures the screen twice. A
// second movie, "Full Chroma Movie", holds the same red pictures in 4:4:4,
// which the player refuses by name; the script tries to play it.

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Video/MovieTexture.h"
#include "Runtime/Video/Tests/MovieWriter.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

namespace
{
const char* const kMovieGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nuniform mat4 glstate_matrix_mvp;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
    "#ifdef FRAGMENT\nuniform sampler2D _MainTex;\nout vec4 color;\n"
    "void main() { color = vec4(texture(_MainTex, vec2(0.5, 0.5)).rgb, 1.0); }\n#endif\n";

std::string MovieShaderText()
{
    return "Shader \"Audio/Movie\" {\nProperties { _MainTex (\"Movie\", 2D) = \"white\" {} }\n"
           "SubShader { Tags { \"Queue\"=\"Geometry\" }\n"
           "Pass { Program \"vp\" { SubProgram { GpuProgramIndex 0 } } Program \"fp\" { SubProgram { GpuProgramIndex 0 } } }\n"
           "}\n}\n";
}

std::vector<uint8_t> SampleMovieBytes()
{
    movietest::MovieContent content;
    content.width = 64;
    content.height = 48;
    content.framesPerSecond = 10;
    content.frameCount = 20;
    content.frames.assign(10, movietest::Yuv{81, 90, 240});
    content.frames.resize(20, movietest::Yuv{41, 240, 110});
    content.theoraComments = {"DURATION=2.0"};
    return movietest::WriteMovie(content);
}

/// The same pictures in 4:4:4: a movie the player refuses by its format.
std::vector<uint8_t> FullChromaMovieBytes()
{
    movietest::MovieContent content;
    content.width = 64;
    content.height = 48;
    content.framesPerSecond = 10;
    content.frameCount = 4;
    content.frames.assign(4, movietest::Yuv{81, 90, 240});
    content.pixelFormat = 3;
    return movietest::WriteMovie(content);
}
} // namespace

void AddAudioMovie(SampleData::SceneWriter& scene)
{
    MovieTexture& movie = *static_cast<MovieTexture*>(SampleData::Make(MovieTexture::GetClassIDStatic()));
    movie.SetName("Sample Movie");
    const std::vector<uint8_t> bytes = SampleMovieBytes();
    movie.SetMovieData(bytes.data(), (long)bytes.size());
    scene.AddAsset(movie);

    Shader* shader = scene.AddOwnShader("Audio/Movie", MovieShaderText(), kMovieGLSL);
    Orvel::Material* material = scene.AddMaterial("Movie Material", shader, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    material->SetTexture(Lumora::FastPropertyName("_MainTex").index, &movie);

    Orvel::GameObject& screen = scene.AddGameObject("Movie Screen");
    // At the listener's eye height, 3 in front of it.
    screen.QueryComponentTransform()->SetLocalPosition(Vector3f(0.0f, 2.2f, -3.0f));
    screen.QueryComponentTransform()->SetLocalScale(Vector3f(2.0f, 2.0f, 0.1f));
    scene.AddMeshRenderer(screen, scene.Cube(), material);
    // The frame just behind the picture, a tenth wider; it goes with the screen.
    SampleLook::AddProp(scene, "Movie Screen Frame", SampleLook::Box(scene),
                        SampleLook::Painted(scene, "Movie Screen Frame", ColorRGBAf(0.2f, 0.2f, 0.22f, 1.0f)),
                        Vector3f(0.0f, 0.0f, 0.6f), Vector3f(1.1f, 1.1f, 0.5f), &screen);

    MovieTexture& refused = *static_cast<MovieTexture*>(SampleData::Make(MovieTexture::GetClassIDStatic()));
    refused.SetName("Full Chroma Movie");
    const std::vector<uint8_t> fullChroma = FullChromaMovieBytes();
    refused.SetMovieData(fullChroma.data(), (long)fullChroma.size());
    scene.AddAsset(refused);
    scene.SetScriptReferences(scene.AddScript(screen, "AudioMovie"), {&refused});
}
