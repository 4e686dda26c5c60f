"""The work of scripts/tidy: a compile database clang can read, then clang-tidy over it."""

import json
import os
import re
import shlex
import subprocess
import sys
import shutil
import tempfile
from concurrent.futures import ThreadPoolExecutor

root, build, tidy, jobs, only = sys.argv[1:6]
root = os.path.realpath(root)
build = os.path.realpath(build)

# gcc options clang does not know, and ones that make no sense for analysis: the sanitizers and
# -Werror (an unknown warning option would stop the file).
DROPPED_PREFIXES = ("-fsanitize", "-fno-sanitize", "-Wno-subobject-linkage", "-Wno-maybe-uninitialized",
                    "-Winvalid-pch", "-Werror", "-fno-fat-lto-objects", "-flto")


db = tempfile.mkdtemp(prefix="veltrix-tidy-")
pch_copies = {}


def text_header(pch):
    """gcc's precompiled header beside pch is nothing clang can read: a copy without it."""
    if pch not in pch_copies:
        copy = os.path.join(db, f"pch{len(pch_copies)}.hxx")
        shutil.copyfile(pch, copy)
        pch_copies[pch] = copy
    return pch_copies[pch]


def clang_arguments(command, directory):
    args = shlex.split(command)
    out = []
    i = 0
    while i < len(args):
        a = args[i]
        if a == "-include" and i + 1 < len(args) and args[i + 1].endswith("cmake_pch.hxx"):
            out += ["-include", text_header(os.path.join(directory, args[i + 1]))]
            i += 2
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            i += 2
            continue
        if a in ("-MD", "-MMD") or a.startswith(DROPPED_PREFIXES):
            i += 1
            continue
        out.append(a)
        i += 1
    return out


def in_tree(path):
    return path.startswith(root + os.sep) and not path.startswith(build + os.sep)


UNITY_INCLUDE = re.compile(r'^#include "(.+)"\s*$')

entries = {}
for e in json.load(open(os.path.join(build, "compile_commands.json"))):
    f = os.path.realpath(os.path.join(e["directory"], e["file"]))
    sources = []
    if "/Unity/unity_" in f:
        # A unity batch stands for the sources it includes; each is checked on its own.
        for line in open(f):
            m = UNITY_INCLUDE.match(line)
            if m and in_tree(os.path.realpath(m.group(1))):
                sources.append(os.path.realpath(m.group(1)))
    elif in_tree(f) and not f.endswith(".hxx.cxx"):
        sources.append(f)
    for s in sources:
        if only and not re.search(only, s):
            continue
        args = clang_arguments(e["command"], e["directory"])
        # The last argument is the source itself (after -c).
        args = [a for a in args if a != "-c"]
        args[-1] = s
        entries[s] = {"directory": e["directory"], "file": s, "arguments": args}

if not entries:
    shutil.rmtree(db)
    print("tidy: no source to check")
    sys.exit(0)

# Only the tree's own headers are checked, never the generated ones in the build or the system's.
header_filter = "^" + re.escape(root) + "/(libs|Veltrix[^/]*|testing|bench|fuzz)/"

FINDING = re.compile(r"^(/[^:]+):(\d+):(\d+): (warning|error): (.*)$")

try:
    with open(os.path.join(db, "compile_commands.json"), "w") as out:
        json.dump(list(entries.values()), out)

    def run(source):
        # A table of a few hundred rows deduced as one std::array nests deeper than clang's default.
        p = subprocess.run([tidy, "-p", db, "--quiet", "--header-filter=" + header_filter,
                            "--extra-arg=-fbracket-depth=1024", source],
                           capture_output=True, text=True, cwd=root)
        return source, p.returncode, p.stdout, p.stderr

    seen = set()
    failed = []
    with ThreadPoolExecutor(max(1, int(jobs))) as pool:
        for source, rc, stdout, stderr in pool.map(run, sorted(entries)):
            block = []
            keep = False
            for line in stdout.splitlines():
                m = FINDING.match(line)
                if m:
                    key = (m.group(1), m.group(2), m.group(3), m.group(5))
                    keep = key not in seen
                    seen.add(key)
                    if keep:
                        block.append(os.path.relpath(m.group(1), root) + line[len(m.group(1)):])
                    continue
                if line.startswith("error: "):
                    # An error without a place (an argument or file clang could not take).
                    key = (source, line)
                    keep = key not in seen
                    seen.add(key)
                    if keep:
                        block.append(os.path.relpath(source, root) + ": " + line)
                    continue
                if keep:
                    block.append(line)
            if block:
                print("\n".join(block), flush=True)
            if rc != 0 and not block:
                failed.append(source)
                sys.stderr.write(stderr)
finally:
    shutil.rmtree(db)

findings = sum(1 for k in seen)
print(f"tidy: {len(entries)} sources checked, {findings} findings"
      + (f", {len(failed)} sources clang-tidy could not read" if failed else ""))
sys.exit(1 if findings or failed else 0)
