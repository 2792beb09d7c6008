#!/usr/bin/python3
"""Drives the built Lumivex from outside, as a user would, in the X session
of x-session.sh --a11y: finds buttons and canvases through AT-SPI, clicks
with xdotool, types paths into the file chooser, reads the screen with
ImageMagick's import and checks logfile.txt after the program has ended.

  drive_lumivex.py LUMIVEX exit  [--left PPM] [--right PPM] [--made WxH] [--screenshot PNG]
  drive_lumivex.py LUMIVEX frame
  drive_lumivex.py LUMIVEX arguments
  drive_lumivex.py LUMIVEX killed
  drive_lumivex.py LUMIVEX quantize --quantbench QUANTBENCH [--left PPM] [--made WxH]
                   [--screenshot PNG] [--figures]

exit:  loads a picture into each view, checks both canvases pixel for pixel
       and the window's place, presses Exit; status 0 and a log of two loads.
frame: cancels a file dialog, loads one picture, closes the window through
       its frame; status 0 and a log of that one load.
arguments: starts Lumivex with GTK's own options among other arguments
       (another display, another name and class, fatal warnings); the
       window opens as without them: a load, Exit, status 0, the log.
killed: loads one picture, finds its entry in the log while Lumivex
       runs, ends it with SIGTERM; the log keeps the entry.
quantize: loads a picture into the left view, presses the four quantizer
       buttons in turn and checks after each that the right canvas shows
       the quantizer's result (uniform RGB worked out here, the others
       written by the engine's benchmark tool quantbench); then Error: the
       message box's text (error as quantbench measures it, the result's
       colour count), OK to close it, Exit; status 0 and a log of
       the load, the four quantizations and the measurement. --figures
       prints the message box's text after each quantizer (Error pressed
       after each one) for a look at the times of a big photo.
Without --left/--right, pictures of --made size (600x300) are made in the
working folder; each must be at least as large as what else shares its
row and column, or the canvas stretches it and the pixel check fails;
quantize alone accepts a stretched picture (nearest-neighbour samples).
"""
import argparse
import ctypes
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

TIMEOUT = 20.0


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def poll(probe, timeout):
    """The probe's first true value within the timeout, or None. A probe
    that walks the accessibility tree may meet a widget that has just gone
    away, or a bus too slow to answer on a loaded machine: it tries again."""
    end = time.time() + timeout
    while time.time() < end:
        try:
            value = probe()
        except GLib.GError:
            value = None
        if value:
            return value
        time.sleep(0.1)
    return None


def wait_for(what, probe, timeout=TIMEOUT):
    value = poll(probe, timeout)
    if not value:
        fail("timed out waiting for " + what)
    return value


def write_picture(path, width, height, seed):
    """A raw P6 file; returns its pixel bytes, top row first as on screen."""
    rows = bytearray()
    for row in range(height):
        y = height - 1 - row
        for x in range(width):
            rows += bytes(((x * 7 + seed) & 255, (y * 3 + seed * 5) & 255, ((x ^ y) + seed) & 255))
    with open(path, "wb") as out:
        out.write(b"P6\n%d %d\n255\n" % (width, height))
        out.write(rows)
    return bytes(rows)


def uniform_rgb(pixels):
    """The uniform RGB rule: the top 3, 3 and 2 bits of red, green, blue."""
    masks = bytes((0xE0, 0xE0, 0xC0)) * (len(pixels) // 3)
    return bytes(a & b for a, b in zip(pixels, masks))


def read_picture(path):
    """Width, height and pixel bytes of a plain P6 file with a bare header."""
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 3
    while len(fields) < 3:
        end = at
        while data[end] not in b" \t\r\n":
            end += 1
        if end > at:
            fields.append(int(data[at:end]))
        at = end + 1
    width, height = fields[0], fields[1]
    return width, height, data[at:at + width * height * 3]


# --- AT-SPI ---------------------------------------------------------------

def lumivex_app(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:  # an application that went away meanwhile
            continue
    return None


def walk(node):
    yield node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from walk(child)


def showing(node, role):
    return [n for n in walk(node)
            if n.get_role() == role and n.get_state_set().contains(Atspi.StateType.SHOWING)]


def extents(node):
    box = node.get_extents(Atspi.CoordType.SCREEN)
    return box.x, box.y, box.width, box.height


def buttons(app, title):
    """The shown buttons of that title, left to right."""
    found = [b for b in showing(app, Atspi.Role.PUSH_BUTTON) if b.get_name() == title]
    return sorted(found, key=lambda b: extents(b)[0])


def canvases(app):
    return sorted(showing(app, Atspi.Role.DRAWING_AREA), key=lambda c: extents(c)[0])


def button(app, title, nth=0):
    """The nth shown button of that title, once it is there."""
    return wait_for("button %s %d" % (title, nth),
                    lambda: buttons(app, title)[nth:nth + 1])[0]


def canvas(app, nth):
    """The nth of the window's two canvases, once both are there."""
    def both():
        found = canvases(app)
        return found if len(found) == 2 else None
    return wait_for("the canvases", both)[nth]


def frame(app):
    return wait_for("the main window's frame", lambda: showing(app, Atspi.Role.FRAME))[0]


# --- X --------------------------------------------------------------------

def xdotool(*args):
    return subprocess.run(["xdotool", *args], check=True, capture_output=True,
                          text=True).stdout.strip()


def click(node):
    x, y, w, h = wait_for("the extents of what to click", lambda: extents(node))
    target = (x + w // 2, y + h // 2)
    where = dict(line.split("=") for line in xdotool("getmouselocation", "--shell").split())
    # --sync waits for the pointer to move, which it never does when it is
    # already there.
    if (int(where["X"]), int(where["Y"])) != target:
        xdotool("mousemove", "--sync", str(target[0]), str(target[1]))
    xdotool("click", "1")


def windows_named(name):
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % name],
                            capture_output=True, text=True)
    return result.stdout.split()


def close_through_frame(window):
    """The WM_DELETE_WINDOW request a window manager's close button sends."""
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.c_void_p]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    display = xlib.XOpenDisplay(None)
    event = Event()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.xclient.data[1] = 0  # CurrentTime
    xlib.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    xlib.XFlush(display)
    xlib.XCloseDisplay(display)


def grab(x, y, w, h, target):
    subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y),
                    "+repage", "-depth", "8", target], check=True)


def shown_pixels(node, folder):
    x, y, w, h = extents(node)
    raw = os.path.join(folder, "canvas.rgb")
    grab(x, y, w, h, "rgb:" + raw)
    with open(raw, "rb") as f:
        return w, h, f.read()


# --- the user's steps ------------------------------------------------------

class Session:
    # Arguments are not used by Lumivex; give some all the same.
    def __init__(self, lumivex, folder, arguments=("ignored", "--also-ignored")):
        self.folder = folder
        self.process = subprocess.Popen([os.path.abspath(lumivex), *arguments], cwd=folder)
        self.app = wait_for("Lumivex on the accessibility bus", self.started)
        wait_for("the Load buttons", lambda: len(buttons(self.app, "Load")) == 2)
        self.window = int(wait_for("the main window", lambda: xdotool_search_class()))
        # Keys reach a modal dialog only after the main window had the focus once.
        xdotool("windowfocus", "--sync", str(self.window))

    def started(self):
        """Lumivex on the accessibility bus; a program that ended meanwhile fails."""
        if self.process.poll() is not None:
            fail("Lumivex ended at start with status %d" % self.process.returncode)
        return lumivex_app(self.process.pid)

    def open_dialog(self, nth):
        click(button(self.app, "Load", nth))
        return wait_for("the file dialog", lambda: windows_named("Selecione o arquivo "))

    def location_entry(self):
        """The file chooser's location field, once ctrl+l has opened it."""
        for chooser in showing(self.app, Atspi.Role.FILE_CHOOSER):
            for entry in showing(chooser, Atspi.Role.TEXT):
                if entry.get_state_set().contains(Atspi.StateType.EDITABLE):
                    return entry
        return None

    def dialog_button(self, role, title):
        """A shown button of that title in the open dialog of that role."""
        for dialog in showing(self.app, role):
            for found in showing(dialog, Atspi.Role.PUSH_BUTTON):
                if found.get_name() == title:
                    return found
        return None

    def press(self, role, title):
        click(wait_for("the %s button" % title, lambda: self.dialog_button(role, title)))

    def load(self, nth, path):
        self.open_dialog(nth)
        xdotool("key", "ctrl+l")
        entry = wait_for("the location field", self.location_entry)
        # On a loaded machine keys may arrive before the field takes them, or
        # the chooser's inline completion may change what was typed: read the
        # field back and type again until it holds the path exactly.
        for _ in range(5):
            xdotool("key", "ctrl+a")
            xdotool("type", "--delay", "0", path)
            time.sleep(0.5)  # let the completion settle before reading back
            if poll(lambda: Atspi.Text.get_text(entry, 0, -1) == path, 3.0):
                break
        else:
            fail("the location field holds %r, not %r" % (Atspi.Text.get_text(entry, 0, -1), path))
        # The dialog's buttons are clicked rather than keys pressed: on a
        # loaded machine the chooser was seen to drop a Return typed into a
        # field that held the right path.
        self.press(Atspi.Role.FILE_CHOOSER, "Open")
        wait_for("the file dialog to close", lambda: not windows_named("Selecione o arquivo "))
        time.sleep(0.5)

    def cancel(self, nth):
        self.open_dialog(nth)
        self.press(Atspi.Role.FILE_CHOOSER, "Cancel")
        wait_for("the file dialog to close", lambda: not windows_named("Selecione o arquivo "))

    def expect_shows(self, nth, width, height, pixels):
        """The canvas at exactly the picture's size, showing its bytes."""
        shown = canvas(self.app, nth)
        wait_for("canvas %d to show its %dx%d picture" % (nth, width, height),
                 lambda: shown_pixels(shown, self.folder) == (width, height, pixels),
                 timeout=5.0)

    def expect_shows_stretched(self, nth, width, height, pixels):
        """The canvas showing the picture at whatever size it has: each shown
        pixel is the picture's pixel under its centre, or, where the centre
        falls near a pixel edge, a neighbour (nearest-neighbour scaling)."""
        shown = canvas(self.app, nth)

        def matches():
            w, h, seen = shown_pixels(shown, self.folder)
            if (w, h) == (width, height):
                return seen == pixels
            for cy in range(h):
                ys = candidates(cy, h, height)
                for cx in range(w):
                    at = (cy * w + cx) * 3
                    got = seen[at:at + 3]
                    if not any(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3] == got
                               for y in ys for x in candidates(cx, w, width)):
                        return False
            return True

        wait_for("canvas %d to show its %dx%d picture" % (nth, width, height), matches,
                 timeout=5.0)

    def message_text(self, title):
        """The text of the open message box of that title, from its labels."""
        wait_for("the message box " + title, lambda: windows_named(title))

        def text():
            for alert in showing(self.app, Atspi.Role.ALERT):
                names = [n.get_name() for n in showing(alert, Atspi.Role.LABEL) if n.get_name()]
                if names:
                    return names[0]
            return None
        return wait_for("the message box's text", text)

    def close_message(self, title):
        self.press(Atspi.Role.ALERT, "OK")
        wait_for("the message box to close", lambda: not windows_named(title))

    def end(self):
        try:
            status = self.process.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            fail("Lumivex did not end")
        if status != 0:
            fail("Lumivex ended with status %d" % status)


def candidates(shown_at, shown_size, size):
    centre = (shown_at + 0.5) * size / shown_size
    near = {int(centre - 0.01), int(centre), int(centre + 0.01)}
    return [i for i in near if 0 <= i < size]


def xdotool_search_class():
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "Lumivex"],
                            capture_output=True, text=True)
    found = result.stdout.split()
    return found[0] if found else None


def check_log(folder, expected):
    with open(os.path.join(folder, "logfile.txt"), "rb") as f:
        log = f.read().decode()
    if log != expected:
        fail("logfile.txt holds %r, not %r" % (log, expected))


def picture(given, folder, name, size, seed):
    """The given file, or one made in the folder: path, width, height, pixels."""
    if given:
        return (os.path.abspath(given), *read_picture(given))
    path = os.path.join(folder, name)
    return (path, *size, write_picture(path, *size, seed))


def run_exit(args, folder):
    left, lw, lh, lpix = picture(args.left, folder, "left.ppm", args.made, 3)
    right, rw, rh, rpix = picture(args.right, folder, "right.ppm", args.made, 11)
    # A stale log from an earlier run is emptied at start.
    with open(os.path.join(folder, "logfile.txt"), "w") as f:
        f.write("\nold entry")

    session = Session(args.lumivex, folder)
    geometry = xdotool("getwindowgeometry", str(session.window))
    if "Position: 0,0" not in geometry:
        fail("the window is not at the top-left corner: " + geometry)
    hints = subprocess.run(["xprop", "-id", str(session.window), "WM_NORMAL_HINTS"],
                           capture_output=True, text=True).stdout
    if "program specified location: 0, 0" not in hints:
        fail("the window did not ask for the top-left corner: " + hints)
    if xdotool("getwindowname", str(session.window)) != "":
        fail("the window has a title")
    check_log(folder, "")

    session.load(0, left)
    session.expect_shows(0, lw, lh, lpix)
    session.load(1, right)
    session.expect_shows(1, rw, rh, rpix)
    session.expect_shows(0, lw, lh, lpix)
    if args.screenshot:
        grab(*extents(frame(session.app)), os.path.abspath(args.screenshot))
    click(button(session.app, "Exit", 0))
    session.end()
    check_log(folder, "\n%s\n%s" % (left, right))


def run_frame(args, folder):
    picture = os.path.join(folder, "picture.ppm")
    pixels = write_picture(picture, 600, 300, 7)
    session = Session(args.lumivex, folder)
    session.cancel(1)
    session.load(1, picture)
    session.expect_shows(1, 600, 300, pixels)
    close_through_frame(session.window)
    session.end()
    check_log(folder, "\n" + picture)


def run_arguments(args, folder):
    picture = os.path.join(folder, "picture.ppm")
    pixels = write_picture(picture, 600, 300, 9)
    elsewhere = ":98" if os.environ.get("DISPLAY") == ":99" else ":99"
    # GTK's options would end the program (no such display, fatal warnings:
    # the accessibility bridge warns) or rename its window; none may count.
    arguments = ["--display=" + elsewhere, "--name=other", "--class=Other", "--sync",
                 "--g-fatal-warnings", "--gtk-module=no-such-module", "--gdk-debug=all",
                 "--gtk-debug=all", "plain", "-x", "--", ""]
    session = Session(args.lumivex, folder, arguments)
    geometry = xdotool("getwindowgeometry", str(session.window))
    if "Position: 0,0" not in geometry:
        fail("the window is not at the top-left corner: " + geometry)
    if xdotool("getwindowname", str(session.window)) != "":
        fail("the window has a title")
    session.load(0, picture)
    session.expect_shows(0, 600, 300, pixels)
    click(button(session.app, "Exit", 0))
    session.end()
    check_log(folder, "\n" + picture)


def run_killed(args, folder):
    picture = os.path.join(folder, "picture.ppm")
    pixels = write_picture(picture, 600, 300, 13)
    session = Session(args.lumivex, folder)
    session.load(0, picture)
    session.expect_shows(0, 600, 300, pixels)
    check_log(folder, "\n" + picture)  # while Lumivex runs
    session.process.terminate()
    try:
        status = session.process.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        session.process.kill()
        fail("Lumivex did not end on SIGTERM")
    if status != -signal.SIGTERM:
        fail("Lumivex ended with status %d, not by SIGTERM" % status)
    check_log(folder, "\n" + picture)


QUANTIZERS = [("Unif RGB", "unif-rgb", "\n Uniforme RGB\n"),
              ("Unif YCbCr", "unif-ycc", "\n Uniforme YCrCb\n"),
              ("Orv RGB", "orv-rgb", "\n Orvanta RGB\n"),
              ("Orv YCbCr", "orv-ycc", "\n Orvanta YCrCb\n")]
MEASURE = re.compile(r"Error in YCrCb = (-?\d+\.\d\d),  Time = (\d+\.\d\d), Colors = (\d+) ")


def engine_result(quantbench, operation, source, folder):
    """What the engine makes of the file, written by quantbench."""
    out = os.path.join(folder, operation + ".ppm")
    subprocess.run([quantbench, operation, source, "-o", out, "-n", "1"], check=True,
                   capture_output=True)
    return read_picture(out)[2]


def run_quantize(args, folder):
    if not args.quantbench:
        fail("quantize needs --quantbench")
    source, width, height, pixels = picture(args.left, folder, "left.ppm", args.made, 5)
    expected = {}
    for _, operation, _ in QUANTIZERS:
        expected[operation] = engine_result(args.quantbench, operation, source, folder)
    if expected["unif-rgb"] != uniform_rgb(pixels):
        fail("quantbench's uniform RGB result is not the rule's")

    session = Session(args.lumivex, folder)
    session.load(0, source)
    session.expect_shows_stretched(0, width, height, pixels)
    log = "\n" + source
    for title, operation, entry in QUANTIZERS:
        click(button(session.app, title, 0))
        session.expect_shows_stretched(1, width, height, expected[operation])
        log += entry
        if args.figures:
            click(button(session.app, "Error", 0))
            text = session.message_text("Medida de Erro")
            print("%s: %s" % (title, text))
            session.close_message("Medida de Erro")
            log += text
    session.expect_shows_stretched(0, width, height, pixels)
    if args.screenshot:
        fx, fy, fw, fh = extents(frame(session.app))
        grab(fx, fy, fw, fh, os.path.abspath(args.screenshot))
        # The picture holds both views as the checks above saw them.
        raw = os.path.join(folder, "screenshot.rgb")
        subprocess.run(["convert", os.path.abspath(args.screenshot), "-depth", "8", "rgb:" + raw],
                       check=True)
        with open(raw, "rb") as f:
            shot = f.read()
        for nth in (0, 1):
            view = canvas(session.app, nth)
            cx, cy, cw, ch = extents(view)
            _, _, shown = shown_pixels(view, folder)
            part = b"".join(shot[((cy - fy + row) * fw + cx - fx) * 3:
                                 ((cy - fy + row) * fw + cx - fx + cw) * 3] for row in range(ch))
            if part != shown:
                fail("the screenshot does not hold canvas %d as shown" % nth)

    click(button(session.app, "Error", 0))
    text = session.message_text("Medida de Erro")
    measured = MEASURE.fullmatch(text)
    if not measured:
        fail("the message box says %r" % text)
    # The engine's measure of the same two pictures, with C's and Python's
    # correctly rounded two decimals alike.
    error = float(subprocess.run(
        [args.quantbench, "error", source, os.path.join(folder, "orv-ycc.ppm"), "-n", "1"],
        check=True, capture_output=True, text=True).stdout)
    if measured.group(1) != "%.2f" % error:
        fail("the message box gives an error of %s, the engine %.2f" % (measured.group(1), error))
    last = expected["orv-ycc"]
    distinct = len({last[i:i + 3] for i in range(0, len(last), 3)})
    if int(measured.group(3)) != distinct:
        fail("the message box counts %s colours, the result has %d" % (measured.group(3), distinct))
    session.close_message("Medida de Erro")
    log += text
    click(button(session.app, "Exit", 0))
    session.end()
    check_log(folder, log)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("lumivex")
    parser.add_argument("scenario", choices=["exit", "frame", "arguments", "killed", "quantize"])
    parser.add_argument("--left")
    parser.add_argument("--right")
    parser.add_argument("--made", default=(600, 300),
                        type=lambda text: tuple(int(n) for n in text.split("x")))
    parser.add_argument("--screenshot")
    parser.add_argument("--quantbench")
    parser.add_argument("--figures", action="store_true")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="lumivex-e2e.") as folder:
        {"exit": run_exit, "frame": run_frame, "arguments": run_arguments, "killed": run_killed,
         "quantize": run_quantize}[args.scenario](args, folder)
    print("ok: " + args.scenario)


if __name__ == "__main__":
    main()
