#!/usr/bin/env bash
# Starts the program on its demo database, as the institution's launcher
# would: sets up the machine, builds, makes the demo database in the build's
# Oracle home when it is missing (delete build/oracle-home/data/quadrivio.db
# to start afresh), and gives the program a registry file of its own.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target quadrivio oci oci-admin

home=$PWD/build/oracle-home
database=$home/data/quadrivio.db
registry=$PWD/build/quadrivio-registry.reg
admin=build/oci-emulator/oci-admin

# The registry holds the database password: only its owner may read it. It is
# written once; the settings in it may then be changed by hand.
if [ ! -f "$registry" ]; then
  (
    umask 077
    cat >"$registry" <<REG
REGEDIT4

[HKEY_LOCAL_MACHINE\\SOFTWARE\\ORACLE]
"ORACLE_HOME"="$home"

[HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Control\\ComputerName\\ComputerName]
"ComputerName"="$(hostname)"

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Talmora\\Quadrivio]
"Alias"="QUADRIVIO"
"Host"="talmora-db"
"Password"="tucanos48"
REG
  )
fi
chmod 600 "$registry"

if [ ! -f "$database" ]; then
  password=$(sed -n 's/^"Password"="\(.*\)"\r\{0,1\}$/\1/p' "$registry" | head -n 1)
  "$admin" create "$database" resources/schema.sql
  "$admin" adduser "$database" producao "$password"
fi

QUADRIVIO_REGISTRY=$registry exec build/app/quadrivio //RIDAZE
