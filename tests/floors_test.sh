#!/bin/sh
# The floors are a build fact: a call from a floor to one above it does not
# link.
#
# Each floor's whole archive (every object in it, used or not) is linked
# with only the floors it names below it: any call upward, from any file of
# the floor, leaves a symbol nothing below defines.
#
# And the probe calls the settings floor; linked with the settings library
# it builds, linked with the store (below settings) it fails for want of the
# settings' code, and for nothing else: the check above would see the same.
set -u
build=$1
floors=$2
for floor in $floors; do
    if ! out=$(cmake --build "$build" --target "floor_whole_$floor" 2>&1); then
        echo "the floor '$floor' does not link on the floors below it alone:"
        echo "$out" | grep -E "undefined reference|error" | head -20
        exit 1
    fi
done
echo "every floor links on the floors below it: $floors"
cmake --build "$build" --target floor_probe_settings >/dev/null 2>&1 ||
    { echo "the probe does not build with the floor it calls"; exit 1; }
if out=$(cmake --build "$build" --target floor_probe_store 2>&1); then
    echo "a call from the store to the settings floor linked"
    exit 1
fi
echo "$out" | grep -q "undefined reference to .*loadSettings" ||
    { echo "the probe failed for another reason:"; echo "$out" | tail -20; exit 1; }
echo "an upward call does not link"
