#!/bin/sh
# Stand-in for the print wizard in tests: stores the duplex digits of
# PRWIZARD_DIGITS for the printer named by the one argument in section
# ManualDuplex of the ini file PRWIZARD_INI, and writes the number of
# arguments it got to PRWIZARD_ARGS.  Without PRWIZARD_DIGITS it stores
# nothing (a user who closed the wizard).
[ -n "$PRWIZARD_ARGS" ] && echo "$#" > "$PRWIZARD_ARGS"
[ -z "$PRWIZARD_DIGITS" ] && exit 0
[ -z "$PRWIZARD_INI" ] && exit 1
printf '\n[ManualDuplex]\n%s=%s\n' "$1" "$PRWIZARD_DIGITS" >> "$PRWIZARD_INI"
