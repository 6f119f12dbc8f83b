#!/usr/bin/env python3
"""Runs the built player on damaged copies of the sample bundles, as a new user
who broke their copy would, and checks that every run ends by itself within 20 s,
by no signal, with status 1 and a log line naming the damaged file; damage that
is harmless by construction (listed below) must leave the sample playing to its
end with status 0. The runs of one group go concurrently.

  player-damaged.py <SampleGame build folder> <group> [--jobs N] [--only <pattern of case names>]

Groups: one per data file (its name; "level1" is played as the scene the
driver loads), "folders", "options", "terrain-asset" (the terrain scene's
asset with hostile stored sizes), "audio-resource" (the resource file of the
audio scene's clips, loose and packed), and one per kind of file swept over
every scene that has one: "later-shared-assets" (each later scene's shared
assets), "scene-resources" (each scene's resource file); "script-fields"
(a script's stored fields out of their class's order, which plays on).

The sweep (damaged_sweep.py says how each run is judged): "sweep-deleted",
"sweep-halved", "sweep-flipped-levels", "sweep-flipped-assets" and
"sweep-flipped-data" damage every file the game reads, one copy at a time,
each played as the scene that reads it and compared with that scene's clean
run, which "sweep-clean" keeps in the build folder (a group without it runs
the clean runs it needs first). Each run's result is printed with it, and the
count of each result at the end. A run that damaged_sweep.KNOWN lists (a fault
the engine still has) prints "known" while it fails as listed, and the count
of those ends the output.
"""

import collections
import concurrent.futures
import json
import os
import re
import shutil
import socket
import stat
import struct
import subprocess
import sys
import tempfile
import time

import damaged_sweep
import sample_run

# Players of the sanitizer trees run several times slower than the plain
# tree's: there the build stretches the two limits (ORVEL_RUN_TIME_SCALE).
TIME_SCALE = float(os.environ.get("ORVEL_RUN_TIME_SCALE", "1"))
LIMIT = 20.0 * TIME_SCALE  # seconds a run may take by itself
# A windowed run draws every frame, and its captures, through the software
# renderer: about 10 s by itself on a busy machine and more than 20 beside
# a full parallel test run (the first capture alone 4 s).
WINDOWED_LIMIT = 2 * LIMIT
SAFETY = 90.0 * TIME_SCALE  # a hang is ended here, so that it fails instead of blocking
MAX_LOG = 1 << 20  # a log past this is a flood
FLOOD_KILL = 64 << 20  # a run whose log passes this is ended
FRAMES = "30"


class Case:
    def __init__(self, name, app="Sample", spoil=None, expect="fails", names=None, args=(), env=None, check=None):
        self.name = name
        self.app = app
        self.spoil = spoil  # function(bundle, data folder)
        self.expect = expect  # "fails" (status 1, file named) or "plays" (status 0, the sample's last line)
        self.names = names  # texts one log line must hold, with a word of failure
        self.args = list(args)
        self.env = env or {}
        self.check = check  # function(run) returning a list of problems
        self.limit = LIMIT


# Damage --------------------------------------------------------------------


def own_copy(path):
    """The file itself rather than a link to it (the class library is linked)."""
    if os.path.islink(path):
        target = os.path.realpath(path)
        os.unlink(path)
        shutil.copyfile(target, path)


def halve(path):
    own_copy(path)
    with open(path, "rb") as f:
        data = f.read()
    with open(path, "wb") as f:
        f.write(data[: len(data) // 2])


def empty(path):
    own_copy(path)
    open(path, "wb").close()


def delete(path):
    os.unlink(path)


def flip(path, position):
    own_copy(path)
    with open(path, "r+b") as f:
        f.seek(position)
        byte = f.read(1)[0]
        f.seek(position)
        f.write(bytes([byte ^ 0x10]))


def assembly_positions(path):
    """Fixed places of an assembly's structure: the PE header's offset, the
    metadata's size, the metadata's signature and the TypeDef table's row count."""
    with open(os.path.realpath(path), "rb") as f:
        b = f.read()
    pe = struct.unpack_from("<I", b, 0x3C)[0]
    optional = pe + 24
    sections = optional + struct.unpack_from("<H", b, pe + 20)[0]
    rva, raw = struct.unpack_from("<I", b, sections + 12)[0], struct.unpack_from("<I", b, sections + 20)[0]
    cli = struct.unpack_from("<I", b, optional + 96 + 14 * 8)[0] - rva + raw
    metadata = struct.unpack_from("<I", b, cli + 8)[0] - rva + raw
    at = metadata + 16 + struct.unpack_from("<I", b, metadata + 12)[0] + 4
    tables = metadata + struct.unpack_from("<I", b, at)[0]  # "#~" comes first
    return {"PE header offset": 0x3D, "metadata size": cli + 14, "metadata signature": metadata,
            "TypeDef row count": tables + 24 + 2 * 4 + 1}


# Serialized files: the header's metadata size, file size, version and data offset.
SERIALIZED_HEADER = {"metadata size": 1, "file size": 5, "version": 10, "data offset": 13}
# The archive: its signature, format version, block table size and first block's stored size.
ARCHIVE = {"signature": 0, "format version": 11, "block table size": 37, "block stored size": 71}


def file_cases(key, relative, app="Sample", flips=None, harmless=False, env=None, check_damaged=None):
    """check_damaged: the check of the runs whose file is still there, damaged."""
    expect = "plays" if harmless else "fails"
    name = os.path.basename(relative)
    cases = [
        Case(key + " halved", app, lambda b, d: halve(os.path.join(d, relative)), expect, [name], env=env,
             check=check_damaged),
        Case(key + " emptied", app, lambda b, d: empty(os.path.join(d, relative)), expect, [name], env=env,
             check=check_damaged),
        Case(key + " deleted", app, lambda b, d: delete(os.path.join(d, relative)), expect, [name], env=env),
    ]
    for what, position in (flips or {}).items():
        cases.append(Case(f"{key} bit-flipped ({what})", app,
                          lambda b, d, p=position: flip(os.path.join(d, relative), p), expect, [name], env=env,
                          check=check_damaged))
    return cases


def symbol_file_left_out(run):
    """A damaged symbol file is named as not used, and the sample's exception
    on frame 10 is still reported, without its source lines."""
    problems = []
    if not any("Assembly-CSharp.dll.mdb is damaged and is not used" in line for line in run["log"]):
        problems.append("no log line says the damaged symbol file is not used")
    log = run["log"]
    at = next((i for i, line in enumerate(log)
               if line.startswith("InvalidOperationException: The sample throws on frame 10")), None)
    if at is None or at + 2 >= len(log) or log[at + 1] != "FrameTenThrower.Throw (Int32)" \
            or log[at + 2] != "FrameTenThrower.Update ()":
        problems.append("the exception of frame 10 is not reported with its two frames")
    return problems


def class_library_refused(run):
    """The class library is refused before the runtime reads it: the log ends
    with the line naming the file and its damage, then the failed start."""
    lines = [line for line in run["log"] if line.strip()]
    refusal = lines[-2] if len(lines) >= 2 else ""
    if not (refusal.startswith('The class library "') and '/mscorlib.dll" cannot be used: the file is damaged: ' in refusal
            and refusal.endswith(".")) or lines[-1] != "Failed to start the scripting runtime":
        return ["the log does not end with the class library's refusal and the failed start: " + repr(lines[-2:])]
    return []


def info_plist_cases():
    # The player needs none of its fields to run the game: the bundle's own
    # folder gives the name, and preferences fall back to a default identifier.
    def rewrite(text):
        return lambda b, d: open(os.path.join(b, "Contents", "Info.plist"), "w").write(text)
    return [
        Case("Info.plist deleted", spoil=lambda b, d: delete(os.path.join(b, "Contents", "Info.plist")), expect="plays"),
        Case("Info.plist emptied", spoil=rewrite(""), expect="plays"),
        Case("Info.plist halved", spoil=lambda b, d: halve(os.path.join(b, "Contents", "Info.plist")), expect="plays"),
        Case("Info.plist without a name and an executable",
             spoil=rewrite('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n'
                           "\t<key>CFBundleIdentifier</key>\n\t<string>com.orvelsamples.samplegame</string>\n"
                           "</dict>\n</plist>\n"),
             expect="plays"),
    ]


# A hostile terrain asset -------------------------------------------------


def hill_fields(data):
    """The shared assets file holding the terrain asset "Hill" (of the scene
    "Terrain") and the offsets of three of its stored sizes: the heightmap's
    width (its height and level count follow), the base map's resolution and
    the detail grid's patch count. Found from the asset's name, followed by
    its two splat layers, and its records as the terrain's stored form lays
    them out."""
    start = struct.pack("<i", 4) + b"Hill" + struct.pack("<i", 2)
    for name in sorted(os.listdir(data)):
        if not name.startswith("sharedassets") or not name.endswith(".assets"):
            continue
        path = os.path.join(data, name)
        with open(os.path.realpath(path), "rb") as f:
            b = f.read()
        at = b.find(start)
        if at < 0:
            continue
        # Name (8 bytes), two splat layers of 60, one alphamap reference of 12.
        alphamap = at + 8 + 4 + 2 * 60 + 4 + 12
        patches = alphamap + 16
        p = patches + 4
        for _ in range(struct.unpack_from("<i", b, patches)[0]):
            p += 24  # bounds
            for _ in range(2):  # layer indices, then coverage: aligned byte arrays
                p = (p + 4 + struct.unpack_from("<i", b, p)[0] + 3) & ~3
        p += 4 + struct.unpack_from("<i", b, p)[0] * 92  # detail prototypes
        heightmap = b.find(struct.pack("<ii", 129, 129), p)
        fields = {"heightmap width": heightmap, "base map resolution": alphamap + 4, "patch count": p}
        if heightmap < 0 or struct.unpack_from("<ii", b, alphamap) != (64, 64) or \
                struct.unpack_from("<ii", b, p) != (8, 8):
            raise RuntimeError("the terrain asset Hill is not laid out as expected in " + path)
        return path, fields
    raise RuntimeError("no shared assets file holds the terrain asset Hill")


def hostile_terrain_cases():
    """The hill with stored sizes past what its bytes hold: each load must
    repair it within bounds and name it, and the scene then fails naming the
    asset."""
    def spoil(writes):
        def apply(bundle, data):
            path, fields = hill_fields(data)
            own_copy(path)
            with open(path, "r+b") as f:
                for field, offset, value in writes:
                    f.seek(fields[field] + offset)
                    f.write(struct.pack("<i", value))
        return apply

    def logged(text):
        return lambda run: [] if any(text in line for line in run["log"]) else ["no log line holds " + repr(text)]

    scene = {"ORVEL_SAMPLE_SCENE": "Terrain"}
    return [
        # 32769 squared samples (2 GB) claimed over the 129 squared stored.
        Case("terrain heightmap of 32769 squared samples", spoil=spoil(
            [("heightmap width", 0, 32769), ("heightmap width", 4, 32769), ("heightmap width", 12, 11)]),
            names=["Hill"], env=scene, check=logged("The heightmap of terrain asset 'Hill' does not match")),
        # 10^8 empty patches (8 GB) claimed for a grid of 64.
        Case("terrain detail grid of 10000 squared patches", spoil=spoil([("patch count", 0, 10000)]),
             names=["Hill"], env=scene, check=logged("Terrain detail data is inconsistent")),
        # A base map of 2^30 texels a side.
        Case("terrain base map of 2^30 texels a side", spoil=spoil([("base map resolution", 0, 1 << 30)]),
             names=["Hill"], env=scene,
             check=logged("The terrain asset 'Hill' stores a base map resolution of 1073741824")),
    ]


# A script's stored fields out of their class's order -------------------


def cut_last_script_field(path):
    """The Services scene's "Services Fields In Order" (its script's fields
    stored in the class's order, "added" last as 9) made to end before that
    field, as data written before the class had it: its stored size made 4
    bytes shorter."""
    own_copy(path)
    with open(path, "rb") as f:
        data = bytearray(f.read())
    title = struct.pack("<i", 4) + b"tour"
    found = [e for e in damaged_sweep.parse_serialized(bytes(data))["objects"] if e["class"] == 114 and
             title in data[e["start"]:e["start"] + e["size"]] and
             data[e["start"] + e["size"] - 4:e["start"] + e["size"]] == struct.pack("<i", 9)]
    if len(found) != 1:
        raise RuntimeError("%d objects of %s hold ServicesFields read in order, not 1" % (len(found), path))
    struct.pack_into("<I", data, found[0]["size at"], found[0]["size"] - 4)
    with open(path, "wb") as f:
        f.write(data)


def script_fields_cases():
    """What a game gets from a script's fields stored out of their class's
    order (which the sample's generator refuses to write): the player names
    the scene's file as corrupted, reports the layout with its hint, the field
    past the data reads 0, and the scene plays to its end."""
    services = sample_run.checker("Services")
    layout = re.compile(r"^A script behaviour \(probably ServicesFields\?\) has a different serialization layout "
                        r"when loading\. \(Read (\d+) bytes but expected (\d+) bytes\)$")

    def reported(run):
        log = run["log"]
        problems = []
        corrupted = [line for line in log if line.startswith("The file '") and
                     line.endswith("/level1' is corrupted! Remove it and launch orvel again!")]
        if len(corrupted) != 1:
            problems.append("%d lines name level1 as corrupted, not 1" % len(corrupted))
        layouts = [m for m in map(layout.match, log) if m]
        if len(layouts) != 1 or int(layouts[0].group(1)) != int(layouts[0].group(2)) + 4:
            problems.append("not one layout report of ServicesFields reading 4 bytes past its data: %s" %
                            [m.group(0) for m in layouts])
        if not any(line.startswith("Did you #ifdef ORVEL_EDITOR a section of your serialized properties") for line in log):
            problems.append("no line of the reader's hint")
        garbage = "Services: fields in order: " + services.FIELDS + "0"
        if log.count(garbage) != 1:
            problems.append("%d lines %r, not 1" % (log.count(garbage), garbage))
        return problems
    return [Case("level1 with a script's fields short of its class's last", expect="plays",
                 spoil=lambda b, d: cut_last_script_field(os.path.join(d, "level1")),
                 env={"ORVEL_SAMPLE_SCENE": "Services"}, check=reported)]


# The audio scene's resource file ------------------------------------------


def audio_resource(data):
    """The resource file holding the samples of the audio scene's clips: the
    one beside the shared assets that hold the clip "Tone"."""
    tone = struct.pack("<i", 4) + b"Tone"
    for name in sorted(os.listdir(data)):
        if not name.startswith("sharedassets") or not name.endswith(".assets"):
            continue
        resource = name[: -len(".assets")] + ".resource"
        with open(os.path.realpath(os.path.join(data, name)), "rb") as f:
            if tone in f.read() and os.path.exists(os.path.join(data, resource)):
                return resource
    raise RuntimeError("no shared assets file holds the audio clip Tone beside a resource file")


def audio_resource_cases():
    """Damaged or gone, the audio scene's resource file gives clips that
    cannot be made: the player says so naming the file, and the scene plays to
    its end without them. Packed into the archive, the same scene finds every
    clip there."""
    scene = {"ORVEL_SAMPLE_SCENE": "Audio"}

    def spoil(damage):
        return lambda b, d: damage(os.path.join(d, audio_resource(d)))

    def named(run):
        text = "Cannot create FMOD::Sound instance for resource sharedassets"
        return [] if any(text in line and ".resource" in line for line in run["log"]) else \
            ["no log line names the resource file the clips could not be made from"]

    def clips_found(run):
        problems = [line for line in run["log"] if "Cannot create FMOD::Sound" in line]
        if not any(line.startswith("Audio: surround clip Surround channels 6 frequency 48000 playing True")
                   for line in run["log"]):
            problems.append("the surround clip of the packed resource did not play")
        return problems

    return [
        Case("audio resource halved", spoil=spoil(halve), expect="plays", env=scene, check=named),
        Case("audio resource emptied", spoil=spoil(empty), expect="plays", env=scene, check=named),
        Case("audio resource deleted", spoil=spoil(delete), expect="plays", env=scene, check=named),
        Case("audio resource packed in data.orvel3d", app="SampleArchive", expect="plays", env=scene,
             check=clips_found),
    ]


# Each kind of file a scene or the start reads, swept over the sample's own ---


def later_shared_assets_cases():
    """Every later scene's shared assets cut to half (their stored size then
    passes their end), each played as the scene it belongs to: the loader
    names the file once, the scene loads nothing, and the driver quits with
    status 1 naming the scene's file."""
    cases = []
    for index, scene in enumerate(sample_run.build_scenes()):
        if index == 0:
            continue  # the first scene's are the group "sharedassets0.assets"
        file = "sharedassets%d.assets" % index

        def named_once(run, file=file):
            text = "Unknown error occurred while loading '%s'." % file
            count = sum(1 for line in run["log"] if text in line)
            return [] if count == 1 else ["%d lines hold %r, not 1" % (count, text)]
        cases.append(Case("%s halved (scene %s)" % (file, scene), spoil=lambda b, d, f=file: halve(os.path.join(d, f)),
                          names=['(file "level%d")' % index, "could not be loaded"], env={"ORVEL_SAMPLE_SCENE": scene},
                          check=named_once))
    return cases


def scene_resource_cases(samples):
    """Every scene's resource file (the samples its clips play) cut to half,
    each played as the scene that reads it: every clip read past the file's
    end is named with the file, and the scene plays to its end."""
    data = os.path.join(samples, "Sample.app", "Contents", "Resources", "Data")
    scenes = sample_run.build_scenes()
    cases = []
    for name in sorted(os.listdir(data)):
        found = re.match(r"^sharedassets(\d+)\.resource$", name)
        if not found:
            continue
        scene = scenes[int(found.group(1))]

        def named(run, name=name):
            text = "Error: Cannot create FMOD::Sound instance for resource %s, (" % name
            return [] if any(line.startswith(text) for line in run["log"]) else ["no log line holds " + repr(text)]
        cases.append(Case("%s halved (scene %s)" % (name, scene), spoil=lambda b, d, f=name: halve(os.path.join(d, f)),
                          expect="plays", env={"ORVEL_SAMPLE_SCENE": scene}, check=named))
    if not cases:
        raise RuntimeError("the sample holds no resource file")
    return cases

# Every file the game reads, deleted, halved and flipped ----------------------

SWEEP_GROUPS = {
    "sweep-deleted": "every file deleted",
    "sweep-halved": "every file cut to half",
    "sweep-flipped-levels": "each level's type tree nodes, tree strings and object table flipped",
    "sweep-flipped-assets": "the same places of every shared assets, Resources and settings file",
    "sweep-flipped-data": "object data of every class, the assemblies' metadata, strings and code, the samples",
}


class SweepCase(Case):
    """One damaged copy of the sweep, played as the scene that reads the file;
    its result (damaged_sweep's classes) is left in result."""

    def __init__(self, relative, way, spoil, scene, place=None):
        name = os.path.basename(relative)
        super().__init__("%s %s%s (scene %s)" % (name, way, " at " + place[0] if place else "", scene),
                         spoil=spoil, expect="sweep", env={} if scene == "Main" else {"ORVEL_SAMPLE_SCENE": scene})
        self.file, self.way, self.scene, self.place = relative, way, scene, place
        self.clean = None  # the scene's clean run, set before the runs start
        # A hang of the sweep fails as well at half the other groups' limit,
        # without holding the sweep.
        self.safety = 2 * LIMIT
        self.result = ("broken", "")
        self.check = self.classify

    def classify(self, run):
        status, lines = run["status"], run["log"]
        if status in ("hang", "flood") or status not in (0, 1) or run["elapsed"] > self.limit or \
                any("Receiving unhandled" in line or "Native Crash" in line for line in lines):
            named = damaged_sweep.naming_line(lines, os.path.basename(self.file), run["root"])
            self.result = ("broken", "status %s after %.1f s%s" % (status, run["elapsed"],
                                                                    ", named: " + named[:160] if named else ""))
            return []  # the run's own problems say why
        named = damaged_sweep.naming_line(lines, os.path.basename(self.file), run["root"])
        if named:
            self.result = ("named", "status %d: %s" % (status, named[:160]))
            return []
        if status == 1:
            self.result = ("unnamed", "status 1")
            return ["status 1 and no log line names %s" % os.path.basename(self.file)]
        changed = damaged_sweep.differences(damaged_sweep.normal_lines(lines, run["scratch"]), run["home"], self.clean)
        if not changed:
            self.result = ("clean", "")
            return []
        allowed = damaged_sweep.ALLOWED.get((self.file, self.place[0])) if self.place else None
        self.result = ("allowed" if allowed else "silent", "; ".join(changed))
        if allowed:
            return []
        return ["status 0, %s not named, and the scene differs from its clean run (the flip at %d: %s): %s" %
                (os.path.basename(self.file), self.place[1], self.place[2], "; ".join(changed)) if self.place else
                "status 0, %s not named, and the scene differs from its clean run: %s" %
                (os.path.basename(self.file), "; ".join(changed))]


def sweep_cases(samples, group):
    files = damaged_sweep.swept_files(samples)
    data = damaged_sweep.data_folder(samples)

    def at(relative, offset, count):
        return lambda b, d: damaged_sweep.flip_bytes(os.path.join(d, relative), offset, count)
    cases = []
    for relative, kind, scene in files:
        path = os.path.join(data, relative)
        if group == "sweep-deleted":
            cases.append(SweepCase(relative, "deleted", lambda b, d, r=relative: delete(os.path.join(d, r)), scene))
        elif group == "sweep-halved":
            cases.append(SweepCase(relative, "halved", lambda b, d, r=relative: halve(os.path.join(d, r)), scene))
        elif (group == "sweep-flipped-levels" and kind == "level") or \
                (group == "sweep-flipped-assets" and kind in ("shared-assets", "resources", "settings")):
            with open(os.path.realpath(path), "rb") as f:
                places = damaged_sweep.metadata_places(f.read())
            for place, (offset, count, what) in places.items():
                cases.append(SweepCase(relative, "flipped", at(relative, offset, count), scene, (place, offset, what)))
        elif group == "sweep-flipped-data" and kind in ("assembly", "resource"):
            places = damaged_sweep.assembly_places(path) if kind == "assembly" else damaged_sweep.resource_places(path)
            for place, (offset, count, what) in places.items():
                cases.append(SweepCase(relative, "flipped", at(relative, offset, count), scene, (place, offset, what)))
    if group == "sweep-flipped-data":
        scenes = {relative: scene for relative, _, scene in files}
        for (relative, place), (offset, count, what) in damaged_sweep.data_places(samples, files).items():
            cases.append(SweepCase(relative, "flipped", at(relative, offset, count), scenes[relative],
                                   (place, offset, what)))
    # The long scenes first, so that the two runs at a time end together.
    slow = {"Audio": 0, "Physics": 1, "Showcase": 2, "Deferred": 3}
    cases.sort(key=lambda c: slow.get(c.scene, len(slow)))
    return cases


def clean_cases(scenes):
    """A clean run of each scene, kept for the sweep."""
    cases = []
    for scene in scenes:
        case = Case("clean run of scene " + scene, expect="clean", env={} if scene == "Main" else
                    {"ORVEL_SAMPLE_SCENE": scene})
        case.scene = scene

        def check(run, case=case):
            if run["status"] != 0:
                return ["the clean run ended with status %s" % run["status"]]
            damaged_sweep.keep_clean(run["samples"], case.scene, run["scratch"], run["log"], run["home"])
            return []
        case.check = check
        cases.append(case)
    return cases


def groups(samples):
    managed = os.path.join(samples, "Sample.app", "Contents", "Resources", "Data", "Managed")
    corlib = "Managed/mono/4.5/mscorlib.dll"
    engine_flips = assembly_positions(os.path.join(managed, "OrvelEngine.dll"))
    scripts_flips = assembly_positions(os.path.join(managed, "Assembly-CSharp.dll"))
    corlib_flips = assembly_positions(os.path.join(managed, "mono", "4.5", "mscorlib.dll"))

    def read_only(bundle, data):
        for root, folders, files in os.walk(data):
            for entry in folders + files:
                path = os.path.join(root, entry)
                if not os.path.islink(path):
                    os.chmod(path, os.stat(path).st_mode & ~(stat.S_IWUSR | stat.S_IWGRP | stat.S_IWOTH))
        os.chmod(data, 0o555)

    return {
        "globalgamemanagers": file_cases("globalgamemanagers", "globalgamemanagers", flips=SERIALIZED_HEADER),
        "globalgamemanagers.assets": file_cases("globalgamemanagers.assets", "globalgamemanagers.assets",
                                                flips=SERIALIZED_HEADER),
        "level0": file_cases("level0", "level0", flips=SERIALIZED_HEADER) + [
            # A serialized file that is no scene, and a folder in the scene's place.
            Case("level0 replaced by an assets file",
                 spoil=lambda b, d: shutil.copyfile(os.path.join(d, "globalgamemanagers.assets"),
                                                    os.path.join(d, "level0")),
                 names=["level0"]),
            Case("level0 a folder", spoil=lambda b, d: (delete(os.path.join(d, "level0")),
                                                         os.mkdir(os.path.join(d, "level0"))),
                 names=["level0"]),
        ],
        "sharedassets0.assets": file_cases("sharedassets0.assets", "sharedassets0.assets", flips=SERIALIZED_HEADER),
        # A later scene, loaded by the driver's script ("ORVEL_SAMPLE_SCENE"):
        # the scene load fails and the driver quits with status 1, naming the file.
        "level1": file_cases("level1", "level1", flips=SERIALIZED_HEADER, env={"ORVEL_SAMPLE_SCENE": "Services"}),
        "OrvelEngine.dll": file_cases("OrvelEngine.dll", "Managed/OrvelEngine.dll", flips=engine_flips),
        "Assembly-CSharp.dll": file_cases("Assembly-CSharp.dll", "Managed/Assembly-CSharp.dll", flips=scripts_flips),
        "mscorlib.dll": file_cases("mscorlib.dll", corlib, flips=corlib_flips, check_damaged=class_library_refused),
        "data.orvel3d": file_cases("data.orvel3d", "data.orvel3d", app="SampleArchive", flips=ARCHIVE),
        # A packed data folder whose directory is built to cost the most.
        "hostile-archive": hostile_archive_cases(),
        # Harmless by construction: the symbol file only adds file and line to
        # exception reports; the Info.plist fields below are not needed.
        "harmless": file_cases("Assembly-CSharp.dll.mdb", "Managed/Assembly-CSharp.dll.mdb",
                               flips={"header": 4}, harmless=True, check_damaged=symbol_file_left_out)
                    + info_plist_cases(),
        "folders": [
            Case("Managed folder removed", spoil=lambda b, d: shutil.rmtree(os.path.join(d, "Managed")),
                 names=["Managed"]),
            Case("data folder removed", spoil=lambda b, d: shutil.rmtree(d), names=["globalgamemanagers"]),
            # Harmless by construction: the player only reads its data folder.
            Case("data folder read-only", spoil=read_only, expect="plays"),
        ],
        "options": option_cases(),
        "terrain-asset": hostile_terrain_cases(),
        "audio-resource": audio_resource_cases(),
        # The start opens the files of the game's Resources before any script
        # loads one; one missing is not opened at all, and is left out.
        "resources.assets": [case for case in file_cases("resources.assets", "resources.assets", flips=SERIALIZED_HEADER)
                             if "deleted" not in case.name],
        "later-shared-assets": later_shared_assets_cases(),
        "scene-resources": scene_resource_cases(samples),
        "script-fields": script_fields_cases(),
    }


# A hostile archive ----------------------------------------------------------

HOSTILE_NODES = 12200000  # empty nodes of one repeated record: 256 MB inflated from 1 MB


def lz4_zero_run(head, zeros):
    """An LZ4 block of head followed by zeros zero bytes, made without holding
    them: one literal zero, a match of the rest at distance 1, then the 12
    literal bytes a block must end with."""
    def length(rest):
        out = bytearray()
        while rest >= 255:
            out.append(255)
            rest -= 255
        out.append(rest)
        return bytes(out)
    literals = head + b"\0"
    match = zeros - 1 - 12
    token = (min(len(literals), 15) << 4) | min(match - 4, 15)
    block = bytes([token]) + (length(len(literals) - 15) if len(literals) >= 15 else b"") + literals
    block += b"\x01\x00" + (length(match - 4 - 15) if match - 4 >= 15 else b"")
    return block + bytes([12 << 4]) + bytes(12)


def hostile_archive(path):
    """An "OrvelFS" archive whose LZ4 blocks-info section holds no blocks and
    twelve million empty nodes of the empty path (1 MB on disk)."""
    section_size = 16 + 4 + 4 + HOSTILE_NODES * 21
    stored = lz4_zero_run(bytes(16) + struct.pack(">II", 0, HOSTILE_NODES), HOSTILE_NODES * 21)
    head = b"OrvelFS\0" + struct.pack(">I", 6) + b"1.x.x\0" + b"1.0.0f1\0"
    header_size = len(head) + 8 + 12
    head += struct.pack(">QIII", header_size + len(stored), len(stored), section_size, 2 | 0x40)
    own_copy(path)
    with open(path, "wb") as f:
        f.write(head + stored)


def hostile_archive_cases():
    import resource

    def stays_small(run):
        # The only run of its group: the peak of the players this script ran.
        peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024
        return [] if peak < 600 << 20 else [f"the player took {peak >> 20} MB"]
    return [Case("data.orvel3d with a directory of twelve million nodes", app="SampleArchive",
                 spoil=lambda b, d: hostile_archive(os.path.join(d, "data.orvel3d")), names=["data.orvel3d"],
                 check=stays_small)]


# Options -------------------------------------------------------------------


def start_xvfb(scratch):
    """A private X server for the windowed runs; None without Xvfb."""
    if not shutil.which("Xvfb"):
        return None, None
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                              pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    deadline = time.time() + 30
    while time.time() < deadline and not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            break
        number += chunk
    os.close(read)
    if not number.strip():
        server.kill()
        return None, None
    return server, ":" + number.decode().strip()


def option_cases():
    prefs_name = "com.orvelsamples.samplegame.json"

    def huge_width(run):
        problems = []
        if not any(line.startswith("-screen-width 100000: the screen width must lie between 1 and") for line in run["log"]):
            problems.append("no warning naming -screen-width")
        prefs_path = os.path.join(run["home"], "Library", "Preferences", prefs_name)
        try:
            prefs = json.load(open(prefs_path))
        except (OSError, ValueError):
            prefs = {}
        # The clamped width is stored, and it is one the display shows (1280 wide).
        width = prefs.get("Screenmanager Resolution Width")
        if width is None or not 1 <= int(width) <= 1280:
            problems.append(f"stored width {width}")
        return problems

    def missing_log_folder(run):
        problems = []
        asked = os.path.join(run["scratch"], "no-such-folder", "player.log")
        default = os.path.join(run["home"], "Library", "Logs", "Orvel", "Player.log")
        if not any(asked in line and default in line for line in run["stderr"]):
            problems.append("standard error does not say which file failed and where the log goes: " +
                            " | ".join(run["stderr"][-3:]))
        if not os.path.exists(default) or "Sample done" not in open(default, errors="replace").read():
            problems.append("the log is not in the default place")
        return problems

    def no_display(run):
        text = " ".join(run["stderr"])
        return [] if "No display was found" in text and "-batchmode" in text else ["no message: " + text[-200:]]

    def colon_path(run):
        return [line for line in run["log"] if "MONO_PATH" in line or "doesn't exist" in line]

    return [
        WindowedCase("-screen-width 100000 (windowed)", ["-screen-width", "100000", "-screen-fullscreen", "0"], huge_width),
        Case("-logFile into a missing folder", args=["-logFile", "{scratch}/no-such-folder/player.log"], expect="plays",
             check=missing_log_folder),
        # Without -logFile: the message is for the terminal the user started it from.
        Case("windowed start without display", args=["-nolog"], expect="status1", env={"DISPLAY": None},
             check=no_display),
        Case("bundle path with ':'", expect="plays", check=colon_path),
    ]


class WindowedCase(Case):
    def __init__(self, name, args, check):
        super().__init__(name, args=args, expect="plays", check=check)
        self.windowed = True
        self.limit = WINDOWED_LIMIT


# Running -------------------------------------------------------------------


def copy_bundle(samples, app, scratch, case):
    folder = "with:colon" if "':'" in case.name else "bundle"
    bundle = os.path.join(scratch, folder, app + ".app")
    contents = os.path.join(bundle, "Contents")
    os.makedirs(os.path.join(contents, "MacOS"))
    source = os.path.join(samples, app + ".app", "Contents")
    shutil.copyfile(os.path.join(source, "Info.plist"), os.path.join(contents, "Info.plist"))
    shutil.copytree(os.path.join(source, "Resources"), os.path.join(contents, "Resources"), symlinks=True)
    shutil.copytree(os.path.join(source, "Data"), os.path.join(contents, "Data"), symlinks=True)
    os.symlink(os.path.realpath(os.path.join(source, "MacOS", "OrvelPlayer")),
               os.path.join(contents, "MacOS", "OrvelPlayer"))
    return bundle, os.path.join(contents, "Resources", "Data")


def run_case(samples, root, case, display):
    scratch = tempfile.mkdtemp(dir=root)
    home = os.path.join(scratch, "home")
    os.makedirs(home)
    bundle, data = copy_bundle(samples, case.app, scratch, case)
    if case.spoil:
        case.spoil(bundle, data)
    log = os.path.join(scratch, "player.log")
    env = dict(os.environ, HOME=home, TMPDIR=home, ORVEL_SAMPLE_FRAMES=FRAMES, ORVEL_SAMPLE_CAPTURES=home)
    env.pop("ORVEL_LOG_FILE", None)
    env.pop("ORVEL_SAMPLE_SCENE", None)
    windowed = getattr(case, "windowed", False)
    if windowed:
        env["DISPLAY"] = display
    for key, value in case.env.items():
        if value is None:
            env.pop(key, None)
        else:
            env[key] = value
    args = [a.replace("{scratch}", scratch) for a in case.args]
    command = [os.path.join(bundle, "Contents", "MacOS", "OrvelPlayer")]
    if not windowed and case.expect != "status1":
        command.append("-batchmode")
    if "-nolog" in args:
        args.remove("-nolog")
    elif "-logFile" not in args:
        command += ["-logFile", log]
    command += args
    started = time.monotonic()
    safety = getattr(case, "safety", SAFETY)
    with tempfile.TemporaryFile() as errors:
        process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=errors)
        # Watched while it runs: a hang is ended at the safety limit, a log
        # flood long before it fills the disk.
        status = None
        while status is None:
            try:
                status = process.wait(timeout=0.25)
            except subprocess.TimeoutExpired:
                flooded = os.path.exists(log) and os.path.getsize(log) > FLOOD_KILL
                if flooded or time.monotonic() - started > safety:
                    process.kill()
                    process.wait()
                    status = "flood" if flooded else "hang"
        errors.seek(0)
        stderr = errors.read(MAX_LOG).decode(errors="replace").splitlines()
    elapsed = time.monotonic() - started
    size = os.path.getsize(log) if os.path.exists(log) else 0
    lines = []
    if os.path.exists(log):
        with open(log, "rb") as f:
            lines = f.read(MAX_LOG).decode(errors="replace").splitlines()
    run = {"status": status, "elapsed": elapsed, "log": lines, "stderr": stderr, "home": home, "scratch": scratch,
           "root": root, "samples": samples}

    problems = []
    if status == "hang":
        problems.append(f"still running after {safety:.0f} s")
    elif status == "flood":
        problems.append(f"ended when its log passed {FLOOD_KILL >> 20} MB")
    elif status < 0:
        problems.append(f"ended by signal {-status}")
    elif elapsed > case.limit:
        problems.append(f"took {elapsed:.1f} s")
    if size > MAX_LOG:
        problems.append(f"log of {size} bytes")
    if any("Receiving unhandled" in line or "Native Crash" in line for line in lines):
        problems.append("crash report in the log")
    if case.expect == "fails":
        if status != 1:
            problems.append(f"status {status}, not 1")
        failure_words = ("could not", "cannot", "damaged", "missing", "failed", "Failed", "no such", "lacks")
        # The word of failure must be the player's own: the run's folders lie
        # under a temporary folder whose name holds "damaged".
        if not any(all(name in line for name in case.names)
                   and any(w in line.replace(root, "") for w in failure_words)
                   for line in lines):
            problems.append("no log line names " + ", ".join(case.names))
    elif case.expect == "plays":
        if status != 0:
            problems.append(f"status {status}, not 0")
        # The driver's last line: after the frames of the first scene, or after the one scene asked for.
        done = "Sample done: played" if case.env.get("ORVEL_SAMPLE_SCENE") else "Sample done after"
        if "-logFile" not in case.args and not any(line.startswith(done) for line in lines):
            problems.append("the sample did not play to its end")
    elif case.expect == "status1" and status != 1:
        problems.append(f"status {status}, not 1")
    if case.check:
        problems += case.check(run)
    if os.path.isdir(data):
        os.chmod(data, 0o755)  # the read-only copy must stay removable
    if case.expect in ("sweep", "clean"):
        shutil.rmtree(scratch, ignore_errors=True)  # hundreds of copies: each goes when read
    return case.name, elapsed, problems, lines


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    samples, group = sys.argv[1], sys.argv[2]
    jobs = int(sys.argv[sys.argv.index("--jobs") + 1]) if "--jobs" in sys.argv else 2
    root = tempfile.mkdtemp(prefix="orvel-damaged-")
    if group == "sweep-clean":
        stamp = os.path.join(damaged_sweep.clean_folder(samples), "stamp.txt")
        if os.path.exists(stamp):
            os.unlink(stamp)
        cases = clean_cases(sample_run.build_scenes())
    elif group in SWEEP_GROUPS:
        cases = sweep_cases(samples, group)
        if not prepare_clean(samples, root, cases, jobs):
            shutil.rmtree(root, ignore_errors=True)
            return 1
    else:
        cases = groups(samples)[group]
    if "--only" in sys.argv:  # the cases whose names match a pattern, to look at one again
        only = re.compile(sys.argv[sys.argv.index("--only") + 1])
        cases = [case for case in cases if only.search(case.name)]
    server, display = (None, None)
    if any(getattr(c, "windowed", False) for c in cases):
        server, display = start_xvfb(root)
        if server is None:
            cases = [c for c in cases if not getattr(c, "windowed", False)]
            print("no Xvfb: the windowed cases are skipped")
    passed = failed = 0
    results = {case.name: case for case in cases if isinstance(case, SweepCase)}
    known = damaged_sweep.KNOWN.get(group, {}) if results else {}
    still_known = collections.Counter()
    if known and "--only" not in sys.argv:
        for name in sorted(set(known) - set(results)):
            failed += 1
            print(f"FAIL {name}: KNOWN lists a run the sweep no longer makes: remove it from KNOWN")
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            for name, elapsed, problems, lines in pool.map(lambda c: run_case(samples, root, c, display), cases):
                result = results.get(name)
                said = " [%s%s]" % (result.result[0], ": " + result.result[1] if result.result[1] else "") \
                    if result else ""
                if name in known:
                    problems = damaged_sweep.against_known(known[name], result.result[0], problems,
                                                           sanitized=TIME_SCALE > 1)
                    if not problems:
                        still_known[known[name][0]] += 1
                        print(f"known {name} ({elapsed:.1f} s){said}: {known[name][1]}")
                        continue
                if problems:
                    failed += 1
                    print(f"FAIL {name} ({elapsed:.1f} s){said}: " + "; ".join(problems))
                    for line in [l for l in lines if l.strip() and "GL_" not in l][-8:]:
                        print("    " + line[:300])
                else:
                    passed += 1
                    print(f"ok   {name} ({elapsed:.1f} s){said}")
    finally:
        if server:
            server.kill()
            server.wait()
        for walk_root, folders, _ in os.walk(root):
            for folder in folders:
                path = os.path.join(walk_root, folder)
                if not os.path.islink(path):
                    os.chmod(path, 0o755)
        shutil.rmtree(root, ignore_errors=True)
    if results:
        tally = collections.Counter(case.result[0] for case in results.values())
        print("results: " + ", ".join("%s %d" % (kind, tally[kind]) for kind in
                                      ("named", "clean", "allowed", "silent", "unnamed", "broken") if tally[kind]))
        print("KNOWN: %d runs still fail as recorded%s" % (sum(still_known.values()), "".join(
            ", %s %d" % (way, still_known[way]) for way in damaged_sweep.FAILING_WAYS if still_known[way])))
    if group == "sweep-clean" and failed == 0:
        damaged_sweep.write_stamp(samples)
    print(f"{passed} passed, " + (f"{sum(still_known.values())} known, " if known else "") + f"{failed} failed")
    return 0 if failed == 0 else 1


def prepare_clean(samples, root, cases, jobs):
    """Gives each sweep case the clean run of its scene: the one the group
    "sweep-clean" kept for this build, or one run now."""
    scenes = sorted({case.scene for case in cases})
    missing = [scene for scene in scenes if damaged_sweep.load_clean(samples, scene) is None]
    if missing:
        print("clean runs of %d scenes" % len(missing))
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            for name, _, problems, _ in pool.map(lambda c: run_case(samples, root, c, None), clean_cases(missing)):
                if problems:
                    print(f"FAIL {name}: " + "; ".join(problems))
                    return False
    for case in cases:
        case.clean = damaged_sweep.load_clean(samples, case.scene, stamped=not missing)
    return True


if __name__ == "__main__":
    sys.exit(main())
