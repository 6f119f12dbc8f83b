"""Checks of the "Canvas" scene's immediate-mode GUI script calls
(CanvasIMGUICalls.cs): an event's key code, permanent control IDs, the cursor
flash speed and the missing built-in skin."""

import sample_run

LINES = [
    "Canvas: gui keycode 9029",  # 0x12345 kept to its low 16 bits
    "Canvas: gui permanent ids consecutive True",
    "Canvas: gui flash speed 2",
    "Canvas: gui default skin null True",
]


def check_imgui_log(lines):
    return sample_run.expect_lines(lines, LINES)
