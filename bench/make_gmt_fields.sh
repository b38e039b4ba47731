#!/bin/sh
# make_gmt_fields.sh DIR: writes the bench set's fields of real features, from
# the coastline database that Debian's gmt brings (nothing is downloaded),
# as point files of longitude and latitude in DIR:
#   shorelines.num       the world's shorelines at full resolution
#   rivers-borders.num   the world's rivers and national borders, the same
# Without gmt it says so and writes nothing (the bench then leaves them out).
set -eu
dir=${1:?usage: make_gmt_fields.sh DIR}
if ! command -v gmt >/dev/null 2>&1; then
  echo "make_gmt_fields.sh: gmt is not installed; no shorelines or rivers" >&2
  exit 0
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
# gmt leaves a gmt.history in the folder it runs in: a folder of its own.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
world=-R-180/180/-90/90
# Segment headers (lines from '>') go; the rest become records of two
# doubles in the machine's order, little-endian on the machines the bench
# runs on.
points() { grep -v '^>' | gmt convert -bo2d; }
gmt coast "$world" -Df -W -M | points >"$dir/shorelines.num.part"
mv "$dir/shorelines.num.part" "$dir/shorelines.num"
{ gmt coast "$world" -Df -Ia -M; gmt coast "$world" -Df -Na -M; } | points >"$dir/rivers-borders.num.part"
mv "$dir/rivers-borders.num.part" "$dir/rivers-borders.num"
