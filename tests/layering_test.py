#!/usr/bin/python3
"""The layers of src/ as the build holds them, against HACKING.md's table.

Usage: layering_test.py SOURCE_DIR BUILD_DIR

For every source of src/ in the build's compile_commands.json, the folders whose
headers its include roots offer must be those the table allows its folder: its
own, those of its row, and what their headers use (the PUBLIC column, followed
on). The sources of each folder together must see all of them, so that the
table claims no more than the build gives. Then the real compile command of one
source of each folder is run on a file that includes a header of each folder
the table does not allow: the compiler must refuse it for want of the header;
and it must accept an allowed one. Last, no quoted include in src/ may be found beside the
including file under a path that names another folder (a way round the roots).

Prints what differs and exits with 1; 0 when the build and the table agree.
"""

import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

source_dir, build_dir = sys.argv[1], sys.argv[2]
src = os.path.join(source_dir, "src")
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def read_table():
    """{folder: (public, private)} from the table of "## The layers"."""
    text = open(os.path.join(source_dir, "HACKING.md"), encoding="utf-8").read()
    section = text.split("## The layers", 1)[1].split("\n## ", 1)[0]
    table = {}
    for line in section.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 5 or not cells[0].startswith("`src/"):
            continue
        folder = cells[0].strip("`")[len("src/"):]
        names = lambda cell: set(re.findall(r"`([a-z0-9_/]+)`", cell))
        table[folder] = (names(cells[3]), names(cells[4]))
    return table


table = read_table()
folders = set(table)
library_folders = {
    os.path.relpath(d, src) for d, _, files in os.walk(src) if "CMakeLists.txt" in files and d != src
}
if folders != library_folders:
    fail("the table's folders %s are not the libraries' %s" % (sorted(folders), sorted(library_folders)))
for folder, (public, private) in table.items():
    for name in (public | private) - folders:
        fail("the row of %s names %s, which is no folder of src/" % (folder, name))


def visible_through(folder, seen=None):
    """A folder and what its headers use, followed on."""
    seen = set() if seen is None else seen
    if folder not in seen and folder in table:
        seen.add(folder)
        for used in table[folder][0]:
            visible_through(used, seen)
    return seen


def allowed(folder):
    public, private = table[folder]
    result = {folder}
    for used in public | private:
        result |= visible_through(used)
    return result


def own_header(folder):
    """One header of a folder's own (none of a folder beneath it that is a library)."""
    for name in sorted(os.listdir(os.path.join(src, folder))):
        if name.endswith(".h"):
            return folder + "/" + name
    return None


def folder_of(path):
    rel = os.path.relpath(path, src)
    best = None
    for folder in folders:
        if rel.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def include_dirs(arguments):
    dirs = []
    for i, arg in enumerate(arguments):
        for flag in ("-I", "-isystem", "-iquote", "-idirafter"):
            if arg == flag and i + 1 < len(arguments):
                dirs.append(arguments[i + 1])
            elif arg.startswith(flag) and len(arg) > len(flag) and flag == "-I":
                dirs.append(arg[2:])
    return dirs


def seen_folders(dirs):
    """The folders of the table one of whose own headers the include roots offer."""
    seen = set()
    for folder in folders:
        header = own_header(folder)
        if header and any(os.path.isfile(os.path.join(d, header)) for d in dirs):
            seen.add(folder)
    return seen


commands = json.load(open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8"))
by_folder = {}
for entry in commands:
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    folder = folder_of(path)
    if folder is None:
        continue
    arguments = entry.get("arguments") or shlex.split(entry["command"])
    by_folder.setdefault(folder, []).append((path, entry["directory"], arguments))

if not {"platform", "catalog", "ui", "cli", "tui"} <= set(by_folder):
    fail("compile_commands.json lacks the sources of the core, the command line or the terminal program")

for folder, sources in sorted(by_folder.items()):
    may = allowed(folder)
    union = set()
    for path, _, arguments in sources:
        seen = seen_folders(include_dirs(arguments))
        union |= seen
        if seen - may:
            fail("%s sees %s, which its folder may not include" % (os.path.relpath(path, source_dir),
                                                                  ", ".join(sorted(seen - may))))
    if may - union:
        fail("the sources of %s do not see %s, which the table gives them" % (folder,
                                                                            ", ".join(sorted(may - union))))


def compile_probe(directory, arguments, source, header, scratch):
    """Runs a source's compile command on a file that includes `header` alone."""
    probe = os.path.join(scratch, "probe.cpp")
    with open(probe, "w", encoding="utf-8") as f:
        f.write('#include "%s"\n' % header)
    command, skip = [], False
    for arg in arguments:
        if skip:
            skip = False
        elif arg in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
        elif arg in ("-c", "-MD", "-MMD"):
            pass
        elif os.path.normpath(os.path.join(directory, arg)) == source:
            command.append(probe)
        else:
            command.append(arg)
    command.append("-fsyntax-only")
    done = subprocess.run(command, cwd=directory, capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


with tempfile.TemporaryDirectory() as scratch:
    for folder, sources in sorted(by_folder.items()):
        path, directory, arguments = sources[0]
        may = allowed(folder)
        for other in sorted(f for f in folders - may if own_header(f)):
            header = own_header(other)
            status, output = compile_probe(directory, arguments, path, header, scratch)
            refused = status != 0 and header in output and re.search(r"No such file|not found", output)
            print("%s including %s: %s" % (folder, header, "refused" if refused else "NOT refused"))
            if not refused:
                fail("the compiler does not refuse %s in %s:\n%s" % (header, folder, output))
    catalog_source = by_folder["catalog"][0]
    status, output = compile_probe(catalog_source[1], catalog_source[2], catalog_source[0],
                                   "platform/paths.h", scratch)
    print("catalog including platform/paths.h: %s" % ("accepted" if status == 0 else "refused"))
    if status != 0:
        fail("the probe's compile command does not even take an allowed header:\n" + output)

for directory, _, files in os.walk(src):
    for name in files:
        if not name.endswith((".h", ".cpp")):
            continue
        path = os.path.join(directory, name)
        for number, line in enumerate(open(path, encoding="utf-8", errors="replace"), 1):
            match = re.match(r'\s*#\s*include\s*"([^"]+)"', line)
            if match and "/" in match.group(1) and os.path.exists(os.path.join(directory, match.group(1))):
                fail("%s:%d includes %s beside itself, round the include roots"
                     % (os.path.relpath(path, source_dir), number, match.group(1)))

print("%d folders, %d sources checked" % (len(by_folder), sum(len(s) for s in by_folder.values())))
sys.exit(1 if failures else 0)
