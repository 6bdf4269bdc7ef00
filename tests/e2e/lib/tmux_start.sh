# new_session <arguments of tmux new-session>: starts a session on the caller's server ("${tmux[@]}"),
# trying again while that server is still going away. A server exits a moment after its last
# session ends (killed, or its pane's program ended); a client that reaches it meanwhile is told
# "server exited unexpectedly" and nothing is started. Sourced, not run.
new_session() {
  local error
  for _ in $(seq 20); do
    error="$("${tmux[@]}" new-session "$@" 2>&1 >/dev/null)" && return 0
    [[ "$error" == *"server exited unexpectedly"* ]] || break
    sleep 0.05
  done
  echo "tmux new-session: $error" >&2
  return 1
}
