#!/bin/bash
# outside-tools.sh PREFIX CONTROL [BIN]   (BIN: the build's bin folder, default build/win/bin)
# Installs the stand-ins of the outside tools the add-port pages start where the
# maker's installers put them: the port assignment tool through App Paths, the
# Bluetooth connector in Program Files (x86), pointed at the Bluetooth printer
# R58 of the virtual printer on CONTROL (HOST:PORT). Nothing when they are not built.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
prefix=$1 control=$2 bin=${3:-$root/build/win/bin}
[ -f "$bin/ZymCa.exe" ] && [ -f "$bin/KQBluetoothConnector.exe" ] || exit 0
tools="$prefix/drive_c/Program Files/ZYMET/KQ Virtual Port Driver"
connector="$prefix/drive_c/Program Files (x86)/ZYMET/KQ Bluetooth Connector"
settings="$prefix/drive_c/ProgramData/ZYMET/KQBTConnector"
mkdir -p "$tools" "$connector" "$settings"
cp "$bin/ZymCa.exe" "$tools/"
cp "$bin/KQBluetoothConnector.exe" "$connector/"
[ -f "$settings/KQBTSetting.ini" ] ||
    printf '[VirtualPrinter]\r\nControl=%s\r\nPrinter=R58\r\n' "$control" >"$settings/KQBTSetting.ini"
WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" /usr/lib/wine/wine64 reg add \
    'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\ZymCa.exe' /v Path \
    /d 'C:\Program Files\ZYMET\KQ Virtual Port Driver' /f </dev/null >/dev/null 2>&1 8>&- 9>&- || true
