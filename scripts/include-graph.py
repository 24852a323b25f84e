#!/usr/bin/env python3
"""Prints the folder include graph of src/ and fails when it has a cycle.

Every `#include "folder/file"` in a file of src/<folder>/ (and of tools/, shown as the folder
"tools") is an arrow from the file's folder to the included one; an arrow inside one folder is
not counted. The output lists each arrow with the number of include lines behind it, then the
folders in layers, lowest first (a folder includes only from layers below its own), when there
is no cycle (exit 0), or each cycle found with the include lines that close it (exit 1).

--no-tools  src/ only
"""
import os
import re
import sys
from collections import defaultdict

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z0-9_]+)/[^"]+"')
SOURCES = (".h", ".hpp", ".cpp", ".cc", ".ui")


def folders():
    src = os.path.join(ROOT, "src")
    for name in sorted(os.listdir(src)):
        if os.path.isdir(os.path.join(src, name)):
            yield name, os.path.join(src, name)
    if "--no-tools" not in sys.argv[1:] and os.path.isdir(os.path.join(ROOT, "tools")):
        yield "tools", os.path.join(ROOT, "tools")


def read_edges():
    known = {name for name, _ in folders()}
    edges = defaultdict(list)  # (from, to) -> ["path:line", ...]
    for name, path in folders():
        for dirpath, _, files in os.walk(path):
            for f in sorted(files):
                if not f.endswith(SOURCES):
                    continue
                full = os.path.join(dirpath, f)
                with open(full, encoding="utf-8", errors="replace") as fh:
                    for number, line in enumerate(fh, 1):
                        m = INCLUDE.match(line)
                        if m and m.group(1) in known and m.group(1) != name:
                            edges[(name, m.group(1))].append(
                                f"{os.path.relpath(full, ROOT)}:{number}")
    return edges


def cycles(nodes, edges):
    """The strongly connected components with more than one folder (Tarjan)."""
    succ = defaultdict(list)
    for a, b in edges:
        succ[a].append(b)
    index, low, stack, on, out, counter = {}, {}, [], set(), [], [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in succ[v]:
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                out.append(sorted(comp))

    for v in sorted(nodes):
        if v not in index:
            visit(v)
    return out


def layers(nodes, edges):
    """The folders in layers, lowest first: each includes only from the layers below it."""
    below = defaultdict(set)
    for a, b in edges:
        below[a].add(b)
    order, done = [], set()
    pending = sorted(nodes)
    while pending:
        ready = [v for v in pending if below[v] <= done]
        order.append(ready)
        done.update(ready)
        pending = [v for v in pending if v not in done]
    return order


def main():
    edges = read_edges()
    nodes = {name for name, _ in folders()}
    for (a, b), where in sorted(edges.items()):
        print(f"{a} -> {b} ({len(where)})")
    found = cycles(nodes, edges)
    for comp in found:
        print(f"cycle: {{{', '.join(comp)}}}", file=sys.stderr)
        for (a, b), where in sorted(edges.items()):
            if a in comp and b in comp:
                print(f"  {a} -> {b}: {', '.join(where)}", file=sys.stderr)
    if found:
        return 1
    print("no cycle")
    print("layers, lowest first:")
    for number, layer in enumerate(layers(nodes, edges), 1):
        print(f"  {number}: {' '.join(layer)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
