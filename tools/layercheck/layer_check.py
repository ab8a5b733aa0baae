#!/usr/bin/env python3
"""The layer rule of docs/architecture.md, checked against what CMake itself
makes of the build files.

Configures SOURCE_DIR in BUILD_DIR (a scratch folder of its own), and each
further project of the checkout (--project, a folder below SOURCE_DIR with a
CMakeLists.txt of its own) in a folder below BUILD_DIR, each afresh, and reads
two of CMake's outputs of each:
  - the link graph (cmake --graphviz): every target_link_libraries edge as
    CMake resolved it, wherever it was declared (a helper function, a
    folder's own .cmake file, a link list replaced later);
  - the code model (CMake's file API): the sources of every target and the
    include folders they are compiled with.
Then it checks that
  1. the links between the project's own targets form no cycle;
  2. every include of a project header is covered by a declared link: a file
     compiled by target T that includes a header of library L needs L == T or
     L reachable from T through links. A library's headers are the headers in
     the folder of its sources; each is checked as part of its library. A
     header that belongs to no library (a test's helper) is checked as part
     of every target that includes it. Every file of the checkout that an
     include names is read, whatever its suffix (.ipp, .inc, ...): as part
     of its library when it lies in one's folder, else as part of the
     includer.
  3. every header below a layer folder (--layer) belongs to a library, so
     that no folder escapes the check.
  4. every C or C++ source below a --compiled folder is compiled by a target
     of the configures, so that no test, tool or benchmark escapes the check
     (an option left off, a project of its own not named).

Prints each fault on a line of its own and a last line
  "layers: N libraries, E links, C cycles, U uncovered includes"
and exits 1 when there is a fault, 2 when the graph cannot be read (CMake
failed, or an output is missing or empty). It is never skipped.

Usage: layer_check.py [--cmake CMAKE] [--generator GEN] [-D VAR=VALUE]...
                      [--project DIR]... [--layer DIR]... [--compiled DIR]...
                      SOURCE_DIR BUILD_DIR
"""
import argparse
import collections
import glob
import json
import os
import re
import shutil
import subprocess
import sys

# A module (a plug-in loaded at run time) is never linked, so it is checked
# as a program is: its folder's headers are not its own.
LIBRARY_TYPES = {"STATIC_LIBRARY", "SHARED_LIBRARY", "OBJECT_LIBRARY", "INTERFACE_LIBRARY"}
COMPILED_TYPES = LIBRARY_TYPES | {"EXECUTABLE", "MODULE_LIBRARY"}
HEADER_SUFFIXES = (".h", ".hh", ".hpp", ".hxx", ".inl", ".ipp", ".tpp", ".inc")
SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".cxx")
CLIENT = "client-vantor-layercheck"


class GraphUnreadable(Exception):
    pass


def configure(cmake, generator, defines, source, build):
    """Runs CMake on the checkout with a file-API query and a graphviz output;
    answers the paths of the reply folder and of the graph."""
    os.makedirs(build, exist_ok=True)
    query = os.path.join(build, ".cmake", "api", "v1", "query", CLIENT)
    os.makedirs(query, exist_ok=True)
    with open(os.path.join(query, "query.json"), "w") as out:
        json.dump({"requests": [{"kind": "codemodel", "version": 2}]}, out)
    # A graph or a reply left by an earlier run must never stand in for this
    # one's.
    dot = os.path.join(build, "links.dot")
    for old in glob.glob(dot + "*"):
        os.remove(old)
    shutil.rmtree(os.path.join(build, ".cmake", "api", "v1", "reply"), ignore_errors=True)
    # One graph of the whole build, without the per-target files.
    with open(os.path.join(build, "CMakeGraphVizOptions.cmake"), "w") as out:
        out.write("set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)\n"
                  "set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)\n"
                  "set(GRAPHVIZ_IGNORE_TARGETS \"\")\n")
    # Afresh: no cached option of an earlier run (nor its generator, should
    # the build's have changed since) stands in for this one's.
    command = [cmake, "--fresh", "-S", source, "-B", build, "--graphviz=" + dot]
    if generator:
        command += ["-G", generator]
    for define in defines:
        command += ["-D", define]
    run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if run.returncode != 0:
        raise GraphUnreadable("CMake failed (exit %d):\n%s" % (run.returncode, run.stdout[-4000:]))
    return os.path.join(build, ".cmake", "api", "v1", "reply"), dot


def read_links(dot):
    """The link edges of the graphviz file, by target name."""
    if not os.path.isfile(dot):
        raise GraphUnreadable("CMake wrote no link graph at " + dot)
    labels, edges = {}, []
    with open(dot, encoding="utf-8") as lines:
        for line in lines:
            node = re.match(r'\s*"([^"]+)"\s*\[\s*label\s*=\s*"([^"]*)"', line)
            if node:
                labels[node.group(1)] = node.group(2)
                continue
            edge = re.match(r'\s*"([^"]+)"\s*->\s*"([^"]+)"', line)
            if edge:
                edges.append((edge.group(1), edge.group(2)))
    if not labels:
        raise GraphUnreadable("the link graph " + dot + " names no target")
    links = collections.defaultdict(set)
    for a, b in edges:
        if a not in labels or b not in labels:
            raise GraphUnreadable("the link graph has an edge between unknown nodes: %s -> %s" % (a, b))
        links[labels[a]].add(labels[b])
    return set(labels.values()), links


def read_targets(reply, project, source):
    """The targets of the configure of the project folder: name -> (type,
    [(source path, include folders)]), the sources those of the checkout
    (source)."""
    indexes = sorted(glob.glob(os.path.join(reply, "index-*.json")))
    if not indexes:
        raise GraphUnreadable("CMake wrote no file-API reply in " + reply)
    with open(indexes[-1], encoding="utf-8") as f:
        index = json.load(f)
    try:
        responses = index["reply"][CLIENT]["query.json"]["responses"]
        codemodel_file = next(r["jsonFile"] for r in responses if r.get("kind") == "codemodel")
    except (KeyError, StopIteration, TypeError):
        raise GraphUnreadable("the file-API reply has no code model for this query")
    with open(os.path.join(reply, codemodel_file), encoding="utf-8") as f:
        codemodel = json.load(f)
    configurations = codemodel.get("configurations") or []
    if not configurations:
        raise GraphUnreadable("the code model has no configuration")
    targets = {}
    for entry in configurations[0].get("targets", []):
        with open(os.path.join(reply, entry["jsonFile"]), encoding="utf-8") as f:
            target = json.load(f)
        if target.get("type") not in COMPILED_TYPES:
            continue
        groups = [[os.path.realpath(i["path"]) for i in g.get("includes", [])]
                  for g in target.get("compileGroups", [])]
        files = []
        for s in target.get("sources", []):
            if s.get("isGenerated") or "compileGroupIndex" not in s:
                continue
            path = os.path.realpath(os.path.join(project, s["path"]))
            if inside(path, source):
                files.append((path, groups[s["compileGroupIndex"]]))
        targets[target["name"]] = (target["type"], files)
    if not targets:
        raise GraphUnreadable("the code model has no target")
    return targets


def inside(path, folder):
    return path == folder or path.startswith(folder.rstrip(os.sep) + os.sep)


INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"\n]+)[>"]', re.MULTILINE)
COMMENT = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"', re.DOTALL)


def includes_of(path):
    """(quoted?, name) of each #include of the file, comments left out."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    # Comments go; string literals stay (an include's own quotes are one).
    text = COMMENT.sub(lambda m: m.group(0) if m.group(0).startswith('"') else
                       "\n" * m.group(0).count("\n"), text)
    return [(m.group(1) == '"', m.group(2).strip()) for m in INCLUDE.finditer(text)]


def resolve(quoted, name, here, folders, source, build):
    """The file an include names, as the compiler looks for it, when it lies
    in the checkout (and outside the scratch build); otherwise None."""
    search = ([here] if quoted else []) + folders
    for folder in search:
        path = os.path.realpath(os.path.join(folder, name))
        if os.path.isfile(path):
            if inside(path, source) and not inside(path, build):
                return path
            return None
    return None


def reach(links, start):
    seen, stack = set(), [start]
    while stack:
        for b in links.get(stack.pop(), ()):
            if b not in seen:
                seen.add(b)
                stack.append(b)
    return seen


def cycles_of(nodes, links):
    """Each cycle among the nodes, as a closed path (Tarjan's components)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(links.get(v, ())):
            if w not in nodes:
                continue
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1 or v in links.get(v, ()):
                found.append(closed_path(min(component), set(component), links))

    sys.setrecursionlimit(max(1000, 4 * len(nodes) + 100))
    for v in sorted(nodes):
        if v not in index:
            visit(v)
    return found


def closed_path(start, component, links):
    """A shortest path from start back to itself inside its component."""
    previous, queue = {}, collections.deque([start])
    while queue:
        v = queue.popleft()
        for w in sorted(links.get(v, ())):
            if w not in component:
                continue
            if w == start:
                path = [v]
                while path[-1] != start:
                    path.append(previous[path[-1]])
                return list(reversed(path)) + [start]
            if w not in previous:
                previous[w] = v
                queue.append(w)
    return [start, start]


def check(source, build, names, links, targets, layers, compiled=()):
    """The faults found, as lines, and the summary line."""
    faults = []
    unknown = sorted(set(targets) - names)
    if unknown:
        raise GraphUnreadable("targets missing from the link graph: " + ", ".join(unknown))
    project = set(targets)
    project_links = {t: {b for b in links.get(t, ()) if b in project} for t in project}

    # Each library's folder: where its sources lie. A header belongs to the
    # library whose folder holds it most closely (a header beside a source of
    # two libraries belongs to neither: that is a fault of its own).
    folders = collections.defaultdict(set)
    for name, (kind, files) in targets.items():
        if kind in LIBRARY_TYPES and files:
            folders[os.path.commonpath([os.path.dirname(p) for p, _ in files])].add(name)
    libraries = {name for name, (kind, _) in targets.items() if kind in LIBRARY_TYPES}

    def owner(path):
        folder = os.path.dirname(path)
        while inside(folder, source):
            if folder in folders:
                return folders[folder]
            if folder == source:
                break
            folder = os.path.dirname(folder)
        return set()

    include_folders = collections.defaultdict(list)
    for name, (_, files) in targets.items():
        for _, group in files:
            for f in group:
                if f not in include_folders[name]:
                    include_folders[name].append(f)

    def files_below(root, suffixes=HEADER_SUFFIXES):
        for folder, subfolders, entries in os.walk(root):
            subfolders[:] = sorted(d for d in subfolders
                                   if not d.startswith(".") and not inside(os.path.join(folder, d), build))
            for entry in sorted(entries):
                if entry.endswith(suffixes):
                    yield os.path.join(folder, entry)

    # A test, tool or benchmark that no configure compiles would escape the
    # check.
    sources = {path for _, files in targets.values() for path, _ in files}
    for root in compiled:
        if not os.path.isdir(os.path.join(source, root)):
            raise GraphUnreadable("the folder %s does not exist" % root)
        for path in files_below(os.path.join(source, root), SOURCE_SUFFIXES):
            if os.path.realpath(path) not in sources:
                faults.append("not compiled: %s is compiled by no target the check configures" %
                              os.path.relpath(path, source))

    # What each file is checked as: its target's sources, and every header of
    # a library's folder as part of that library; any other file that an
    # include reaches joins them below.
    work = collections.deque()
    for name, (_, files) in sorted(targets.items()):
        for path, group in files:
            work.append((name, path, group))
    for folder in sorted(folders):
        for path in files_below(folder):
            owners = owner(path)
            if len(owners) == 1 and owners <= folders[folder]:
                lib = next(iter(owners))
                work.append((lib, path, include_folders[lib]))
    # A header below a layer folder outside every library's folder would
    # escape the check.
    for layer in layers:
        root = os.path.join(source, layer)
        if not os.path.isdir(root):
            raise GraphUnreadable("the layer folder %s does not exist" % layer)
        for path in files_below(root):
            owners = owner(path)
            if len(owners) != 1:
                faults.append("no library: %s belongs to %s" % (
                    os.path.relpath(path, source),
                    "no library" if not owners else "several: " + ", ".join(sorted(owners))))

    reached = {t: reach(project_links, t) | {t} for t in project}
    uncovered = collections.OrderedDict()
    checked = set()
    while work:
        name, path, group = work.popleft()
        # A header of no library is checked as part of whoever includes it.
        queue = [path]
        while queue:
            current = queue.pop()
            if (name, current) in checked:
                continue
            checked.add((name, current))
            for quoted, inc in includes_of(current):
                found = resolve(quoted, inc, os.path.dirname(current), group, source, build)
                if not found:
                    continue
                owners = owner(found) & libraries
                if not owners:
                    queue.append(found)
                    continue
                # A file of a library's folder is that library's, whatever
                # its suffix: its own includes are checked as part of it.
                if len(owners) == 1:
                    lib = next(iter(owners))
                    if (lib, found) not in checked:
                        work.append((lib, found, include_folders[lib]))
                if owners & reached[name]:
                    continue
                key = (name, ", ".join(sorted(owners)))
                uncovered.setdefault(key, []).append(
                    "%s -> %s" % (os.path.relpath(current, source), os.path.relpath(found, source)))

    for cycle in cycles_of(project, project_links):
        faults.append("cycle: " + " -> ".join(cycle))
    for (name, lib), where in uncovered.items():
        faults.append("uncovered: %s includes %s, which it does not link (%d include%s, e.g. %s)" % (
            name, lib, len(where), "" if len(where) == 1 else "s", where[0]))
    n_cycles = sum(1 for f in faults if f.startswith("cycle:"))
    n_links = sum(len(project_links[t]) for t in libraries)
    summary = "layers: %d libraries, %d links, %d cycles, %d uncovered includes" % (
        len(libraries), n_links, n_cycles, sum(len(w) for w in uncovered.values()))
    return faults, summary


def main(argv):
    parser = argparse.ArgumentParser(description="Checks the declared link graph against the includes.")
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--generator", default="")
    parser.add_argument("-D", dest="defines", action="append", default=[], metavar="VAR=VALUE")
    parser.add_argument("--project", dest="projects", action="append", default=[], metavar="DIR",
                        help="a folder (from SOURCE_DIR) holding a CMake project of its own, checked too")
    parser.add_argument("--layer", dest="layers", action="append", default=[], metavar="DIR",
                        help="a folder (from SOURCE_DIR) every header of which must belong to a library")
    parser.add_argument("--compiled", dest="compiled", action="append", default=[], metavar="DIR",
                        help="a folder (from SOURCE_DIR) every C or C++ source of which a target must compile")
    parser.add_argument("source")
    parser.add_argument("build")
    args = parser.parse_args(argv)
    source = os.path.realpath(args.source)
    build = os.path.realpath(args.build)
    try:
        names, links, targets = set(), collections.defaultdict(set), {}
        projects = [(source, build)] + [(os.path.join(source, p), os.path.join(build, "projects", p))
                                        for p in args.projects]
        for project, folder in projects:
            if not os.path.isfile(os.path.join(project, "CMakeLists.txt")):
                raise GraphUnreadable("no CMakeLists.txt in " + project)
            reply, dot = configure(args.cmake, args.generator, args.defines, project, folder)
            some_names, some_links = read_links(dot)
            names |= some_names
            for a, bs in some_links.items():
                links[a] |= bs
            # A project that builds the checkout's own libraries (as a
            # subfolder) reports them again: one target, its sources once.
            for name, (kind, files) in read_targets(reply, project, source).items():
                known = targets.setdefault(name, (kind, []))[1]
                seen = {path for path, _ in known}
                known.extend(f for f in files if f[0] not in seen)
        faults, summary = check(source, build, names, links, targets, args.layers, args.compiled)
    except (GraphUnreadable, OSError, ValueError) as e:
        print("layer check: cannot read the graph: %s" % e)
        return 2
    for fault in faults:
        print(fault)
    print(summary)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
