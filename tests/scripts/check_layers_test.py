#!/usr/bin/env python3
"""The kernel's family-order and error-return check, run on a small tree of
its own: a clean tree passes, and each way of breaking the order (a file
moved below the family it needs, an include or a call of a family above, a
circle of units, a bare error number) is found and named."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "KXKernel", "cmake",
                     "check_layers.py")

# A kernel of three families: base at the bottom, eval in the middle,
# exchange at the top, each with a public header.
TREE = {
    "include/kxkernel/base_api.h": "int kx_Base(int x);\n",
    "include/kxkernel/eval_api.h": "int kx_Eval(int x);\n",
    "include/kxkernel/exchange_api.h": "int kx_Export(int x);\n",
    "include/kxkernel/error_codes.h": "enum { KX_ERR_NONE = 0, KX_ERR_OUT_OF_RANGE = 3 };\n",
    "src/base/base.cpp": '#include "kxkernel/base_api.h"\n#include "kxkernel/error_codes.h"\n'
                         "int kx_Base(int x) {\n    if (x >= 100) return 100;\n    return x < 0 ? KX_ERR_OUT_OF_RANGE : 0;\n}\n",
    "src/eval/eval.cpp": '#include "kxkernel/base_api.h"\n#include "kxkernel/eval_api.h"\n'
                         "int kx_Eval(int x) {\n    return kx_Base(x);\n}\n",
    "src/exchange/writer.h": "int WriteAll(int x);\n",
    "src/exchange/writer.cpp": '#include "exchange/writer.h"\n#include "kxkernel/eval_api.h"\n'
                               "int WriteAll(int x) {\n    return kx_Eval(x);\n}\n",
    "src/exchange/export.cpp": '#include "kxkernel/exchange_api.h"\n#include "exchange/writer.h"\n'
                               "int kx_Export(int x) {\n    return WriteAll(x);\n}\n",
}


class CheckLayers(unittest.TestCase):
    def tree(self):
        root = tempfile.mkdtemp(prefix="layers-")
        self.addCleanup(shutil.rmtree, root, True)
        for rel, text in TREE.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        return root

    def check(self, root):
        r = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True, timeout=300)
        return r.returncode, r.stdout

    def test_clean_tree_passes(self):
        code, out = self.check(self.tree())
        self.assertEqual(code, 0, out)
        self.assertIn("families keep their order; no circle of units; no bare error numbers", out)

    def test_each_break_is_found(self):
        def move(root, old, new):
            os.makedirs(os.path.dirname(os.path.join(root, new)), exist_ok=True)
            shutil.move(os.path.join(root, old), os.path.join(root, new))

        def append(rel, text):
            def change(root):
                with open(os.path.join(root, rel), "a") as f:
                    f.write(text)
            return change

        # (how the tree is broken, a finding that must be printed)
        cases = [
            # the writer moved down into eval keeps including exchange's header
            (lambda root: move(root, "src/exchange/writer.cpp", "src/eval/writer.cpp"),
             'src/eval/writer.cpp:1: eval includes "exchange/writer.h" of exchange, a family above it'),
            (append("src/base/base.cpp", '#include "kxkernel/eval_api.h"\n'),
             'src/base/base.cpp:7: base includes "kxkernel/eval_api.h" of eval, a family above it'),
            (append("src/eval/eval.cpp", "int Both(int x) { return kx_Export(x); }\n"),
             "src/eval/eval.cpp:6: eval calls kx_Export of exchange, a family above it"),
            (append("src/eval/eval.cpp", "int WriteAll(int x);\n"),
             "src/eval/eval.cpp:6: eval declares WriteAll of exchange, a family above it"),
            (append("src/base/base.cpp", "int Fail() { return 123; }\n"),
             "src/base/base.cpp:7: returns the bare number 123"),
            (append("src/eval/eval.cpp", "void Mark(void *o) { kx_SetObjectError(o, 42); }\n"),
             "src/eval/eval.cpp:6: sets the object error the bare number 42"),
            # the writer's header reaching back to the export's unit, which includes it
            (lambda root: [append("src/exchange/export.cpp", "")(root),
                           open(os.path.join(root, "src/exchange/export.h"), "w").close(),
                           append("src/exchange/writer.h", '#include "exchange/export.h"\n')(root)],
             "src: circle of 2 units: exchange/export, exchange/writer"),
            (lambda root: move(root, "src/base/base.cpp", "src/extra/base.cpp"),
             "src/extra/base.cpp: family 'extra' has no place in the order"),
        ]
        for change, finding in cases:
            with self.subTest(finding=finding):
                root = self.tree()
                change(root)
                code, out = self.check(root)
                self.assertEqual(code, 1, out)
                self.assertIn(finding, out)


if __name__ == "__main__":
    unittest.main()
