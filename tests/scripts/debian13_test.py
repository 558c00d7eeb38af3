#!/usr/bin/env python3
"""scripts/debian13.sh's clean-up, lock and base staging, on a small fixture.

Each case runs a copy of the script in a fake checkout, inside a private mount namespace where
/var is a folder of the test's own (its tmp, the tallivox cache) and /etc/apt holds a fake
mirror, so nothing here touches the machine's cache or makes a real Debian root: the base
tarball is a few programs and their libraries, and a stub debootstrap makes it when asked.
Needs root (chroot, mount, unshare) and a machine that can make a private mount namespace, as
the script does; exits 77 (skipped) otherwise.
"""
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile
import unittest

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
PROGRAMS = ["/bin/bash", "/usr/bin/env", "/usr/bin/sleep", "/usr/bin/touch", "/usr/bin/true"]

# Inside the test's namespace: the fake /var and /etc/apt, the case's ACTION (a bash fragment
# that runs the script), then what was left behind: mounts under /var, processes rooted there,
# the work folders and the package cache. Processes left are killed, so a failing case leaves
# nothing running.
HARNESS = r"""
set -u
fixture="$1"
mount --bind "$fixture/var" /var
mount -t tmpfs tmpfs /etc/apt
printf 'deb http://mirror.example/debian trixie main\n' >/etc/apt/sources.list
export PATH="$fixture/stubs:$PATH"
script="$fixture/checkout/scripts/debian13.sh"
tmp=$(realpath /var/tmp)
archives=/var/cache/tallivox/debian13-apt-archives
# The fixture's processes: those whose root holds this fixture's token (a real run of the
# script beside the test has the same paths, but not the token).
token=$(cat "$fixture/token")
rooted() {
  local entry found
  for entry in /proc/[0-9]*; do
    found=""
    read -r found 2>/dev/null <"$entry/root/fixture-token" || true
    if [ "$found" = "$token" ]; then echo "${entry#/proc/}"; fi
  done
}
# The mounts made since the fixture was laid out (the machine's own are not the test's).
var_mounts() { awk '$5 ~ "^/var/" { print $1, $5 }' </proc/self/mountinfo; }
before=$(var_mounts)
wait_for() {  # a path glob, up to 20 s
  for _ in $(seq 200); do compgen -G "$1" >/dev/null && return 0; sleep 0.1; done
  echo "never appeared: $1" >&2
  return 1
}
ACTION
for _ in $(seq 50); do [ -z "$(rooted)" ] && break; sleep 0.1; done
echo "mounts: $(var_mounts | grep -vxF -e "$before" | cut -d' ' -f2 | tr '\n' ' ')"
echo "processes: $(rooted | tr '\n' ' ')"
echo "folders: $(cd "$tmp" && ls -A | tr '\n' ' ')"
echo "archives: $(ls -A "$archives" 2>/dev/null | tr '\n' ' ')"
left=$(rooted)
[ -z "$left" ] || kill -KILL $left
"""


def libraries(program):
    """The shared libraries PROGRAM loads, as ldd lists them."""
    out = subprocess.run(["ldd", program], capture_output=True, text=True, check=True).stdout
    found = []
    for line in out.splitlines():
        words = line.split()
        if "=>" in words and len(words) > words.index("=>") + 1:
            path = words[words.index("=>") + 1]
        else:
            path = words[0] if words else ""
        if path.startswith("/"):
            found.append(path)
    return found


def make_base(folder, token):
    """A root with bash, env, sleep and touch (enough for the script's chroot), and TOKEN."""
    for name in ["usr/bin", "usr/sbin", "usr/lib", "usr/lib64", "proc", "sys", "dev", "tmp",
                 "root", "etc/apt/sources.list.d", "var/cache/apt/archives", "var/lib/apt/lists"]:
        os.makedirs(os.path.join(folder, name), exist_ok=True)
    for link in ["bin", "sbin", "lib", "lib64"]:
        os.symlink("usr/" + link, os.path.join(folder, link))
    for program in PROGRAMS:
        for path in [program] + libraries(program):
            target = os.path.join(folder, path.lstrip("/"))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copy2(os.path.realpath(path), target)
    with open(os.path.join(folder, "fixture-token"), "w", encoding="utf-8") as out:
        out.write(token + "\n")


STUB_DEBOOTSTRAP = r"""#!/bin/bash
# Unpacks the fixture's root where debootstrap would make one, and leaves a mount in it, as
# debootstrap does when its own unmount fails.
target="${@: -2:1}"
mkdir -p "$target"
tar -C "$target" -xf "$(dirname "$0")/../base.tar"
mount -t tmpfs tmpfs "$target/proc"
touch "$target/proc/leaked"
"""


STUB_UNREADABLE = r"""#!/bin/bash
for argument; do
  if [ "$argument" = /proc/self/mountinfo ]; then
    echo "$argument: Input/output error" >&2
    exit 2
  fi
done
exec REAL "$@"
"""


class Debian13Script(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.shared = tempfile.mkdtemp(prefix="debian13-test-")
        base = os.path.join(cls.shared, "base")
        cls.token = os.path.basename(cls.shared)
        make_base(base, cls.token)
        cls.base_tar = os.path.join(cls.shared, "base.tar")
        with tarfile.open(cls.base_tar, "w") as tar:
            tar.add(base, arcname=".")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.shared, ignore_errors=True)

    def setUp(self):
        self.fixture = tempfile.mkdtemp(prefix="debian13-case-")
        self.addCleanup(shutil.rmtree, self.fixture, ignore_errors=True)
        checkout = os.path.join(self.fixture, "checkout")
        os.makedirs(os.path.join(checkout, "scripts"))
        shutil.copy(os.path.join(SOURCE, "scripts", "debian13.sh"),
                    os.path.join(checkout, "scripts"))
        git = ["git", "-C", checkout, "-c", "user.name=t", "-c", "user.email=t@example.org"]
        subprocess.run(git[:3] + ["init", "-q"], check=True)
        subprocess.run(git + ["add", "."], check=True)
        subprocess.run(git + ["commit", "-q", "-m", "fixture"], check=True)
        self.var = os.path.join(self.fixture, "var")
        self.cache = os.path.join(self.var, "cache", "tallivox")
        self.archives = os.path.join(self.cache, "debian13-apt-archives")
        os.makedirs(self.archives)
        with open(os.path.join(self.archives, "kept.deb"), "w", encoding="utf-8") as deb:
            deb.write("a package another run downloaded")
        shutil.copy(self.base_tar, os.path.join(self.fixture, "base.tar"))
        with open(os.path.join(self.fixture, "token"), "w", encoding="utf-8") as out:
            out.write(self.token + "\n")
        shutil.copy(self.base_tar, os.path.join(self.cache, "debian13-minbase.tar"))
        os.makedirs(os.path.join(self.fixture, "stubs"))
        self.tmp = os.path.join(self.var, "tmp")
        os.makedirs(self.tmp)

    def symlink_tmp(self):
        """/var/tmp as a link to another folder, as some machines have it."""
        os.rmdir(self.tmp)
        os.makedirs(os.path.join(self.var, "real-tmp"))
        os.symlink("/var/real-tmp", self.tmp)
        self.tmp = os.path.join(self.var, "real-tmp")

    def run_case(self, action, timeout=120):
        harness = HARNESS.replace("ACTION", action)
        result = subprocess.run(
            ["unshare", "--mount", "--propagation", "private", "bash", "-c", harness, "harness",
             self.fixture], capture_output=True, text=True, stdin=subprocess.DEVNULL,
            timeout=timeout, check=False)
        report = {}
        for line in result.stdout.splitlines():
            key, _, value = line.partition(": ")
            if key in ("status", "second", "mounts", "processes", "folders", "archives"):
                report[key] = value.split()
        self.assertIn("archives", report, result.stdout + result.stderr)
        report["output"] = result.stdout + result.stderr
        return report

    def assert_clean(self, report, folders=()):
        """Nothing mounted, running or left under the fake /var; the cache untouched."""
        output = report["output"]
        self.assertEqual(report["mounts"], [], output)
        self.assertEqual(report["processes"], [], output)
        self.assertEqual(sorted(report["folders"]), sorted(folders), output)
        self.assertIn("kept.deb", report["archives"], output)

    def test_a_symlinked_tmp_is_cleaned_and_the_cache_kept(self):
        self.symlink_tmp()
        report = self.run_case('bash "$script" -- true; echo "status: $?"')
        self.assertEqual(report["status"], ["0"], report["output"])
        self.assert_clean(report)

    def test_a_second_term_during_the_clean_up_does_not_stop_it(self):
        # The root's process ignores TERM, so the clean-up waits before it sends KILL; the
        # second TERM comes then.
        report = self.run_case(r'''
          bash "$script" -- bash -c 'trap "" TERM; touch /ready; exec sleep 1000' &
          pid=$!
          wait_for "$tmp/tallivox-debian13.*/root/ready"
          kill -TERM $pid; sleep 1; kill -TERM $pid
          wait $pid; echo "status: $?"''')
        self.assertEqual(report["status"], ["143"], report["output"])
        self.assert_clean(report)

    def test_a_hard_kill_leaves_nothing_running_and_the_next_run_clears_its_folder(self):
        report = self.run_case(r'''
          bash "$script" -- bash -c 'touch /ready; exec sleep 1000' &
          pid=$!
          wait_for "$tmp/tallivox-debian13.*/root/ready"
          kill -KILL $pid; wait $pid
          for _ in $(seq 50); do [ -z "$(rooted)" ] && break; sleep 0.1; done
          echo "processes after the kill: $(rooted | tr '\n' ' ')"
          left=$(rooted); [ -z "$left" ] || kill -KILL $left
          bash "$script" -- true; echo "status: $?"''')
        self.assertIn("processes after the kill: \n", report["output"] + "\n")
        self.assertEqual(report["status"], ["0"], report["output"])
        self.assert_clean(report)

    def test_a_kept_root_survives_the_next_run(self):
        report = self.run_case(r'''
          bash "$script" --keep -- true; echo "status: $?"
          bash "$script" -- true; echo "second: $?"''')
        self.assertEqual((report["status"], report["second"]), (["0"], ["0"]), report["output"])
        self.assertEqual(len(report["folders"]), 1, report["output"])
        kept = os.path.join(self.tmp, report["folders"][0])
        self.assertTrue(os.path.isfile(os.path.join(kept, "root", "usr", "bin", "bash")))

    def test_two_runs_at_once_take_turns(self):
        # The second starts while the first runs, and passes only if the first had ended.
        report = self.run_case(r'''
          bash "$script" -- bash -c \
            'touch /var/cache/apt/archives/first-began; sleep 3
             touch /var/cache/apt/archives/first-ended' &
          first=$!
          wait_for "$archives/first-began"
          bash "$script" -- bash -c 'test -e /var/cache/apt/archives/first-ended'
          echo "second: $?"
          wait $first; echo "status: $?"''')
        self.assertEqual((report["status"], report["second"]), (["0"], ["0"]), report["output"])
        self.assert_clean(report)

    def test_a_mount_debootstrap_left_stays_out_of_the_base(self):
        stub = os.path.join(self.fixture, "stubs", "debootstrap")
        with open(stub, "w", encoding="utf-8") as script:
            script.write(STUB_DEBOOTSTRAP)
        os.chmod(stub, 0o755)
        os.remove(os.path.join(self.cache, "debian13-minbase.tar"))
        report = self.run_case('bash "$script" -- true; echo "status: $?"')
        with tarfile.open(os.path.join(self.cache, "debian13-minbase.tar")) as tar:
            names = tar.getnames()
        self.assertIn("./usr/bin/bash", names)
        self.assertNotIn("./proc/leaked", names)
        self.assertEqual(report["status"], ["0"], report["output"])
        self.assert_clean(report)

    def test_an_unreadable_mount_table_removes_nothing(self):
        # Whatever reads the mount table by name is refused, as a read error would be: the
        # clean-up cannot tell what is mounted, so it must remove nothing.
        for tool in ("cat", "awk"):
            stub = os.path.join(self.fixture, "stubs", tool)
            with open(stub, "w", encoding="utf-8") as script:
                script.write(STUB_UNREADABLE.replace("REAL", shutil.which(tool)))
            os.chmod(stub, 0o755)
        report = self.run_case('bash "$script" -- true; echo "status: $?"')
        self.assertNotEqual(report["status"], ["0"], report["output"])
        self.assertIn("kept.deb", report["archives"], report["output"])
        self.assertEqual(report["mounts"], [], report["output"])
        self.assertEqual(len(report["folders"]), 1, report["output"])


if __name__ == "__main__":
    if os.geteuid() != 0 or not shutil.which("unshare"):
        print("debian13_test.py: needs root and unshare, as debian13.sh does; skipped")
        sys.exit(77)
    # Inside a chroot (the Debian 13 tier's own root) the root is no mount point, so no private
    # mount namespace can be made there, and the script cannot run either.
    probe = subprocess.run(["unshare", "--mount", "--propagation", "private", "true"],
                           capture_output=True, text=True, check=False)
    if probe.returncode != 0:
        print("debian13_test.py: no private mount namespace here (" + probe.stderr.strip() +
              "), so neither debian13.sh nor its test can run; skipped")
        sys.exit(77)
    unittest.main()
