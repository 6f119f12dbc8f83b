"""What the scene checks look for in a picture beyond single pixels: where a
camera of the scene shows a point, and which pixels of a box have a colour
of a kind (a hue, a tone), how many and where. Pictures are read once per
check run (sample_run.read_picture); y counts from the bottom row, as in
sample_run. Lit and textured surfaces vary from pixel to pixel, so the checks
ask for kinds of colour (predicates) over areas rather than exact values.
"""

import colorsys
import math

import sample_run

WIDTH, HEIGHT = 1280, 960


def look_at(eye, target):
    """The yaw and pitch (degrees) of a camera at eye looking at target, as
    the scene writers turn it (SampleLook::LookAt: about y, then down about x)."""
    dx, dy, dz = (t - e for t, e in zip(target, eye))
    length = math.sqrt(dx * dx + dy * dy + dz * dz)
    return math.degrees(math.atan2(dx, dz)), -math.degrees(math.asin(dy / length))


def project(point, eye, yaw=0.0, pitch=0.0, fov=60.0, size=(WIDTH, HEIGHT), orthographic=None):
    """The picture position (x, y from the bottom) of a world point seen by a
    camera at eye turned yaw degrees about y and then pitch degrees down, with
    a vertical field of view of fov degrees (or an orthographic half height),
    and its distance along the view; None behind the camera."""
    x, y, z = (p - e for p, e in zip(point, eye))
    a = math.radians(yaw)
    x, z = x * math.cos(a) - z * math.sin(a), x * math.sin(a) + z * math.cos(a)
    b = math.radians(pitch)
    y, z = y * math.cos(b) + z * math.sin(b), -y * math.sin(b) + z * math.cos(b)
    width, height = size
    aspect = width / height
    if orthographic is not None:
        half = orthographic
    else:
        if z <= 0.0:
            return None
        half = z * math.tan(math.radians(fov) / 2.0)
    return (width / 2.0 + x / (half * aspect) * width / 2.0, height / 2.0 + y / half * height / 2.0, z)


def pixel(point, *args, **kwargs):
    """project() rounded to the pixel, without the distance."""
    found = project(point, *args, **kwargs)
    return None if found is None else (int(round(found[0])), int(round(found[1])))


def hsv(rgb):
    """Hue in degrees, saturation and value in 0..1."""
    h, s, v = colorsys.rgb_to_hsv(*(c / 255.0 for c in rgb))
    return h * 360.0, s, v


def hue_near(rgb, hue, spread=25.0, saturation=0.25, value=0.12):
    """A colour of that hue (within spread degrees), saturated and bright enough to tell."""
    h, s, v = hsv(rgb)
    return s >= saturation and v >= value and min(abs(h - hue), 360.0 - abs(h - hue)) <= spread


def near(rgb, colour, tolerance=24):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, colour))


def clamp_box(box, size):
    left, bottom, right, top = box
    width, height = size
    return max(0, int(left)), max(0, int(bottom)), min(width - 1, int(right)), min(height - 1, int(top))


def scan(path, box=None, step=2):
    """(x, y, (r, g, b)) of every step-th pixel of box (left, bottom, right,
    top, edges included; the whole picture when None)."""
    width, height, channels, rows = sample_run.read_picture(path)
    left, bottom, right, top = clamp_box(box or (0, 0, width - 1, height - 1), (width, height))
    for y in range(bottom, top + 1, step):
        row = rows[height - 1 - y]
        for x in range(left, right + 1, step):
            i = x * channels
            yield x, y, (row[i], row[i + 1], row[i + 2])


def count(path, predicate, box=None, step=2):
    """How many of the scanned pixels of box satisfy predicate."""
    return sum(1 for _, _, rgb in scan(path, box, step) if predicate(rgb))


def share(path, predicate, box=None, step=2):
    """The share (0..1) of the scanned pixels of box that satisfy predicate."""
    total = hits = 0
    for _, _, rgb in scan(path, box, step):
        total += 1
        hits += 1 if predicate(rgb) else 0
    return hits / total if total else 0.0


def bounds(path, predicate, box=None, step=2):
    """The box (left, bottom, right, top) of the scanned pixels that satisfy
    predicate, and their count; (None, 0) when none does."""
    left = bottom = 10 ** 9
    right = top = -1
    hits = 0
    for x, y, rgb in scan(path, box, step):
        if predicate(rgb):
            hits += 1
            left, right = min(left, x), max(right, x)
            bottom, top = min(bottom, y), max(top, y)
    return (None, 0) if hits == 0 else ((left, bottom, right, top), hits)


def mean(path, box, step=2):
    """The mean colour of box."""
    total = [0, 0, 0]
    n = 0
    for _, _, rgb in scan(path, box, step):
        for i in range(3):
            total[i] += rgb[i]
        n += 1
    return tuple(t / n for t in total) if n else (0.0, 0.0, 0.0)


def around(centre, half):
    """The box of half pixels each way about centre (x, y)."""
    x, y = centre
    return (x - half, y - half, x + half, y + half)


def expect_area(path, what, predicate, box, least, step=2):
    """Problems: fewer than least scanned pixels of box satisfy predicate."""
    if not path:
        return ["no picture for %s" % what]
    found = count(path, predicate, box, step)
    if found < least:
        return ["%s: %d pixels of its kind in %s, not at least %d" % (what, found, box, least)]
    return []


def expect_none(path, what, predicate, box, most=0, step=2):
    """Problems: more than most scanned pixels of box satisfy predicate."""
    found = count(path, predicate, box, step)
    if found > most:
        return ["%s: %d pixels of that kind in %s, not at most %d" % (what, found, box, most)]
    return []


def differing(first, second, box=None, tolerance=24, step=2):
    """How many scanned pixels of box differ between two pictures by more than tolerance in a channel."""
    a = {(x, y): rgb for x, y, rgb in scan(first, box, step)}
    changed = 0
    for x, y, rgb in scan(second, box, step):
        other = a.get((x, y))
        if other is None or any(abs(p - q) > tolerance for p, q in zip(rgb, other)):
            changed += 1
    return changed


def looking(eye, target):
    """For a camera at eye looking at target (SampleLook::LookAt): the picture
    box of half pixels each way about a world point."""
    yaw, pitch = look_at(eye, target)
    return lambda point, half: around(pixel(point, eye, yaw, pitch), half)


# Kinds of colour of the look's lit materials (SceneLook.h) under the sun.

def figure_blue(rgb):
    """A walker's figure (tint 0.2, 0.4, 0.95)."""
    return hue_near(rgb, 225, spread=20, saturation=0.5)


def grass_green(rgb):
    """The grass texture, lit."""
    return hue_near(rgb, 95, spread=30, saturation=0.3)


def planks_brown(rgb):
    """The crate's planks."""
    return hue_near(rgb, 28, spread=15, saturation=0.35)
