#!/bin/sh
# The shipping program carries none of the simulator's names, in its code or its debug
# information (which names everything linked into it). The same search must find each
# of them in the simulated updater: a search that finds nothing anywhere proves nothing.
#   shipping_without_simulator.sh shipping-program simulated-program
shipping=$1
simulated=$2
for program in "$shipping" "$simulated"; do
  if ! test -s "$program.debug"; then
    echo "no debug information beside $program"
    exit 1
  fi
done
status=0
for name in Q7_SIMULATED SimulatedDrivers SimulatedController; do
  if ! grep -a -q -e "$name" "$simulated" "$simulated.debug"; then
    echo "the search finds no $name in the simulated updater"
    status=1
  fi
  if grep -a -q -e "$name" "$shipping" "$shipping.debug"; then
    echo "the shipping program carries $name"
    status=1
  fi
done
exit $status
