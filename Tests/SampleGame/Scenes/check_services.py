"""Checks of "Services": what the core bindings give its probe script
(Scripts/Services/ServicesProbe.cs), line by line, and its picture: the
scene's marker, a lit wooden crate in the middle, on a grass field under a
gradient sky (the mean of a patch at each place; the room it loads stands out
of view, its own sun off). Extra case "Prefs": two runs with one home; the second reads back
what the first stored. "TwoPlayers": players of the game two at once, from
one working folder without TMPDIR."""

import concurrent.futures
import os
import re
import shutil
import tempfile

import sample_run

# The reports the scene makes on purpose (sample_run.check_reports): the
# refused gradient keys, the profiler and the counts' answers.
EXPECTED_REPORTS = (
    "Max number of color keys is 8 (given 9)",
    "Profiler is not supported in this build",
    "materialCount can't be set to 2147483647",
    "popMaterialCount can't be set to 2147483647",
    "subMeshCount can't be set to more than 65536",
    "RenderTexture.Create failed: ",
    "Texture has out of range width / height",
    "Failed to initialize network interface. Is the listen port already in use?",
)

# name: (left, top counted from the top row) of a 24 x 24 patch, its mean and the tolerance.
LOOKS = [
    ("the sky at the top left", (0, 0), (131, 166, 219), 10),
    ("the grass at the bottom right", (1256, 936), (82, 124, 42), 24),
    ("the crate in the middle", (628, 468), (104, 70, 37), 16),
]

JSON = ('{"title":"tour","version":3,"scale":1.5,"first":{"name":"start","seconds":0.25,"marks":[1,2]},'
        '"steps":[{"name":"step 0","seconds":0.5,"marks":[0]},{"name":"step 1","seconds":1.5,"marks":[10]}],'
        '"weights":[0.5,-2.75]}')

LINES = [
    # Floats and doubles as text, formatting and parsing in the invariant culture.
    "Services: float 1.5",
    "Services: double 0.25",
    "Services: format 2.25 0.333 1234.50 -0.125",
    'Services: parse 3.75 -0.001 refuses "3,75" True',
    "Services: invariant 12.5 3.1416",
    # Files.
    'Services: file 3 lines, 34 bytes, last "third line"',
    "Services: file folder removed True",
    # JSON of nested fields, lists and floats, and back.
    "Services: json " + JSON,
    "Services: json round trip equal",
    "Services: json read back tour 3 1.5 start 2 2 1.5 -2.75",
    # LINQ and a set of System.Core, a queue of System: the class libraries
    # the scripts are compiled against, from the game's Managed folder.
    "Services: linq 1 3 5 8 sum 28 largest 8, set of 4, queue first then 2 more",
    # A fresh home stores nothing before.
    "Services: prefs nothing stored yet",
    "Services: prefs stored runs 1",
    # The clock in batch mode at the driver's fixed 50 frames a second.
    "Services: time delta 0.02 in batch mode True, capture frame rate 50",
    "Services: frames 100, frame count advanced 99, delta time 0.02",
    # Invoke at 0.31 s; InvokeRepeating from 0.11 s every 0.2 s, counted at 2 s.
    "Services: invoke once 1, repeating 10, still invoking True",
    "Services: invoke cancelled, still invoking False",
    # The room loaded beside the scene through a yielded asynchronous load.
    "Services: room load started, done False",
    "Services: room load finished, progress 1, done True",
    "Services: room scene loaded True, build index 2, roots Room Camera, Room Floor, Room Lamp, Room Sun",
    'Services: room root object found "Room Lamp"',
]


def check_log(lines):
    problems = sample_run.expect_lines(lines, LINES)
    # WaitForSeconds(0.5) resumes on the first frame at least half a second on.
    resumed = [re.match(r"^Services: coroutine resumed after (\d+) frames, ([0-9.]+) s$", line) for line in lines]
    resumed = [match for match in resumed if match]
    if len(resumed) != 1:
        problems.append("no single line of the coroutine's resumption")
    else:
        frames, seconds = int(resumed[0].group(1)), float(resumed[0].group(2))
        if not (0.5 <= seconds <= 0.56 and frames == round(seconds * 50)):
            problems.append("the coroutine resumed after %d frames, %.2f s" % (frames, seconds))
    order = [line for line in sample_run.scene_lines(lines, "Services") if line in LINES]
    if order != [line for line in LINES if line in order]:
        problems.append("the lines come in another order")
    problems += check_game_center(lines)
    problems += check_platform(lines)
    problems += check_assets(lines)
    problems += check_counts(lines)
    problems += check_fields(lines)
    return problems


# The stored fields of ServicesFields (Scripts/Services/ServicesFields.cs),
# every kind the scene writer stores, on two objects: read by name (stored
# with the type tree, from before the class had the field "added" it declares
# last) it keeps the class's 7; read in order (every field stored in the
# class's order, which the generator checks) it reads the 9 stored. Data
# stored out of the class's order is the damaged-data case
# SampleGame.DamagedBundle.script-fields (player-damaged.py).
FIELDS = ('ready True, count 3, scale 1.5, title "tour", mode Fast, offset (1 2.5 -3), tint (0.2 0.4 0.6 1), '
          'target Services Box, paint Services Box, marks [1 2 3], names left right, stops Services Camera '
          'Services Box, first start 0.25 [1 2], steps 2 (step 0 0.5 [0]) (step 1 1.5 [10]), added ')
FIELDS_LINES = ["Services: fields by name: " + FIELDS + "7", "Services: fields in order: " + FIELDS + "9"]


def check_fields(lines):
    return ["%d lines %r" % (lines.count(line), line) for line in FIELDS_LINES if lines.count(line) != 1]


GAME_CENTER_LINES = [
    "Services: game center authenticated False",
    "Services: game center user '' id '' underage False image 76x76",
    "Services: game center friends 0",
]


def check_game_center(lines):
    """The local user without the platform's framework: each answer once, and
    the framework's absence is silent."""
    problems = ["%d lines %r" % (lines.count(line), line) for line in GAME_CENTER_LINES if lines.count(line) != 1]
    problems += ["a game-service line %r" % line for line in lines
                 if "gamekit" in line.lower() or "game center signed in" in line]
    return problems


PLATFORM_LINES = [
    # The machine as the player reports it: the operating-system version of
    # the build, a desktop, processors and memory found, render textures.
    "Services: os Mac OS X 10.11.0 device type 3",
    "Services: cores ok memory ok",
    "Services: render textures True",
    "Services: texture format 0 refused True",
    # Black to white at a quarter, in the gradient's fixed point; nine colour
    # keys are refused with the limit's message.
    "Services: gradient 63 63 63 255",
    "Max number of color keys is 8 (given 9)",
    "Services: layer Default 0 unknown -1",
    "Services: rect offset horizontal 3",
    "Services: cursor visible False",
    # The profiler is not part of the player: enabling it is refused, with
    # the error line, while "supported" answers true.
    "Profiler is not supported in this build",
    "Services: profiler refused to start: enabled False after enabling, supported answers True",
    "Services: crash reports 0",
    # The probe object's wind zone, and the realtime GI's controls.
    "Services: wind 0.5",
    "Services: gi synchronous False",
    "Services: scriptable SampleData",
]


def check_platform(lines):
    """The platform script's lines, each once, and no exception from it (the
    environment update included)."""
    problems = ["%d lines %r" % (lines.count(line), line) for line in PLATFORM_LINES if lines.count(line) != 1]
    problems += ["an exception line %r" % line for line in lines
                 if "Exception" in line and "ServicesPlatform" in line]
    return problems


# The asset script's lines (Scripts/Services/ServicesAssets.cs): the game's
# named resources, a file beside the data through a download, an asset
# bundle, a colour, a hash, the sorting layers, a sprite and the download
# cache. The asynchronous load, the download and the cache's index finish on
# threads of their own: those lines have no fixed place.
ASSETS_LINES = [
    "Services: resource text Hello bytes 11",
    "Services: resource component MeshRenderer",
    "Services: resources all 3 prefix 0",
    "Services: color 170 187 204 255",
    "Services: hash 00112233445566778899aabbccddeeff",
    "Services: sorting layers 1 Default",
    "Services: bundle contains True asset Crate",
    "Services: sprite 4x4 refused True",
    "Services: caching ready True",
    "Services: async resource done True",
    "Services: www bytes 11",
]
VARYING_LINES = ("Services: async resource ", "Services: www bytes ", "Services: caching ready ")


def check_assets(lines):
    """Each line once."""
    return ["%d lines %r" % (lines.count(line), line) for line in ASSETS_LINES if lines.count(line) != 1]


# The counts script's lines (Scripts/Services/ServicesCounts.cs): int.MaxValue
# where a count goes, each call answering as it answers any bad argument, and
# the error lines the engine gives for the ones that only log.
COUNTS_LINES = [
    "Services: counts canvas renderer materials 0 pop 0",
    "Services: counts mesh sub-meshes 1",
    "Services: counts particles 200 of 200",
    "Services: counts terrain detail resolution 8192 splat layers ArgumentException",
    "Services: counts render textures created False False",
    "Services: counts texture resized False",
    "Services: counts audio clip ArgumentException",
    "Services: counts network server CreateSocketOrThreadFailure",
    "Services: counts transport topology IndexOutOfRangeException",
]
COUNTS_ANSWERS = [
    "materialCount can't be set to 2147483647: a canvas renderer holds at most 65536 materials.",
    "popMaterialCount can't be set to 2147483647: a canvas renderer holds at most 65536 materials.",
    "subMeshCount can't be set to more than 65536",
    "RenderTexture.Create failed: requested size is too large.",
    # A device without volume render targets refuses the volume before its depth.
    ("RenderTexture.Create failed: volume depth is too large.", "RenderTexture.Create failed: volume texture not supported."),
    "Texture has out of range width / height",
    "Failed to initialize network interface. Is the listen port already in use?",
]


def check_counts(lines):
    """Each line once, in order, and every answer the engine logs."""
    problems = ["%d lines %r" % (lines.count(line), line) for line in COUNTS_LINES if lines.count(line) != 1]
    order = [line for line in lines if line in COUNTS_LINES]
    if not problems and order != COUNTS_LINES:
        problems.append("the counts lines come in another order")
    for answer in COUNTS_ANSWERS:
        alternatives = answer if isinstance(answer, tuple) else (answer,)
        if not any(text in lines for text in alternatives):
            problems.append("no log line %r" % alternatives[0])
    return problems


def check_picture(path):
    # The room's checker holds the patch measure that both pictures use.
    return sample_run.checker("ServicesRoom").check_looks(path, LOOKS)


def two_runs_share_preferences(samples, play_once):
    """The first run stores the preferences, the second, with the same home,
    reads them back."""
    first_problems, first = play_once(samples, "Services", sample_run.checker("Services"))
    home = first["home"]
    second = sample_run.run(samples, "Services", home=home)
    problems = ["first run: " + p for p in first_problems]
    if second["status"] != 0:
        problems.append("second run: exit status %s" % second["status"])
    problems += ["second run: " + p for p in sample_run.expect_lines(second["lines"], [
        'Services: prefs read back runs 1, volume 0.75, name "Orvel player"',
        "Services: prefs stored runs 2",
    ]) + sample_run.unexpected_reports(second["lines"], "Services", EXPECTED_REPORTS)]
    stored = os.path.join(home, "Library", "Preferences", "com.orvelsamples.samplegame.json")
    if not os.path.isfile(stored):
        problems.append("no preferences file at " + stored)
    return problems


# Pairs of players started at once in the "TwoPlayers" case: enough for the
# two to overlap in the scene's file calls in most pairs.
PLAYER_PAIRS = 6


def two_players_at_once(samples, play_once):
    """Pairs of players of the game at once, each with a home of its own,
    from one working folder and without TMPDIR, so that their temporary cache
    path is empty and their files go into that folder: every run passes the
    scene's checks and the folder is empty after them."""
    module = sample_run.checker("Services")
    work = tempfile.mkdtemp(prefix="orvel-sample-two-players-")
    problems = []
    try:
        with concurrent.futures.ThreadPoolExecutor(2) as pool:
            for pair in range(PLAYER_PAIRS):
                runs = list(pool.map(lambda _: sample_run.run(samples, "Services", env={"TMPDIR": None}, cwd=work),
                                     range(2)))
                for index, run in enumerate(runs):
                    label = "pair %d, player %d: " % (pair + 1, index + 1)
                    if run["status"] != 0:
                        problems.append(label + "exit status %s" % run["status"])
                    problems += [label + problem for problem in module.check_log(run["lines"]) +
                                 sample_run.check_reports(module, run["lines"], "Services")]
        left = sorted(os.listdir(work))
        if left:
            problems.append("the players left %s in their working folder" % ", ".join(left))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return problems


CASES = {"Prefs": two_runs_share_preferences, "TwoPlayers": two_players_at_once}
