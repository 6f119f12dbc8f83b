# The layers of the tree: every library, its level and its folder, lowest
# level first. A library may include headers of, and depend on, libraries of a
# lower level only (its own folder aside). orvel_add_area reads a library's
# level from here and refuses an upward DEPS or TEST_DEPS entry at configure
# time; scripts/check-layers.py refuses an upward include line before the build.
# Test-support libraries (…TestSupport) may be named by tests of any level.
#
# One row per library: "<level> <library> <folder>". Levels are named; their
# order is the order in which they first appear. A folder holds the sources of
# its library except the subfolders that are libraries of their own (and
# Tests/). A row may name a library whose folder does not exist yet: the change
# that brings it builds it there.
set(ORVEL_LAYERS
  # Platform layers that need nothing of the engine.
  "platform        Mach              Platform/Mach"
  "platform        VRPN              Platform/VRPN"
  "platform        CoreFoundation    Platform/CoreFoundation"
  "platform        Crunch            Platform/Crunch"
  "platform        Tess2             Platform/libtess2"
  "platform        RakNet            Platform/RakNet"
  "platform        Fonts             Platform/Fonts"
  "platform        Quartz            Platform/Quartz"
  "platform        Carbon            Platform/Carbon"
  "platform        PlatformOSX       Platform/OSX"
  "platform-app    Foundation        Platform/Foundation"
  "platform-app    AppKit            Platform/AppKit"
  # The system services of this operating system (times, semaphores, hashes,
  # proxies, process paths): over the main bundle and the system version.
  "platform-os     PlatformLinux     Platform/Linux"
  # Memory, threads, logging, strings, jobs, modules.
  "core            Core              Runtime/Core"
  # The file system with its local, memory and archive handlers and the
  # asynchronous reads: over the core alone, below everything that reads files.
  "file-io         FileIO            Runtime/Files/IO"
  # Platform layers and kits over the core's services, and the tests' own support.
  "kits            PlatformMono      Platform/Mono"
  "kits            FMOD              Platform/FMOD"
  "kits            PlatformAVFoundation Platform/AVFoundation"
  "kits            PlatformPhysX     Platform/PhysX"
  "kits            IOKitHID          Platform/IOKitHID"
  "kits            PlatformCGL       Platform/CGL"
  "kits            PlatformMetal     Platform/Metal"
  "kits            Umbra             Platform/Umbra"
  "kits            GameKit           Platform/GameKit"
  "kits            Enlighten         Platform/Enlighten"
  "kits            Substance         Platform/Substance"
  "kits            OrvelTestSupport  Tests/Support"
  "math            Math              Runtime/Math"
  "geometry        Geometry          Runtime/Geometry"
  # What the object model and serialization need of scripting: handles,
  # value types and invocation, without the runtime.
  "scripting-types MonoTypes         Runtime/Mono/Types"
  # The object model and serialization transfer each other (every object's
  # Transfer takes the transfer kinds, the readers create objects): one level.
  "objects         Objects           Runtime/Objects"
  "objects         Serialize         Runtime/Serialize"
  # Settings and interfaces that the areas above read: module interfaces, the
  # player-loop hook table, time, quality, player and build settings.
  "services        Settings          Runtime/Player/Settings"
  "files           Files             Runtime/Files"
  # The graphics device and the low halves of the asset areas it builds on.
  "gfx-base        TextureFormats    Runtime/Textures/Formats"
  "gfx-base        ShaderNames       Runtime/Shaders/Names"
  "gfx             GfxDevice         Runtime/GfxDevice"
  # Records that culling, lights, meshes and the renderers share, and the
  # root motion record of animation and physics.
  "render-records  RenderRecords     Runtime/Rendering/Records"
  "render-records  RootMotion        Runtime/Animation/RootMotion"
  "render-records  TreeShading       Runtime/Trees/Shading"
  # The asset areas.
  "textures        Textures          Runtime/Textures"
  "shaders         Shaders           Runtime/Shaders"
  # The renderer base with its render nodes and the frame's intermediate
  # renderer base: what mesh, sprite and particle renderers build on, over the
  # materials of the shader area.
  "renderers       Renderers         Runtime/Rendering/Renderers"
  "meshes          Meshes            Runtime/Meshes"
  "sprites         Graphics          Runtime/Graphics"
  # The rendering command buffers that lights and cameras hold, over the
  # renderers, meshes and materials they draw.
  "render-commands RenderCommandBuffers Runtime/Rendering/CommandBuffers"
  "lighting        Lighting          Runtime/Lighting"
  "rendering       Rendering         Runtime/Rendering"
  # The legacy GUI layer a camera draws, its GUI elements and the shared GUI
  # texture drawing: over the cameras, below the text of the GUI text element
  # and the immediate-mode GUI.
  "legacy-gui      LegacyGUI         Runtime/legacy-gui"
  # The scripting runtime: start-up, assemblies, script classes and dispatch.
  "scripting       Mono              Runtime/Mono"
  # The subsystems.
  "input           Input             Runtime/Input"
  "input           WebRequest        Runtime/WebRequest"
  # The cloud services post and download through the web requests.
  "cloud           Cloud             Runtime/Cloud"
  "input           Networking        Runtime/Networking"
  # The legacy network manager reads the input manager's quit flag when the player quits.
  "legacy-network  LegacyNetworking  Runtime/LegacyNetworking"
  # Playable graphs and the Director's frame stages, which the Animator plays on.
  "director        Director          Runtime/Director"
  "animation       Animation         Runtime/Animation"
  "text            TextRendering     Runtime/TextRendering"
  # Tree wind and wind zones: below the particles and the terrain, which read them.
  "trees           Trees             Runtime/Trees"
  "subsystems      Audio             Runtime/Audio"
  "subsystems      Video             Runtime/Video"
  "subsystems      Physics           Runtime/Physics"
  "subsystems      Physics2D         Runtime/Physics2D"
  "subsystems      AI                Runtime/AI"
  "subsystems      ParticleSystem    Runtime/ParticleSystem"
  "subsystems      ParticlesLegacy   Runtime/ParticlesLegacy"
  "subsystems      UI                Runtime/UI"
  "subsystems      IMGUI             Runtime/IMGUI"
  "subsystems      Procedural        Runtime/Procedural"
  "subsystems      VR                Runtime/VR"
  "subsystems      Cluster           Runtime/Cluster"
  # The game-service bridge of the shell, which the scripts' calls and the
  # player loop reach.
  "subsystems      OSXGameCenter     Runtime/osx/GameCenter"
  # The terrain: over the physics and rendering areas it feeds.
  "terrain         Terrain           Runtime/Terrain"
  # The terrain collider and the terrain physics module: over the terrain and the 3D physics.
  "terrain-physics TerrainPhysics    Runtime/TerrainPhysics"
  # The realtime GI runtime: the engine side of the GI kit, over the lights,
  # renderers, textures, meshes and files it reads and writes.
  "gi              GI                Runtime/GI"
  # The internal calls of every area, registered under their managed names.
  "bindings        ScriptingBindings Runtime/Mono/ScriptingBindings"
  "bindings        MonoTestSupport   Runtime/Mono/Tests/Support"
  # Start-up, the loop, clean-up and the entry: the library that links everything.
  "player          Player            Runtime/Player"
  # The application shell. Its OpenGL contexts come first: the screen managers
  # and the windows make contexts of their own from them.
  "shell-gl        OSXShellGL        Runtime/osx/ShellGL"
  "shell-services  OSXNScreen        Runtime/osx/NScreen"
  "shell-services  OSXFileSystem     Runtime/osx/FileSystem"
  "shell-services  OSXPlatform       Runtime/osx/Platform"
  "shell-services  OSXScreenManager  Runtime/osx/ScreenManager"
  "shell-services  OSXInput          Runtime/osx/Input"
  "shell           OSXConfiguration  Runtime/osx/Configuration"
  "shell-app       OSXApplication    Runtime/osx/Application"
)

# Libraries of one level that may include each other, with the reason.
set(ORVEL_LAYER_GROUPS
  # Every object's Transfer takes the transfer kinds; the readers create objects.
  "Objects Serialize"
  # The world particle collider reads the raycast hit's collider.
  "ParticlesLegacy Physics"
  # The audio module drives the video textures; a movie's sound plays through an audio clip.
  "Audio Video"
)

# Pairs that still break the layering while the tree is being untangled:
# "<library> <higher library>" means the first may still include and depend on
# the second. The list only shrinks: scripts/check-layers.py names a pair that
# no longer occurs, and refuses every upward edge that is not listed.
include("${CMAKE_CURRENT_LIST_DIR}/LayerDebt.cmake")
