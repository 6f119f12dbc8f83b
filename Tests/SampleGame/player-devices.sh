#!/bin/sh
# Plays "Main" on each graphics device the player can be forced to and compares
# their captures (player_devices.py says what is checked).
exec python3 "$(dirname "$0")/player_devices.py" "$@"
