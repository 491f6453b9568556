#!/usr/bin/env python3
"""Checks that every #include in src/ points down the declared layer order.

A file may include headers of its own module and of modules in lower layers only. Modules of
one layer do not include each other. Known exceptions, kept until they are untangled, are
listed one per line in tools/layers_known.txt as `FILE -> HEADER`; a listed include that is
gone is reported too, so the list only shrinks.

  check_layers.py [--root DIR] [--write-known]
"""
import argparse
import os
import re
import sys

# Lowest first. Modules on one line form one layer.
LAYERS = [
    ["engine/core"],
    ["engine/physics", "engine/render", "engine/audio", "engine/input"],
    ["engine/app"],
    ["engine/ui"],
    ["engine/anim"],
    ["platform"],
    ["game/data"],
    ["game/core"],
    ["game/audio"],
    ["game/ui"],
    ["game/world"],
    ["game/track"],
    ["game/camera"],
    ["game/gameplay"],
    ["game/ads"],
    ["game/menus"],
    ["game/scene"],
    ["main"],
]
RANK = {module: rank for rank, layer in enumerate(LAYERS) for module in layer}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def module_of(path):
    """The module of a path relative to src/ ("engine/ui/Text.h" -> "engine/ui")."""
    parts = path.split("/")
    if len(parts) == 1:
        return "main" if parts[0] == "main.cpp" else None
    if parts[0] in ("engine", "game") and len(parts) >= 3:
        return parts[0] + "/" + parts[1]
    if parts[0] == "platform":
        return "platform"
    return None


def violations(src):
    found = []
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.relpath(os.path.join(folder, name), src)
            own = module_of(path)
            if own is None:
                continue
            if own not in RANK:
                found.append((path, "(module %s is in no layer)" % own))
                continue
            with open(os.path.join(src, path), encoding="utf-8", errors="replace") as text:
                for line in text:
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    header = match.group(1)
                    target = module_of(header)
                    if target is None or target == own:
                        continue
                    if target not in RANK:
                        found.append((path, header))
                    elif RANK[target] >= RANK[own]:
                        found.append((path, header))
    return sorted(set(found))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--write-known", action="store_true", help="record today's exceptions as known")
    args = parser.parse_args()
    src = os.path.join(args.root, "src")
    known_path = os.path.join(args.root, "tools", "layers_known.txt")
    found = violations(src)
    lines = ["%s -> %s" % pair for pair in found]
    if args.write_known:
        with open(known_path, "w", encoding="utf-8") as out:
            out.write("# Includes against the layer order that are still to be untangled (check_layers.py).\n")
            out.write("".join(line + "\n" for line in lines))
        print("%d known exceptions written" % len(lines))
        return 0
    known = set()
    if os.path.exists(known_path):
        with open(known_path, encoding="utf-8") as listed:
            known = {l.strip() for l in listed if l.strip() and not l.startswith("#")}
    new = [l for l in lines if l not in known]
    gone = sorted(known - set(lines))
    for line in new:
        print("include against the layer order: " + line)
    for line in gone:
        print("no longer included, remove it from tools/layers_known.txt: " + line)
    if new or gone:
        return 1
    print("layers hold: %d known exceptions" % len(known))
    return 0


if __name__ == "__main__":
    sys.exit(main())
