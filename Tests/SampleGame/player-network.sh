#!/bin/sh
# Plays the scene "Network" in two players in batch mode, a server and a
# client (ORVEL_SAMPLE_NET_ROLE), each with its own home and log, over free
# ports on 127.0.0.1 the system hands out (bound to port 0, read, closed):
# UDP ports for the legacy transport (ORVEL_SAMPLE_NET_PORT) and for QNET
# (ORVEL_SAMPLE_QNET_PORT). The client starts once the server is ready.
# When the server could not open a port (another process took it in the
# meantime) it tries again with new ports, at most 3 times. Then both exit
# statuses must be 0, and Scenes/check_network.py checks both logs.
set -u
samples="$1"
here=$(dirname "$0")
player="$samples/Sample.app/Contents/MacOS/OrvelPlayer"
scratch=$(mktemp -d)
server_pid=""
client_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  [ -n "$client_pid" ] && kill "$client_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
ulimit -c 0

free_udp_port() {
  python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

# Starts one player of a role in the background; its pid in the variable the role names.
start_player() {
  role="$1"
  home="$scratch/$role-$attempt"
  mkdir -p "$home/captures"
  HOME="$home" TMPDIR="$home" ORVEL_SAMPLE_CAPTURES="$home/captures" ORVEL_SAMPLE_SCENE=Network \
    ORVEL_SAMPLE_NET_ROLE="$role" ORVEL_SAMPLE_NET_PORT="$net_port" ORVEL_SAMPLE_QNET_PORT="$qnet_port" \
    timeout 150 "$player" -batchmode -logFile "$home/player.log" >/dev/null 2>&1 &
  eval "${role}_pid=\$!"
}

port_failed() {
  grep -q -e 'Failed to initialize network interface' -e 'Cannot open socket' "$1"
}

attempt=0
while :; do
  attempt=$((attempt + 1))
  net_port=$(free_udp_port)
  qnet_port=$(free_udp_port)
  while [ "$qnet_port" = "$net_port" ]; do qnet_port=$(free_udp_port); done
  server_log="$scratch/server-$attempt/player.log"
  start_player server
  # Ready, failed to open its ports, or gone; waited for up to 60 s.
  waited=0
  state=wait
  while [ "$state" = wait ]; do
    if [ -f "$server_log" ] && port_failed "$server_log"; then
      state=port
    elif [ -f "$server_log" ] && grep -q '^Network: server ready$' "$server_log"; then
      state=ready
    elif ! kill -0 "$server_pid" 2>/dev/null || [ "$waited" -ge 600 ]; then
      state=gone
    else
      sleep 0.1
      waited=$((waited + 1))
    fi
  done
  if [ "$state" = port ] && [ "$attempt" -lt 3 ]; then
    echo "attempt $attempt: the server could not open its ports $net_port/$qnet_port, trying new ones"
    kill "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
    server_pid=""
    continue
  fi
  break
done
client_log="$scratch/client-$attempt/player.log"
if [ "$state" = ready ]; then
  start_player client
  wait "$client_pid"
  client_status=$?
  client_pid=""
else
  echo "FAIL: the server did not get ready ($state)"
  client_status=none
fi
wait "$server_pid"
server_status=$?
server_pid=""

failures=0
[ "$server_status" = 0 ] || { echo "FAIL: server exit status $server_status"; failures=1; }
[ "$client_status" = 0 ] || { echo "FAIL: client exit status $client_status"; failures=1; }
[ -f "$client_log" ] || : >"$client_log"
python3 "$here/Scenes/check_network.py" "$server_log" "$client_log" || failures=1
if [ "$failures" -ne 0 ]; then
  echo "--- server log (end)"; tail -n 40 "$server_log"
  echo "--- client log (end)"; tail -n 40 "$client_log"
  exit 1
fi
echo "the scene Network plays as it should between two players"
