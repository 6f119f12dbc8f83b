#!/bin/sh
# Plays the scene "Network" in two players in batch mode, a server and a
# client (ORVEL_SAMPLE_NET_ROLE), each with its own home and log, over free
# ports on 127.0.0.1 the system hands out (bound to port 0, read, closed):
# UDP ports for the legacy transport (ORVEL_SAMPLE_NET_PORT) and for QNET
# (ORVEL_SAMPLE_QNET_PORT). The client starts once the server is ready.
# When the server could not open a port (another process took it in the
# meantime) it tries again with new ports, at most 3 times. Then both exit
# statuses must be 0, and Scenes/check_network.py checks both logs.
# Then a third player of role "ws" hosts a WebSocket server on a free TCP port
# (ORVEL_SAMPLE_WS_PORT; again up to 3 tries) for ws_client.py, whose status
# and line are checked with the player's status and log.
# The pair talks to a master server too: FakeMasterServer (the program that
# ORVEL_FAKE_MASTER_SERVER names) listens on 127.0.0.1 at a port the system
# chooses, given to both players as ORVEL_SAMPLE_MASTER_PORT; the server
# registers there and the client connects to the port it lists, which must be
# the server's. Closing the program's standard input ends it.
# While the QNET burst runs, qnet_junk.py sends the server's QNET host
# malformed and oversized datagrams; the check counts their refusals.
set -u
samples="$1"
here=$(dirname "$0")
player="$samples/Sample.app/Contents/MacOS/OrvelPlayer"
scratch=$(mktemp -d)
server_pid=""
client_pid=""
ws_pid=""
master_pid=""
junk_pid=""
cleanup() {
  [ -n "$junk_pid" ] && kill "$junk_pid" 2>/dev/null
  [ -n "$master_pid" ] && kill "$master_pid" 2>/dev/null
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  [ -n "$client_pid" ] && kill "$client_pid" 2>/dev/null
  [ -n "$ws_pid" ] && kill "$ws_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
ulimit -c 0

free_tcp_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

free_udp_port() {
  python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

# Starts one player of a role in the background; its pid in the variable the role names.
start_player() {
  role="$1"
  home="$scratch/$role-$attempt"
  mkdir -p "$home/captures"
  HOME="$home" TMPDIR="$home" ORVEL_SAMPLE_CAPTURES="$home/captures" ORVEL_SAMPLE_SCENE=Network \
    ORVEL_SAMPLE_MESSAGE_TYPES="$home/player.messages" \
    ORVEL_SAMPLE_NET_ROLE="$role" ORVEL_SAMPLE_NET_PORT="$net_port" ORVEL_SAMPLE_QNET_PORT="$qnet_port" \
    ORVEL_SAMPLE_WS_PORT="${ws_port:-}" ORVEL_SAMPLE_MASTER_PORT="$master_port" \
    timeout 150 "$player" -batchmode -logFile "$home/player.log" >/dev/null 2>&1 &
  eval "${role}_pid=\$!"
}

port_failed() {
  grep -q -e 'Failed to initialize network interface' -e 'Cannot open socket' "$1"
}

[ -n "${ORVEL_FAKE_MASTER_SERVER:-}" ] || { echo "FAIL: ORVEL_FAKE_MASTER_SERVER names no master server program"; exit 1; }
mkfifo "$scratch/master-input"
"$ORVEL_FAKE_MASTER_SERVER" 0 <"$scratch/master-input" >"$scratch/master.txt" 2>&1 &
master_pid=$!
exec 3>"$scratch/master-input"
master_port=""
waited=0
while [ -z "$master_port" ] && [ "$waited" -lt 100 ] && kill -0 "$master_pid" 2>/dev/null; do
  master_port=$(sed -n 's/^FakeMasterServer: listening \([0-9][0-9]*\)$/\1/p' "$scratch/master.txt")
  [ -n "$master_port" ] || { sleep 0.1; waited=$((waited + 1)); }
done
[ -n "$master_port" ] || { echo "FAIL: the master server did not start"; cat "$scratch/master.txt"; exit 1; }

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
junk_rounds=""
if [ "$state" = ready ]; then
  start_player client
  # Malformed and oversized datagrams for the server's QNET host while the burst runs.
  python3 "$here/qnet_junk.py" "$qnet_port" "$client_log" "$server_log" >"$scratch/junk.txt" 2>&1 &
  junk_pid=$!
  wait "$client_pid"
  client_status=$?
  client_pid=""
  wait "$junk_pid"
  junk_pid=""
  junk_rounds=$(sed -n 's/^qnet-junk: \([0-9][0-9]*\) rounds of [0-9][0-9]* kinds$/\1/p' "$scratch/junk.txt")
  [ -n "$junk_rounds" ] || { echo "FAIL: qnet_junk.py sent nothing"; cat "$scratch/junk.txt"; }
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
[ -n "$junk_rounds" ] || failures=1
python3 "$here/Scenes/check_network.py" "$server_log" "$client_log" ${junk_rounds:+"$junk_rounds"} || failures=1
# The listed port is the server's, as the master server stored it.
grep -q "^Network: host port $net_port\$" "$client_log" || { echo "FAIL: the client did not list the server's port $net_port"; failures=1; }
grep -q "^FakeMasterServer: host OrvelSample \"Network scene\" port $net_port players 1/5\$" "$scratch/master.txt" ||
  { echo "FAIL: the master server holds no host of the server's port $net_port"; failures=1; }
exec 3>&-
wait "$master_pid"
master_pid=""
if [ "$failures" -ne 0 ]; then
  echo "--- master server"; cat "$scratch/master.txt"
  echo "--- server log (end)"; tail -n 40 "$server_log"
  echo "--- client log (end)"; tail -n 40 "$client_log"
  exit 1
fi

ws_attempt=0
while :; do
  ws_attempt=$((ws_attempt + 1))
  attempt="ws$ws_attempt"
  ws_port=$(free_tcp_port)
  ws_log="$scratch/ws-$attempt/player.log"
  start_player ws
  python3 "$here/ws_client.py" "$ws_port" >"$scratch/ws-client-$ws_attempt.txt" 2>&1
  ws_client_status=$?
  wait "$ws_pid"
  ws_status=$?
  ws_pid=""
  if grep -q 'Cannot initialize web socket server' "$ws_log" 2>/dev/null && [ "$ws_attempt" -lt 3 ]; then
    echo "attempt $ws_attempt: the WebSocket host could not listen on $ws_port, trying another port"
    continue
  fi
  break
done
cat "$scratch/ws-client-$ws_attempt.txt"
[ "$ws_status" = 0 ] || { echo "FAIL: WebSocket player exit status $ws_status"; failures=1; }
[ "$ws_client_status" = 0 ] || { echo "FAIL: ws_client.py exit status $ws_client_status"; failures=1; }
grep -q '^ws-client: 200 echoed in order$' "$scratch/ws-client-$ws_attempt.txt" || { echo "FAIL: no echo line of the client"; failures=1; }
[ -f "$ws_log" ] || : >"$ws_log"
python3 "$here/Scenes/check_network.py" --ws "$ws_log" || failures=1
if [ "$failures" -ne 0 ]; then
  echo "--- WebSocket player log (end)"; tail -n 40 "$ws_log"
  exit 1
fi
echo "the scene Network plays as it should between two players and with a WebSocket client"
