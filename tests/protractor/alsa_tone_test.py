#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Captures the wrong-key tone through ALSA's file plugin on the null device
and measures its frequency and length."""
import os
import struct
import subprocess
import sys
import tempfile

RATE = 48000


def rising_edges(samples):
    return [i for i in range(1, len(samples)) if samples[i - 1] < 0 <= samples[i]]


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        capture = os.path.join(folder, "tone.raw")
        config = os.path.join(folder, "asound.conf")
        with open(config, "w") as f:
            f.write('pcm.!default {\n  type file\n  slave.pcm { type null }\n'
                    f'  file "{capture}"\n  format "raw"\n}}\n')
        env = dict(os.environ, ALSA_CONFIG_PATH=config)
        run = subprocess.run([program], input=b"\n\n\nxq", capture_output=True, env=env,
                             start_new_session=True, timeout=60)
        if run.returncode != 0 or run.stderr:
            print(f"status {run.returncode}, standard error {run.stderr!r}")
            return 1
        if not os.path.exists(capture):
            print("ALSA was not used: nothing was captured")
            return 1
        with open(capture, "rb") as f:
            data = f.read()
    samples = struct.unpack(f"<{len(data) // 2}h", data[: len(data) // 2 * 2])
    seconds = len(samples) / RATE
    edges = rising_edges(samples)
    if len(edges) < 2:
        print(f"no wave in {len(samples)} samples")
        return 1
    hertz = (len(edges) - 1) * RATE / (edges[-1] - edges[0])
    print(f"captured {seconds * 1000:.1f} ms at {hertz:.2f} Hz")
    ok = 0.100 <= seconds <= 0.150 and abs(hertz - 440) <= 3
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
