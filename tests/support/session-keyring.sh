#!/bin/sh
# Run by SessionKeyring under dbus-run-session, with HOME and XDG_DATA_HOME in a fresh
# directory: a Secret Service keyring (gnome-keyring-daemon) unlocked with the password on
# its standard input, which creates the login keyring of that fresh home. Names the bus as
# "bus=ADDRESS" once the keyring is on it, and lives until its own standard input closes.
set -eu
printf 'telvoro-test' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
tries=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
    grep -q 'boolean true'; do
    tries=$((tries + 1))
    [ "$tries" -lt 200 ] || { echo "no keyring came up on the bus" >&2; exit 1; }
    sleep 0.05
done
echo "bus=$DBUS_SESSION_BUS_ADDRESS"
cat >/dev/null
