#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The model library stands alone: none of its objects refers to a symbol of
the platform layer or the value library, or to anything that writes to a
stream (stdio, iostreams, file descriptors). Reads the archive's undefined
symbols with nm, demangled.

usage: model_isolation_test.py LIBRARY_ARCHIVE
"""
import re
import subprocess
import sys

FORBIDDEN = [
    (r"^platform::", "the platform layer"),
    (r"^(valueio_|vin$|vpr$|cf$|ndp$)", "the value library"),
    (r"^(getkey|tone|scrinit)\(", "the dialogue's companions"),
    (r"^(v?[fsd]?n?printf|puts|fputs|fputc|putc|putchar|fwrite|fflush|fopen|fdopen|write|"
     r"stdout|stderr|_IO_\w+|__printf_chk|__fprintf_chk|__sprintf_chk|__snprintf_chk|"
     r"__vfprintf_chk|__vsnprintf_chk|putc_unlocked|fwrite_unlocked|fputs_unlocked)$",
     "stdio or a file descriptor"),
    (r"^std::(basic_ostream|basic_ofstream|basic_fstream|cout|cerr|clog|wcout|__ostream_insert)",
     "an output stream"),
]


def undefined_symbols(archive):
    out = subprocess.run(["nm", "-C", "--undefined-only", archive], check=True,
                         capture_output=True, text=True).stdout
    symbols = set()
    for line in out.splitlines():
        line = line.strip()
        if line.startswith("U "):
            symbols.add(line[2:].split("@")[0])
    return symbols


def main():
    archive = sys.argv[1]
    symbols = undefined_symbols(archive)
    if not symbols:
        print(f"{archive}: no undefined symbols read; is it the model's archive?")
        return 1
    faults = [(name, why) for name in sorted(symbols) for pattern, why in FORBIDDEN
              if re.search(pattern, name)]
    for name, why in faults:
        print(f"the model refers to {name} ({why})")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
