#!/usr/bin/env python3
"""Finds and closes top-level windows on an X display, as a person would, for the preview test.

    preview_x11.py find TITLE [SECONDS]   prints "id width height" of the window titled TITLE,
                                           waiting up to SECONDS for it (exit 1 if it never shows)
    preview_x11.py state ID                prints the window's _NET_WM_STATE atom names
    preview_x11.py close ID                asks the window to close (WM_DELETE_WINDOW)
    preview_x11.py screen                  prints the screen's "width height"
    preview_x11.py keys ID KEY...          gives the window the focus and types the keys, as
                                           X key names joined by "+" ("alt+u", "p", "Escape")
    preview_x11.py shot ID FILE            writes what the window shows as a PNG file
    preview_x11.py orange ID               prints "count left top right bottom" of the orange
                                           pixels the window shows (the current find highlight)
"""
import ctypes
import sys
import time

xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
Display = ctypes.c_void_p
Window = ctypes.c_ulong
Atom = ctypes.c_ulong

xlib.XOpenDisplay.restype = Display
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XDefaultRootWindow.restype = Window
xlib.XDefaultRootWindow.argtypes = [Display]
xlib.XQueryTree.argtypes = [Display, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                            ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
xlib.XFetchName.argtypes = [Display, Window, ctypes.POINTER(ctypes.c_char_p)]
xlib.XInternAtom.restype = Atom
xlib.XInternAtom.argtypes = [Display, ctypes.c_char_p, ctypes.c_int]
xlib.XGetAtomName.restype = ctypes.c_char_p
xlib.XGetAtomName.argtypes = [Display, Atom]
xlib.XFree.argtypes = [ctypes.c_void_p]
xlib.XFlush.argtypes = [Display]
xlib.XGetGeometry.argtypes = [Display, Window, ctypes.POINTER(Window), ctypes.POINTER(ctypes.c_int),
                              ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_uint),
                              ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint),
                              ctypes.POINTER(ctypes.c_uint)]
xlib.XGetWindowProperty.argtypes = [Display, Window, Atom, ctypes.c_long, ctypes.c_long,
                                    ctypes.c_int, Atom, ctypes.POINTER(Atom),
                                    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                    ctypes.POINTER(ctypes.c_ulong),
                                    ctypes.POINTER(ctypes.c_void_p)]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", Display), ("window", Window), ("message_type", Atom),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


xlib.XSendEvent.argtypes = [Display, Window, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]

display = xlib.XOpenDisplay(None)
if not display:
    sys.exit("no X display")
root = xlib.XDefaultRootWindow(display)


def children(window):
    r, p = Window(), Window()
    kids = ctypes.POINTER(Window)()
    n = ctypes.c_uint()
    if not xlib.XQueryTree(display, window, ctypes.byref(r), ctypes.byref(p), ctypes.byref(kids),
                           ctypes.byref(n)):
        return []
    found = [kids[i] for i in range(n.value)]
    if kids:
        xlib.XFree(kids)
    return found


def name(window):
    text = ctypes.c_char_p()
    if xlib.XFetchName(display, window, ctypes.byref(text)) and text.value is not None:
        return text.value.decode("utf-8", "replace")
    return ""


def geometry(window):
    r = Window()
    x, y = ctypes.c_int(), ctypes.c_int()
    w, h, b, d = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
    xlib.XGetGeometry(display, window, ctypes.byref(r), ctypes.byref(x), ctypes.byref(y),
                      ctypes.byref(w), ctypes.byref(h), ctypes.byref(b), ctypes.byref(d))
    return w.value, h.value


def find(title):
    pending = [root]
    while pending:
        window = pending.pop()
        if name(window) == title:
            return window
        pending.extend(children(window))
    return None


def state(window):
    prop = xlib.XInternAtom(display, b"_NET_WM_STATE", 0)
    kind, fmt = Atom(), ctypes.c_int()
    count, after = ctypes.c_ulong(), ctypes.c_ulong()
    data = ctypes.c_void_p()
    xlib.XGetWindowProperty(display, window, prop, 0, 64, 0, 4, ctypes.byref(kind),
                            ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after),
                            ctypes.byref(data))
    names = []
    if data.value:
        atoms = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))
        names = [xlib.XGetAtomName(display, atoms[i]).decode() for i in range(count.value)]
        xlib.XFree(data)
    return names


def close(window):
    event = XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.xclient.data[1] = 0  # CurrentTime
    xlib.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    xlib.XFlush(display)


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


def grab(window):
    """The window's pixels as (width, height, rows of RGB bytes)."""
    xlib.XGetImage.restype = ctypes.POINTER(XImage)
    xlib.XGetImage.argtypes = [Display, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                               ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    width, height = geometry(window)
    image = xlib.XGetImage(display, window, 0, 0, width, height, 0xFFFFFFFF, 2)  # ZPixmap
    if not image:
        sys.exit("the window could not be read")
    img = image.contents
    if img.bits_per_pixel != 32:
        sys.exit("only 32-bit displays are read")
    data = ctypes.string_at(img.data, img.bytes_per_line * img.height)
    rows = []
    for y in range(img.height):
        line = data[y * img.bytes_per_line:y * img.bytes_per_line + 4 * img.width]
        rgb = bytearray(3 * img.width)
        rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
        rows.append(bytes(rgb))
    return img.width, img.height, rows


def shot(window, path):
    import struct
    import zlib
    width, height, rows = grab(window)

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body)))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(b"".join(b"\0" + r for r in rows), 6)))
        f.write(chunk(b"IEND", b""))


def orange(window):
    """Where the window shows the current find highlight, light orange over white paper:
    "count left top right bottom"."""
    width, height, rows = grab(window)
    count, left, top, right, bottom = 0, width, height, -1, -1
    for y, row in enumerate(rows):
        for x in range(width):
            r, g, b = row[3 * x], row[3 * x + 1], row[3 * x + 2]
            if r > 230 and 160 < g < 215 and 100 < b < 165:
                count += 1
                left, top, right, bottom = min(left, x), min(top, y), max(right, x), max(bottom, y)
    print(count, left, top, right, bottom)


def keys(window, specs):
    xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
    xtst.XTestFakeKeyEvent.argtypes = [Display, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    xlib.XStringToKeysym.restype = ctypes.c_ulong
    xlib.XStringToKeysym.argtypes = [ctypes.c_char_p]
    xlib.XKeysymToKeycode.restype = ctypes.c_ubyte
    xlib.XKeysymToKeycode.argtypes = [Display, ctypes.c_ulong]
    xlib.XSetInputFocus.argtypes = [Display, Window, ctypes.c_int, ctypes.c_ulong]
    xlib.XSetInputFocus(display, window, 2, 0)  # RevertToParent, CurrentTime
    xlib.XFlush(display)
    time.sleep(0.3)
    names = {"alt": "Alt_L", "ctrl": "Control_L", "shift": "Shift_L"}
    for spec in specs:
        codes = [xlib.XKeysymToKeycode(display, xlib.XStringToKeysym(names.get(k, k).encode()))
                 for k in spec.split("+")]
        for code in codes:
            xtst.XTestFakeKeyEvent(display, code, 1, 0)
        for code in reversed(codes):
            xtst.XTestFakeKeyEvent(display, code, 0, 0)
        xlib.XFlush(display)
        time.sleep(0.3)


command = sys.argv[1] if len(sys.argv) > 1 else ""
if command == "find":
    deadline = time.time() + (float(sys.argv[3]) if len(sys.argv) > 3 else 0)
    while True:
        window = find(sys.argv[2])
        if window:
            print(window, *geometry(window))
            break
        if time.time() >= deadline:
            sys.exit(1)
        time.sleep(0.2)
elif command == "state":
    print(" ".join(state(int(sys.argv[2]))))
elif command == "close":
    close(int(sys.argv[2]))
elif command == "screen":
    print(*geometry(root))
elif command == "keys":
    keys(int(sys.argv[2]), sys.argv[3:])
elif command == "shot":
    shot(int(sys.argv[2]), sys.argv[3])
elif command == "orange":
    orange(int(sys.argv[2]))
else:
    sys.exit(__doc__)
