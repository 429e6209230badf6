#!/bin/sh
# Starts Tarvine from its program folder beside this launcher's folder; its
# own path goes first, the file to play (if any) after it.
program=$(readlink -f "$(dirname "$(readlink -f "$0")")/../lib/tarvine/tarvine")
exec "$program" "$program" "$@"
