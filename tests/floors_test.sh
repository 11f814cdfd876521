#!/bin/sh
# The floors are a build fact: a call from a floor to one above it does not
# link. The probe calls the settings floor; linked with the settings library
# it builds, linked with the store (below settings) it fails for want of the
# settings' code, and for nothing else.
set -u
build=$1
cmake --build "$build" --target floor_probe_settings >/dev/null 2>&1 ||
    { echo "the probe does not build with the floor it calls"; exit 1; }
if out=$(cmake --build "$build" --target floor_probe_store 2>&1); then
    echo "a call from the store to the settings floor linked"
    exit 1
fi
echo "$out" | grep -q "undefined reference to .*LoadSettings" ||
    { echo "the probe failed for another reason:"; echo "$out" | tail -20; exit 1; }
echo "an upward call does not link"
