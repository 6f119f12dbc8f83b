#!/usr/bin/env python3
"""Measures what damage to the sample's stored type trees does in the built
player: each run copies the bundles, flips every byte (xor 0xFF) of one
24-byte node or of one string of a tree's own buffer in one data file, plays
the scene that reads the file (the first scene for the start-up's files) and
sorts the run into

  caught     status 1 with a log line naming the file
  named      status 0, a log line naming the file (the scene played on)
  same       status 0, nothing named, and the scene's log and pictures are the
             clean run's
  different  status 0, nothing named, and the log or the pictures differ
  failed     status 1 without a line naming the file (its last line kept)
  crashed    a signal or a hang (the stack's first frames of the player kept)

The positions are drawn with a fixed seed over every node and string of
every tree of the data folder (or all of them with --all). Prints one line
per run that did not end "caught" and the counts; --json writes every run.

  type-tree-flips.py <SampleGame build folder> [--nodes N] [--fields N]
                     [--strings N] [--seed S] [--jobs J] [--all] [--json FILE]

Not a test case: a full run takes minutes (one player run per position).
"""

import argparse
import concurrent.futures
import importlib.util
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import damaged_sweep  # noqa: E402
import sample_run  # noqa: E402

_spec = importlib.util.spec_from_file_location("player_damaged", os.path.join(HERE, "player-damaged.py"))
damaged = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(damaged)

FRAMES = "30"
TIMEOUT = 120.0
NODE_SIZE = 24
# A node's fields: (name, offset in the node, width).
NODE_FIELDS = (("version", 0, 2), ("level", 2, 1), ("is array", 3, 1), ("type name", 4, 4), ("field name", 8, 4),
               ("byte size", 12, 4), ("index", 16, 4), ("meta flags", 20, 4))


# The stored trees -----------------------------------------------------------


def positions_of(folder):
    """Every node and every own string of every stored tree in the data folder:
    dicts of file, kind ("node" or "string"), offset, length and a label."""
    found = []
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if not os.path.isfile(path) or not (name.startswith(("level", "sharedassets", "globalgamemanagers"))
                                            or name == "resources.assets") or name.endswith(".resource"):
            continue
        with open(path, "rb") as f:
            data = f.read()
        try:
            types = damaged_sweep.parse_serialized(data)["types"]
        except ValueError:  # not a serialized file of a format that stores trees
            continue
        for tree in types:
            type_id, first, nodes, size = tree["type"], tree["nodes at"], tree["nodes"], tree["string size"]
            for i in range(nodes):
                found.append({"file": name, "kind": "node", "offset": first + NODE_SIZE * i, "length": NODE_SIZE,
                              "label": "type %d node %d" % (type_id, i)})
            strings = tree["strings at"]
            start = 0
            buffer = data[strings:strings + size]
            while start < size:
                end = buffer.index(b"\0", start)
                if end > start:
                    found.append({"file": name, "kind": "string", "offset": strings + start, "length": end - start,
                                  "label": "type %d string %r" % (type_id, buffer[start:end].decode(errors="replace"))})
                start = end + 1
    return found


def scene_of(name, scenes):
    """The scene whose play reads the file; None for the first scene."""
    match = re.match(r"(?:level|sharedassets)(\d+)", name)
    if match:
        index = int(match.group(1))
        return scenes[index] if index > 0 else None
    # The Resources file's objects are loaded by the Services scene's scripts.
    return "Services" if name == "resources.assets" else None


# Runs -----------------------------------------------------------------------


def play(samples, root, player, scene, damage=None):
    """One run of a copy of the bundles, damaged by damage(data folder) when
    given: status, log lines (the scratch folder's path replaced), the
    captured pictures' pixels by name, and the time it took."""
    scratch = tempfile.mkdtemp(dir=root)
    try:
        bundle, data = damaged.copy_bundle(samples, "Sample", scratch, damaged.Case("flip"))
        link = os.path.join(bundle, "Contents", "MacOS", "OrvelPlayer")
        os.unlink(link)
        os.symlink(player, link)
        if damage is not None:
            damage(data)
        home = os.path.join(scratch, "home")
        os.makedirs(home)
        log = os.path.join(scratch, "player.log")
        env = dict(os.environ, HOME=home, TMPDIR=home, ORVEL_SAMPLE_FRAMES=FRAMES, ORVEL_SAMPLE_CAPTURES=home)
        for key in ("ORVEL_LOG_FILE", "ORVEL_SAMPLE_SCENE", "ORVEL_SAMPLE_SPINNERS", "ORVEL_SAMPLE_CAPTURE_FACTOR"):
            env.pop(key, None)
        if scene is not None:
            env["ORVEL_SAMPLE_SCENE"] = scene
        started = time.monotonic()
        status, _ = sample_run.play_bounded([link, "-batchmode", "-logFile", log], TIMEOUT, env=env,
                                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL)
        elapsed = time.monotonic() - started
        lines = []
        if os.path.exists(log):
            with open(log, "rb") as f:
                text = f.read(damaged.MAX_LOG).decode(errors="replace")
            lines = [line.replace(scratch, "<scratch>") for line in text.splitlines()]
        pictures = {}
        for name in sorted(os.listdir(home)):
            if name.endswith(".png"):
                pictures[name] = damaged_png(os.path.join(home, name))
        return {"status": status, "lines": lines, "pictures": pictures, "elapsed": elapsed}
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def damaged_png(path):
    """A picture's (width, height, channels, rows), or None when unreadable."""
    try:
        return sample_run.png_pixels.read_png(path)
    except Exception:  # a picture cut short by a failing run
        return None


def numbers_out(line):
    line = re.sub(r"\b(0x)?[0-9a-f]*[0-9][0-9a-f]*\b", "#", line)
    return re.sub(r"-?\d+(\.\d+)?(e[-+]?\d+)?", "#", line)


# Lines whose numbers are times or thread identities: they differ between any two runs.
TIMING = re.compile(r"\d\s*(ms|s|seconds)\b|frames per second|Thread -> id|timing:|UnloadTime|Total: |^Audio: dsp ")


def comparable(lines, volatile):
    """The lines two clean runs of a scene agree on, without those that vary
    between runs (times, addresses, thread ids) and the device's list."""
    return [line for line in lines
            if not line.startswith(" GL_") and not TIMING.search(line) and numbers_out(line) not in volatile]


def clean_reference(samples, root, player, scene):
    first = play(samples, root, player, scene)
    second = play(samples, root, player, scene)
    volatile = set()
    a, b = first["lines"], second["lines"]
    for line in set(a) ^ set(b):
        volatile.add(numbers_out(line))
    return {"run": first, "volatile": volatile, "lines": comparable(a, volatile), "seconds": first["elapsed"]}


def picture_change(clean, damaged_pictures):
    """The share of pixels that differ, over the clean run's pictures (1.0 for
    a missing or unreadable picture)."""
    worst = 0.0
    for name, reference in clean.items():
        other = damaged_pictures.get(name)
        if reference is None:
            continue
        if other is None or other[:3] != reference[:3]:
            worst = max(worst, 1.0)
            continue
        rows_a, rows_b = reference[3], other[3]
        changed = total = 0
        channels = reference[2]
        for row_a, row_b in zip(rows_a, rows_b):
            if row_a == row_b:
                total += len(row_a) // channels
                continue
            for x in range(0, len(row_a), channels):
                total += 1
                changed += row_a[x:x + channels] != row_b[x:x + channels]
        worst = max(worst, changed / float(total or 1))
    return worst


def classify(position, run, reference):
    name = position["file"]
    named = [line for line in run["lines"] if name in line.replace("<scratch>", "")]
    status = run["status"]
    result = {"file": name, "kind": position["kind"], "offset": position["offset"], "label": position["label"],
              "status": status, "seconds": round(run["elapsed"], 2)}
    if status == 1 and named:
        result["class"] = "caught"
        result["line"] = named[0]
        return result
    if status == 1:
        result["class"] = "failed"
        result["line"] = next((line for line in reversed(run["lines"]) if line.startswith("Sample failed")),
                              (run["lines"] or [""])[-1])
        return result
    if status != 0:
        result["class"] = "crashed"
        result["stack"] = [line for line in run["lines"] if re.match(r"#\d+ ", line)][3:8]
        return result
    if named:
        result["class"] = "named"
        result["line"] = named[0]
        return result
    lines = comparable(run["lines"], reference["volatile"])
    gone = [line for line in reference["lines"] if line not in lines]
    added = [line for line in lines if line not in reference["lines"]]
    change = picture_change(reference["run"]["pictures"], run["pictures"])
    result["class"] = "same" if not gone and not added and change == 0.0 else "different"
    if result["class"] == "different":
        result["pixels changed"] = round(change, 4)
        result["lines gone"] = gone[:4]
        result["lines added"] = added[:4]
    return result


def flip_damage(position):
    def damage(data):
        damaged_sweep.flip_bytes(os.path.join(data, position["file"]), position["offset"], position["length"])
    return damage


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("samples")
    parser.add_argument("--nodes", type=int, default=750)
    parser.add_argument("--fields", type=int, default=400)
    parser.add_argument("--strings", type=int, default=250)
    parser.add_argument("--seed", type=int, default=260)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--all", action="store_true")
    parser.add_argument("--json")
    args = parser.parse_args()

    folder = os.path.join(args.samples, "Sample.app", "Contents", "Resources", "Data")
    everything = positions_of(folder)
    nodes = [p for p in everything if p["kind"] == "node"]
    strings = [p for p in everything if p["kind"] == "string"]
    if args.all:
        chosen = everything
    else:
        draw = random.Random(args.seed)
        chosen = draw.sample(nodes, min(args.nodes, len(nodes))) + draw.sample(strings, min(args.strings, len(strings)))
        for node in draw.sample(nodes, min(args.fields, len(nodes))):
            field, offset, width = draw.choice(NODE_FIELDS)
            chosen.append(dict(node, kind="field", offset=node["offset"] + offset, length=width,
                               label=node["label"] + " " + field))
    print("%d nodes and %d strings stored; %d positions chosen" % (len(nodes), len(strings), len(chosen)), flush=True)

    scenes = sample_run.build_scenes()
    root = tempfile.mkdtemp(prefix="orvel-tree-flips-", dir=os.environ.get("TMPDIR"))
    results = []
    try:
        # One copy of the player for every run, so that a rebuild meanwhile changes nothing.
        player = os.path.join(root, "OrvelPlayer")
        shutil.copy2(os.path.realpath(os.path.join(args.samples, "Sample.app", "Contents", "MacOS", "OrvelPlayer")),
                     player)
        wanted = sorted({scene_of(p["file"], scenes) or "" for p in chosen})
        references = {}
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            for scene, reference in zip(wanted, pool.map(
                    lambda s: clean_reference(args.samples, root, player, s or None), wanted)):
                references[scene] = reference
                print("clean run of %s: status %s, %d pictures, %d lines compared" %
                      (scene or "the first scene", reference["run"]["status"], len(reference["run"]["pictures"]),
                       len(reference["lines"])), flush=True)
            def one(position):
                scene = scene_of(position["file"], scenes) or ""
                run = play(args.samples, root, player, scene or None, flip_damage(position))
                return classify(position, run, references[scene])
            for result in pool.map(one, chosen):
                results.append(result)
                if result["class"] != "caught":
                    print(json.dumps(result), flush=True)
    finally:
        shutil.rmtree(root, ignore_errors=True)

    counts = {}
    for result in results:
        key = (result["kind"], result["class"])
        counts[key] = counts.get(key, 0) + 1
    for (kind, verdict), count in sorted(counts.items()):
        print("%-7s %-10s %d" % (kind, verdict, count))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
