#!/usr/bin/env bash
# Usage: layers-without-widgets.sh WIDGET_BINARY BINARY...
# Fails unless WIDGET_BINARY needs Qt Widgets and none of the others needs Qt Widgets or Qt
# PrintSupport (which brings Widgets along).
set -uo pipefail
needs() { # binary pattern
    local dynamic
    dynamic=$(readelf -d "$1") || { echo "cannot read $1" >&2; exit 1; }
    grep -qE "NEEDED.*($2)" <<<"$dynamic"
}
widgets=$1
shift
if ! needs "$widgets" 'libQt6Widgets'; then
    echo "$widgets: no Qt Widgets found where the viewer needs them" >&2
    exit 1
fi
status=0
for binary in "$@"; do
    if needs "$binary" 'libQt6Widgets|libQt6PrintSupport'; then
        echo "$binary: needs widget code" >&2
        status=1
    fi
done
exit $status
