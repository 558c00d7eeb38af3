#!/usr/bin/env bash
# The Debian 13 tier: a clean Debian 13 (trixie, minbase) root made with debootstrap from this
# machine's own Debian mirror, in which a clean clone of the checkout's last commit runs the
# README's commands as a newcomer's would: set-up, run.sh, the suite, the Clang build with its
# suite and clang-tidy, and the Windows suite under Wine. CI runs it; it works by hand too.
#
# usage: debian13.sh [--deb FILE] [--rebuild-base] [--keep] [-- COMMAND [ARGS...]]
#   --deb FILE      also install FILE (the Debian 12 build's package, from scripts/package.sh)
#                   with apt in the root and run the installed program by its desktop entry
#   --rebuild-base  make the cached base root afresh
#   --keep          leave the root (unmounted) in place and print where it is
#   -- COMMAND      run COMMAND in the clone (/root/tallivox) instead, e.g. `-- bash` for a shell
#
# Needs root (debootstrap, chroot and mount do). The base root is kept as a tarball, and the
# packages that set-up downloads as .deb files, under /var/cache/tallivox (remade when absent);
# everything else lives in one folder under /var/tmp, removed at the end. The run goes in mount
# and PID namespaces of its own, so that no kill leaves its mounts or processes behind, and one
# run at a time holds the cache (a lock). Only the commit is tested: uncommitted changes are not
# in the clone.
set -euo pipefail

deb=""
rebuild_base=0
keep=0
command=()
in_namespace=""
while [ $# -gt 0 ]; do
  case "$1" in
    --deb) deb="$(realpath -e "${2:?}")"; shift 2 ;;
    --rebuild-base) rebuild_base=1; shift ;;
    --keep) keep=1; shift ;;
    # Internal: the run itself, inside the namespaces the first invocation made for it.
    --in-namespace) in_namespace="${2:?}"; shift 2 ;;
    --) shift; command=("$@"); break ;;
    *) echo "usage: debian13.sh [--deb FILE] [--rebuild-base] [--keep] [-- COMMAND...]" >&2
       exit 2 ;;
  esac
done
if [ "$(id -u)" -ne 0 ]; then
  echo "debian13.sh: needs root (debootstrap, chroot, mount); try: sudo bash $0" >&2
  exit 2
fi
self="$(realpath -e "$0")"
cd "$(dirname "$self")/.."
checkout="$PWD"

cache=/var/cache/tallivox
base="$cache/debian13-minbase.tar"
archives="$cache/debian13-apt-archives"

# ---- Checks shared by both halves. Each fails (status 1) when it cannot answer, so that "no
# answer" never reads as "nothing there", and refuses a folder it could misread.

# A folder we clean must be absolute and plain: mountinfo escapes blanks and the comparisons below
# must not treat any character as a pattern.
plain_folder() {
  [[ "${1:-}" =~ ^/[A-Za-z0-9._/-]+$ && "$1/" != *//* && "$1/" != */./* && "$1/" != */../* &&
     "$1" != / ]] || {
    echo "debian13.sh: refusing to clean the folder '${1:-}'" >&2
    return 1
  }
}

# The processes whose root is in FOLDER (a daemon a package started, an Xvfb or wineserver a
# failed step left, debootstrap's own).
root_processes() {
  local folder="$1"
  plain_folder "$folder" && [ -r /proc/self/root ] || return 1
  # Processes that end during the walk are no answer to miss, hence no status from find.
  { find /proc -mindepth 2 -maxdepth 2 -name root -printf '%l\t%h\n' 2>/dev/null || true; } |
    awk -F '\t' -v folder="$folder/" 'index($1, folder) == 1 { sub("^/proc/", "", $NF); print $NF }'
}

# The mount points in FOLDER, innermost first (mountinfo's fifth field, blanks escaped as \040).
folder_mounts() {
  local folder="$1" table
  plain_folder "$folder" || return 1
  if ! table=$(cat /proc/self/mountinfo) || [ -z "$table" ]; then
    echo "debian13.sh: cannot read the mount table" >&2
    return 1
  fi
  awk -v folder="$folder" 'index($5, folder "/") == 1 {
      gsub(/\\040/, " ", $5); gsub(/\\011/, "\t", $5); gsub(/\\134/, "\\", $5); print $5
    }' <<<"$table" | sort -r
}

# Ends the processes rooted in FOLDER (TERM, then KILL) and unmounts everything in it, innermost
# first. Never lazily: a busy mount means a survivor, which must be seen, not hidden.
clear_folder() {
  local folder="$1" signal pids mounts mount_point
  for signal in TERM KILL; do
    pids=$(root_processes "$folder") || return 1
    [ -n "$pids" ] || break
    # shellcheck disable=SC2086 # one process id a line
    kill "-$signal" $pids 2>/dev/null || true
    sleep 2
  done
  for _ in 1 2 3; do
    mounts=$(folder_mounts "$folder") || return 1
    [ -n "$mounts" ] || break
    while IFS= read -r mount_point; do
      umount "$mount_point" 2>/dev/null || true
    done <<<"$mounts"
    sleep 1
  done
  pids=$(root_processes "$folder") || return 1
  mounts=$(folder_mounts "$folder") || return 1
  if [ -n "$pids$mounts" ]; then
    echo "debian13.sh: still in $folder: processes ${pids//$'\n'/ } mounts ${mounts//$'\n'/ }" >&2
    return 1
  fi
}

# Removes FOLDER once nothing runs or is mounted in it: a bind mount of the cache would otherwise
# be emptied through it (it is on the same file system, which --one-file-system does not stop).
remove_folder() {
  local folder="$1"
  clear_folder "$folder" || {
    echo "debian13.sh: left in place: $folder" >&2
    return 1
  }
  rm -rf --one-file-system "$folder"
}

# The base root is made when asked, absent, or a month old (a fresh machine has the current
# point release).
base_wanted() {
  [ "$rebuild_base" = 1 ] || [ ! -f "$base" ] || [ -n "$(find "$base" -mtime +30)" ]
}

# Ignored from here on: a second TERM must not stop a clean-up halfway.
ignore_signals() { trap '' INT TERM HUP; }

# The first invocation's traps. forward: a TERM or HUP goes on to the run, which cleans up.
# finish: the folder goes once the namespaces are gone, or stays, marked, with --keep.
ns_pid=""
interrupted=0
forward() {
  interrupted=1
  [ -n "$ns_pid" ] || return 0
  local run
  run=$(cat "/proc/$ns_pid/task/$ns_pid/children" 2>/dev/null) || run=""
  if [ -n "$run" ]; then
    # shellcheck disable=SC2086 # unshare has the run alone as its child
    kill -TERM $run 2>/dev/null || true
  else
    kill -KILL "$ns_pid" 2>/dev/null || true
  fi
}
finish() {
  local status=$?
  ignore_signals
  if [ -n "$ns_pid" ]; then
    kill -KILL "$ns_pid" 2>/dev/null || true
    wait "$ns_pid" 2>/dev/null || true
  fi
  if [ "$keep" = 1 ] && [ -d "$work/root" ]; then
    touch "$work/kept"
    echo "debian13.sh: the root is kept in $work/root"
  else
    remove_folder "$work" || status=1
  fi
  exit "$status"
}

# ---- The first invocation: the lock, the folder, and the namespaces the run goes in.
if [ -z "$in_namespace" ]; then
  # One run at a time: the runs share the base and the package cache (and apt's lock on it, and
  # autoclean would delete what another root still needs). Fd 9 goes down to the run, so the
  # lock lasts as long as any part of it; the root's steps do not get it.
  mkdir -p "$cache"
  exec 9>"$cache/lock"
  if ! flock -n 9; then
    echo "debian13.sh: another run holds $cache/lock; waiting for it"
    flock 9
  fi

  # A new machine has no debootstrap; installed as set-up installs its packages.
  if base_wanted && ! command -v debootstrap >/dev/null; then
    echo "debian13.sh: installing debootstrap"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap \
      >/dev/null
  fi

  # Folders of earlier runs that were killed too hard to clean up (the namespaces took their
  # mounts and processes; what was written stays). A kept root stays until its owner removes it.
  tmp=$(realpath -e /var/tmp)
  for stale in "$tmp"/tallivox-debian13.*; do
    if [ ! -d "$stale" ] || [ -L "$stale" ] || [ -e "$stale/kept" ]; then continue; fi
    echo "debian13.sh: removing $stale, left by an earlier run"
    remove_folder "$stale" || true
  done

  # Resolved, as the mount table and /proc name it.
  work=$(realpath -e "$(mktemp -d "$tmp/tallivox-debian13.XXXXXX")")
  plain_folder "$work"

  args=(--in-namespace "$work")
  if [ -n "$deb" ]; then args+=(--deb "$deb"); fi
  if [ "$rebuild_base" = 1 ]; then args+=(--rebuild-base); fi
  if [ "${#command[@]}" -gt 0 ]; then args+=(-- "${command[@]}"); fi

  # The run in mount and PID namespaces of its own: however it ends (a SIGKILL or an OOM kill
  # included), the kernel ends every process in it and drops every mount it made. unshare dies
  # with this shell (pdeathsig) and the run with unshare (--kill-child).
  trap finish EXIT
  # A terminal's Ctrl-C reaches the run as well (same process group), which decides itself.
  trap 'interrupted=1' INT
  trap forward TERM HUP

  setpriv --pdeathsig KILL \
    unshare --mount --propagation private --pid --fork --kill-child --mount-proc \
    bash "$self" "${args[@]}" <&0 &
  ns_pid=$!
  while :; do
    interrupted=0
    status=0
    wait "$ns_pid" || status=$?
    if [ "$interrupted" = 0 ]; then ns_pid=""; break; fi
  done
  exit "$status"
fi

# ---- The run, as process 1 of its own PID namespace, in a mount namespace of its own.
work="$in_namespace"
plain_folder "$work"
if [ "$$" != 1 ]; then
  echo "debian13.sh: --in-namespace is for the script's own use" >&2
  exit 2
fi

# The machine's own Debian mirror and security mirror, read from its apt sources (one-line
# sources.list files and deb822 .sources files): the first URI serving a suite without, and one
# with, "-security". Only http, https and file URIs are taken.
read_mirrors() {
  python3 - /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
    /etc/apt/sources.list.d/*.sources <<'PYTHON'
import re, sys
found = {}
def offer(types, uris, suites):
    if "deb" not in types:
        return
    for uri in uris:
        if not re.fullmatch(r"(https?|file)://[^\s'\"\\]+", uri):
            continue
        for suite in suites:
            found.setdefault(suite.endswith("-security"), uri.rstrip("/"))
for path in sys.argv[1:]:
    try:
        text = open(path, encoding="utf-8").read()
    except OSError:
        continue
    if path.endswith(".sources"):
        for stanza in re.split(r"\n\s*\n", text):
            fields = {}
            for line in stanza.splitlines():
                if line.startswith("#") or ":" not in line or line[0].isspace():
                    continue
                key, value = line.split(":", 1)
                fields[key.strip().lower()] = value.split()
            if fields.get("enabled", ["yes"])[0].lower() != "no":
                offer(fields.get("types", []), fields.get("uris", []), fields.get("suites", []))
    else:
        for line in text.splitlines():
            line = re.sub(r"\[[^]]*\]", " ", line.split("#", 1)[0]).split()
            if len(line) >= 3:
                offer([line[0]], [line[1]], [line[2]])
print(found.get(False, ""), found.get(True, ""))
PYTHON
}

read -r mirror security_mirror < <(read_mirrors)
if [ -z "$mirror" ]; then
  echo "debian13.sh: no Debian mirror in this machine's apt sources" >&2
  exit 1
fi

root=""

# Whatever ends the run: its processes go and its mounts come off (the kernel would drop them
# with the namespaces, but a busy mount is worth saying). The first invocation removes the folder.
cleanup() {
  local status=$?
  ignore_signals
  clear_folder "$work" || status=1
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# The base root: debootstrap's minbase of trixie, kept as a tarball. Services never start inside
# (policy-rc.d), as in any build root.
if base_wanted; then
  echo "debian13.sh: making the base root from $mirror"
  mkdir -p "$cache"
  staging="$work/base"
  include=()
  if [[ "$mirror" == https:* ]]; then include=(--include=ca-certificates); fi
  debootstrap --variant=minbase "${include[@]}" \
    --keyring=/usr/share/keyrings/debian-archive-keyring.gpg trixie "$staging" "$mirror" \
    >"$work/debootstrap.log" 2>&1 || {
    tail -20 "$work/debootstrap.log" >&2
    echo "debian13.sh: debootstrap failed" >&2
    exit 1
  }
  rm -f "$staging/etc/apt/sources.list"
  printf '#!/bin/sh\n# No services start in this root.\nexit 101\n' >"$staging/usr/sbin/policy-rc.d"
  chmod 755 "$staging/usr/sbin/policy-rc.d"
  rm -rf "$staging/var/cache/apt/archives"/*.deb "$staging/var/lib/apt/lists"/*
  # debootstrap ignores its own failed unmounts: what it left mounted or running must not go
  # into the base.
  clear_folder "$staging" || {
    echo "debian13.sh: debootstrap left mounts or processes in $staging" >&2
    exit 1
  }
  tar --numeric-owner --one-file-system -C "$staging" -cf "$base.new" .
  mv "$base.new" "$base"
  remove_folder "$staging"
fi

root="$work/root"
mkdir "$root"
tar --numeric-owner -C "$root" -xf "$base"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
# The apt sources of a fresh install, on this machine's mirrors as they are now.
{
  printf 'Types: deb\nURIs: %s\nSuites: trixie trixie-updates\nComponents: main\n' "$mirror"
  printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
  if [ -n "$security_mirror" ]; then
    printf '\nTypes: deb\nURIs: %s\nSuites: trixie-security\nComponents: main\n' \
      "$security_mirror"
    printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
  fi
} >"$root/etc/apt/sources.list.d/debian.sources"

# What programs inside need: proc, a read-only sys, a /dev of its own (the usual nodes, a private
# devpts, shm), and the package cache, so that set-up downloads each package once.
mount -t proc proc "$root/proc"
mount -t sysfs -o ro sysfs "$root/sys"
mount -t tmpfs -o mode=755,nosuid tmpfs "$root/dev"
for node in "null 1 3" "zero 1 5" "full 1 7" "random 1 8" "urandom 1 9" "tty 5 0"; do
  read -r name major minor <<<"$node"
  mknod -m 666 "$root/dev/$name" c "$major" "$minor"
done
ln -s /proc/self/fd "$root/dev/fd"
ln -s /proc/self/fd/0 "$root/dev/stdin"
ln -s /proc/self/fd/1 "$root/dev/stdout"
ln -s /proc/self/fd/2 "$root/dev/stderr"
mkdir "$root/dev/pts" "$root/dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$root/dev/pts"
ln -s pts/ptmx "$root/dev/ptmx"
mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm"
mkdir -p "$archives"
mount --bind "$archives" "$root/var/cache/apt/archives"

# A clean clone of the checkout's commit, where a newcomer would have it.
commit=$(git -C "$checkout" rev-parse HEAD)
echo "debian13.sh: testing commit $commit (uncommitted changes are not included)"
git init -q "$root/root/tallivox"
git -C "$root/root/tallivox" fetch -q "$checkout" "$commit"
git -C "$root/root/tallivox" checkout -q FETCH_HEAD

# A command in the clone, as root, with a clean environment (CI's flag passed on).
in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin ${CI:+CI="$CI"} \
    /bin/bash -c 'cd /root/tallivox && exec "$@"' in_root "$@" 9>&-
}

# Runs one step, timed; the tier stops at the first failure. In the background, so that a TERM
# or INT to this script cleans up at once rather than when the step ends.
step() {
  local started=$SECONDS
  echo "debian13.sh: ---- $*"
  in_root "$@" </dev/null &
  wait $!
  echo "debian13.sh: ---- $* passed in $((SECONDS - started)) s"
}

if [ ${#command[@]} -gt 0 ]; then
  # A terminal's command (a shell) keeps the terminal; any other runs as a step does.
  if [ -t 0 ]; then
    in_root "${command[@]}"
  else
    in_root "${command[@]}" </dev/null &
    wait $!
  fi
  exit 0
fi

step bash scripts/setup.sh --windows
# run.sh passes when it printed a caption with a rate above 0.
step bash -c 'bash scripts/run.sh 5 | tee /dev/stderr | grep -E "FPS: [1-9]" >/dev/null'
step bash scripts/test.sh
step bash scripts/test.sh --clang
step bash scripts/tidy.sh build-clang
step bash scripts/test.sh --windows
if [ -n "$deb" ]; then
  cp "$deb" "$root/root/"
  step env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "/root/$(basename "$deb")"
  step bash scripts/with_xvfb.sh python3 tests/install/install_test.py --installed
fi
# Packages no longer in the archive go from the cache.
in_root apt-get autoclean -qq
echo "debian13.sh: every step passed"
