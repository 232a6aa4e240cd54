#!/usr/bin/env bash
# Usage: program-inputs.sh NINJA BUILD_DIR. Fails unless building the program alone also writes the
# install tree's data.
set -euo pipefail
inputs=$("$1" -C "$2" -t inputs brevane)
status=0
for needed in data/catalogue/schema.sql tools/mkprofiles/ data/calendar/Calendars/Mensual.xml; do
    if ! grep -q -- "$needed" <<<"$inputs"; then
        echo "the program's target does not build from $needed"
        status=1
    fi
done
exit $status
