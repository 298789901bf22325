#!/usr/bin/env python3
"""Writes Kalvora's pictures and sounds into an assets folder.

    generate.py --out DIR [--jobs N] [--rsvg PATH] [--sox PATH] [--espeak PATH]
    generate.py --list
    generate.py --icons DIR [--rsvg PATH]
    generate.py --list-icons

Every file is drawn (SVG rasterised by rsvg-convert) or synthesised by the
modules of kalvora_art, the spoken lines read by espeak-ng; nothing is
copied from anywhere. --list prints the
relative paths the generator writes, one per line, manifest.json last; the
build uses it to know the outputs. The manifest records every file with its
kind and size and is written last, so its presence means a complete set.
--icons writes the application icon as an icon theme lays it out
(NxN/apps/kalvora.png at each size, scalable/apps/kalvora.svg); it is not
a game asset, so it has no place in the manifest.
"""

import argparse
import concurrent.futures
import importlib
import json
import os
import struct
import sys
import time
import wave

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from kalvora_art import catalog, icon, sounds, speech, svg  # noqa: E402

MANIFEST = "manifest.json"


def _png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise RuntimeError(f"{path} is not a PNG")
    return struct.unpack(">II", head[16:24])


def _build(entry, out_dir, rsvg, sox, espeak):
    """Makes one file; runs in a worker process. Returns its manifest record."""
    path = os.path.join(out_dir, entry.path)
    record = {"path": entry.path, "kind": entry.kind}
    if entry.path.endswith(".png"):
        module = importlib.import_module("kalvora_art." + entry.module)
        svg.rasterise(getattr(module, entry.function)(*entry.args), path, rsvg)
        width, height = _png_size(path)
        record.update(format="png", width=width, height=height)
    else:
        if entry.kind == "speech":
            speech.ESPEAK = espeak
            speech.speak(*entry.args, path)
        else:
            sounds.SOX = sox
            samples, rate = sounds.render(entry.function)
            sounds.write_wav(path, samples, rate)
        with wave.open(path, "rb") as w:
            frames = w.getnframes()
            record.update(format="wav", rate=w.getframerate(), channels=w.getnchannels(),
                          bits=8 * w.getsampwidth(), frames=frames,
                          seconds=round(frames / w.getframerate(), 4))
    record["bytes"] = os.path.getsize(path)
    return record


def _icon_paths():
    return [f"{n}x{n}/apps/kalvora.png" for n in icon.SIZES] + ["scalable/apps/kalvora.svg"]


def _write_icons(out_dir, rsvg):
    for n in icon.SIZES:
        path = os.path.join(out_dir, f"{n}x{n}/apps/kalvora.png")
        svg.rasterise(icon.icon(n), path, rsvg)
        if _png_size(path) != (n, n):
            raise RuntimeError(f"{path} is not {n} x {n}")
    path = os.path.join(out_dir, "scalable/apps/kalvora.svg")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path + ".tmp", "w", encoding="utf-8") as f:
        f.write(icon.icon(icon.GRID) + "\n")
    os.replace(path + ".tmp", path)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", help="assets folder to write into")
    parser.add_argument("--list", action="store_true", help="print the output paths and stop")
    parser.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
    parser.add_argument("--rsvg", default="rsvg-convert")
    parser.add_argument("--sox", default="sox")
    parser.add_argument("--espeak", default="espeak-ng")
    parser.add_argument("--icons", metavar="DIR", help="write the application icon theme folders")
    parser.add_argument("--list-icons", action="store_true", help="print the icon paths and stop")
    args = parser.parse_args(argv)

    if args.list_icons:
        print("\n".join(_icon_paths()))
        return 0
    if args.icons:
        _write_icons(os.path.abspath(args.icons), args.rsvg)
        return 0

    entries = catalog.entries()
    if args.list:
        print("\n".join([e.path for e in entries] + [MANIFEST]))
        return 0
    if not args.out:
        parser.error("--out is required")

    started = time.monotonic()
    out_dir = os.path.abspath(args.out)
    os.makedirs(out_dir, exist_ok=True)
    manifest_path = os.path.join(out_dir, MANIFEST)
    # A stale manifest must not vouch for a half-written set.
    if os.path.exists(manifest_path):
        os.remove(manifest_path)

    # The slow ones (music, backgrounds) start first so they overlap the rest.
    order = sorted(entries, key=lambda e: e.kind not in ("music", "background"))
    records = {}
    with concurrent.futures.ProcessPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = {pool.submit(_build, e, out_dir, args.rsvg, args.sox, args.espeak): e for e in order}
        for future in concurrent.futures.as_completed(futures):
            entry = futures[future]
            try:
                records[entry.path] = future.result()
            except Exception as error:  # report which file failed, then stop
                print(f"generate.py: {entry.path}: {error}", file=sys.stderr)
                return 1

    manifest = {"files": [records[e.path] for e in entries]}
    tmp = manifest_path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump(manifest, f, indent=1)
        f.write("\n")
    os.replace(tmp, manifest_path)
    print(f"generate.py: {len(entries)} files in {out_dir} "
          f"({time.monotonic() - started:.1f} s)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
