#!/bin/sh
# Checks each manual page given: plain ASCII only, and formatted by groff
# without a single warning.
status=0
for page in "$@"; do
  if LC_ALL=C grep -n '[^ -~]' "$page"; then
    echo "$page: not plain ASCII" >&2
    status=1
  fi
  warnings=$(LC_ALL=C groff -man -ww -z -Tascii "$page" 2>&1)
  if [ -n "$warnings" ]; then
    echo "$page: $warnings" >&2
    status=1
  fi
done
exit $status
