"""Drives the real planner in a real X window: an Xvfb display of its own, the
program with a home, settings, class registry and program folder of its own,
real key and mouse events through xdotool, and screenshots read pixel by pixel.

Python's standard library only; the outside tools are Xvfb, xdotool and
ImageMagick (import, convert).
"""
import csv
import os
import re
import select
import shutil
import subprocess
import tempfile
import time

# The client area, in pixels; the menu bar lies above it.
CLIENT_WIDTH, CLIENT_HEIGHT = 489, 616
BUTTON_WIDTH, BUTTON_HEIGHT = 40, 53

# Controls of the right-hand panel and the status line: (left, top, width, height)
# in client pixels.
SET_LEVEL = (344, 56, 65, 17)
SET_XP = (408, 56, 65, 17)
LEVEL_PLUS = [(397, 8, 26, 14), (422, 8, 26, 14), (447, 8, 26, 14)]
SKILL_PM = [(344, 152, 25, 17), (368, 152, 25, 17), (392, 152, 26, 17), (417, 152, 57, 17),
            (344, 170, 25, 17), (368, 170, 25, 17), (392, 170, 26, 17), (417, 170, 57, 17)]
TRAIN = (344, 188, 65, 17)
UNTRAIN = (408, 188, 66, 17)
STATUS = (8, 578, 321, 38)
# Where the pointer rests between clicks, so that no hover look is photographed.
REST = (420, 600)

# The ten trees: tree code, how it is reached, and its ranges of "Skills"
# record positions by race (Tumerok for any other race), then the shared block.
TREES = [
    # code, name, key, Human, Lugian, Tumerok, shared
    (4, "Melee Base", "F1", (95, 113), (230, 249), (405, 423), (4, 6)),
    (5, "Melee Spec1", "F2", (29, 44), (164, 180), (328, 343), None),
    (6, "Melee Spec2", "F3", (45, 60), (196, 211), (438, 453), None),
    (7, "Missile Base", "F4", (114, 131), (250, 266), (424, 437), (7, 9)),
    (8, "Missile Spec1", "F5", (14, 28), (267, 281), (313, 327), None),
    (9, "Missile Spec2", "F6", (132, 146), (298, 312), (359, 373), None),
    (1, "Magic Base", "F7", (77, 94), (212, 229), (387, 404), (1, 3)),
    (2, "Magic Spec1", "F8", (61, 76), (181, 195), (374, 386), None),
    (3, "Magic Spec2", "F9", (147, 163), (282, 297), (344, 358), None),
    (10, "Special", None, (10, 13), (10, 13), (10, 13), None),
]


class Failure(Exception):
    pass


def run(args, env=None, timeout=30, check=True, input=None):
    try:
        done = subprocess.run(args, env=env, input=input, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Failure(f"{args[0]} did not finish within {timeout} s: {' '.join(map(str, args))}")
    if check and done.returncode != 0:
        raise Failure(f"{' '.join(map(str, args))} failed ({done.returncode}): {done.stderr.decode(errors='replace')}")
    return done


# ---------------------------------------------------------------------------------------------------------------
# Pictures


class Image:
    """An RGB picture held as bytes."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    @staticmethod
    def parse_ppm(blob):
        """Every binary PPM image of a stream, in order."""
        images, at = [], 0
        while at < len(blob):
            fields = []
            while len(fields) < 4:
                while blob[at:at + 1].isspace():
                    at += 1
                if blob[at:at + 1] == b"#":
                    at = blob.index(b"\n", at) + 1
                    continue
                end = at
                while end < len(blob) and not blob[end:end + 1].isspace():
                    end += 1
                fields.append(blob[at:end])
                at = end
            at += 1   # the one white space after the maximum value
            if fields[0] != b"P6" or fields[3] != b"255":
                raise Failure(f"not an 8-bit binary PPM image: {fields}")
            width, height = int(fields[1]), int(fields[2])
            size = width * height * 3
            images.append(Image(width, height, blob[at:at + size]))
            at += size
        return images

    def px(self, x, y):
        i = (y * self.width + x) * 3
        return self.data[i], self.data[i + 1], self.data[i + 2]

    def row(self, y, x, w):
        """The bytes of w pixels of row y from x on."""
        i = (y * self.width + x) * 3
        return self.data[i:i + w * 3]

    def crop(self, x, y, w, h):
        rows = [self.data[((y + r) * self.width + x) * 3:((y + r) * self.width + x + w) * 3] for r in range(h)]
        return Image(w, h, b"".join(rows))

    def pixels(self, rect):
        x0, y0, w, h = rect
        for y in range(max(0, y0), min(self.height, y0 + h)):
            for x in range(max(0, x0), min(self.width, x0 + w)):
                yield x, y, self.px(x, y)

    def count(self, rect, predicate):
        return sum(1 for _, _, p in self.pixels(rect) if predicate(p))

    def mean_difference(self, other):
        """Mean absolute difference per channel, 0 to 255."""
        if (self.width, self.height) != (other.width, other.height):
            raise Failure("pictures of different sizes compared")
        return sum(abs(a - b) for a, b in zip(self.data, other.data)) / max(1, len(self.data))

    def ppm(self):
        return b"P6\n%d %d\n255\n" % (self.width, self.height) + self.data

    def save(self, path):
        run(["convert", "ppm:-", path], input=self.ppm())


def is_red(p):
    return p[0] > 170 and p[1] < 110 and p[2] < 110


def is_blue(p):
    return p[2] > 150 and p[2] - max(p[0], p[1]) > 100


def is_black(p):
    return max(p) < 50


def is_cyan(p):
    return p[0] < 60 and abs(p[1] - 192) < 40 and abs(p[2] - 192) < 40


def is_dark(p):
    return max(p) < 90


def load_pictures(picture_dir):
    """The skill pictures by record position, decoded by ImageMagick in one run."""
    names = [os.path.join(picture_dir, "%03d.jpg" % i) for i in range(1, 454)]
    blob = run(["convert", *names, "-depth", "8", "ppm:-"], timeout=60).stdout
    images = Image.parse_ppm(blob)
    if len(images) != 453:
        raise Failure(f"{len(images)} pictures decoded from {picture_dir}, not 453")
    return {i + 1: image for i, image in enumerate(images)}


# ---------------------------------------------------------------------------------------------------------------
# The skills table and the layout of a tree


class Skill:
    def __init__(self, position, row):
        self.position = position
        self.slot = int(row[1])
        self.name = row[2]
        self.min_level, self.credits = int(row[5]), int(row[6])
        self.req1, self.req2 = int(row[7]), int(row[8])
        self.xptree = int(row[9])

    @property
    def left(self):
        return (self.slot % 6) * 56 + 8

    @property
    def top(self):
        return (self.slot // 6) * 72 + 8

    @property
    def rect(self):
        return (self.left, self.top, BUTTON_WIDTH, BUTTON_HEIGHT)


def read_skills(path):
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))[1:]
    return [Skill(i, row) for i, row in enumerate(rows)]


def read_xp_table(path):
    """Column name -> list of cumulative XP by level, level 1 first (0)."""
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    header = [h.split(":")[0] for h in rows[0]]
    table = {name: [0] for name in header[1:]}
    for row in rows[1:]:
        for name, value in zip(header[1:], row[1:]):
            table[name].append(int(value))
    return table


def tree_records(race, tree):
    code, name, key, human, lugian, tumerok, shared = tree
    block = human if race == "Human" else lugian if race == "Lugian" else tumerok
    ranges = [block] + ([shared] if shared else [])
    return [p for first, last in ranges for p in range(first, last + 1)]


def layout(skills, records):
    """The buttons of a tree in layout order, and the lines that the layout
    draws: from a prerequisite laid out before to the skill's button."""
    buttons = [skills[p] for p in records]
    lines = []
    for i, skill in enumerate(buttons):
        earlier = {b.position: b for b in buttons[:i + 1]}
        for req in (skill.req1, skill.req2):
            if req and req in earlier:
                lines.append((earlier[req], skill))
    return buttons, lines


# ---------------------------------------------------------------------------------------------------------------
# What a screenshot must show


def picture_mismatch(shot, skill, pictures):
    """None when the button of the skill shows the skill's picture."""
    expected = pictures[skill.position]
    x = skill.left + (BUTTON_WIDTH - expected.width) // 2
    y = skill.top + (BUTTON_HEIGHT - expected.height) // 2
    difference = shot.crop(x, y, expected.width, expected.height).mean_difference(expected)
    if difference > 6:
        return f"the button at slot {skill.slot} does not show the picture of {skill.name} " \
               f"(record {skill.position}; mean difference {difference:.1f})"
    return None


def slot_is_empty(shot, left, top, background):
    """No button there: only the background and black lines."""
    bare = bytes(background) * BUTTON_WIDTH
    other = 0
    for y in range(top, top + BUTTON_HEIGHT):
        row = shot.row(y, left, BUTTON_WIDTH)
        if row == bare:
            continue
        for i in range(0, len(row), 3):
            p = row[i:i + 3]
            if not is_black(p) and max(abs(a - b) for a, b in zip(p, background)) > 12:
                other += 1
    return other < 0.03 * BUTTON_WIDTH * BUTTON_HEIGHT


def segment(start, end):
    """A prerequisite line: from the middle of the top edge of the prerequisite's
    button to the middle of the bottom edge of the dependent's."""
    return start.left + 20, start.top, end.left + 20, end.top + BUTTON_HEIGHT


def line_mismatch(shot, start, end, covered):
    """None when the black line of segment() shows wherever no button or mark covers it."""
    x1, y1, x2, y2 = segment(start, end)
    steps = max(abs(x2 - x1), abs(y2 - y1))
    seen = missing = 0
    for k in range(1, steps):
        x = round(x1 + (x2 - x1) * k / steps)
        y = round(y1 + (y2 - y1) * k / steps)
        if any(rx - 2 <= x < rx + rw + 2 and ry - 2 <= y < ry + rh + 2 for rx, ry, rw, rh in covered):
            continue
        seen += 1
        if not any(is_black(shot.px(x + dx, y + dy)) for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
            missing += 1
    if missing > 0:
        return f"the line from {start.name} to {end.name} is missing at {missing} of {seen} visible points"
    return None


def near_segment(x, y, seg, reach=1.5):
    x1, y1, x2, y2 = seg
    dx, dy = x2 - x1, y2 - y1
    length = dx * dx + dy * dy
    t = 0 if length == 0 else max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / length))
    return (x - x1 - t * dx) ** 2 + (y - y1 - t * dy) ** 2 <= reach * reach


def stray_line_points(shot, buttons, lines):
    """Black points of the tree area that lie on no expected line: every line
    spans at least the 19 rows between two rows of buttons, so every third row
    is looked at."""
    segments = [segment(a, b) for a, b in lines]
    stray = []
    for y in range(0, 576, 3):
        # The stretches of the row between the buttons.
        cuts = sorted((b.left, b.left + BUTTON_WIDTH) for b in buttons if b.top <= y < b.top + BUTTON_HEIGHT)
        x, stretches = 0, []
        for start, end in cuts:
            stretches.append((x, start))
            x = max(x, end)
        stretches.append((x, 334))
        for start, end in stretches:
            if end <= start:
                continue
            row = shot.row(y, start, end - start)
            if min(row) >= 50:   # nothing black here
                continue
            for i in range(0, len(row), 3):
                if is_black(row[i:i + 3]) and not any(near_segment(start + i // 3, y, seg) for seg in segments):
                    stray.append((start + i // 3, y))
    return stray


def mark_rect(skill, special=False):
    if special:
        return (skill.left - 15, skill.top + 49, 60, 15)
    return (skill.left, skill.top + 52, BUTTON_WIDTH, 15)


def has_mark(shot, skill, special=False):
    return shot.count(mark_rect(skill, special), is_blue) >= 6


def tree_mismatch(shot, buttons, lines, pictures, background, marks=(), special=False):
    """None when the tree area shows exactly these buttons with their pictures,
    the lines between them, and level marks under the skills in marks only."""
    occupied = {(b.left, b.top) for b in buttons}
    for b in buttons:
        problem = picture_mismatch(shot, b, pictures)
        if problem:
            return problem
    for slot in range(48):
        left, top = (slot % 6) * 56 + 8, (slot // 6) * 72 + 8
        if (left, top) not in occupied and not slot_is_empty(shot, left, top, background):
            return f"slot {slot} shows something though no skill of the tree has it"
    # Buttons lie over the lines, and so do the marks printed after them.
    covered = [b.rect for b in buttons] + [mark_rect(m, special) for m in marks]
    for start, end in lines:
        problem = line_mismatch(shot, start, end, covered)
        if problem:
            return problem
    stray = stray_line_points(shot, buttons, lines)
    if len(stray) > 2:
        return f"lines run where the tree has no prerequisite, e.g. through {stray[:3]}"
    wanted = {m.position for m in marks}
    for b in buttons:
        if has_mark(shot, b, special) != (b.position in wanted):
            return f"{b.name} {'lacks' if b.position in wanted else 'has'} a level mark"
    return None


def tree_is_empty(shot, background):
    for slot in range(48):
        if not slot_is_empty(shot, (slot % 6) * 56 + 8, (slot // 6) * 72 + 8, background):
            return f"slot {slot} is not empty"
    return None


def status_lines(shot):
    """The text lines of red text on the status line: a list of (first, last) pixel rows."""
    x, y, w, h = STATUS
    rows = [any(is_red(shot.px(c, r)) for c in range(x, x + w)) for r in range(y, y + h)]
    bands, start = [], None
    for i, red in enumerate(rows + [False]):
        if red and start is None:
            start = i
        elif not red and start is not None:
            if i - start >= 3:
                bands.append((y + start, y + i - 1))
            start = None
    return bands


def status_signature(shot):
    x, y, w, h = STATUS
    return bytes(1 if is_red(p) else 0 for _, _, p in shot.pixels((x, y, w, h)))


def is_enabled(shot, rect):
    """An enabled push button writes its caption in black; a disabled one in grey."""
    x, y, w, h = rect
    return shot.count((x + 2, y + 2, w - 4, h - 4), is_dark) >= 4


def is_red_button(shot, rect):
    """A raise button on red: the style shades the face, lighter towards the top."""
    x, y, w, h = rect
    inner = (x + 2, y + 2, w - 4, h - 4)
    reddish = lambda p: p[0] > 200 and p[0] - p[1] > 70 and p[0] - p[2] > 70
    return shot.count(inner, reddish) > 0.4 * (w - 4) * (h - 4)


def is_framed(shot, skill):
    """The selection frame stands around the button, 3 pixels out."""
    left, top = skill.left, skill.top
    points = [(left - 2, top + 26), (left + 20, top - 2), (left + BUTTON_WIDTH + 1, top + 26)]
    return all(is_cyan(shot.px(x, y)) for x, y in points)


def center(rect):
    x, y, w, h = rect
    return x + w // 2, y + h // 2


# ---------------------------------------------------------------------------------------------------------------
# The session: a display, the program and its folders


class Session:
    def __init__(self, name, program_dir, shots_dir, log):
        self.name = name
        self.bin = program_dir
        self.shots_dir = shots_dir
        self.log = log
        self.shot_count = 0
        self.work = tempfile.mkdtemp(prefix=f"brevik-e2e-{name}-")
        self.xvfb = None
        self.program = None
        self.window = None
        self.menu_height = 0
        self.background = None

        d = lambda *p: os.path.join(self.work, *p)
        for folder in ("home", "config", "data", "program", "fakebin", "files"):
            os.makedirs(d(folder))
        os.makedirs(d("runtime"), mode=0o700)
        os.chmod(d("runtime"), 0o700)
        self.program_dir = d("program")
        self.files = d("files")
        self.pdf = d("files", "printout.pdf")
        self.browsed = d("browsed.log")
        self.settings_file = d("config", "ZethBrevik", "ZethBrevik.ini")
        shutil.copy(os.path.join(program_dir, "Data.mdb"), self.program_dir)

        # The browser: an address opened is written down, nothing is shown.
        browser = d("fakebin", "xdg-open")
        with open(browser, "w") as f:
            f.write('#!/bin/sh\nprintf "%s\\n" "$*" >> "' + self.browsed + '"\n')
        os.chmod(browser, 0o755)

        # Nothing of the caller's desktop, locale or proxies: the program reaches only this display and loopback.
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "QT_", "DBUS_", "BREVIK_", "LC_", "WAYLAND"))
               and k != "DISPLAY" and not k.lower().endswith("_proxy")}
        env.update(HOME=d("home"), XDG_CONFIG_HOME=d("config"), XDG_DATA_HOME=d("data"),
                   XDG_RUNTIME_DIR=d("runtime"), BREVIK_COM_REGISTRY=d("registry"),
                   BREVIK_PROGRAM_DIR=self.program_dir, BREVIK_PRINT_PDF=self.pdf,
                   PATH=d("fakebin") + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"),
                   BROWSER=browser, QT_QPA_PLATFORM="xcb", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self.env = env
        run([os.path.join(program_dir, "brevik-register"), "register", os.path.join(program_dir, "libomblet.so")],
            env=env)

    # -- life -----------------------------------------------------------------------------------------------------

    def say(self, text):
        line = f"[{self.name}] {text}"
        print(line, flush=True)
        self.log.write(line + "\n")
        self.log.flush()

    def start_display(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.work, "xvfb.log"), "w"))
        os.close(write_end)
        number = b""
        deadline = time.time() + 20
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.time()))
            if not ready or self.xvfb.poll() is not None:
                raise Failure("Xvfb did not start")
            chunk = os.read(read_end, 16)
            if not chunk:
                raise Failure("Xvfb did not tell its display")
            number += chunk
        os.close(read_end)
        self.env["DISPLAY"] = ":" + number.decode().strip()
        self.say(f"display {self.env['DISPLAY']}")

    def write_setting(self, section, key, value):
        os.makedirs(os.path.dirname(self.settings_file), exist_ok=True)
        with open(self.settings_file, "a") as f:
            f.write(f"[{section}]\n{key}={value}\n")

    def start_program(self):
        self.program_log = os.path.join(self.work, "brevik.log")
        self.program = subprocess.Popen([os.path.join(self.bin, "brevik")], env=self.env,
                                        stdout=open(self.program_log, "w"), stderr=subprocess.STDOUT)
        self.window = self.wait_window("Brevik", timeout=30)
        geometry = self.xdotool("getwindowgeometry", "--shell", self.window).decode()
        values = dict(line.split("=", 1) for line in geometry.split())
        width, height = int(values["WIDTH"]), int(values["HEIGHT"])
        if width != CLIENT_WIDTH or not 616 < height < 680:
            raise Failure(f"the window is {width} x {height}: not {CLIENT_WIDTH} wide, 616 high under a menu bar")
        self.menu_height = height - CLIENT_HEIGHT
        self.say(f"window {self.window}: {width} x {height}")

    def wait_exit(self, timeout=15):
        try:
            return self.program.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end")

    def close(self):
        for process in (self.program, self.xvfb):
            if process and process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if getattr(self, "program_log", None) and os.path.exists(self.program_log):
            shutil.copy(self.program_log, os.path.join(self.shots_dir, "brevik.log"))
        shutil.rmtree(self.work, ignore_errors=True)

    # -- windows and input ----------------------------------------------------------------------------------------

    def xdotool(self, *args, timeout=30):
        return run(["xdotool", *map(str, args)], env=self.env, timeout=timeout).stdout

    def check_running(self):
        if self.program and self.program.poll() is not None:
            raise Failure(f"the program ended (status {self.program.returncode})")

    def wait_window(self, title, timeout=15):
        """The visible window captioned exactly title."""
        self.check_running()
        pattern = "^" + re.escape(title) + "$"
        try:
            out = run(["xdotool", "search", "--sync", "--onlyvisible", "--name", pattern], env=self.env,
                      timeout=timeout, check=False).stdout.split()
        except Failure:
            self.check_running()
            raise Failure(f"no window captioned '{title}' showed within {timeout} s")
        if not out:
            raise Failure(f"no window captioned '{title}'")
        return out[0].decode()

    def visible(self, title):
        out = run(["xdotool", "search", "--onlyvisible", "--name", "^" + re.escape(title) + "$"], env=self.env,
                  check=False).stdout.split()
        return [w.decode() for w in out]

    def wait_gone(self, window, title, timeout=10):
        deadline = time.time() + timeout
        while window in self.visible(title):
            if time.time() > deadline:
                raise Failure(f"the window '{title}' did not close")
            time.sleep(0.05)

    def title(self):
        return self.xdotool("getwindowname", self.window).decode().rstrip("\n")

    def wait_title(self, title, timeout=10):
        deadline = time.time() + timeout
        while self.title() != title:
            self.check_running()
            if time.time() > deadline:
                raise Failure(f"the window's caption is '{self.title()}', not '{title}'")
            time.sleep(0.05)

    def key(self, *keys, focus=True):
        """Keys typed into the main window; focus=False types them wherever the
        keyboard is (an open menu holds it)."""
        self.check_running()
        if focus:
            self.xdotool("windowfocus", "--sync", self.window)
        self.xdotool("key", "--delay", "40", *keys)

    def click(self, x, y):
        """A left click at a point of the client area."""
        self.check_running()
        self.xdotool("mousemove", "--window", self.window, "--sync", x, y + self.menu_height, "click", "1")
        self.xdotool("mousemove", "--window", self.window, "--sync", REST[0], REST[1] + self.menu_height)

    def click_rect(self, rect):
        self.click(*center(rect))

    def answer(self, title, text=None, keys=("Return",)):
        """Answers the box captioned title: types text over its default (when
        given), then presses the keys."""
        box = self.wait_window(title)
        self.xdotool("windowfocus", "--sync", box)
        if text is not None:
            self.xdotool("key", "ctrl+a")
            self.xdotool("type", "--delay", "15", text)
        self.xdotool("key", "--delay", "40", *keys)
        self.wait_gone(box, title)
        return box

    def file_dialog(self, title, path):
        """Types a full path into the file dialog captioned title. A Return that
        only took the name completion's suggestion is followed by another."""
        box = self.wait_window(title)
        self.xdotool("windowfocus", "--sync", box)
        self.xdotool("type", "--delay", "15", path)
        for _ in range(3):
            self.xdotool("key", "Return")
            deadline = time.time() + 2
            while box in self.visible(title) and time.time() < deadline:
                time.sleep(0.05)
            if box not in self.visible(title):
                return
        raise Failure(f"the dialog '{title}' did not take {path}")

    def menu(self, *keys):
        """Keys typed into the menu bar, e.g. menu("alt+f", "p", "t")."""
        self.key(*keys)

    # -- screenshots ----------------------------------------------------------------------------------------------

    def capture(self, window=None):
        blob = run(["import", "-window", window or self.window, "-depth", "8", "ppm:-"], env=self.env).stdout
        return Image.parse_ppm(blob)[0]

    def shot(self):
        """The client area."""
        whole = self.capture()
        return whole.crop(0, self.menu_height, CLIENT_WIDTH, CLIENT_HEIGHT)

    def keep(self, name, image=None, window=None):
        """Keeps a screenshot of the window (with its menu bar) next to the log."""
        self.shot_count += 1
        path = os.path.join(self.shots_dir, "%02d-%s.png" % (self.shot_count, name))
        (image or self.capture(window)).save(path)
        self.say(f"screenshot {path}")
        return path

    def wait_for(self, what, mismatch, timeout=10):
        """Screenshots of the client area until mismatch(shot) gives None; the
        shot that matched. On time-out the last shot is kept and the reason told."""
        deadline = time.time() + timeout
        while True:
            self.check_running()
            shot = self.shot()
            problem = mismatch(shot)
            if problem is None:
                return shot
            if time.time() > deadline:
                # The whole screen: a box the program showed unasked is seen there too.
                path = self.keep("FAILED-" + re.sub(r"[^A-Za-z0-9]+", "-", what)[:40], window="root")
                raise Failure(f"{what}: {problem} (see {path})")
            time.sleep(0.1)

    def wait_status_change(self, before, what, timeout=10):
        return self.wait_for(what, lambda s: None if status_signature(s) != before else "the status line did not change",
                             timeout)


class HttpServer:
    """Python's http.server on 127.0.0.1 at a free port, in a thread of the test."""

    def __init__(self, root):
        import functools
        import http.server
        import threading

        self.requests = []
        requests = self.requests

        class Handler(http.server.SimpleHTTPRequestHandler):
            def do_GET(self):
                requests.append(self.path)
                super().do_GET()

            def log_message(self, format, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                                      functools.partial(Handler, directory=root))
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
