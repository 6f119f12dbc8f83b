"""The sweep of every file of the sample's data folder that the game reads
(the levels, the shared assets, the scenes' resource files, the Resources
file, the two settings files and the five assemblies), each damaged three
ways: deleted, cut in half, and 64 bytes flipped (xor 0xFF) at places of its
structure and of its data. player-damaged.py runs the copies; this module
says which files there are, where the flips go, which scene reads each file,
and what a run's result is against the clean run of that scene.

A run is one of:
  named     it names the damaged file with a word of failure: status 1, or
            status 0 where the file's kind plays on by design (a clip of a
            resource file refused, a level read with the reader's layout report)
  clean     status 0 without naming the file, and its lines and pictures are
            the clean run's (the damage hit bytes the scene does not read)
  silent    status 0 without naming the file, and its lines or pictures differ
  unnamed   status 1 without naming the file
  broken    a signal, a hang, a run past its limit, a flooded log, another status
Only "named" and "clean" pass, and "silent" where the flip's place is in
ALLOWED below (bytes no reader can check). A run that KNOWN below lists (a
fault the engine still has) passes while it fails as listed, and fails once
it no longer does.
"""

import collections
import os
import re
import shutil
import struct
import tempfile

import png_pixels
import sample_run

HERE = os.path.dirname(os.path.abspath(__file__))
FLIP_BYTES = 64

# Words of failure a line naming the damaged file must hold.
FAILURE_WORDS = ("could not", "Could not", "cannot", "Cannot", "damaged", "missing", "failed", "Failed", "no such", "lacks",
                 "corrupted", "invalid", "Invalid", "error", "Error")

# Flips that may leave a scene silently changed: the bytes are values that no
# reader can check (texels, samples, vertex positions, a stored field's own
# value). Keyed by (file, place) as flip_places names them; each entry says
# what the flip changed in the scene that reads the file.
ALLOWED = {
    # Sample values of the Audio scene's clips: a level meter reads 29 for 27.
    ("sharedassets16.resource", "samples"): "a clip's samples",
    # Heights of the Showcase terrain (16-bit samples): 1.4-2.1 % of the pictures' pixels change.
    ("sharedassets33.assets", "data of TerrainData (class 156)"): "terrain heights",
    # Vertex positions and texture coordinates of a sprite: 1.5 % of the Sprites pictures change.
    ("sharedassets20.assets", "data of Sprite (class 213)"): "sprite vertices",
    # Every float of a legacy emitter (energy, emission counts, velocities): a
    # burst is still present at frame 150.
    ("level15", "data of EllipsoidParticleEmitter (class 15)"): "emitter values",
    # A door hinge's anchor, axis, spring, motor and the bools that turn them
    # on: the door swings otherwise, and the boxes it touches move.
    ("level4", "data of HingeJoint (class 59)"): "hinge values",
    # A wheel's centre, radius, suspension, mass and friction curves (floats): the car drives otherwise.
    ("level4", "data of WheelCollider (class 146)"): "wheel values",
    # A cloth's per-vertex constraint distances (floats): the cloth hangs lower.
    ("level4", "data of Cloth (class 183)"): "cloth coefficients",
}

# The ways a run fails, as the classes above name them.
FAILING_WAYS = ("silent", "unnamed", "broken")

# The faults this engine still has (none today): the sweep's runs that fail, by
# group, each with the way it fails and what it does. A listed run passes its
# case only while it still fails that way; one that fails another way fails
# the case, and one that now passes fails it with "fixed: remove it from
# KNOWN", so that the table can only shrink. A "broken" row says first which
# breakage it is ("crash", "hang", "past its limit" or "log flood").
KNOWN = {}


# The breakages of a run, by the problems player-damaged.py finds in it.
BREAKAGES = {"crash": ("ended by signal", "crash report in the log"), "hang": ("still running after",),
             "past its limit": ("took ",), "log flood": ("ended when its log passed", "log of ")}


def against_known(row, way, problems, sanitized=False):
    """The problems of a run that KNOWN lists as row (way, what it does),
    given the way it ended (its class) and its own problems: none while it
    fails as recorded (a broken run by the breakage its row names). In a
    sanitizer tree (sanitized) a broken row is not judged: the sanitizer ends
    a crash with its own report and status, and the stretched limits move
    what is past them."""
    recorded, what = row
    breakage = next((b for b in BREAKAGES if what.startswith(b)), None)
    if recorded not in FAILING_WAYS or (recorded == "broken") != (breakage is not None):
        return ["its KNOWN row is malformed: %r" % (row,)]
    if breakage and sanitized:
        return []
    if not problems:
        return ["fixed: remove it from KNOWN (it ends %s now)" % way]
    if way != recorded:
        return ["KNOWN records it as %s, and it ends %s now" % (recorded, way)] + problems
    if breakage and not any(p.startswith(BREAKAGES[breakage]) for p in problems):
        return ["KNOWN records it as a %s, and it breaks otherwise now" % breakage] + problems
    return []


# The data folder ------------------------------------------------------------


def data_folder(samples):
    return os.path.join(samples, "Sample.app", "Contents", "Resources", "Data")


def swept_files(samples):
    """Every file the game reads, in a fixed order: (path relative to the data
    folder, kind, the scene that reads it). A level and its shared assets and
    resource file are read by their scene; the Resources file by the Services
    scene (its scripts load from it); the settings files and the assemblies by
    the start, so by the first scene, but for two class libraries that the
    Services scene's scripts load."""
    data = data_folder(samples)
    scenes = sample_run.build_scenes()
    found = []
    for index, scene in enumerate(scenes):
        found.append(("level%d" % index, "level", scene))
    for index, scene in enumerate(scenes):
        found.append(("sharedassets%d.assets" % index, "shared-assets", scene))
        if os.path.exists(os.path.join(data, "sharedassets%d.resource" % index)):
            found.append(("sharedassets%d.resource" % index, "resource", scene))
    found.append(("resources.assets", "resources", "Services"))
    found.append(("globalgamemanagers", "settings", "Main"))
    found.append(("globalgamemanagers.assets", "settings", "Main"))
    # The class libraries beyond the core one load when a script first uses
    # them: the Services scene's queue and LINQ query do.
    for name, scene in (("Assembly-CSharp.dll", "Main"), ("OrvelEngine.dll", "Main"), ("System.dll", "Services"),
                        ("System.Core.dll", "Services"), ("mono/4.5/mscorlib.dll", "Main")):
        found.append(("Managed/" + name, "assembly", scene))
    missing = [relative for relative, _, _ in found if not os.path.exists(os.path.join(data, relative))]
    if missing:
        raise RuntimeError("the sample's data folder lacks " + ", ".join(missing))
    return found


# Serialized files -----------------------------------------------------------


def common_strings():
    """The shared buffer of common strings that type trees name by offset."""
    with open(os.path.join(HERE, os.pardir, os.pardir, "Runtime", "Objects", "Strings", "CommonStrings.inc")) as f:
        texts = re.findall(r'^COMMON_STRING\(\w+, "([^"]*)"\)', f.read(), re.M)
    return b"".join(text.encode() + b"\0" for text in texts) + b"\0"


_COMMON = None


def tree_string(strings, offset):
    global _COMMON
    if offset & 0x80000000:
        if _COMMON is None:
            _COMMON = common_strings()
        buffer, offset = _COMMON, offset & 0x7FFFFFFF
    else:
        buffer = strings
    end = buffer.find(b"\0", offset)
    return buffer[offset:end].decode(errors="replace") if 0 <= offset < len(buffer) and end >= 0 else "?"


def parse_serialized(data):
    """The layout of a serialized file as the sample writes it (format 14 or
    later, little-endian): its format, its types (class ID, name, where the
    tree's nodes and strings lie when trees are stored), its object table
    (where it lies and each object's class, bytes, and where its entry stores
    their size). Raises ValueError for any other file."""
    if len(data) < 21:
        raise ValueError("shorter than a serialized file's header")
    _, _, version, data_offset = struct.unpack_from(">IIII", data, 0)
    if version < 14 or data[16] != 0:
        raise ValueError("not a little-endian serialized file of format 14 or later")
    start = 20
    p = data.index(b"\0", start) + 1 + 4  # the version string, the target platform
    trees = data[p]
    count = struct.unpack_from("<i", data, p + 1)[0]
    p += 5
    types = []
    for _ in range(count):
        type_id = struct.unpack_from("<i", data, p)[0]
        p += 4 + (16 if type_id < 0 else 0) + 16
        entry = {"type": type_id, "nodes": 0, "nodes at": p, "strings at": p, "string size": 0, "name": "?"}
        if trees:
            nodes, size = struct.unpack_from("<II", data, p)
            entry.update({"nodes": nodes, "nodes at": p + 8, "strings at": p + 8 + 24 * nodes, "string size": size})
            strings = data[entry["strings at"]:entry["strings at"] + size]
            if nodes:
                entry["name"] = tree_string(strings, struct.unpack_from("<I", data, p + 8 + 4)[0])
            p += 8 + 24 * nodes + size
        types.append(entry)
    by_type = {t["type"]: t for t in types}
    count = struct.unpack_from("<i", data, p)[0]
    table_at = p
    p += 4
    objects = []
    for _ in range(count):
        p = start + ((p - start + 3) & ~3)
        path_id, byte_start, byte_size, type_id, class_id = struct.unpack_from("<qIIiH", data, p)
        objects.append({"path": path_id, "entry at": p, "start": data_offset + byte_start, "size": byte_size,
                        "size at": p + 12, "class": class_id, "name": by_type.get(type_id, {}).get("name", "?")})
        p += 24 + (1 if version >= 15 else 0)
    return {"version": version, "types": types, "table": (table_at, p), "objects": objects}


BASIC_WIDTHS = {"bool": 1, "char": 1, "SInt8": 1, "UInt8": 1, "SInt16": 2, "UInt16": 2, "short": 2,
                "unsigned short": 2, "int": 4, "unsigned int": 4, "SInt32": 4, "UInt32": 4, "float": 4,
                "SInt64": 8, "UInt64": 8, "long long": 8, "unsigned long long": 8, "double": 8}


def tree_nodes(data, entry):
    """The nodes of a stored type tree: (level, is array, type, name, byte size, meta flags)."""
    strings = data[entry["strings at"]:entry["strings at"] + entry["string size"]]
    nodes = []
    for i in range(entry["nodes"]):
        _, level, is_array, type_at, name_at, size, _, meta = struct.unpack_from("<HBBIIiiI", data,
                                                                                entry["nodes at"] + 24 * i)
        nodes.append((level, is_array, tree_string(strings, type_at), tree_string(strings, name_at), size, meta))
    return nodes


def fields_of(data, nodes, start, end):
    """The leaves of an object's bytes data[start:end] laid out by its stored
    tree: (field path, type, first byte, past the last); an array of values of
    one size is one entry "path[count]"."""
    found = []

    def children(i):
        level, out, j = nodes[i][0], [], i + 1
        while j < len(nodes) and nodes[j][0] > level:
            if nodes[j][0] == level + 1:
                out.append(j)
            j += 1
        return out

    def fixed(i):
        # The bytes of one value of the subtree at i when they never vary, else None.
        level, is_array, kind, _, size, meta = nodes[i]
        if is_array or meta & 0x4000:
            return None
        kids = children(i)
        if not kids:
            return BASIC_WIDTHS.get(kind, 0 if size == 0 else None)
        total = 0
        for k in kids:
            part = fixed(k)
            if part is None:
                return None
            total += part
        return total

    def walk(i, p, path):
        level, is_array, kind, name, size, meta = nodes[i]
        path = path + [name] if level else [kind]
        kids = children(i)
        if p > end:
            raise ValueError("past the object's end")
        if is_array and len(kids) == 2:
            count = struct.unpack_from("<i", data, p)[0]
            found.append((".".join(path) + ".size", "int", p, p + 4))
            p += 4
            if count < 0 or count > end - p:
                raise ValueError("a count past the object's end")
            width = fixed(kids[1])
            if width is not None:
                found.append(("%s[%d]" % (".".join(path), count), nodes[kids[1]][2], p, p + width * count))
                p += width * count
            else:
                for n in range(count):
                    p = walk(kids[1], p, path[:-1] + ["%s[%d]" % (path[-1], n)])
        elif not kids:
            width = BASIC_WIDTHS.get(kind, 0)
            if width:
                found.append((".".join(path), kind, p, p + width))
            p += width
        else:
            for k in kids:
                p = walk(k, p, path)
        if meta & 0x4000:
            p = (p + 3) & ~3
        return p
    try:
        walk(0, start, [])
    except (ValueError, struct.error, RecursionError) as error:
        found.append(("(the rest: %s)" % error, "?", start, end))
    return found


def fields_hit(data, layout, entry, at, count):
    """The fields of an object that the bytes [at, at + count) lie in, as a short text."""
    types = [t for t in layout["types"] if t["name"] == entry["name"] and t["nodes"]]
    if not types:
        return "fields unknown"
    hit = [(path, kind) for path, kind, first, past in fields_of(data, tree_nodes(data, types[0]),
                                                                 entry["start"], entry["start"] + entry["size"])
           if first < at + count and past > at]
    names = ["%s (%s)" % (path.split(".", 1)[-1], kind) for path, kind in hit]
    return "fields " + (", ".join(names[:8]) + (", ..." if len(names) > 8 else "") if names else "none")


def metadata_places(data):
    """The flips of a serialized file's structure: the middle node of its
    largest type tree (64 bytes from a node's start: that node, the next and
    part of a third), the middle of the largest tree's string buffer, and
    the middle entry of the object table. {place: (offset, byte count, what it holds)}."""
    layout = parse_serialized(data)
    places = {}
    with_nodes = [t for t in layout["types"] if t["nodes"]]
    if with_nodes:
        tree = max(with_nodes, key=lambda t: t["nodes"])
        node = tree["nodes"] // 2
        at = min(tree["nodes at"] + 24 * node, tree["strings at"] - FLIP_BYTES)
        places["type-tree nodes"] = (max(at, tree["nodes at"]), FLIP_BYTES,
                                     "nodes %d.. of %d of %s's tree" % (node, tree["nodes"], tree["name"]))
        tree = max(with_nodes, key=lambda t: t["string size"])
        if tree["string size"]:
            at = tree["strings at"] + max(0, (tree["string size"] - FLIP_BYTES) // 2)
            places["type-tree strings"] = (at, min(FLIP_BYTES, tree["string size"]), "the middle of %s's tree strings (%d bytes)" %
                                           (tree["name"], tree["string size"]))
    objects = layout["objects"]
    if objects:
        entry = objects[len(objects) // 2]
        places["object table"] = (entry["entry at"], FLIP_BYTES, "entries %d.. of %d (path ID %d, %s)" %
                                  (len(objects) // 2, len(objects), entry["path"], entry["name"]))
    return places


def data_places(samples, files):
    """The flips of object data, one for each class the sample stores: the
    middle 64 bytes of the largest object of the class in any swept serialized
    file. {(file, place): (offset, byte count, what it holds)}."""
    data = data_folder(samples)
    largest = {}
    contents = {}
    for relative, kind, _ in files:
        if kind not in ("level", "shared-assets", "resources", "settings"):
            continue
        with open(os.path.realpath(os.path.join(data, relative)), "rb") as f:
            contents[relative] = f.read()
        layout = parse_serialized(contents[relative])
        for entry in layout["objects"]:
            key = entry["class"]
            if entry["size"] == 0:
                continue
            if key not in largest or entry["size"] > largest[key][1]["size"]:
                largest[key] = (relative, entry)
    places = {}
    for class_id, (relative, entry) in sorted(largest.items()):
        # An object shorter than the flip has all its bytes flipped, and no other's.
        at = entry["start"] + max(0, (entry["size"] - FLIP_BYTES) // 2)
        count = min(FLIP_BYTES, entry["size"])
        name = "MonoBehaviour" if class_id == 114 else entry["name"]
        place = "data of %s (class %d)" % (name, class_id)
        hit = fields_hit(contents[relative], parse_serialized(contents[relative]), entry, at, count)
        places[(relative, place)] = (at, count, "bytes %d-%d of %d of path ID %d: %s" %
                                     (at - entry["start"], at - entry["start"] + count - 1, entry["size"],
                                      entry["path"], hit))
    return places


# Assemblies -----------------------------------------------------------------


def assembly_places(path):
    """The flips of an assembly: the middle of its metadata tables, of its
    strings heap and of its code (the method bodies between the runtime
    header and the metadata)."""
    with open(os.path.realpath(path), "rb") as f:
        b = f.read()
    pe = struct.unpack_from("<I", b, 0x3C)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", b, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    sections = optional + struct.unpack_from("<H", b, pe + 20)[0]

    def file_offset(rva):
        for i in range(struct.unpack_from("<H", b, pe + 6)[0]):
            s = sections + 40 * i
            size, address, _, raw = struct.unpack_from("<IIII", b, s + 8)
            if address <= rva < address + max(size, struct.unpack_from("<I", b, s + 16)[0]):
                return rva - address + raw
        raise RuntimeError("no section holds RVA %#x in %s" % (rva, path))
    cli = file_offset(struct.unpack_from("<I", b, directories + 14 * 8)[0])
    metadata = file_offset(struct.unpack_from("<I", b, cli + 8)[0])
    at = metadata + 16 + struct.unpack_from("<I", b, metadata + 12)[0] + 4
    streams = {}
    for _ in range(struct.unpack_from("<H", b, at - 2)[0]):
        offset, size = struct.unpack_from("<II", b, at)
        end = b.index(b"\0", at + 8)
        streams[b[at + 8:end].decode()] = (metadata + offset, size)
        at = at + 8 + ((end - (at + 8)) // 4 + 1) * 4
    places = {}
    for stream, place in (("#~", "metadata tables"), ("#Strings", "strings heap")):
        if stream in streams:
            start, size = streams[stream]
            places[place] = (start + max(0, (size - FLIP_BYTES) // 2), min(FLIP_BYTES, size), "the middle of %s (%d bytes)" % (stream, size))
    code_start, code_end = cli + 72, metadata
    if code_end - code_start > FLIP_BYTES:
        places["method bodies"] = (code_start + (code_end - code_start - FLIP_BYTES) // 2, FLIP_BYTES,
                                   "the middle of the code before the metadata (%d bytes)" % (code_end - code_start))
    return places


def resource_places(path):
    """The flip of a scene's resource file: the middle of its samples."""
    size = os.path.getsize(os.path.realpath(path))
    return {"samples": ((size - FLIP_BYTES) // 2, FLIP_BYTES, "the middle of %d bytes of samples" % size)}


# Damage ---------------------------------------------------------------------


def flip_bytes(path, offset, count=FLIP_BYTES):
    """count bytes from offset xor 0xFF, in the file itself (not a link's target)."""
    if os.path.islink(path):
        target = os.path.realpath(path)
        os.unlink(path)
        shutil.copyfile(target, path)
    with open(path, "r+b") as f:
        f.seek(offset)
        part = f.read(count)
        f.seek(offset)
        f.write(bytes(b ^ 0xFF for b in part))


# Comparing with the clean run ---------------------------------------------

# Lines whose text changes from run to run of the same data: timings and
# thread IDs, left out; and counts that follow the machine's speed (a scene
# that plays for a time, an audio clock, a rebuild on a thread, a hash of
# timed input), written without them.
VOLATILE = re.compile(r"Thread -> id: |^UnloadTime: |Completed reload, in |^Total: .* ms \(FindLiveObjects|"
                      r" timing: [0-9.]+ ms ")
TIMED = [
    (re.compile(r"^(Scene \"[^\"]+\" ended after) \d+ frames in [0-9.]+ s: [0-9.]+ frames per second$"), r"\1 N frames"),
    (re.compile(r"^(Sample done after \d+ frames) in [0-9.]+ s$"), r"\1"),
    (re.compile(r"^(Audio: dsp) \d+$"), r"\1 N"),
    (re.compile(r"^(Procedural: rebuilt after) \d+ frames$"), r"\1 N frames"),
    (re.compile(r"^(Cluster: frames .*, shared) [0-9a-f]+$"), r"\1 H"),
    # Where a class library was found: through the data folder's link to the
    # system's copy, or the data folder's own copy once the sweep has made one.
    (re.compile(r"^(?:Non platform|Platform) assembly: .*/([^/]+\.dll) \(this message is harmless\)$"),
     r"Assembly \1"),
]


def normal_lines(lines, scratch):
    """The lines of a run that another run of the same data gives too: the
    run's own folder written <scratch>, timings left out."""
    kept = []
    for line in lines:
        if VOLATILE.search(line):
            continue
        line = line.replace(scratch, "<scratch>")
        for pattern, replacement in TIMED:
            line = pattern.sub(replacement, line)
        kept.append(line)
    return kept


def pictures_of(folder):
    return sorted(n for n in os.listdir(folder) if n.endswith(".png")) if os.path.isdir(folder) else []


# Pixels may differ by rounding only: a channel by this much, this share of a picture.
PIXEL_TOLERANCE = 6
CHANGED_SHARE = 0.001


def picture_change(first, second):
    """The share of pixels that differ beyond the tolerance (estimated from
    every 8th row once past the bound), 0.0 for the same picture, 1.0 for
    pictures of different sizes."""
    a, b = png_pixels.read_png(first), png_pixels.read_png(second)
    if a[:3] != b[:3]:
        return 1.0
    width, height, channels, rows_a = a
    rows_b = b[3]
    bound = CHANGED_SHARE * width * height
    changed = 0
    for y in range(height):
        ra, rb = bytes(rows_a[y]), bytes(rows_b[y])
        if ra != rb:
            changed += len({i // channels for i, (p, q) in enumerate(zip(ra, rb)) if abs(p - q) > PIXEL_TOLERANCE})
            if changed > bound:
                break
    if changed <= bound:
        return changed / float(width * height)
    sampled = counted = 0
    for y in range(0, height, 8):
        ra, rb = bytes(rows_a[y]), bytes(rows_b[y])
        counted += width
        if ra != rb:
            sampled += len({i // channels for i, (p, q) in enumerate(zip(ra, rb)) if abs(p - q) > PIXEL_TOLERANCE})
    return sampled / float(counted)


def differences(lines, pictures, clean):
    """What a run changed against the clean run (clean: {"lines": [...],
    "folder": its pictures}): a list of short texts, empty when nothing did."""
    found = []
    have, want = collections.Counter(lines), collections.Counter(clean["lines"])
    lost, added = list((want - have).elements()), list((have - want).elements())
    if lost or added:
        text = "%d lines lost, %d added" % (len(lost), len(added))
        shown = int(os.environ.get("ORVEL_SWEEP_LINES_SHOWN", "3"))
        lost, added = [line for line in lost if line.strip()], [line for line in added if line.strip()]
        if lost:
            text += "; lost " + " | ".join(repr(line[:120]) for line in lost[:shown])
        if added:
            text += "; added " + " | ".join(repr(line[:120]) for line in added[:shown])
        found.append(text)
    names = pictures_of(pictures)
    expected = pictures_of(clean["folder"])
    if names != expected:
        found.append("pictures %s, not %s" % (names, expected))
    for name in sorted(set(names) & set(expected)):
        share = picture_change(os.path.join(pictures, name), os.path.join(clean["folder"], name))
        if share > CHANGED_SHARE:
            found.append("%s: %.1f %% of its pixels changed" % (name, 100 * share))
    return found


def naming_line(lines, name, root):
    """The first line that names the file (its base name, whole; an assembly
    also by its name without ".dll") with a word of failure, None when none does; the run's folders, under root, are left
    out of the line first (their names hold "damaged")."""
    pattern = re.compile(r"(?<![\w.])%s(?![\w])" % re.escape(name))
    if name.endswith(".dll"):
        # The scripting runtime names an assembly it cannot load by its name: 'System.Core, Version=...'.
        pattern = re.compile(r"(?<![\w.])%s(?:\.dll)?(?![\w.])" % re.escape(name[:-len(".dll")]))
    for line in lines:
        if pattern.search(line):
            text = line.replace(root, "")
            if any(w in text for w in FAILURE_WORDS):
                return text
    return None


# The clean runs, kept between the sweep's cases ----------------------------


def stamp(samples):
    """What the clean runs depend on: the player and every data file."""
    parts = ["kept lines: as logged, after the run's folder"]
    player = os.path.realpath(os.path.join(samples, "Sample.app", "Contents", "MacOS", "OrvelPlayer"))
    for path in [player] + sorted(os.path.join(r, n) for r, _, ns in os.walk(data_folder(samples)) for n in ns):
        real = os.path.realpath(path)
        if os.path.isfile(real):
            info = os.stat(real)
            parts.append("%s %d %d" % (os.path.relpath(path, samples), info.st_size, int(info.st_mtime)))
    return "\n".join(parts)


def clean_folder(samples):
    return os.path.join(samples, "damaged-sweep-clean")


def load_clean(samples, scene, stamped=True):
    """The kept clean run of scene, None when there is none for this build
    (stamped) or none at all."""
    folder = os.path.join(clean_folder(samples), scene)
    try:
        if stamped:
            with open(os.path.join(clean_folder(samples), "stamp.txt")) as f:
                if f.read() != stamp(samples):
                    return None
        with open(os.path.join(folder, "lines.txt")) as f:
            scratch, *lines = f.read().split("\n")[:-1]
        # Kept as logged: the lines are made normal as the damaged runs' are.
        return {"lines": normal_lines(lines, scratch), "folder": folder}
    except OSError:
        return None


def keep_clean(samples, scene, scratch, lines, pictures):
    """Keeps a clean run of scene (its run folder, its log's lines, its
    pictures) for the sweep's other cases."""
    root = clean_folder(samples)
    os.makedirs(root, exist_ok=True)
    made = tempfile.mkdtemp(prefix=".%s-" % scene, dir=root)
    with open(os.path.join(made, "lines.txt"), "w") as f:
        f.write("".join(line + "\n" for line in [scratch] + list(lines)))
    for name in pictures_of(pictures):
        shutil.copyfile(os.path.join(pictures, name), os.path.join(made, name))
    target = os.path.join(root, scene)
    shutil.rmtree(target, ignore_errors=True)
    try:
        os.rename(made, target)
    except OSError:  # another case kept it meanwhile
        shutil.rmtree(made, ignore_errors=True)


def write_stamp(samples):
    os.makedirs(clean_folder(samples), exist_ok=True)
    path = os.path.join(clean_folder(samples), "stamp.txt")
    with open(path + ".new", "w") as f:
        f.write(stamp(samples))
    os.replace(path + ".new", path)
