#!/usr/bin/env python3
"""What a newcomer's `make run` and `make demo` do before the window shows, and what the program
says when there is no display to show it on.

Usage: entry_points_test.py <source folder> <the built mirn-settings>
"""
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

SOURCE = ""
PROGRAM = ""


def write_tool(folder, name, body):
    path = os.path.join(folder, name)
    with open(path, "w") as out:
        out.write("#!/bin/sh\n" + body)
    os.chmod(path, stat.S_IRWXU)


class EntryPoints(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="mirn-entry-points-")
        self.tools = os.path.join(self.scratch, "tools")
        os.makedirs(self.tools)
        self.calls = os.path.join(self.scratch, "calls")
        # Whatever a script under test concludes, it never installs anything: it runs as a user
        # who is not root, and apt-get is a stand-in that refuses.
        write_tool(self.tools, "id", 'echo 1000\n')
        write_tool(self.tools, "apt-get", 'exit 1\n')

    def tearDown(self):
        shutil.rmtree(self.scratch, ignore_errors=True)

    def run_script(self, args, env=None):
        full = {"PATH": self.tools + ":/usr/bin:/bin", "HOME": self.scratch}
        full.update(env or {})
        return subprocess.run(args, cwd=SOURCE, env=full, capture_output=True, text=True,
                              timeout=120)

    def logged(self):
        if not os.path.exists(self.calls):
            return []
        with open(self.calls) as calls:
            return [line.rstrip("\n") for line in calls]

    def test_bootstrap_asks_dpkg_once_for_every_package(self):
        # A dpkg that has every package installed, answering as dpkg-query -W -f does.
        write_tool(self.tools, "dpkg-query",
                   'echo "dpkg-query" >> "%s"\n'
                   'for p in "$@"; do case "$p" in -*) ;; *) printf "%%s\\tinstall ok installed\\n" "$p";; esac; done\n'
                   % self.calls)
        done = self.run_script(["scripts/bootstrap"])
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(self.logged(), ["dpkg-query"])

    def test_bootstrap_still_names_what_is_missing(self):
        # dpkg knows nothing but cmake: everything else is missing.
        write_tool(self.tools, "dpkg-query",
                   'printf "cmake\\tinstall ok installed\\n"\nexit 1\n')
        done = self.run_script(["scripts/bootstrap"])
        self.assertEqual(done.returncode, 1)
        self.assertIn("libsdl2-dev", done.stderr)
        self.assertNotIn(" cmake ", done.stderr)

    def test_build_configures_only_when_needed_and_builds_the_target_asked_for(self):
        write_tool(self.tools, "cmake", 'echo "$*" >> "%s"\n' % self.calls)
        build = os.path.join(self.scratch, "build")
        os.makedirs(build)
        # A tree not configured yet is configured first.
        done = self.run_script(["scripts/build"], {"BUILD_DIR": build,
                                                   "BUILD_TARGET": "mirn-settings"})
        self.assertEqual(done.returncode, 0, done.stderr)
        calls = self.logged()
        self.assertEqual(len(calls), 2, calls)
        self.assertTrue(calls[0].startswith("-S . -B " + build), calls)
        self.assertEqual(calls[1], "--build %s --target mirn-settings" % build)

        # A configured tree is not configured again: the build does it when a CMakeLists.txt
        # changed.
        open(os.path.join(build, "build.ninja"), "w").close()
        os.remove(self.calls)
        done = self.run_script(["scripts/build"], {"BUILD_DIR": build,
                                                   "BUILD_TARGET": "mirn-settings"})
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(self.logged(), ["--build %s --target mirn-settings" % build])

        # Settings given are configured; without a target everything is built.
        os.remove(self.calls)
        done = self.run_script(["scripts/build", "-DMIRN_BUILD_BENCHMARKS=OFF"],
                               {"BUILD_DIR": build})
        self.assertEqual(done.returncode, 0, done.stderr)
        calls = self.logged()
        self.assertEqual(len(calls), 2, calls)
        self.assertIn("-DMIRN_BUILD_BENCHMARKS=OFF", calls[0])
        self.assertEqual(calls[1], "--build %s" % build)

    def test_run_and_demo_build_only_the_program(self):
        for goal in ("run", "demo"):
            shown = subprocess.run(["make", "-n", goal], cwd=SOURCE, capture_output=True,
                                   text=True, timeout=60)
            self.assertEqual(shown.returncode, 0, shown.stderr)
            builds = [line for line in shown.stdout.splitlines() if "scripts/build" in line]
            self.assertEqual(len(builds), 1, shown.stdout)
            self.assertIn("BUILD_TARGET=mirn-settings", builds[0], goal)

    def test_without_a_display_the_program_says_so_and_fails(self):
        env = {
            "HOME": self.scratch,
            "XDG_CONFIG_HOME": os.path.join(self.scratch, "config"),
            "XDG_STATE_HOME": os.path.join(self.scratch, "state"),
            "XDG_DATA_HOME": os.path.join(self.scratch, "data"),
            "XDG_RUNTIME_DIR": self.scratch,
            "MIRN_DEVICE_STATE": os.path.join(self.scratch, "device.json"),
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/mirn-tests-session-bus",
            "DBUS_SYSTEM_BUS_ADDRESS": "unix:path=/nonexistent/mirn-tests-system-bus",
            "NO_AT_BRIDGE": "1",
            "PATH": "/usr/bin:/bin",
        }
        try:
            done = subprocess.run([PROGRAM], env=env, capture_output=True, text=True,
                                  timeout=30)
        except subprocess.TimeoutExpired:
            self.fail("the program ran on without a display")
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("no display", done.stderr)


if __name__ == "__main__":
    SOURCE, PROGRAM = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
