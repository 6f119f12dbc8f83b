"""Checks of "Physics2D" (Scripts/Physics2D/): the scene's probes' lines, and
its picture: the clear colour (the 2D colliders draw nothing)."""

import sample_run

CLEAR = (51, 64, 77)  # (0.2, 0.25, 0.3)


def check_log(lines):
    problems = sample_run.expect_lines(lines, [
        "Physics2D: done after 160 fixed steps",
    ])
    problems += check_ray_probe(lines)
    return problems


def check_ray_probe(lines):
    """The two rays of RayProbe.cs: onto the ground down the free column x = 3,
    and from inside the Crate (the start check); every value in thousandths.
    An internal call the engine lacks would log "Unable to find"."""
    problems = sample_run.expect_lines(lines, [
        "Physics2D: Raycast2D Ground point (3000, 0) normal (0, 1000) distance 10000 fraction 500",
        "Physics2D: Raycast2D Crate point (-4000, 1000) normal (0, 1000) distance 0 fraction 0",
    ])
    problems += ["a missing internal call: %r" % line for line in lines if "Unable to find" in line]
    return problems


def check_picture(path):
    return sample_run.check_colours(path, [
        ("the clear colour at the top left", (0, 959), CLEAR),
        ("the clear colour in the middle", (640, 480), CLEAR),
    ])
