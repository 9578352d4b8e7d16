# Reads a DXF file with ezdxf and prints the seconds the read took (without
# the interpreter's start), and the number of modelspace entities.
import sys
import time

import ezdxf

start = time.perf_counter()
doc = ezdxf.readfile(sys.argv[1])
elapsed = time.perf_counter() - start
print(elapsed, len(doc.modelspace()))
