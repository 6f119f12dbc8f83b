# The layers of the tree: every library, its group, its level and its folder,
# lowest level first. A library may include headers of, and depend on,
# libraries of a lower level only (its own folder aside). orvel_add_area reads
# a library's level from here and refuses an upward DEPS or TEST_DEPS entry at
# configure time; scripts/check-layers.py refuses an upward include line before
# the build, an upward link of the configured tree (build.ninja), and an upward
# symbol of a built library archive after the build.
# A test-support library (…TestSupport) has the level of the area it supports
# (else of the library whose folder adds it) and may be named only by tests of
# that level or above. A test program, seed writer or fuzz target built in a
# library's folder has that library's level. "Below" means a lower level, that
# library itself or a same-level pair of ORVEL_LAYER_SAME_LEVEL. The link rules
# the check applies:
# - a library's target_link_libraries call links only libraries below it (a
#   link its DEPS would not show is checked like DEPS);
# - a program built in a library's folder links only libraries below that
#   library, whether named in TEST_DEPS, a target_link_libraries or
#   link_libraries call or a fuzz target's LIBRARIES;
# - it names a test-support library only of a level below, there or
#   through a test function of cmake/ that links one (orvel_add_managed_tests);
#   the tests' harness OrvelTestSupport may be named by every program;
# - it gets no higher test-support library through a function of cmake/ that
#   links one into every program whose link closure holds some libraries (the
#   file-system test environments of orvel_add_file_system_test_environment);
# - it compiles no source of a higher library's folder, whether named from the
#   root or added to every program by a function of cmake/ (the shared fuzz
#   replay main of orvel_add_fuzz_target);
# - what it gets through the libraries it links counts as linked: the whole
#   link closure of a library, a test-support library or a program lies at or
#   below its level (what the tests' harness links aside), and every library
#   in it has a level: its row, its area's (…TestSupport), else that of the
#   library whose folder builds it. A library built in no library's folder
#   without a row (the sample game's scene devices) may be linked only by
#   programs built in no library's folder (the player's executable in
#   Runtime/osx, the sample game's), which stand above the table.
# scripts/check-layers.py checks these rules and the include lines; the pairs
# not yet untangled are listed in cmake/LayerDebt.cmake.
#
# One row per library: "<group> <level> <library> <folder>". Levels are named;
# their order is the order in which they first appear. Groups gather
# consecutive levels under the names the README's Layout paragraph gives them,
# in the order of ORVEL_LAYER_GROUP_NAMES. A folder holds the sources of its
# library except the subfolders that are libraries of their own (and Tests/).
# A row may name a library whose folder does not exist yet: the change that
# brings it builds it there.
set(ORVEL_LAYERS
  # Platform layers that need nothing of the engine.
  "platform    platform        Mach              Platform/Mach"
  "platform    platform        VRPN              Platform/VRPN"
  "platform    platform        CoreFoundation    Platform/CoreFoundation"
  "platform    platform        Crunch            Platform/Crunch"
  "platform    platform        Tess2             Platform/libtess2"
  "platform    platform        RakNet            Platform/RakNet"
  "platform    platform        Fonts             Platform/Fonts"
  "platform    platform        Quartz            Platform/Quartz"
  "platform    platform        Carbon            Platform/Carbon"
  "platform    platform        PlatformOSX       Platform/OSX"
  "platform    platform-app    Foundation        Platform/Foundation"
  "platform    platform-app    AppKit            Platform/AppKit"
  # The system services of this operating system (times, semaphores, hashes,
  # proxies, process paths): over the main bundle and the system version.
  "platform    platform-os     PlatformLinux     Platform/Linux"

  # Memory, threads, logging, strings, jobs, modules.
  "core        core            Core              Runtime/Core"

  # The file system with its local, memory and archive handlers and the
  # asynchronous reads: over the core alone, below everything that reads files.
  "file-io     file-io         FileIO            Runtime/FileIO"

  # Platform layers and kits over the core's services, and the tests' own support.
  "kits        kits            PlatformMono      Platform/Mono"
  "kits        kits            FMOD              Platform/FMOD"
  "kits        kits            PlatformAVFoundation Platform/AVFoundation"
  "kits        kits            PlatformPhysX     Platform/PhysX"
  "kits        kits            IOKitHID          Platform/IOKitHID"
  "kits        kits            PlatformCGL       Platform/CGL"
  "kits        kits            PlatformMetal     Platform/Metal"
  "kits        kits            Umbra             Platform/Umbra"
  "kits        kits            GameKit           Platform/GameKit"
  "kits        kits            Enlighten         Platform/Enlighten"
  "kits        kits            Substance         Platform/Substance"
  "kits        kits            OrvelTestSupport  Tests/Support"

  "math        math            Math              Runtime/Math"
  "math        geometry        Geometry          Runtime/Geometry"

  # What the object model and serialization need of scripting: handles,
  # value types and invocation, without the runtime.
  "objects     scripting-types MonoTypes         Runtime/MonoTypes"
  # The object model and serialization transfer each other (every object's
  # Transfer takes the transfer kinds, the readers create objects): one level.
  "objects     objects         Objects           Runtime/Objects"
  "objects     objects         Serialize         Runtime/Serialize"

  # Settings and interfaces that the areas above read: module interfaces, the
  # player-loop hook table, time, quality, player and build settings.
  "services    services        Settings          Runtime/Settings"
  # The scripting runtime: start-up, assemblies, script classes and dispatch,
  # over the object model and the settings; what rendering and the areas above
  # need of the scripts they reach through hook tables the bindings install.
  "services    scripting       Mono              Runtime/Mono"
  # The internal calls of the engine core classes over the scripting runtime,
  # and what every binding library shares (the tables' forms, the player's
  # registration order). Each area's calls sit just above the area, so that a
  # test program links the calls of its area and of those below it.
  "services    scripting-calls CoreBindings      Runtime/ScriptingBindings/Core"

  "files       files           Files             Runtime/Files"
  # The asset bundles' and the bundle cache's calls.
  "files       files-calls     FilesBindings     Runtime/ScriptingBindings/Files"

  # The graphics device and the low halves of the asset areas it builds on.
  "gfx         gfx-base        TextureFormats    Runtime/TextureFormats"
  "gfx         gfx-base        ShaderNames       Runtime/ShaderNames"
  "gfx         gfx             GfxDevice         Runtime/GfxDevice"

  # Records that culling, lights, meshes and the renderers share, and the
  # root motion record of animation and physics.
  "assets      render-records  RenderRecords     Runtime/RenderRecords"
  "assets      render-records  RootMotion        Runtime/RootMotion"
  "assets      render-records  TreeShading       Runtime/TreeShading"
  # The asset areas.
  "assets      textures        Textures          Runtime/Textures"
  "assets      shaders         Shaders           Runtime/Shaders"
  # The renderer base with its render nodes and the frame's intermediate
  # renderer base: what mesh, sprite and particle renderers build on, over the
  # materials of the shader area.
  "assets      renderers       Renderers         Runtime/Renderers"
  "assets      meshes          Meshes            Runtime/Meshes"
  "assets      sprites         Graphics          Runtime/Graphics"
  # The rendering command buffers that lights and cameras hold, over the
  # renderers, meshes and materials they draw.
  "assets      render-commands RenderCommandBuffers Runtime/RenderCommandBuffers"
  "assets      lighting        Lighting          Runtime/Lighting"
  "assets      rendering       Rendering         Runtime/Rendering"
  # The legacy GUI layer a camera draws, its GUI elements and the shared GUI
  # texture drawing: over the cameras, below the text of the GUI text element
  # and the immediate-mode GUI.
  "assets      legacy-gui      LegacyGUI         Runtime/legacy-gui"
  # The calls of the graphics device and of the asset areas, and the hooks
  # between rendering and the scripts.
  "assets      rendering-calls RenderingBindings Runtime/ScriptingBindings/Rendering"

  # The subsystems over the asset areas and the scripting runtime alone, each
  # on the first level its dependencies allow. The legacy network manager, the
  # cluster input and the headset read the input area; the cloud services post
  # and download through the web requests; the Animator plays on the
  # Director's playable graphs and frame stages; the immediate-mode GUI lays
  # out its text with the text area; the particles and the terrain read the
  # tree wind and wind zones.
  "subsystems  subsystems      Input             Runtime/Input"
  "subsystems  subsystems      WebRequest        Runtime/WebRequest"
  "subsystems  subsystems      Networking        Runtime/Networking"
  "subsystems  subsystems      Director          Runtime/Director"
  "subsystems  subsystems      TextRendering     Runtime/TextRendering"
  "subsystems  subsystems      Trees             Runtime/Trees"
  "subsystems  subsystems      Physics           Runtime/Physics"
  "subsystems  subsystems      ParticlesLegacy   Runtime/ParticlesLegacy"
  "subsystems  subsystems      Physics2D         Runtime/Physics2D"
  "subsystems  subsystems      AI                Runtime/AI"
  "subsystems  subsystems      UI                Runtime/UI"
  "subsystems  subsystems      Procedural        Runtime/Procedural"
  # The game-service bridge of the shell, which the scripts' calls and the
  # player loop reach.
  "subsystems  subsystems      OSXGameCenter     Runtime/osx/GameCenter"
  # The calls of the subsystems of the level below, each library its area's;
  # the camera's, whose mouse-event ray casts reach both physics areas; the
  # application's, whose quit sets the input manager's flag.
  "subsystems  subsystems-calls InputBindings    Runtime/ScriptingBindings/Input"
  "subsystems  subsystems-calls ApplicationBindings Runtime/ScriptingBindings/Application"
  "subsystems  subsystems-calls CameraBindings   Runtime/ScriptingBindings/Camera"
  "subsystems  subsystems-calls WebRequestBindings Runtime/ScriptingBindings/WebRequest"
  "subsystems  subsystems-calls NetworkingBindings Runtime/ScriptingBindings/Networking"
  "subsystems  subsystems-calls DirectorBindings Runtime/ScriptingBindings/Director"
  "subsystems  subsystems-calls TextRenderingBindings Runtime/ScriptingBindings/TextRendering"
  "subsystems  subsystems-calls TreesBindings    Runtime/ScriptingBindings/Trees"
  "subsystems  subsystems-calls PhysicsBindings  Runtime/ScriptingBindings/Physics"
  "subsystems  subsystems-calls ParticlesLegacyBindings Runtime/ScriptingBindings/ParticlesLegacy"
  "subsystems  subsystems-calls Physics2DBindings Runtime/ScriptingBindings/Physics2D"
  "subsystems  subsystems-calls AIBindings       Runtime/ScriptingBindings/AI"
  "subsystems  subsystems-calls UIBindings       Runtime/ScriptingBindings/UI"
  "subsystems  subsystems-calls ProceduralBindings Runtime/ScriptingBindings/Procedural"
  "subsystems  subsystems-calls GameCenterBindings Runtime/ScriptingBindings/GameCenter"
  # The subsystems over one of the subsystems' first level.
  "subsystems  subsystems-over Cloud             Runtime/Cloud"
  "subsystems  subsystems-over LegacyNetworking  Runtime/LegacyNetworking"
  "subsystems  subsystems-over Animation         Runtime/Animation"
  "subsystems  subsystems-over Cluster           Runtime/Cluster"
  "subsystems  subsystems-over IMGUI             Runtime/IMGUI"
  "subsystems  subsystems-over ParticleSystem    Runtime/ParticleSystem"
  # The terrain: over the physics, the trees and the rendering areas it feeds.
  "subsystems  subsystems-over Terrain           Runtime/Terrain"
  "subsystems  subsystems-over VR                Runtime/VR"
  # The remote screen of the shell, a module the player loop runs each frame:
  # over the input it drives and the graphics device whose frames it copies.
  "subsystems  subsystems-over OSXNScreen        Runtime/osx/NScreen"
  # The calls of the subsystems of the level below, each library its area's.
  "subsystems  subsystems-over-calls CloudBindings Runtime/ScriptingBindings/Cloud"
  "subsystems  subsystems-over-calls LegacyNetworkingBindings Runtime/ScriptingBindings/LegacyNetworking"
  "subsystems  subsystems-over-calls AnimationBindings Runtime/ScriptingBindings/Animation"
  "subsystems  subsystems-over-calls ClusterBindings Runtime/ScriptingBindings/Cluster"
  "subsystems  subsystems-over-calls IMGUIBindings Runtime/ScriptingBindings/IMGUI"
  "subsystems  subsystems-over-calls ParticleSystemBindings Runtime/ScriptingBindings/ParticleSystem"
  "subsystems  subsystems-over-calls VRBindings  Runtime/ScriptingBindings/VR"
  # The audio module, which animates its mixers and plays the movies' sound,
  # with the movies; the terrain collider and the terrain physics module, over
  # the terrain and the 3D physics; the realtime GI runtime, the engine side of
  # the GI kit, over the lights, renderers, textures, meshes, files and the
  # terrain it reads and writes.
  "subsystems  subsystems-top  Audio             Runtime/Audio"
  "subsystems  subsystems-top  Video             Runtime/Video"
  "subsystems  subsystems-top  TerrainPhysics    Runtime/TerrainPhysics"
  "subsystems  subsystems-top  GI                Runtime/GI"
  # The calls of the subsystems of the level below: the audio module's, the
  # movies' and the web downloads' that make clips and movies; the terrain's
  # with its collider's; the realtime GI's.
  "subsystems  subsystems-top-calls AudioBindings Runtime/ScriptingBindings/Audio"
  "subsystems  subsystems-top-calls VideoBindings Runtime/ScriptingBindings/Video"
  "subsystems  subsystems-top-calls WWWBindings Runtime/ScriptingBindings/WWW"
  "subsystems  subsystems-top-calls TerrainBindings Runtime/ScriptingBindings/Terrain"
  "subsystems  subsystems-top-calls GIBindings  Runtime/ScriptingBindings/GI"

  # The internal calls of every area, registered under their managed names in
  # the player's order: the union of the binding libraries.
  "player      bindings        ScriptingBindings Runtime/ScriptingBindings/Registration"
  # The statically linked modules' table, installed in the module manager in
  # module order: over every module's library and the internal calls. The
  # player's program links it, and the tests that need every module.
  "player      modules         StaticModules     Runtime/osx/Modules"
  # Start-up, the loop, clean-up and the entry: the library that links everything.
  "player      player          Player            Runtime/Player"

  # The application shell. Its OpenGL contexts come first: the screen managers
  # and the windows make contexts of their own from them.
  "shell       shell-gl        OSXShellGL        Runtime/osx/ShellGL"
  "shell       shell-services  OSXFileSystem     Runtime/osx/FileSystem"
  "shell       shell-services  OSXPlatform       Runtime/osx/Platform"
  "shell       shell-services  OSXScreenManager  Runtime/osx/ScreenManager"
  "shell       shell-services  OSXInput          Runtime/osx/Input"
  "shell       shell           OSXConfiguration  Runtime/osx/Configuration"
  "shell       shell-app       OSXApplication    Runtime/osx/Application"
)

# The groups of levels, lowest first: "<group> <the README's words for it>".
# scripts/check-layers.py checks that the rows name them in this order, and
# that the README's Layout paragraph names them in the same words and order.
set(ORVEL_LAYER_GROUP_NAMES
  "platform    platform layers that need nothing of the engine"
  "core        Core"
  "file-io     file I/O"
  "kits        platform kits over Core"
  "math        Math and Geometry"
  "objects     the object model with serialization"
  "services    the shared services"
  "files       Files"
  "gfx         the graphics device"
  "assets      the asset areas"
  "subsystems  the subsystems"
  "player      the player"
  "shell       the shell"
)

# Libraries of one level that may include each other, with the reason.
set(ORVEL_LAYER_SAME_LEVEL
  # Every object's Transfer takes the transfer kinds; the readers create objects.
  "Objects Serialize"
  # The world particle collider reads the raycast hit's collider.
  "ParticlesLegacy Physics"
  # The audio module drives the video textures; a movie's sound plays through an audio clip.
  "Audio Video"
  # The Audio module registers the movie and web-camera textures' calls with its own.
  "AudioBindings VideoBindings"
)

# Pairs that still break the layering while the tree is being untangled:
# "<library> <higher library>" means the first may still include and depend on
# the second. The list only shrinks: scripts/check-layers.py names a pair that
# no longer occurs, and refuses every upward edge that is not listed.
include("${CMAKE_CURRENT_LIST_DIR}/LayerDebt.cmake")
