#!/usr/bin/env python3
"""The set-up, run and test scripts, run as a user runs them but without
building: each script runs from a copy of scripts/ in a scratch tree, with
stand-ins for cmake, ctest, xvfb-run and the other programs they call placed
first on PATH. The stand-ins log how they were called, so the tests check
which targets the scripts build, which passes they run and how they end."""
import os
import shutil
import stat
import subprocess
import tempfile
import unittest

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts")

# Each stand-in appends "name arg... @ folder" to $STUB_LOG; cmake and ctest
# exit with $STUB_FAIL_CMAKE / $STUB_FAIL_CTEST when that is set and the
# logged line contains $STUB_FAIL_CMAKE_IF / $STUB_FAIL_CTEST_IF (a failing
# ctest first lists $STUB_FAILED_TESTS as its failed tests).
STUB = r"""#!/bin/sh
name=${0##*/}
line="$* @ $PWD"
echo "$name $line" >> "$STUB_LOG"
case "$name" in
  cmake) code=${STUB_FAIL_CMAKE:-} when=${STUB_FAIL_CMAKE_IF:-} ;;
  ctest) code=${STUB_FAIL_CTEST:-} when=${STUB_FAIL_CTEST_IF:-} ;;
  *) code="" ;;
esac
if [ -n "$code" ]; then
  case "$line" in *"$when"*)
    # A failing ctest lists its failed tests ("number:name"), as ctest does.
    if [ "$name" = ctest ] && [ -n "${STUB_FAILED_TESTS:-}" ]; then
      mkdir -p Testing/Temporary
      printf '%s\n' $STUB_FAILED_TESTS > Testing/Temporary/LastTestsFailed.log
    fi
    exit "$code" ;;
  esac
fi
case "$name" in
  # The configure step makes its build folder.
  cmake) prev=""; for a in "$@"; do [ "$prev" != -B ] || mkdir -p "$a"; prev=$a; done ;;
  dpkg-query) printf 'install ok installed' ;;
  locale) echo de_DE.utf8 ;;
  nproc) echo 2 ;;
  # The wrappers run the command they were given.
  xvfb-run) while [ "$#" -gt 0 ]; do case "$1" in -a) shift ;; -s) shift 2 ;; *) break ;; esac; done; exec "$@" ;;
  dbus-run-session) shift; exec "$@" ;;
  import) eval "last=\${$#}"; echo png > "$last" ;;
esac
exit 0
"""

STUBS = ["cmake", "ctest", "xvfb-run", "dbus-run-session", "dpkg-query", "locale", "apt-get", "sudo",
         "locale-gen", "nproc", "import", "clang++"]


def make_exec(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)


class ScriptRun(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="scripts-test-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.root = os.path.join(self.dir, "tree")
        shutil.copytree(SCRIPTS, os.path.join(self.root, "scripts"))
        os.makedirs(os.path.join(self.root, "examples"))
        with open(os.path.join(self.root, "examples", "workboat.vz2"), "w") as f:
            f.write("model\n")
        bin_dir = os.path.join(self.dir, "bin")
        os.makedirs(bin_dir)
        for name in STUBS:
            make_exec(os.path.join(bin_dir, name), STUB)
        self.log = os.path.join(self.dir, "log")
        open(self.log, "w").close()
        self.build = os.path.join(self.root, "build")
        self.env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "BUILD_DIR", "CC", "CXX")}
        self.env.update(PATH=bin_dir + os.pathsep + os.environ["PATH"], STUB_LOG=self.log,
                        VEZRAWIN_DRAW_SECONDS="1")  # time for the stand-ins to start

    def programs(self):
        # What the build would have made: programs that log their start.
        for rel in ("Corview/vezrawin", "Flotan/window/flotan"):
            path = os.path.join(self.build, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            make_exec(path, STUB)

    def run_script(self, *args, **env):
        e = dict(self.env, **env)
        return subprocess.run([os.path.join(self.root, "scripts", args[0])] + list(args[1:]), env=e,
                              cwd=self.dir, capture_output=True, text=True, timeout=300)

    def calls(self, name):
        with open(self.log) as f:
            return [line.split(" ", 1)[1].strip() for line in f if line.split(" ", 1)[0] == name]


class RunScript(ScriptRun):
    def test_builds_only_the_two_programs_and_shows_the_model(self):
        self.programs()
        r = self.run_script("run")
        self.assertEqual(r.returncode, 0, r.stderr)
        builds = [c for c in self.calls("cmake") if c.startswith("--build")]
        self.assertEqual(len(builds), 1, builds)
        self.assertRegex(builds[0], r"--target vezrawin flotan @")
        # The program opens a copy of the sample model in the build folder.
        started = self.calls("vezrawin")
        self.assertEqual(len(started), 1)
        self.assertTrue(started[0].startswith(os.path.join(self.build, "run", "workboat.vz2")), started)
        shot = os.path.join(self.build, "run", "vezrawin-screen.png")
        self.assertEqual(r.stdout.strip().splitlines()[-1], shot)
        self.assertTrue(os.path.getsize(shot) > 0)
        self.assertEqual(self.calls("flotan"), [])

    def test_flotan_starts_beside_the_modelling_program_in_the_examples_folder(self):
        self.programs()
        r = self.run_script("run", "flotan")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(len(self.calls("dbus-run-session")), 1)
        self.assertEqual(len(self.calls("vezrawin")), 1)
        started = self.calls("flotan")
        self.assertEqual(len(started), 1)
        self.assertTrue(started[0].endswith("@ " + os.path.join(self.root, "examples")), started)

    def test_a_program_that_was_not_built_is_reported(self):
        r = self.run_script("run")
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("vezrawin was not built.", r.stderr)
        self.assertEqual(self.calls("xvfb-run"), [])

    def test_a_failed_build_stops_the_run(self):
        self.programs()
        r = self.run_script("run", STUB_FAIL_CMAKE="2", STUB_FAIL_CMAKE_IF="--build")
        self.assertNotEqual(r.returncode, 0)
        self.assertEqual(self.calls("vezrawin"), [])


class TestScript(ScriptRun):
    PASSES = ["test suite (ctest)", "sanitizer suite (kernel and hydrostatics engine)",
              "fuzz pass (file readers)"]

    def summary(self, out):
        self.assertIn("==== summary", out)
        return [line.strip() for line in out.split("==== summary", 1)[1].strip().splitlines()]

    def test_every_pass_runs_and_a_failure_is_reported_at_the_end(self):
        # (stand-in that fails, the argument it fails on, expected summary)
        cases = [
            ({}, ["passed  " + p for p in self.PASSES], 0, 2),
            # the main suite's ctest (it leaves out the sanitizer pass's
            # shards): the summary names the tests that failed
            ({"STUB_FAIL_CTEST": "8", "STUB_FAIL_CTEST_IF": "-LE shard @",
              "STUB_FAILED_TESTS": "12:ProgramTest.EndsOnSigterm 40:Dxf.Reads"},
             ["FAILED  %s (exit 8)" % self.PASSES[0], "failed: ProgramTest.EndsOnSigterm", "failed: Dxf.Reads",
              "passed  " + self.PASSES[1], "passed  " + self.PASSES[2]], 1, 2),
            # the sanitizer build's configure step: its ctest does not run
            ({"STUB_FAIL_CMAKE": "3", "STUB_FAIL_CMAKE_IF": "VESMAR_SANITIZE"},
             ["passed  " + self.PASSES[0], "FAILED  %s (exit 3)" % self.PASSES[1],
              "passed  " + self.PASSES[2]], 1, 1),
            ({"STUB_FAIL_CMAKE": "4", "STUB_FAIL_CMAKE_IF": "fuzz_all"},
             ["passed  " + self.PASSES[0], "passed  " + self.PASSES[1],
              "FAILED  %s (exit 4)" % self.PASSES[2]], 1, 2),
        ]
        for env, expected, code, ctests in cases:
            with self.subTest(env=env):
                open(self.log, "w").close()
                # A list left by an earlier run of the same folders is not
                # this run's.
                for folder in (self.build, self.build + "-asan"):
                    os.makedirs(os.path.join(folder, "Testing", "Temporary"), exist_ok=True)
                    with open(os.path.join(folder, "Testing", "Temporary", "LastTestsFailed.log"), "w") as f:
                        f.write("7:Stale.FromAnEarlierRun\n")
                r = self.run_script("test", **env)
                self.assertEqual(r.returncode, code, r.stdout + r.stderr)
                self.assertEqual(self.summary(r.stdout), expected)
                # Every pass ran whatever failed before it.
                cmake = self.calls("cmake")
                self.assertTrue(any("VESMAR_SANITIZE=ON" in c for c in cmake), cmake)
                self.assertTrue(any("--target fuzz_all" in c for c in cmake), cmake)
                self.assertEqual(len(self.calls("ctest")), ctests)
                if code == 0:
                    self.check_folders()

    def check_folders(self):
        # scripts/setup builds every target of build/ (no --target) but the
        # benchmarks; each pass builds and tests in a folder of its own.
        cmake = self.calls("cmake")
        self.assertIn("--build %s @ %s" % (self.build, self.dir), cmake)
        self.assertTrue(any(c.startswith("-S %s -B %s " % (self.root, self.build)) and "-DVESMAR_BENCHMARKS=OFF" in c
                            for c in cmake), cmake)
        # A new build folder is configured for clang; the instrumented folder
        # (clang, for the fuzzer) also holds the fuzz targets.
        self.assertTrue(any(c.startswith("-S %s -B %s " % (self.root, self.build)) and "-DCMAKE_CXX_COMPILER=clang++" in c
                            for c in cmake), cmake)
        self.assertTrue(any(c.startswith("-S %s -B %s-asan " % (self.root, self.build)) and "-DVESMAR_FUZZ=ON" in c
                            and "-DCMAKE_CXX_COMPILER=clang++" in c for c in cmake), cmake)
        self.assertIn("--build %s-asan --target fuzz_all @ %s-asan" % (self.build, self.build), cmake)
        ctest = self.calls("ctest")
        self.assertTrue(ctest[0].endswith("@ " + self.build), ctest)
        self.assertIn("-LE shard", ctest[0])
        self.assertIn("-L shard", ctest[1])
        self.assertTrue(ctest[1].endswith("@ " + self.build + "-asan"), ctest)

    def test_a_configured_folder_keeps_its_compiler(self):
        os.makedirs(self.build)
        open(os.path.join(self.build, "CMakeCache.txt"), "w").close()
        r = self.run_script("setup")
        self.assertEqual(r.returncode, 0, r.stderr)
        configure = [c for c in self.calls("cmake") if c.startswith("-S ")]
        self.assertEqual(len(configure), 1, configure)
        self.assertNotIn("CMAKE_CXX_COMPILER", configure[0])

    def test_a_failed_set_up_ends_before_any_pass(self):
        r = self.run_script("test", STUB_FAIL_CMAKE="1", STUB_FAIL_CMAKE_IF="-DCMAKE_BUILD_TYPE=Release")
        self.assertEqual(r.returncode, 1)
        self.assertIn("scripts/test: set-up or build failed", r.stderr)
        self.assertEqual(self.calls("ctest"), [])
        self.assertNotIn("==== summary", r.stdout)


if __name__ == "__main__":
    unittest.main()
