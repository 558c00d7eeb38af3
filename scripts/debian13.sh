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
# everything else lives in one folder under /var/tmp, removed at the end. Only the commit is
# tested: uncommitted changes are not in the clone.
set -euo pipefail

deb=""
rebuild_base=0
keep=0
command=()
while [ $# -gt 0 ]; do
  case "$1" in
    --deb) deb="$(realpath -e "${2:?}")"; shift 2 ;;
    --rebuild-base) rebuild_base=1; shift ;;
    --keep) keep=1; shift ;;
    --) shift; command=("$@"); break ;;
    *) echo "usage: debian13.sh [--deb FILE] [--rebuild-base] [--keep] [-- COMMAND...]" >&2
       exit 2 ;;
  esac
done
if [ "$(id -u)" -ne 0 ]; then
  echo "debian13.sh: needs root (debootstrap, chroot, mount); try: sudo bash $0" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
checkout="$PWD"

cache=/var/cache/tallivox
base="$cache/debian13-minbase.tar"
archives="$cache/debian13-apt-archives"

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

work=""
root=""

# Every process whose root is in our folder (a daemon a package started, an Xvfb or wineserver a
# failed step left, debootstrap's own), then every mount in the folder, innermost first; the
# folder last, and only when nothing is mounted in it any more.
kill_root_processes() {
  local signal pid left
  for signal in TERM KILL; do
    left=0
    for pid in $(find /proc -mindepth 2 -maxdepth 2 -name root -lname "$work/*" 2>/dev/null |
                 cut -d/ -f3); do
      kill "-$signal" "$pid" 2>/dev/null && left=1
    done
    [ "$left" = 1 ] || return 0
    sleep 2
  done
}

root_mounts() {
  # Mount points are the fifth field of mountinfo, with blanks escaped as \040.
  awk -v work="$work" 'index($5, work "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r
}

cleanup() {
  local status=$? mount_point
  trap - EXIT INT TERM
  if [ -n "$work" ]; then
    kill_root_processes
    for _ in 1 2 3; do
      for mount_point in $(root_mounts); do
        umount "$mount_point" 2>/dev/null || umount -l "$mount_point" 2>/dev/null || true
      done
      [ -z "$(root_mounts)" ] && break
      sleep 1
    done
    if [ -n "$(root_mounts)" ]; then
      echo "debian13.sh: still mounted, left in place: $(root_mounts | tr '\n' ' ')" >&2
    elif [ "$keep" = 1 ] && [ -n "$root" ]; then
      echo "debian13.sh: the root is kept in $root"
    else
      rm -rf --one-file-system "$work"
    fi
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

work=$(mktemp -d /var/tmp/tallivox-debian13.XXXXXX)

# The base root: debootstrap's minbase of trixie, kept as a tarball and remade when a month old
# (a fresh machine has the current point release). Services never start inside (policy-rc.d),
# as in any build root.
if [ "$rebuild_base" = 1 ] || [ ! -f "$base" ] || [ -n "$(find "$base" -mtime +30)" ]; then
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
  tar --numeric-owner -C "$staging" -cf "$base.new" .
  mv "$base.new" "$base"
  rm -rf --one-file-system "$staging"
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
    /bin/bash -c 'cd /root/tallivox && exec "$@"' in_root "$@"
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
