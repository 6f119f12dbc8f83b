// "Web": a camera whose script (Scripts/Web/Web.cs) fetches the content the
// generator writes beside the game's data ("WebContent", served by the scene's
// test through the local test server under "/files/"): a text, an 8x8 picture
// and three bundles, one of them a single LZMA stream that is converted as it
// arrives (a copy of it lies in the data folder). The script fetches them through web requests, the older
// download class and the bundle cache, and logs what it got. check_web.py
// holds the same texts, sizes and colours. A second script
// (Scripts/Web/WebSettings.cs) reads the ads, analytics and connect settings
// the generator writes into the global managers (SetWebSceneSettings). A
// third (Scripts/Web/WebAnalytics.cs) sends one analytics event through the
// cloud event service to the server's "/record" route once the fetches are
// done; the connect settings allow uploads to 127.0.0.1 only.
// The picture shows an outdoor screen in a housing of dark paint on two posts,
// standing on a grass field beside a crate, a hedge behind, lit by the sun
// under a gradient sky: the fetching script puts the downloaded 8x8 picture on
// the screen's material (its stored field); with no server the screen keeps
// its grey "no signal" test card. The screen glows (unlit), so what it shows
// is the picture's own colour.

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "Runtime/Cloud/Settings/OrvelAdsSettings.h"
#include "Runtime/Cloud/Settings/OrvelConnectSettings.h"
#include "Runtime/Files/Tests/AssetBundleFixtureWriter.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/TextureFormats/TextureFormat.h"
#include "Runtime/Textures/ImageEncoder.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/SampleGame/Scenes/ScriptDataPath.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

namespace
{
const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);
// The ground the screen's posts stand on, 2.6 below the screen's middle.
const float kWebGround = -1.6f;
const unsigned char kSwatch[3] = {200, 40, 90};
const int kSwatchSize = 8;

bool CreateWebContentFolder(const std::string& folder)
{
    if (mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST)
        return true;
    fprintf(stderr, "cannot create %s\n", folder.c_str());
    return false;
}

bool WriteWebFile(const std::string& path, const void* bytes, size_t size)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
    {
        fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    const bool written = fwrite(bytes, 1, size, file) == size;
    return fclose(file) == 0 && written;
}

void AppendWebPngBytes(void* user, unsigned char* bytes, unsigned long count)
{
    std::vector<unsigned char>& out = *static_cast<std::vector<unsigned char>*>(user);
    out.insert(out.end(), bytes, bytes + count);
}

std::string WebBundle(const char* bundleName, const char* objectName, bool lzmaStream = false)
{
    bundlefixture::BundleLayout layout;
    // One LZMA stream: a bundle that is converted as it arrives or is opened.
    layout.lzmaStream = lzmaStream;
    // The node is named after the bundle, as is the bundle object (its first field);
    // the asset's path is its object's name in lower case, as bundles list their paths.
    layout.cab = bundleName;
    layout.bundleName = bundleName;
    std::string path = objectName;
    for (char& c : path)
        c = (char)std::tolower((unsigned char)c);
    layout.assets.push_back({path, 2, {2}});
    layout.names[2] = objectName;
    layout.mainAsset = 0;
    return bundlefixture::WriteBundleArchive(layout);
}
} // namespace

bool WriteWebContent(const std::string& folder);
bool WriteWebDataContent(const std::string& dataFolder);
void SetWebSceneSettings(Object& manager);

void WriteWebScene(SampleData::SceneWriter& scene)
{
    Camera& view = scene.AddCamera("Web Camera", Vector3f(0.0f, 1.0f, -5.0f), Quaternionf::identity(), ColorRGBAf());
    view.SetFar(300.0f);
    Orvel::GameObject& camera = view.GetGameObject();
    SampleLook::AddSky(scene, view);
    // From behind the camera's left: the housing's front lit, the shadows cast
    // back and to the right.
    SampleLook::AddSun(scene, "Web Sun", 30.0f, 45.0f);
    SampleLook::AddProp(scene, "Web Field", SampleLook::Field(scene, 200.0f, 2.0f, 16),
                        SampleLook::Lit(scene, "Web Grass", SampleLook::Texture(scene, SampleLook::kGrass), kWhite),
                        Vector3f(0.0f, kWebGround, 0.0f));
    SampleLook::AddProp(scene, "Web Hedge", SampleLook::Box(scene),
                        SampleLook::Lit(scene, "Web Hedge", SampleLook::Texture(scene, SampleLook::kLeaves), kWhite,
                                        Vector2f(12.0f, 1.0f)),
                        Vector3f(0.0f, kWebGround + 0.75f, 10.0f), Vector3f(30.0f, 1.5f, 1.0f));
    SampleLook::AddProp(scene, "Web Crate", SampleLook::Box(scene),
                        SampleLook::Lit(scene, "Web Crate", SampleLook::Texture(scene, SampleLook::kPlanks), kWhite),
                        Vector3f(-2.6f, kWebGround + 0.45f, 0.8f), Vector3f(0.9f, 0.9f, 0.9f));
    // The screen faces the camera, 3 wide and 2.25 high, in its housing 0.2
    // wider each side and 0.3 deep, on two posts down to the ground.
    Orvel::Material* housing = SampleLook::Painted(scene, "Web Screen Housing", ColorRGBAf(0.22f, 0.24f, 0.28f, 1.0f));
    SampleLook::AddProp(scene, "Web Screen Frame", SampleLook::Box(scene), housing, Vector3f(0.0f, 1.0f, 0.15f),
                        Vector3f(3.4f, 2.65f, 0.3f));
    for (float x : {-1.1f, 1.1f})
        SampleLook::AddProp(scene, x < 0.0f ? "Web Screen Left Post" : "Web Screen Right Post", SampleLook::Column(scene),
                            housing, Vector3f(x, kWebGround, 0.15f), Vector3f(0.18f, 1.3f, 0.18f));
    Texture2D* card = SampleData::MakeFramedTexture("Web No Signal", 16, ColorRGBA32(110, 110, 115, 255), 2,
                                                    ColorRGBA32(170, 170, 175, 255));
    scene.AddAsset(*card);
    Orvel::Material* screenMaterial = SampleLook::Unlit(scene, "Web Screen", card, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    Orvel::GameObject& screen = scene.AddGameObject("Web Screen", Vector3f(0.0f, 1.0f, 0.0f));
    screen.QueryComponentTransform()->SetLocalScale(Vector3f(3.0f, 2.25f, 0.1f));
    scene.AddMeshRenderer(screen, SampleLook::Box(scene), screenMaterial);
    scene.SetScriptFields(scene.AddScript(camera, "Web"),
                          SampleData::ScriptFields().Reference("screen", "Material", screenMaterial));
    scene.AddScript(camera, "WebSettings");
    scene.AddScript(camera, "WebAnalytics");
}

// Ads off with every platform on and both game ids; analytics on in test mode
// with the local address the event upload's test check reads.
void SetWebSceneSettings(Object& manager)
{
    if (OrvelAdsSettings* ads = dynamic_cast<OrvelAdsSettings*>(&manager))
    {
        ads->SetEnabled(false);
        ads->SetGameId(OrvelAdsSettings::kPlatformAndroid, "and-3");
        ads->SetGameId(OrvelAdsSettings::kPlatformIos, "ios-7");
    }
    if (OrvelConnectSettings* connect = dynamic_cast<OrvelConnectSettings*>(&manager))
    {
        OrvelAnalyticsSettings& analytics = connect->GetOrvelAnalyticsSettings();
        analytics.SetEnabled(true);
        analytics.SetTestMode(true);
        analytics.SetTestEventUrl("http://127.0.0.1/record");
    }
}

bool WriteWebContent(const std::string& folder)
{
    if (!CreateWebContentFolder(folder))
        return false;
    const std::string greeting = "Hello from the web";
    std::vector<unsigned char> pixels;
    for (int i = 0; i < kSwatchSize * kSwatchSize; ++i)
        pixels.insert(pixels.end(), kSwatch, kSwatch + 3);
    std::vector<unsigned char> png;
    if (!ConvertBufferToPNGBuffer(pixels.data(), kSwatchSize, kSwatchSize, kSwatchSize * 3, kTexFormatRGB24, &png,
                                  &AppendWebPngBytes))
        return false;
    const std::string props = WebBundle("props", "Crate");
    const std::string lamps = WebBundle("lamps", "Lamp");
    const std::string propsLzma = WebBundle("props-lzma", "Crate", true);
    return WriteWebFile(folder + "/greeting.txt", greeting.data(), greeting.size()) &&
           WriteWebFile(folder + "/props-lzma.orvel", propsLzma.data(), propsLzma.size()) &&
           WriteWebFile(folder + "/swatch.png", png.data(), png.size()) &&
           WriteWebFile(folder + "/props.orvel", props.data(), props.size()) &&
           WriteWebFile(folder + "/lamps.orvel", lamps.data(), lamps.size());
}

// The LZMA bundle where the game's scripts find their data (Application.dataPath)
// too, for the loads from a file and from memory.
bool WriteWebDataContent(const std::string& dataFolder)
{
    const std::string propsLzma = WebBundle("props-lzma", "Crate", true);
    return WriteWebFile(ScriptDataPath(dataFolder) + "/props-lzma.orvel", propsLzma.data(), propsLzma.size());
}
