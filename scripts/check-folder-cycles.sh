#!/usr/bin/env bash
# Checks the direction of includes between folders (a folder is one library: the directory a C++
# file sits in). It fails
#   - when an include lies on a folder-level cycle and is not one of the cycles named below (and in
#     docs/architecture.md, "Folder cycles"), with the include and the way back;
#   - when a file outside a program's folder includes a file of programs/ (nothing depends on a
#     program).
# Includes are read from every C++ file of the worktree that git does not ignore: "..." beside the
# file first, then from the root; <...> from the root. What resolves to none of those files (system
# and package headers) is not ours.
set -euo pipefail
cd "$(dirname "$0")/.."

# The cycles that the components' own references make. Each pair includes each other; the one-way
# includes after them close longer cycles through those pairs (speech -> config -> conversation ->
# speech, for one). Removing one is always welcome; adding one needs its reason in the docs first.
allowed_pairs=(
  "conversation speech" # ConversationController drives SpeechToText/TextToSpeech; speech raises the button's notifications and speaks ResponseFeeling
  "config conversation" # ResponseApplicationState carries ChatConfigurations; the chat components read ConfigurationManager
  "avatar speech"       # TextToSpeech plays the feeling's animation; CharacterAnimationController waits for OnPlayingSoundStopped
)
allowed_edges=(
  "speech config"       # SpeechToText and TextToSpeech read ConfigurationManager and CheckInternetConnectionService
  "avatar config"       # CharacterAnimationController reads the profile's avatar from ConfigurationManager
  "avatar conversation" # PlayFeelingAnimation takes a ResponseFeeling
)

# Files in git and new ones not yet added (but not ignored ones), as they stand in the worktree.
files=()
while IFS= read -r file; do
  [ -f "$file" ] && files+=("$file")
done < <(git ls-files --cached --others --exclude-standard -- '*.h' '*.hpp' '*.cpp' '*.cc' '*.inl' '*.ipp' | sort -u)

{
  printf 'allowed %s\n' "${allowed_pairs[@]}" "${allowed_edges[@]}"
  printf 'pair %s\n' "${allowed_pairs[@]}"
  printf 'file %s\n' "${files[@]}"
  # file:#include "x" lines; the awk below resolves them against the list of files.
  printf '%s\0' "${files[@]}" | xargs -0 -r grep -H -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' || true
} | awk '
  function dir(path) { return sub(/\/[^\/]*$/, "", path) ? path : "." }
  function normalise(path,   n, parts, out, i, k) {
    n = split(path, parts, "/"); k = 0
    for (i = 1; i <= n; i++) {
      if (parts[i] == "." || parts[i] == "") continue
      if (parts[i] == ".." && k > 0) { k--; continue }
      out[++k] = parts[i]
    }
    path = ""
    for (i = 1; i <= k; i++) path = path (i > 1 ? "/" : "") out[i]
    return path
  }
  # The way from `from` to `to` (breadth first), as "a -> b -> c"; empty when there is none.
  function way(from, to,   queue, head, tail, seen, parent, x, y, e, path) {
    head = tail = 0; queue[tail++] = from; seen[from] = 1
    while (head < tail) {
      x = queue[head++]
      if (x == to) break
      for (y in edge) {
        split(y, e, SUBSEP)
        if (e[1] == x && !(e[2] in seen)) { seen[e[2]] = 1; parent[e[2]] = x; queue[tail++] = e[2] }
      }
    }
    if (!(to in seen)) return ""
    path = to
    for (x = to; x != from; x = parent[x]) path = parent[x] " -> " path
    return path
  }
  $1 == "allowed" { allowed[$2, $3] = 1; next }
  $1 == "pair" { allowed[$3, $2] = 1; next }
  $1 == "file" { known[$2] = 1; next }
  {
    colon = index($0, ":"); from = substr($0, 1, colon - 1); line = substr($0, colon + 1)
    match(line, /[<"][^>"]*[>"]/)
    quote = substr(line, RSTART, 1); name = substr(line, RSTART + 1, RLENGTH - 2)
    target = ""
    if (quote == "\"" && (normalise(dir(from) "/" name) in known)) target = normalise(dir(from) "/" name)
    else if (normalise(name) in known) target = normalise(name)
    if (target == "") next
    a = dir(from); b = dir(target)
    if (b ~ /^programs\// && a != b) {
      printf "check-folder-cycles: %s includes the program file %s (nothing includes a program)\n", from, target
      failed = 1
    }
    if (a != b && !((a, b) in edge)) { edge[a, b] = 1; example[a, b] = from " includes " target }
  }
  END {
    # Reachability over the folder graph (a few dozen folders): depth first from each folder.
    for (x in edge) { split(x, e, SUBSEP); node[e[1]] = 1; node[e[2]] = 1 }
    for (v in node) {
      top = 0; stack[++top] = v
      while (top > 0) {
        x = stack[top--]
        for (y in edge) {
          split(y, e, SUBSEP)
          if (e[1] == x && !((v, e[2]) in reach)) { reach[v, e[2]] = 1; stack[++top] = e[2] }
        }
      }
    }
    for (x in edge) {
      split(x, e, SUBSEP)
      if (((e[2], e[1]) in reach) && !((e[1], e[2]) in allowed)) {
        printf "check-folder-cycles: %s -> %s (%s) makes a cycle: back by %s\n",
               e[1], e[2], example[e[1], e[2]], way(e[2], e[1]) | "sort"
        failed = 1
      }
    }
    close("sort")
    for (x in allowed) {
      split(x, e, SUBSEP)
      if (!((e[1], e[2]) in edge) || !((e[2], e[1]) in reach))
        printf "check-folder-cycles: note: %s -> %s is named but no longer on a cycle; drop it from the list and the docs\n", e[1], e[2] | "sort"
    }
    close("sort")
    if (failed) {
      print "check-folder-cycles: includes go one way between folders, apart from the cycles named in docs/architecture.md (\"Folder cycles\")"
      exit 1
    }
    n = 0; for (x in node) n++
    printf "check-folder-cycles: %d folders, no include cycles beyond the named ones, no program included\n", n
  }
'
