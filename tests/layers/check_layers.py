#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own, or of another folder of
its own layer (features never use each other; the app puts them together).

    check_layers.py ROOT

ROOT is the project folder; src/ and tools/ below it are checked. Each folder of src/ belongs to
exactly one layer; a new folder must be added to LAYERS before its files may include anything.
"""
import pathlib
import re
import sys

# Bottom to top; a folder may include its own headers and those of any lower layer.
LAYERS = [
    ("core", ["core"]),
    ("platform", ["platform"]),
    ("commands", ["commands"]),
    ("services", ["config", "net", "archive"]),
    ("features", ["client_install", "game", "patches", "news", "selfupdate"]),
    ("app", ["app"]),
    ("shells and tools", ["shell", "tools"]),
]
# Headers generated into the build tree, by the layer that owns them.
GENERATED = {"build_config.hpp": "core"}

RANK = {folder: rank for rank, (_, folders) in enumerate(LAYERS) for folder in folders}
LAYER_NAME = {folder: name for name, folders in LAYERS for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(relative):
    """The layer folder a source path (relative to ROOT) belongs to."""
    parts = relative.parts
    return parts[1] if parts[0] == "src" else parts[0]


def included_folder(header):
    """The layer folder an include names, or None for a header beside the including file."""
    if header in GENERATED:
        return GENERATED[header]
    first = header.split("/", 1)[0]
    return first if "/" in header else None


def problems(root):
    found = []
    sources = [p for base in ("src", "tools") for p in sorted((root / base).rglob("*")) if p.suffix in (".cpp", ".hpp")]
    for path in sources:
        relative = path.relative_to(root)
        own = folder_of(relative)
        if own not in RANK:
            found.append(f"{relative}: folder '{own}' has no layer; add it to LAYERS in {pathlib.Path(__file__).name}")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = included_folder(match.group(1))
            if target is None or target == own:
                continue
            if target not in RANK:
                found.append(f"{relative}:{number}: includes \"{match.group(1)}\" from '{target}', which has no layer")
            elif RANK[target] > RANK[own]:
                found.append(f"{relative}:{number}: includes \"{match.group(1)}\": {own} ({LAYER_NAME[own]}) "
                             f"may not use {target} ({LAYER_NAME[target]}), a layer above it")
            elif RANK[target] == RANK[own] and RANK[own] != len(LAYERS) - 1:
                found.append(f"{relative}:{number}: includes \"{match.group(1)}\": {own} may not use {target}, "
                             f"beside it in the {LAYER_NAME[own]} layer")
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    found = problems(pathlib.Path(sys.argv[1]))
    for problem in found:
        print(problem)
    if found:
        print(f"{len(found)} include(s) break the layers", file=sys.stderr)
        return 1
    print("every include points down the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
