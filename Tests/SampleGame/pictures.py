"""What the scene checks look for in a picture beyond single pixels: where a
camera of the scene shows a point, and which pixels of a box have a colour
of a kind (a hue, a tone), how many and where. Pictures are read once per
check run (sample_run.read_picture); y counts from the bottom row, as in
sample_run. Lit and textured surfaces vary from pixel to pixel, so the checks
ask for kinds of colour (predicates) over areas rather than exact values.
"""

import colorsys
import itertools
import math
import operator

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


def _rows(path, box, step):
    """(y, the row's (r, g, b) of x in xs, xs) for every step-th row of box
    (left, bottom, right, top, edges included; the whole picture when None)
    of the picture at path (or a picture as sample_run.read_picture gives
    it), each row's colours made at C speed."""
    width, height, channels, rows = path if isinstance(path, tuple) else sample_run.read_picture(path)
    left, bottom, right, top = clamp_box(box or (0, 0, width - 1, height - 1), (width, height))
    xs = range(left, right + 1, step)
    first, last, stride = left * channels, (right + 1) * channels, channels * step
    for y in range(bottom, top + 1, step):
        row = rows[height - 1 - y]
        yield y, zip(row[first:last:stride], row[first + 1:last:stride], row[first + 2:last:stride]), xs


def scan(path, box=None, step=2):
    """(x, y, (r, g, b)) of every step-th pixel of box (left, bottom, right,
    top, edges included; the whole picture when None)."""
    for y, colours, xs in _rows(path, box, step):
        for x, rgb in zip(xs, colours):
            yield x, y, rgb


class _Known(dict):
    """colour -> kind(colour), kind asked on a colour's first look-up."""

    def __init__(self, kind):
        super().__init__()
        self.kind = kind

    def __missing__(self, rgb):
        value = self[rgb] = self.kind(rgb)
        return value


def remembered(kind):
    """kind, a function of a colour alone, asked once per distinct colour (a
    picture of a million pixels has far fewer colours): a look-up that
    map() runs at C speed once the colour is known."""
    return _Known(kind).__getitem__


def where(path, predicate, box=None, step=1):
    """The (x, y) of the scanned pixels of box that satisfy predicate (a
    function of the colour alone), row by row from the bottom."""
    ask = remembered(lambda rgb: bool(predicate(rgb)))
    found = []
    for y, colours, xs in _rows(path, box, step):
        found.extend(zip(itertools.compress(xs, map(ask, colours)), itertools.repeat(y)))
    return found


def kinds_by_row(picture, kind):
    """For a picture as sample_run.read_picture gives it, (width, height,
    channels, rows): {value: [(x, row), ...]} of the pixels whose kind(rgb) is
    neither None nor False, the row counted from the top (as the rows are
    stored), row by row; kind is asked once per distinct colour."""
    width, _, channels, rows = picture
    ask = remembered(kind)
    found = {}
    xs = range(width)
    for index, row in enumerate(rows):
        values = list(map(ask, zip(row[0::channels], row[1::channels], row[2::channels])))
        if not any(values):
            continue
        for x, value in zip(xs, values):
            if value is not None and value is not False:
                found.setdefault(value, []).append((x, index))
    return found


def row_differences(first, second, channels=3):
    """Per pixel, the largest difference of its three channels between two
    rows of a picture's rows (bytes of channels each), at C speed."""
    d = list(map(abs, map(operator.sub, first, second)))
    return list(map(max, d[0::channels], d[1::channels], d[2::channels]))


def count(path, predicate, box=None, step=2):
    """How many of the scanned pixels of box satisfy predicate."""
    ask = remembered(lambda rgb: bool(predicate(rgb)))
    return sum(sum(map(ask, colours)) for _, colours, _ in _rows(path, box, step))


def share(path, predicate, box=None, step=2):
    """The share (0..1) of the scanned pixels of box that satisfy predicate."""
    ask = remembered(lambda rgb: bool(predicate(rgb)))
    total = hits = 0
    for _, colours, xs in _rows(path, box, step):
        total += len(xs)
        hits += sum(map(ask, colours))
    return hits / total if total else 0.0


def bounds(path, predicate, box=None, step=2):
    """The box (left, bottom, right, top) of the scanned pixels that satisfy
    predicate, and their count; (None, 0) when none does."""
    found = where(path, predicate, box, step)
    if not found:
        return (None, 0)
    xs = [x for x, _ in found]
    return (min(xs), found[0][1], max(xs), found[-1][1]), len(found)


def mean(path, box, step=2):
    """The mean colour of box."""
    total = [0, 0, 0]
    n = 0
    for _, colours, xs in _rows(path, box, step):
        for i, channel in enumerate(zip(*colours)):
            total[i] += sum(channel)
        n += len(xs)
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
    """How many scanned pixels of box differ between two pictures by more than tolerance in a channel
    (every pixel of the second that the first lacks counts)."""
    if sample_run.read_picture(first)[:2] != sample_run.read_picture(second)[:2]:
        a = {(x, y): rgb for x, y, rgb in scan(first, box, step)}
        return sum(1 for x, y, rgb in scan(second, box, step)
                   if (x, y) not in a or any(abs(p - q) > tolerance for p, q in zip(rgb, a[(x, y)])))
    changed = 0
    for (_, a, _), (_, b, _) in zip(_rows(first, box, step), _rows(second, box, step)):
        changed += sum(1 for p, q in zip(a, b) if p != q and any(abs(u - v) > tolerance for u, v in zip(p, q)))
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
