#!/usr/bin/env python3
"""Whole-program start-up, memory and play figures of the game.

Every program runs alone on a fresh Xvfb server (software OpenGL, Mesa
llvmpipe) and is watched from outside, the same way for all of them:

  * window: a top-level window of the program is mapped (viewable);
  * drawn:  that window holds a pixel that is not black (the server's root
            is black), i.e. the first frame has been presented into it;
  * first screen (the game only): the window shows the settled first
            screen, matched against a picture of it taken in a calibration
            run once everything had stopped moving.
Peak resident memory is the kernel's VmHWM of the program's process.

Measured in the same run: the game (untouched, and with the player pressing
once on the loading screen, which skips a splash when the data lists one), a bare SDL window with an OpenGL context, and the same window
drawing a few blended quads (floor_window), alone and with an OpenAL context:
what the driver costs as soon as a program draws. Levels are played
through the test driver (play_levels) for the memory while a 15 x 15 level
is played and for a minute of a 20 x 20 level.

At rest and in real time, in rounds alternated with the bare window
presenting at 60 fps: the processor time per wall second of the whole
process (every thread) while the game sits on its title and inside a 20 x 20
level without input, and per presented frame while the level's rows are
dragged across; the bare window's in the same round beside them. Frames are
counted where they are presented (present_probe).

  startup.py --build <folder with nonogram, bare_window, floor_window, play_levels> [--runs N]
             [--rest-runs N] [--rest-seconds S] [--rest-only]
"""
import argparse
import ctypes
import ctypes.util
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
WIDTH, HEIGHT = 1024, 768

# ---- a little Xlib through ctypes -------------------------------------------

xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
Window = ctypes.c_ulong


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", Window), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
xlib.XDefaultRootWindow.restype = Window
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                            ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
xlib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XWindowAttributes)]
xlib.XGetImage.restype = ctypes.POINTER(XImage)
xlib.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                           ctypes.c_ulong, ctypes.c_int]
xlib.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
xlib.XFree.argtypes = [ctypes.c_void_p]
xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xlib.XFlush.argtypes = [ctypes.c_void_p]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

# A window can go away between the query and the read: such errors are
# expected here and must not end the script (Xlib's default handler exits).
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
xlib.XSetErrorHandler(ERROR_HANDLER)

IS_VIEWABLE, Z_PIXMAP, ALL_PLANES = 2, 2, 0xFFFFFFFFFFFFFFFF


class Display:
    def __init__(self, name):
        self.handle = xlib.XOpenDisplay(name.encode())
        if not self.handle:
            raise RuntimeError("cannot open display " + name)
        self.root = xlib.XDefaultRootWindow(self.handle)

    def close(self):
        xlib.XCloseDisplay(self.handle)

    def viewable_top_level(self):
        """The largest viewable child of the root, as (window, width, height), or None."""
        root_ret, parent_ret = Window(), Window()
        children = ctypes.POINTER(Window)()
        count = ctypes.c_uint()
        if not xlib.XQueryTree(self.handle, self.root, ctypes.byref(root_ret), ctypes.byref(parent_ret),
                               ctypes.byref(children), ctypes.byref(count)):
            return None
        best = None
        for i in range(count.value):
            attrs = XWindowAttributes()
            if not xlib.XGetWindowAttributes(self.handle, children[i], ctypes.byref(attrs)):
                continue
            if attrs.map_state == IS_VIEWABLE and attrs.width >= 32 and attrs.height >= 32:
                if best is None or attrs.width * attrs.height > best[1] * best[2]:
                    best = (children[i], attrs.width, attrs.height)
        if children:
            xlib.XFree(children)
        return best

    def pixels(self, window, width, height):
        """The window's pixels (ZPixmap bytes), or None when it cannot be read."""
        image = xlib.XGetImage(self.handle, window, 0, 0, width, height, ALL_PLANES, Z_PIXMAP)
        if not image:
            return None
        data = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * image.contents.height)
        xlib.XDestroyImage(image)
        return data

    def click(self, x, y):
        xtst.XTestFakeMotionEvent(self.handle, 0, x, y, 0)
        xtst.XTestFakeButtonEvent(self.handle, 1, 1, 0)
        xtst.XTestFakeButtonEvent(self.handle, 1, 0, 0)
        xlib.XFlush(self.handle)


def sample(data):
    return data[::397]


def difference(a, b):
    """Share of sampled bytes that differ clearly between two pictures."""
    if a is None or b is None or len(a) != len(b):
        return 1.0
    differing = sum(1 for p, q in zip(a, b) if abs(p - q) > 24)
    return differing / max(1, len(a))


# ---- servers and programs ---------------------------------------------------

class Xvfb:
    def __enter__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % (WIDTH, HEIGHT), "-br", "-nolisten",
             "tcp", "+extension", "GLX"], pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read)
        self.name = ":" + number.decode().strip()
        self.display = Display(self.name)
        return self

    def __exit__(self, *exc):
        self.display.close()
        self.process.terminate()
        self.process.wait()


def peak_kb(pid):
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def memory_map(pid):
    """Where the resident memory lies, from /proc/PID/smaps: (kB of libLLVM
    resident, kB of anonymous memory, kB resident in all), or None."""
    llvm = anonymous = resident = 0
    in_llvm = False
    try:
        with open("/proc/%d/smaps" % pid) as smaps:
            for line in smaps:
                field = line.split()
                if not field:
                    continue
                if not field[0].endswith(":"):
                    # A mapping's header: address range, ..., perhaps a path.
                    in_llvm = "libLLVM" in line
                elif field[0] == "Rss:":
                    resident += int(field[1])
                    if in_llvm:
                        llvm += int(field[1])
                elif field[0] == "Anonymous:":
                    anonymous += int(field[1])
    except (OSError, ValueError):
        return None
    return llvm, anonymous, resident


def cpu_seconds(pid):
    """User and system time of every thread of the process so far, or None."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, ValueError, IndexError):
        return None


def presented_count(note):
    try:
        with open(note) as presented:
            return int(presented.read().split()[1])
    except (OSError, ValueError, IndexError):
        return None


def environment(display, scratch):
    env = dict(os.environ)
    # Every run starts as a player's first start: no profile yet.
    env.update(DISPLAY=display, XDG_DATA_HOME=tempfile.mkdtemp(prefix="user-", dir=scratch), ALSOFT_DRIVERS="null",
               LIBGL_ALWAYS_SOFTWARE="1", GALLIUM_DRIVER="llvmpipe", SDL_NO_SIGNAL_HANDLERS="1")
    env.pop("VANTOR_HEADLESS", None)
    # The game runs llvmpipe on one rasterising thread unless told otherwise;
    # the bare window and the floor are measured the same way, or they would
    # carry threads the game does not.
    env.setdefault("LP_NUM_THREADS", "1")
    return env


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def watch(command, cwd, scratch, reference=None, skip_splash=False, settle=None, timeout=15.0, probe=None):
    """Starts the command on a fresh server and times its window.

    Answers a dict with the seconds from the start to the window being
    mapped, to it being drawn, and (with a reference picture) to the first
    screen matching it, with the peak memory then; with settle, the picture
    after that many seconds instead. With probe (the present_probe library)
    also the moment the first frame was presented through SDL."""
    result = {}
    with Xvfb() as server:
        d = server.display
        env = environment(server.name, scratch)
        if probe:
            note = os.path.join(env["XDG_DATA_HOME"], "presented")
            env.update(LD_PRELOAD=probe, VANTOR_PRESENT_PROBE=note)
        start = time.monotonic()
        process = subprocess.Popen(command, cwd=cwd, env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        clicked = False
        try:
            while time.monotonic() - start < timeout and process.poll() is None:
                top = d.viewable_top_level()
                now = time.monotonic() - start
                if top and "window" not in result:
                    result["window"] = now
                if top and "drawn" not in result:
                    data = d.pixels(*top)
                    if data and data.strip(b"\0"):
                        result["drawn"] = time.monotonic() - start
                        result["drawn_kb"] = peak_kb(process.pid)
                        result["drawn_picture"] = sample(data)
                if "drawn" in result and skip_splash and not clicked:
                    d.click(100, 100)
                    clicked = True
                if "drawn" in result and reference is None and settle is None:
                    break
                if "drawn" in result and reference is not None and top:
                    seen = time.monotonic() - start
                    if difference(sample(d.pixels(*top) or b""), reference) < 0.02:
                        result["first_screen"] = seen
                        result["first_screen_kb"] = peak_kb(process.pid)
                        break
                if settle is not None and now >= settle and top:
                    first = sample(d.pixels(*top) or b"")
                    time.sleep(0.5)
                    full = d.pixels(*top) or b""
                    second = sample(full)
                    result["picture"] = second
                    result["full"] = (full, top[1], top[2])
                    result["settled_difference"] = difference(first, second)
                    result["settled_kb"] = peak_kb(process.pid)
                    break
                time.sleep(0.002)
        finally:
            # Right after the last sample of the peak, so no timing waits on it.
            if process.poll() is None:
                result["smaps"] = memory_map(process.pid)
            if process.poll() is not None:
                result["exit"] = process.returncode
                result["stderr"] = process.stderr.read().decode(errors="replace")[-2000:]
            stop(process)
    if probe:
        try:
            with open(note) as presented:
                first, count, last = presented.read().split()[:3]
            result["presented"] = float(first) - start
            if "first_screen" in result and int(count) > 1:
                # Frames per second while the game loads and hands over.
                result["loading_fps"] = (int(count) - 1) / max(1e-6, float(last) - float(first))
        except (OSError, ValueError):
            pass
    return result


def rest_reference(command, scratch, probe, seconds, warm=2.0):
    """A reference window's processor time per wall second and per presented
    frame over the seconds, after warm seconds, measured from outside."""
    with Xvfb() as server:
        env = environment(server.name, scratch)
        note = os.path.join(env["XDG_DATA_HOME"], "presented")
        env.update(LD_PRELOAD=probe, VANTOR_PRESENT_PROBE=note)
        process = subprocess.Popen(command + [str(seconds + warm + 5)], cwd=scratch, env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(warm)
            cpu0, frames0, wall0 = cpu_seconds(process.pid), presented_count(note), time.monotonic()
            time.sleep(seconds)
            cpu1, frames1, wall1 = cpu_seconds(process.pid), presented_count(note), time.monotonic()
        finally:
            stop(process)
    if None in (cpu0, cpu1, frames0, frames1) or frames1 <= frames0:
        return {}
    return {"cores": (cpu1 - cpu0) / (wall1 - wall0), "cpu_ms_per_present": 1000 * (cpu1 - cpu0) / (frames1 - frames0),
            "presents_per_s": (frames1 - frames0) / (wall1 - wall0)}


def play(build, scratch, level, frames, probe=None):
    """play_levels' figures; frames is the frames of play, or with probe the
    seconds of each real-time phase."""
    with Xvfb() as server:
        env = environment(server.name, scratch)
        command = [os.path.join(build, "play_levels"), level, str(frames)]
        if probe:
            env.update(LD_PRELOAD=probe)
            command.insert(1, "--real-time")
        out = subprocess.run(command, cwd=scratch, env=env, capture_output=True, text=True, timeout=900)
    for line in out.stdout.splitlines():
        if line.startswith("{"):
            return json.loads(line)
    raise RuntimeError("play_levels %s failed (%d): %s" % (level, out.returncode, out.stderr[-2000:]))


# ---- report -----------------------------------------------------------------

def figures(name, values, unit="s", scale=1.0):
    values = [v * scale for v in values if v is not None]
    if not values:
        print("  %-50s no value" % name)
        return None
    median = statistics.median(values)
    print("  %-50s median %8.3f %s   min %8.3f   max %8.3f   (%d runs)" % (name, median, unit, min(values),
                                                                          max(values), len(values)))
    return median


def write_ppm(path, data, width, height):
    """The window's 32-bit pixels (blue, green, red, pad) as a binary PPM."""
    rgb = bytearray(width * height * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = data[2::4][:width * height], data[1::4][:width * height], data[0::4][:width * height]
    with open(path, "wb") as out:
        out.write(b"P6 %d %d 255\n" % (width, height))
        out.write(bytes(rgb))


def verdict(ok):
    return "met" if ok else "NOT met"


def real_time(build, scratch, args, bare_window, probe):
    """The real-time rounds: the bare window, then the game through
    play_levels --real-time; answers the medians by name."""
    bare_runs, game_runs = [], []
    for _ in range(args.rest_runs):
        bare_runs.append(rest_reference([bare_window], scratch, probe, args.rest_seconds))
        game_runs.append(play(build, scratch, args.level20, args.rest_seconds, probe=probe))
    print("\nAt rest and dragging, in real time (every thread of the process, %.0f s each, %d rounds):"
          % (args.rest_seconds, args.rest_runs))
    medians = {}
    for label, key, runs, field in (
            ("bare SDL window at 60 fps: cores", "bare_cores", bare_runs, "cores"),
            ("bare SDL window: presented frames per second", None, bare_runs, "presents_per_s"),
            ("bare SDL window: ms per presented frame", "bare_ms", bare_runs, "cpu_ms_per_present"),
            ("game on the title: cores", "title_cores", game_runs, "title_cores"),
            ("game on the title: presented frames per second", None, game_runs, "title_presents_per_s"),
            ("game in a 20x20 level: cores", "level_cores", game_runs, "level_cores"),
            ("game in a 20x20 level: presented frames per second", None, game_runs, "level_presents_per_s"),
            ("game dragging on the board: cores", None, game_runs, "drag_cores"),
            ("game dragging: presented frames per second", None, game_runs, "drag_presents_per_s"),
            ("game dragging: ms per presented frame", "drag_ms", game_runs, "drag_cpu_ms_per_present")):
        unit = "ms" if field.endswith("present") else ("fps" if "per_s" in field else "cores")
        value = figures(label, [r.get(field) for r in runs if r.get(field, -1) >= 0], unit)
        if key:
            medians[key] = value
    return medians


def rest_verdicts(rest):
    bare = rest.get("bare_cores")
    for label, key in (("on the title", "title_cores"), ("in a 20x20 level", "level_cores")):
        value = rest.get(key)
        if value is None or not bare:
            continue
        print("  at rest %s no more than the bare window at 60 fps: %.3f cores, %.2fx: %s"
              % (label, value, value / bare, verdict(value <= bare)))
        print("  at rest %s at most 0.02 cores: %.3f: %s" % (label, value, verdict(value <= 0.02)))
    if rest.get("drag_ms") is not None and rest.get("bare_ms"):
        ratio = rest["drag_ms"] / rest["bare_ms"]
        print("  dragging no more than 3x the bare window per presented frame: %.2f ms vs %.2f ms, %.2fx: %s"
              % (rest["drag_ms"], rest["bare_ms"], ratio, verdict(ratio <= 3)))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--level15", default="pack03/01.xml")
    parser.add_argument("--level20", default="pack04/01.xml")
    parser.add_argument("--play-frames", type=int, default=3600)
    parser.add_argument("--settle", type=float, default=30.0,
                        help="seconds after which the game is surely on its settled first screen")
    parser.add_argument("--picture", help="write the first screen's picture the runs are matched against (PPM)")
    parser.add_argument("--rest-runs", type=int, default=3, help="rounds of the real-time figures")
    parser.add_argument("--rest-seconds", type=float, default=20.0,
                        help="seconds of each real-time phase (title, level at rest, drag)")
    parser.add_argument("--rest-only", action="store_true", help="only the real-time figures")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    game = next((p for p in (os.path.join(build, "vantor", "nonogram"), os.path.join(build, "nonogram"))
                 if os.access(p, os.X_OK)), os.path.join(build, "nonogram"))
    bare_window = os.path.join(build, "bare_window")
    floor_window = os.path.join(build, "floor_window")
    probe = os.path.join(build, "present_probe.so")
    for needed in (game, bare_window, floor_window, os.path.join(build, "play_levels")):
        if not os.access(needed, os.X_OK):
            sys.exit("missing %s (scripts/bench startup builds it)" % needed)

    print("load:", open("/proc/loadavg").read().split()[:3], "processors:", os.cpu_count())
    scratch = tempfile.mkdtemp(prefix="vantor-startup-")
    try:
        # The game reads ./Resources: a copy, so nothing reaches the sources.
        shutil.copytree(os.path.join(ROOT, "Resources"), os.path.join(scratch, "Resources"))

        rest = real_time(build, scratch, args, bare_window, probe)
        if args.rest_only:
            print("\nTargets:")
            rest_verdicts(rest)
            return

        calibration = watch([game], scratch, scratch, settle=args.settle, timeout=args.settle + 10)
        if "picture" not in calibration:
            sys.exit("the game showed no window: %s" % calibration.get("stderr", ""))
        reference = calibration["picture"]
        if difference(reference, calibration["drawn_picture"]) < 0.02:
            sys.exit("the game still shows its first frame after %.0f s: no first screen to time (--settle)"
                     % args.settle)
        if args.picture:
            write_ppm(args.picture, *calibration["full"])
        print("first screen picture taken after %.0f s (it moves by %.1f%% in 0.5 s)"
              % (args.settle, 100 * calibration["settled_difference"]))

        game_runs, skip_runs, bare_runs, floor_runs, sound_runs = [], [], [], [], []
        for _ in range(args.runs):
            # Interleaved so that a change of the machine's load hits all alike.
            game_runs.append(watch([game], scratch, scratch, reference=reference, probe=probe,
                                   timeout=args.settle + 10))
            skip_runs.append(watch([game], scratch, scratch, reference=reference, skip_splash=True,
                                   timeout=args.settle + 10))
            bare_runs.append(watch([bare_window, "10"], scratch, scratch, settle=3.0, probe=probe))
            floor_runs.append(watch([floor_window, "10"], scratch, scratch, settle=3.0, probe=probe))
            sound_runs.append(watch([floor_window, "10", "sound"], scratch, scratch, settle=3.0, probe=probe))

        print("\nStart-up, wall time from the process start (Xvfb, llvmpipe):")
        figures("bare SDL window: window mapped", [r.get("window") for r in bare_runs])
        bare_frame = figures("bare SDL window: first presented frame", [r.get("presented") for r in bare_runs])
        figures("game: window mapped", [r.get("window") for r in game_runs])
        first_frame = figures("game: first presented frame", [r.get("presented") for r in game_runs])
        figures("game: window drawn (first frame not black)", [r.get("drawn") for r in game_runs])
        first_screen = figures("game: first screen shown (untouched)", [r.get("first_screen") for r in game_runs])
        first_skip = figures("game: first screen shown (a press while loading)",
                             [r.get("first_screen") for r in skip_runs])
        figures("game: frames per second until the first screen", [r.get("loading_fps") for r in game_runs], "fps")

        print("\nPeak resident memory:")
        bare = figures("bare SDL window + OpenGL context", [r.get("settled_kb") for r in bare_runs], "MB", 1 / 1024)
        at_first = figures("game at the first screen", [r.get("first_screen_kb") for r in game_runs], "MB", 1 / 1024)
        figures("floor: textured quads", [r.get("settled_kb") for r in floor_runs], "MB", 1 / 1024)
        floor = figures("floor: textured quads + OpenAL context", [r.get("settled_kb") for r in sound_runs],
                        "MB", 1 / 1024)
        print("  where it lies (first run, /proc/PID/smaps at the peak sample):")
        for label, runs in (("bare SDL window", bare_runs), ("drawing floor", floor_runs),
                            ("drawing floor + OpenAL", sound_runs), ("game at the first screen", game_runs)):
            where = runs[0].get("smaps") if runs else None
            if where:
                print("    %-26s libLLVM %6.1f MB   anonymous %6.1f MB   of %6.1f MB resident"
                      % (label, where[0] / 1024, where[1] / 1024, where[2] / 1024))
            else:
                print("    %-26s no sample" % label)

        print("\nLevels played through the test driver (frames run back to back):")
        played15 = play(build, scratch, args.level15, 600)
        played20 = play(build, scratch, args.level20, args.play_frames)
        for p in (played15, played20):
            print("  %-16s won %-5s  first screen %6.1f MB  played %6.1f MB  %d frames in %.1f s: %.0f fps, "
                  "main thread %.2f ms per frame" % (p["level"], p["won"], p["first_screen_hwm_kb"] / 1024,
                                                      p["played_hwm_kb"] / 1024, p["frames"], p["wall_s"], p["fps"],
                                                      p["cpu_ms_per_frame"]))

        print("\nTargets:")

        if first_frame is not None and bare_frame is not None:
            # The bare window does nothing before its first frame: what the
            # game adds before its own is the engine's creation.
            print("  first frame within 0.1 s of the bare window's: %.3f s vs %.3f s: %s"
                  % (first_frame, bare_frame, verdict(first_frame <= bare_frame + 0.1)))
        for label, value in (("untouched", first_screen), ("a press while loading", first_skip)):
            if value is not None:
                print("  first screen under 1 s (%s): %.3f s: %s" % (label, value, verdict(value < 1.0)))
        game_peaks = [(label, kb) for label, kb in (("first screen", at_first * 1024 if at_first else None),
                                                    ("15x15 played", played15["played_hwm_kb"]),
                                                    ("20x20 minute", played20["played_hwm_kb"])) if kb]
        if bare is not None:
            for label, kb in game_peaks:
                above = kb / 1024 - bare
                print("  memory at %s no more than 25 MB above the bare window: +%.1f MB: %s"
                      % (label, above, verdict(above <= 25)))
        if floor is not None:
            for label, kb in game_peaks:
                print("  game above the drawing floor (textured quads + OpenAL context) at %s: %+.1f MB"
                      % (label, kb / 1024 - floor))
        print("  20x20 minute at least 60 fps: %.0f: %s" % (played20["fps"], verdict(played20["fps"] >= 60)))
        print("  20x20 minute under 4 ms main thread per frame: %.2f ms: %s"
              % (played20["cpu_ms_per_frame"], verdict(played20["cpu_ms_per_frame"] < 4)))
        rest_verdicts(rest)
        print("load:", open("/proc/loadavg").read().split()[:3])
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
