#!/usr/bin/env bash
# Runs a command with Qt offscreen on a screen of 1280x1024 (tela-1280x1024.json beside this
# script), the screen the program's windows must fit.
#   tela-1280x1024.sh command [args...]
QT_QPA_PLATFORM="offscreen:configfile=$(dirname "$(readlink -f "$0")")/tela-1280x1024.json" exec "$@"
