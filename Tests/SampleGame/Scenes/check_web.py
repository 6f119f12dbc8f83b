"""Checks of "Web": what its script (Scripts/Web/Web.cs) fetched from the
local test server, whose address the extra case "Served" passes in
ORVEL_SAMPLE_WEB. Played without it (the plain case, the tour) the script
only says so. "Served" starts the server over the content the generator
wrote beside the game's data ("WebContent"), plays the scene twice with one
home and checks both logs, the server's request log and the bundle cache
under that home: the first run downloads both bundles and stores them, the
second loads them from the cache without a request. The LZMA bundle is
re-packed into LZ4 chunks as it arrives: its entry is checked block by block.
Its copy in the data folder loads by conversion from the file and from its
bytes in memory; each of the three loads gives the asset "Crate".
"Analytics" plays the scene against the server twice, each time with a home
of its own: the script's one event reaches the server's "/record" route as
one block with its header; with ORVEL_SAMPLE_ANALYTICS "off" the upload is
refused and the event stays in the archive folder.
The picture shows the scene's outdoor screen in its housing of dark paint on
a lit grass field under a gradient sky: the downloaded 8x8 swatch on it
after a fetch, its grey test card without a server. The screen glows in the
picture's own colours (unlit); the housing round it is lit."""

import hashlib
import json
import os
import struct
import subprocess
import sys
import tempfile

import pictures
import sample_run

SERVER = os.path.join(sample_run.HERE, "..", "..", "Runtime", "WebRequest", "Tests", "web_test_server.py")
PROXY_VARIABLES = ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                   "no_proxy", "NO_PROXY", "ORVEL_PROXYSERVER")
# Each bundle with the version words its script gives it (Hash128).
BUNDLES = {"props.orvel": (1, 2, 3, 4), "lamps.orvel": (5, 6, 7, 8)}
# Served as one LZMA stream and stored re-packed, so not byte for byte.
LZMA_BUNDLE = ("props-lzma.orvel", (9, 10, 11, 12))
CHUNK = 131072
# Errors of the archive writer and the converter, and the code's own text of a failed conversion.
ARCHIVE_ERRORS = ("Failed to decompress data for the AssetBundle", "Unable to open archive file for writing",
                  "Unable to reserve header in the archive file", "when adding to the archive",
                  "Failed to write compressed", "Compression buffer must not be used", "Failed to compress stream",
                  "Unable to process final block", "Failed to close temporary archive file",
                  "Unable to open final archive file", "Unable to write directory to archive file",
                  "Unable to open temporary archive file", "Copying data failed when creating archive file",
                  "Unable to seek archive file", "Unable to write header to archive file",
                  "Mismatching archive size", "Failed to close archive file", "already exists in the archive",
                  "overlaps with existing node", "BeginBlock must be called")


def repacked_problems(data):
    """Problems of a re-packed archive: "OrvelFS" with its tables at the end
    (header flag 0x80, stored raw), every block LZ4 (type 2) or stored raw,
    none of more than CHUNK bytes."""
    if not data.startswith(b"OrvelFS\0"):
        return ["the re-packed entry does not start with OrvelFS"]
    at = 8 + 4
    for _ in range(2):
        at = data.index(b"\0", at) + 1
    size, packed, unpacked, flags = struct.unpack(">QIII", data[at:at + 20])
    problems = []
    if not flags & 0x80:
        problems.append("the re-packed entry's tables are not at its end (flags %#x)" % flags)
    if flags & 0x3F or packed != unpacked or size != len(data):
        return problems + ["the re-packed entry's tables cannot be read (flags %#x, size %d of %d)" %
                           (flags, size, len(data))]
    section = data[size - packed:]
    count = struct.unpack(">I", section[16:20])[0]
    if count == 0 or 20 + 10 * count > len(section):
        return problems + ["the re-packed entry lists %d blocks" % count]
    for i in range(count):
        uncompressed, compressed, block_flags = struct.unpack(">IIH", section[20 + 10 * i:30 + 10 * i])
        if (block_flags & 0x3F) != 2 and compressed != uncompressed:
            problems.append("block %d has flags %#x" % (i, block_flags))
        if block_flags & 0x40 or uncompressed > CHUNK:
            problems.append("block %d holds %d bytes (flags %#x)" % (i, uncompressed, block_flags))
    return problems


def entry_name(url, words):
    """The cache entry of a URL and version: the SHA-1 of the URL's file name
    followed by the version's 16 bytes in hexadecimal (none for a zero version)."""
    name = url.split("?")[0].rsplit("/", 1)[-1]
    if any(words):
        name += "".join(struct.pack("<I", w).hex() for w in words)
    return hashlib.sha1(name.encode()).hexdigest()


def served_lines(props_bytes):
    return [
        "Web: request text Hello from the web",
        "Web: request texture 8x8 200 40 90",
        # The script's own handler, given the text in chunks of its 4-byte array.
        "Web: script handler text Hello from the web, length 18, largest chunk 4, complete True, progress 1",
        "Web: www text 18 Hello from the web",
        "Web: www texture 8x8",
        "Web: bundle props bytes %d" % props_bytes,
        "Web: bundle lzma Crate",
        "Web: file lzma Crate",
        "Web: memory lzma Crate",
        "Web: stopped wait done",
        "Web: cached lamps",
        "Web: progress 1 1 1",
    ]


# The settings script's lines (Scripts/Web/WebSettings.cs), served or not.
SETTINGS_LINES = [
    "Web: connect analytics True True True http://127.0.0.1/record purchasing False False",
    "Web: ads False True and-3 ios-7 False",
    "Web: analytics manager '' False id stable True",
]
# The script asks only the platforms the ads service runs on: nothing else
# reports on them.
GAME_ID_ERROR = "Error: Trying to get gameId on unsupported platform"


def check_settings(lines):
    problems = sample_run.expect_lines(lines, SETTINGS_LINES)
    if count(lines, GAME_ID_ERROR) != 0:
        problems.append("%d lines %r" % (count(lines, GAME_ID_ERROR), GAME_ID_ERROR))
    return problems


def check_log(lines):
    problems = check_settings(lines)
    web = [line for line in sample_run.scene_lines(lines, "Web") if line not in SETTINGS_LINES]
    return problems + check_fetches(lines, web)


# The screen of WebScene.cpp in the picture: its middle and a point near
# each corner, inside its housing; the grey test card it shows without a
# server, and the downloaded swatch's colour.
SCREEN_POINTS = [(640, 480), (520, 400), (760, 560), (520, 560), (760, 400)]
CARD = (110, 110, 115)
SWATCH = (200, 40, 90)


def check_screen(lines, colour, what):
    path = sample_run.capture_of(lines, "Web")
    if not path:
        return ["no picture of the screen"]
    return sample_run.check_colours(path, [("%s on the screen" % what, point, colour) for point in SCREEN_POINTS])


def check_fetches(lines, web):
    if "Web: no server" in web:
        problems = [] if web == ["Web: no server"] else ["lines beside the one without a server: %s" % web]
        return problems + check_screen(lines, CARD, "the test card")
    # With a server: the bundle's bytes are the download's, or 0 from the cache.
    bundle = [line for line in web if line.startswith("Web: bundle ")]
    expected = served_lines(int(bundle[0].split()[-1]) if bundle and bundle[0].split()[-1].isdigit() else -1)
    problems = sample_run.expect_lines(lines, expected)
    problems += check_screen(lines, SWATCH, "the downloaded swatch")
    if [line for line in web if line in expected] != [line for line in expected if line in web]:
        problems.append("the lines come in another order")
    problems += ["%r" % line for line in lines if "Coroutine continue failure" in line or
                 line == "Web: the stopped coroutine went on" or any(text in line for text in ARCHIVE_ERRORS)]
    return problems


def housing(rgb):
    """The housing's dark paint, lit: grey, darker than the test card."""
    _, saturation, value = pictures.hsv(rgb)
    return saturation <= 0.3 and 0.08 <= value <= 0.4


def sky(rgb):
    r, g, b = rgb
    return b > r and b > g and b >= 120


def crate(rgb):
    return sample_run.is_warm(rgb)


# (what, picture point, its kind): the housing below the screen and beside it,
# the sky above and beside the housing, the grass at the bottom corners and
# the crate at the screen's left foot; each the mean of the patch round the
# point, as the textures mix light and dark texels.
LOOKS = [("the housing below the screen", (640, 277), housing), ("the housing left of the screen", (374, 480), housing),
         ("the sky at a top corner", (40, 920), sky), ("the sky beside the housing", (200, 600), sky),
         ("the grass at the bottom left", (40, 40), pictures.grass_green),
         ("the grass at the bottom right", (1240, 40), pictures.grass_green),
         ("the crate at the screen's left foot", (254, 200), crate)]


def check_picture(path):
    """The screen's housing and its setting; what the screen shows follows
    the log (check_fetches)."""
    problems = sample_run.check_colours(path, [])
    if problems:
        return problems
    for name, point, look in LOOKS:
        half = 4 if look is housing else 12
        value = tuple(int(round(c)) for c in pictures.mean(path, pictures.around(point, half), step=2))
        if not look(value):
            problems.append("%s at %s is %s on average, not %s" % (name, point, value, look.__name__))
    return problems


def count(lines, text):
    return sum(1 for line in lines if text in line)


def cache_entries(home):
    """{entry name: bytes of its "__data"} of every cache folder under home."""
    root = os.path.join(home, "Library", "Caches")
    entries = {}
    for folder, _, files in os.walk(root):
        if "__data" in files and os.path.basename(os.path.dirname(folder)) != "Temp":
            with open(os.path.join(folder, "__data"), "rb") as f:
                entries[os.path.basename(folder)] = f.read()
    return entries


def played(samples, home, address):
    """Problems of one run against the server at address, and its lines."""
    result = sample_run.run(samples, "Web", home=home, env={"ORVEL_SAMPLE_WEB": address})
    lines = result["lines"]
    problems = []
    if result["status"] != 0:
        problems.append("exit status %s" % result["status"])
    index = sample_run.build_scenes().index("Web")
    problems += sample_run.expect_lines(lines, ['Playing scene %d "Web"' % index, "Sample done: played 1 scene"])
    if "Web: no server" in lines:
        problems.append("the script saw no server")
    problems += check_log(lines)
    problems += sample_run.unexpected_reports(lines, "Web")
    problems += check_picture(sample_run.capture_of(lines, "Web"))
    return problems, lines


def served(samples, play_once):
    content = os.path.join(samples, "Sample.app", "Contents", "Resources", "WebContent")
    bundles = {}
    for name in BUNDLES:
        with open(os.path.join(content, name), "rb") as f:
            bundles[name] = f.read()
    for name in PROXY_VARIABLES:
        os.environ.pop(name, None)
    home = tempfile.mkdtemp(prefix="orvel-sample-home-")
    sample_run._HOMES.append(home)
    request_log = os.path.join(home, "requests.log")
    server = subprocess.Popen([sys.executable, SERVER, "--root", content, "--log", request_log],
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    problems = []
    try:
        address = "http://127.0.0.1:%d" % int(server.stdout.readline())

        def requests():
            if not os.path.exists(request_log):
                return []
            with open(request_log) as f:
                return f.read().splitlines()

        first_problems, first = played(samples, home, address)
        problems += ["first run: " + p for p in first_problems]
        problems += sample_run.expect_lines(first, ["Web: bundle props bytes %d" % len(bundles["props.orvel"])])
        for text in ("starting www download: ", "loading from cache: "):
            if count(first, text + address + "/files/lamps.orvel") != 1:
                problems.append("first run: not one %r line for lamps.orvel" % text)
        seen = requests()
        for name in list(BUNDLES) + [LZMA_BUNDLE[0]]:
            if seen.count("GET /files/" + name) != 1:
                problems.append("first run: the server saw %d GETs of %s" % (seen.count("GET /files/" + name), name))
        stored = cache_entries(home)
        for name, words in BUNDLES.items():
            entry = entry_name(address + "/files/" + name, words)
            if stored.get(entry) != bundles[name]:
                problems.append("the cache entry %s does not hold %s" % (entry, name))
        lzma_entry = entry_name(address + "/files/" + LZMA_BUNDLE[0], LZMA_BUNDLE[1])
        if lzma_entry not in stored:
            problems.append("no cache entry %s for %s" % (lzma_entry, LZMA_BUNDLE[0]))
        else:
            problems += ["the cache entry of %s: %s" % (LZMA_BUNDLE[0], p) for p in repacked_problems(stored[lzma_entry])]
        if len(stored) != 3:
            problems.append("the cache holds %d entries: %s" % (len(stored), sorted(stored)))

        before = len(seen)
        second_problems, second = played(samples, home, address)
        problems += ["second run: " + p for p in second_problems]
        problems += sample_run.expect_lines(second, ["Web: bundle props bytes 0"])
        if count(second, "starting www download: ") != 0:
            problems.append("second run: a cached download started a download")
        later = requests()[before:]
        problems += ["second run: the server saw %r" % line for line in later if line.startswith("GET /files/") and
                     line[len("GET /files/"):] in list(BUNDLES) + [LZMA_BUNDLE[0]]]
        if problems:
            print(sample_run.log_tail(first))
            print(sample_run.log_tail(second))
    finally:
        server.kill()
        server.wait()
    return problems


ANALYTICS_EVENT = '{"type":"sampleStart","n":1}'
ANALYTICS_BODY = '{"header":{"app":"sample"},"events":[%s]}' % ANALYTICS_EVENT
ANALYTICS_TOKEN = "sample-token-7d1f"
ANALYTICS_REFUSAL = "Cloud event upload to '127.0.0.1' refused: not allowed by the project's analytics settings"


def record_header(record, name):
    for key, value in record["headers"]:
        if key.lower() == name.lower():
            return value
    return None


def archived_event_lines(home):
    """The lines of every "e" file of the sample project's archive below home."""
    lines = []
    for folder, _, files in os.walk(home):
        if "e" in files and "Orvel/sample-project/Analytics/ArchivedEvents/" in folder.replace(os.sep, "/") + "/":
            with open(os.path.join(folder, "e")) as f:
                lines += f.read().splitlines()
    return lines


def analytics_problems(off, lines, requests, home):
    problems = sample_run.expect_lines(lines, ["Web: analytics started %s queued True" % ("False" if off else "True")])
    posts = requests.count("POST /record")
    records = [json.loads(line[len("RECORD "):]) for line in requests if line.startswith("RECORD ")]
    if off:
        if posts or records:
            problems.append("the server saw %d posts to /record" % posts)
        if not any(ANALYTICS_REFUSAL in line for line in lines):
            problems.append("no refusal warning naming 127.0.0.1")
        if "(1)" + ANALYTICS_EVENT not in archived_event_lines(home):
            problems.append("no archived event line (1)%s under the home" % ANALYTICS_EVENT)
        return problems
    if posts != 1 or len(records) != 1:
        return problems + ["the server saw %d posts to /record, not one" % posts]
    record = records[0]
    if record["body"] != ANALYTICS_BODY:
        problems.append("the block is %r" % record["body"])
    for name, value in (("event_count", "1"), ("data_retry_count", "1"), ("X-Sample-Token", ANALYTICS_TOKEN)):
        if record_header(record, name) != value:
            problems.append("the header %s is %r, not %r" % (name, record_header(record, name), value))
    if any(ANALYTICS_TOKEN in line for line in lines):
        problems.append("the player log shows the token")
    return problems


def analytics(samples, play_once):
    content = os.path.join(samples, "Sample.app", "Contents", "Resources", "WebContent")
    for name in PROXY_VARIABLES:
        os.environ.pop(name, None)
    problems = []
    for off in (False, True):
        home = tempfile.mkdtemp(prefix="orvel-sample-home-")
        sample_run._HOMES.append(home)
        request_log = os.path.join(home, "requests.log")
        server = subprocess.Popen([sys.executable, SERVER, "--root", content, "--log", request_log],
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            address = "http://127.0.0.1:%d" % int(server.stdout.readline())
            env = {"ORVEL_SAMPLE_WEB": address}
            if off:
                env["ORVEL_SAMPLE_ANALYTICS"] = "off"
            result = sample_run.run(samples, "Web", home=home, env=env)
            lines = result["lines"]
            label = "analytics off: " if off else "analytics on: "
            run_problems = [] if result["status"] == 0 else ["exit status %s" % result["status"]]
            requests = []
            if os.path.exists(request_log):
                with open(request_log) as f:
                    requests = f.read().splitlines()
            run_problems += check_log(lines) + analytics_problems(off, lines, requests, home)
            # With analytics off the upload's refusal is the warning the case asks for.
            run_problems += sample_run.unexpected_reports(lines, "Web", (ANALYTICS_REFUSAL,) if off else ())
            problems += [label + p for p in run_problems]
            if run_problems:
                print(sample_run.log_tail(lines))
        finally:
            server.kill()
            server.wait()
    return problems


CASES = {"Served": served, "Analytics": analytics}
