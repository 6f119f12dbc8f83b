#!/usr/bin/env bash
# Gives a build tree that has not run its tests yet CTest's cost data from
# scripts/ctest-costs.txt (the tests that take a second or more, with their
# seconds), so that ctest -j starts the long tests first. A tree that has run
# its tests keeps the costs ctest measured.
#
#   scripts/seed-ctest-costs.sh <build dir>
#
# To refresh the file after tests changed: copy the lines of a full run's
# <build>/Testing/Temporary/CTestCostData.txt whose cost is 1 or more, and the
# closing "---".
set -euo pipefail
costs="$1/Testing/Temporary/CTestCostData.txt"
if [ ! -f "$costs" ]; then
  mkdir -p "$(dirname "$costs")"
  cp "$(dirname "$0")/ctest-costs.txt" "$costs"
fi
