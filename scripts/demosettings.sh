#!/usr/bin/env bash
# demosettings.sh FOLDER MODEL: the settings the run command's demo starts from, written to
# FOLDER/UserConfig.ini when the folder holds none yet (a later session keeps what the user
# changed): the connection dialog opens on the simulated wall, model type MODEL on 127.0.0.11-14
# and display IDs 1-4 on COM1.
set -euo pipefail
folder=$1
model=$2
[ -e "$folder/UserConfig.ini" ] && exit 0
mkdir -p "$folder"
printf '[Connect]\nTarselModelType=%s\nStartIPAddress=127.0.0.11\nEndIPAddress=127.0.0.14\nCheckedEndIPAddress=1\nStartDisplayID=1\nEndDisplayID=4\nCheckedEndDisplayID=1\nCOMPortNum=1\n' \
  "$model" >"$folder/UserConfig.ini"
