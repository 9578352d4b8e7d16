#!/usr/bin/env python3
"""The programs' room-order check, run on small trees of their own: clean
trees pass, and each way of breaking the order (an include moved up a room,
an include of the app from below, a view reached from the model side, a
circle of units in one folder or across rooms, a room with no place) is
found and named with exit status 1."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_rooms.py")

# A modelling program of one file a room, each including the room below it.
CORVIEW = {
    "document/doc.h": "struct Doc {};\n",
    "document/doc.cpp": '#include "document/doc.h"\n',
    "commands/table.h": '#include "document/doc.h"\n',
    "commands/table.cpp": '#include "commands/table.h"\n',
    "views/view_host.h": '#include "document/doc.h"\n',
    "views/wire_view.h": '#include "views/view_host.h"\n',
    "views/wire_view.cpp": '#include "views/wire_view.h"\n#include "dialogs/set_view_dlg.h"\n',
    "dialogs/set_view_dlg.h": '#include "commands/table.h"\n',
    "dialogs/set_view_dlg.cpp": '#include "dialogs/set_view_dlg.h"\n#include "views/view_host.h"\n',
    "language/verbs.cpp": '#include "views/view_host.h"\n#include "commands/table.h"\n',
    "automation/host.h": '#include "views/view_host.h"\n',
    "app/frame.h": '#include "views/view_host.h"\n#include "automation/host.h"\n',
    "app/frame.cpp": '#include "app/frame.h"\n#include "views/wire_view.h"\n',
    "help/index.html": "<html></html>\n",
}

# A hydrostatics program: the engine's public headers under engine/include.
FLOTAN = {
    "engine/include/flotan/hull.h": "struct Hull {};\n",
    "engine/hull.cpp": '#include "flotan/hull.h"\n#include "file_access.h"\n',
    "engine/file_access.h": "int ReadAll();\n",
    "window/main_form.h": '#include "flotan/hull.h"\n#include "form_host.h"\n',
    "window/main_form.cpp": '#include "main_form.h"\n#include "report_commands.h"\n',
    "window/form_host.h": '#include "flotan/hull.h"\n',
    "window/report_commands.h": '#include "form_host.h"\n',
    "window/report_commands.cpp": '#include "report_commands.h"\n',
}


def append(rel, text):
    def change(root):
        with open(os.path.join(root, rel), "a") as f:
            f.write(text)
    return change


def move(old, new):
    def change(root):
        os.makedirs(os.path.dirname(os.path.join(root, new)), exist_ok=True)
        shutil.move(os.path.join(root, old), os.path.join(root, new))
    return change


class CheckRooms(unittest.TestCase):
    def tree(self, name, files):
        top = tempfile.mkdtemp(prefix="rooms-")
        self.addCleanup(shutil.rmtree, top, True)
        root = os.path.join(top, name)
        for rel, text in files.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        return root

    def check(self, root):
        r = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True, timeout=300)
        return r.returncode, r.stdout + r.stderr

    def test_clean_trees_pass(self):
        for name, files in (("Corview", CORVIEW), ("Flotan", FLOTAN)):
            with self.subTest(program=name):
                code, out = self.check(self.tree(name, files))
                self.assertEqual(code, 0, out)
                self.assertIn("rooms keep their order; no circle of units", out)

    def test_each_break_is_found(self):
        # (program, how the tree is broken, findings that must be printed)
        cases = [
            # the automation host moved down into commands keeps including a view's header
            ("Corview", move("automation/host.h", "commands/host.h"),
             ['commands/host.h:1: commands includes "views/view_host.h": '
              "no document or commands file includes views/ or dialogs/"]),
            ("Corview", append("dialogs/set_view_dlg.h", '#include "language/verbs.cpp"\n'),
             ['dialogs/set_view_dlg.h:2: dialogs includes "language/verbs.cpp" of language, a room above it']),
            ("Corview", append("views/wire_view.cpp", '#include "app/frame.h"\n'),
             ['views/wire_view.cpp:3: views includes "app/frame.h": '
              "no view, dialog, language or automation file includes app/",
              "circle of 2 units: app/frame, views/wire_view"]),
            ("Corview", append("language/verbs.cpp", '#include "app/missing.h"\n'),
             ['language/verbs.cpp:3: language includes "app/missing.h": '
              "no view, dialog, language or automation file includes app/"]),
            ("Corview", append("document/doc.cpp", '#include "views/wire_view.h"\n'),
             ['document/doc.cpp:2: document includes "views/wire_view.h": '
              "no document or commands file includes views/ or dialogs/"]),
            ("Corview", append("document/doc.cpp", '#include "commands/table.h"\n'),
             ['document/doc.cpp:2: document includes "commands/table.h" of commands, a room above it',
              "circle of 2 units: commands/table, document/doc"]),
            # a circle through a sibling room
            ("Corview", append("views/view_host.h", '#include "views/wire_view.h"\n'),
             ["circle of 3 units: dialogs/set_view_dlg, views/view_host, views/wire_view (one way round: "
              "dialogs/set_view_dlg -> views/view_host -> views/wire_view -> dialogs/set_view_dlg)"]),
            ("Corview", move("app/frame.cpp", "extra/frame.cpp"),
             ["extra/frame.cpp: room 'extra' has no place in the order"]),
            ("Flotan", append("engine/hull.cpp", '#include "../window/form_host.h"\n'),
             ['engine/hull.cpp:3: engine includes "../window/form_host.h" of window, a room above it']),
            # the report commands reach back into the main form
            ("Flotan", append("window/report_commands.cpp", '#include "main_form.h"\n'),
             ["circle of 2 units: window/main_form, window/report_commands"]),
        ]
        for name, change, findings in cases:
            with self.subTest(program=name, findings=findings):
                root = self.tree(name, CORVIEW if name == "Corview" else FLOTAN)
                change(root)
                code, out = self.check(root)
                self.assertEqual(code, 1, out)
                for finding in findings:
                    self.assertIn(finding, out)

    def test_the_frame_and_the_application_may_know_each_other(self):
        # A circle wholly inside app/ is the wiring room's own business; one
        # that leaves it is found (the case above, through views/wire_view).
        files = dict(CORVIEW)
        files["app/application.h"] = '#include "app/frame.h"\n'
        files["app/application.cpp"] = '#include "app/application.h"\n'
        files["app/frame.cpp"] += '#include "app/application.h"\n'
        code, out = self.check(self.tree("Corview", files))
        self.assertEqual(code, 0, out)

    def test_unknown_program_is_refused(self):
        code, out = self.check(self.tree("Elsewhere", FLOTAN))
        self.assertNotEqual(code, 0)
        self.assertIn("no order is known for a program named 'Elsewhere'", out)


if __name__ == "__main__":
    unittest.main()
