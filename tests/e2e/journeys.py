#!/usr/bin/env python3
"""End-to-end journeys through the real planner under Xvfb.

    journeys.py JOURNEY --program-dir BIN --source SOURCE --out FOLDER

JOURNEY is one of:
  trees      a character of each race; every tree of each, reached by function
             keys (Human), by the menus with the keyboard (Lugian) and by the
             menus with the mouse (Tumerok), each checked button by button
  main_road  a Human planned in the window: level, selection, training, level
             steps with typed answers, the advice, untraining, Set Level and
             Set XP, then save, both printouts, a new character and open
  update     the web pages and the database update from a local web server

Screenshots of the main states and the log are kept in FOLDER.
"""
import argparse
import os
import shutil
import subprocess
import sys
import time
import unicodedata

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h  # noqa: E402
from harness import Failure  # noqa: E402


class Journey:
    def __init__(self, args, session):
        self.s = session
        self.source = args.source
        self.skills = h.read_skills(os.path.join(args.source, "data", "skills.csv"))
        self.xp = h.read_xp_table(os.path.join(args.source, "data", "xptrees.csv"))
        self.pictures = h.load_pictures(os.path.join(args.source, "piclib", "pictures"))

    def start(self):
        s = self.s
        s.start_display()
        s.start_program()
        shot = s.wait_for("the window at start", self.start_state_mismatch)
        s.background = shot.px(300, 4)   # above the first row of buttons: the bare drawing surface
        s.keep("start")
        return shot

    @staticmethod
    def start_state_mismatch(shot):
        if len(h.status_lines(shot)) != 1:
            return "the status line does not show one line of red text"
        for name, rect in [("Set Level", h.SET_LEVEL), ("Set XP", h.SET_XP), ("Train", h.TRAIN),
                           ("Untrain", h.UNTRAIN), ("+1", h.SKILL_PM[0]), ("+1 level", h.LEVEL_PLUS[0])]:
            if h.is_enabled(shot, rect):
                return f"{name} is enabled before any character exists"
        return None

    def new_character(self, letter, name, unsaved_answer=None):
        """File > New (race by its access key), the name typed into the prompt."""
        s = self.s
        s.menu("alt+f", letter)
        if unsaved_answer:
            s.answer("Save Changes?", keys=(unsaved_answer,))
        s.answer("Set Character Name", name)
        s.wait_title("Brevik: " + name)
        shot = s.wait_for(f"the tree area after New ({name})", lambda sh: h.tree_is_empty(sh, s.background))
        for control, rect in [("Set Level", h.SET_LEVEL), ("Set XP", h.SET_XP), ("+1 level", h.LEVEL_PLUS[0])]:
            if not h.is_enabled(shot, rect):
                raise Failure(f"{control} is not enabled for the new character {name}")
        if h.is_enabled(shot, h.TRAIN):
            raise Failure("Train is enabled with no skill selected")

    def tree(self, race, code):
        entry = next(t for t in h.TREES if t[0] == code)
        return h.layout(self.skills, h.tree_records(race, entry))

    def wait_tree(self, what, race, code, marks=()):
        buttons, lines = self.tree(race, code)
        marked = [self.skills[p] for p in marks]
        return self.s.wait_for(what, lambda shot: h.tree_mismatch(shot, buttons, lines, self.pictures,
                                                                   self.s.background, marked, code == 10))

    def skill(self, name):
        return next(sk for sk in self.skills if sk.name == name)

    def select(self, skill):
        s = self.s
        s.click(skill.left + 20, skill.top + 26)
        return s.wait_for(f"the selection of {skill.name}",
                          lambda shot: None if h.is_framed(shot, skill) else "no selection frame around the button")

    def press(self, rect, what, expect, timeout=10):
        """Clicks a button of the panel and waits until expect(shot) gives None."""
        s = self.s
        s.click_rect(rect)
        return s.wait_for(what, expect, timeout)

    def read_pdf_text(self):
        return h.run(["pdftotext", "-layout", self.s.pdf, "-"]).stdout.decode()

    def wait_pdf(self, what, timeout=20):
        deadline = time.time() + timeout
        while True:
            self.s.check_running()
            if os.path.exists(self.s.pdf) and os.path.getsize(self.s.pdf) > 0:
                done = h.run(["pdfinfo", self.s.pdf], check=False)
                if done.returncode == 0:
                    return
            if time.time() > deadline:
                raise Failure(f"{what}: no PDF was printed to {self.s.pdf}")
            time.sleep(0.1)

    def exit_program(self, unsaved_answer=None):
        s = self.s
        s.menu("alt+f", "x")
        if unsaved_answer:
            s.answer("Save Changes?", keys=(unsaved_answer,))
        status = s.wait_exit()
        if status != 0:
            raise Failure(f"the program ended with status {status}")
        s.say("ended through File > Exit")


# ---------------------------------------------------------------------------------------------------------------


def menu_titles(session):
    """The middle of each top-level title of the menu bar, found in a screenshot."""
    whole = session.capture()
    columns = [any(max(whole.px(x, y)) < 200 for y in range(2, session.menu_height - 2)) for x in range(h.CLIENT_WIDTH)]
    titles, start, gap = [], None, 0
    for x, dark in enumerate(columns + [False] * 8):
        if dark:
            if start is None:
                start = x
            gap, end = 0, x
        elif start is not None:
            gap += 1
            if gap >= 6:
                titles.append((start + end) // 2)
                start = None
    if len(titles) != 6:
        raise Failure(f"the menu bar shows {len(titles)} titles, not File, Melee, Missile, Magic, Special and Help")
    return titles


def journey_trees(j):
    s = j.s
    j.start()

    # No character yet: the tree keys do nothing.
    before = s.shot()
    s.key("F1")
    time.sleep(0.5)
    shot = s.shot()
    problem = h.tree_is_empty(shot, s.background)
    if problem or h.status_signature(shot) != h.status_signature(before):
        raise Failure(f"F1 acted before any character exists: {problem or 'the status line changed'}")

    menu_of = {1: 3, 2: 3, 3: 3, 4: 1, 5: 1, 6: 1, 7: 2, 8: 2, 9: 2, 10: 4}   # code -> title on the bar
    item_of = {1: 0, 2: 1, 3: 2, 4: 0, 5: 1, 6: 2, 7: 0, 8: 1, 9: 2}
    characters = [("Human", "h", "Ada", "keys"), ("Lugian", "l", "Bors", "menu keys"),
                  ("Tumerok", "t", "Cyra", "mouse")]
    for number, (race, letter, name, how) in enumerate(characters):
        j.new_character(letter, name, unsaved_answer="n" if number else None)
        titles = menu_titles(s) if how == "mouse" else None
        signature = h.status_signature(s.shot())
        for code, tree_name, key, *_ in h.TREES:
            if how == "keys":
                if key:
                    s.key(key)
                else:
                    s.key("alt+s")
            elif how == "menu keys":
                steps = ["Right"] * menu_of[code] + ["Down"] * item_of.get(code, 0)
                s.key("alt+f", *steps, "Return")
            else:
                s.click(titles[menu_of[code]], -s.menu_height // 2)
                if code != 10:
                    s.key(*(["Down"] * (item_of[code] + 1)), "Return", focus=False)
            shot = j.wait_tree(f"{race} {tree_name}", race, code)
            lines = h.status_lines(shot)
            if len(lines) != 1 or h.status_signature(shot) == signature:
                raise Failure(f"{race} {tree_name}: the status line does not tell the new tree")
            signature = h.status_signature(shot)
            s.keep(f"{race}-{tree_name.replace(' ', '-')}")
        s.say(f"{race}: ten trees laid out as the database says, reached by {how}")

    # Exit with unsaved changes: Cancel keeps the program, No ends it.
    s.menu("alt+f", "x")
    s.answer("Save Changes?", keys=("Escape",))
    time.sleep(0.3)
    s.check_running()
    s.wait_title("Brevik: Cyra")
    j.exit_program(unsaved_answer="n")


# ---------------------------------------------------------------------------------------------------------------


def threshold(j, level):
    return j.xp["Threshold"][level - 1]


def level_for(j, total):
    return max(level for level in range(1, 51) if threshold(j, level) <= total)


def journey_main_road(j):
    s = j.s
    j.start()
    j.new_character("h", "Ada")

    # Level 21 by the +10 level button, twice.
    shot = s.shot()
    for _ in range(2):
        before = h.status_signature(shot)
        s.click_rect(h.LEVEL_PLUS[2])
        shot = s.wait_status_change(before, "the +10 level button")
    s.key("F7")
    j.wait_tree("Human Magic Base", "Human", 1)

    glimmer, verdant = j.skill("Glimmer Ward"), j.skill("Verdant Lattice")
    assert verdant.req1 == glimmer.position and glimmer.xptree == 7 and verdant.xptree == 125000

    # Select an untrained skill: framed, Train enabled, the level buttons not.
    shot = j.select(glimmer)
    if not h.is_enabled(shot, h.TRAIN) or h.is_enabled(shot, h.SKILL_PM[0]):
        raise Failure("selecting the untrained Glimmer Ward does not enable Train alone")
    s.keep("selected-untrained")

    # Train: the level mark shows under the button; Untrain and the level buttons come on.
    def trained(sk):
        def mismatch(shot):
            if not h.has_mark(shot, sk):
                return f"no level mark under {sk.name}"
            if h.is_enabled(shot, h.TRAIN) or not h.is_enabled(shot, h.SKILL_PM[0]):
                return "Train is still enabled or the level buttons are not"
            return None
        return mismatch

    j.press(h.TRAIN, "training Glimmer Ward", trained(glimmer))
    s.keep("trained")

    # Level steps: +10, -1, -Custom 5, +Custom 6: from 1 to 11.
    shot = s.shot()
    for rect, answer_title, answer in [(h.SKILL_PM[2], None, None), (h.SKILL_PM[4], None, None),
                                       (h.SKILL_PM[7], "Custom Level decrease", "5"),
                                       (h.SKILL_PM[3], "Custom Level increase", "6")]:
        before = h.status_signature(shot)
        s.click_rect(rect)
        if answer_title:
            s.answer(answer_title, answer)
        shot = s.wait_status_change(before, "a level step of Glimmer Ward")
    shot = s.wait_for("Glimmer Ward after its level steps", trained(glimmer))
    s.keep("raised")

    # Its dependent: trained with a bonus level, then raised until raising
    # Glimmer Ward to 20 is the cheaper road: the advice and the red raise buttons.
    j.select(verdant)
    shot = j.press(h.TRAIN, "training Verdant Lattice", trained(verdant))
    for rect, answer in [(h.SKILL_PM[1], None), (h.SKILL_PM[3], "3")]:
        before = h.status_signature(shot)
        s.click_rect(rect)
        if answer:
            s.answer("Custom Level increase", answer)
        shot = s.wait_status_change(before, "a level step of Verdant Lattice")
    raise_cost = j.xp["T125000"][9] - j.xp["T125000"][8]
    prereq_cost = j.xp["T7"][19] - j.xp["T7"][10]
    assert prereq_cost < raise_cost
    j.select(verdant)

    def advised(shot):
        reds = [r for r in h.SKILL_PM[:4] if h.is_red_button(shot, r)]
        if len(reds) != 4:
            return f"{len(reds)} of the four raise buttons are red"
        if any(h.is_red_button(shot, r) for r in h.SKILL_PM[4:]):
            return "a lowering button is red"
        if len(h.status_lines(shot)) < 2:
            return "the status line does not show the advice's lines"
        return None

    shot = s.wait_for("the advice on Verdant Lattice", advised)
    s.keep("advice")
    lines = h.status_lines(shot)
    bottom = h.STATUS[1] + h.STATUS[3] - 1
    first_height = lines[0][1] - lines[0][0]
    last = lines[-1]
    advice_cut = last[1] >= bottom or last[1] - last[0] < first_height - 1
    if advice_cut:
        s.say(f"DEFECT: the status line cuts off the advice's last line (XP Cost / XP Saved): text rows {lines} "
              f"in a label of rows {h.STATUS[1]}..{bottom}")

    # The prerequisite: no advice, Untrain refused while a trained skill needs it.
    shot = j.select(glimmer)
    shot = s.wait_for("Glimmer Ward reselected",
                      lambda sh: None if not h.is_red_button(sh, h.SKILL_PM[0]) else "the raise buttons stay red")
    if h.is_enabled(shot, h.UNTRAIN) or not h.is_enabled(shot, h.SKILL_PM[0]):
        raise Failure("Glimmer Ward, needed by Verdant Lattice, can be untrained (or cannot be raised)")

    # Untrain the dependent: its mark goes, Train comes back; train it again.
    j.select(verdant)

    def untrained(shot):
        if h.has_mark(shot, verdant):
            return "the level mark under Verdant Lattice stays"
        if not h.is_enabled(shot, h.TRAIN) or h.is_enabled(shot, h.UNTRAIN) or h.is_red_button(shot, h.SKILL_PM[0]):
            return "the panel does not show an untrained skill"
        return None

    j.press(h.UNTRAIN, "untraining Verdant Lattice", untrained)
    s.keep("untrained")
    j.press(h.TRAIN, "training Verdant Lattice again", trained(verdant))

    # Set Level lower (confirmed), then Set XP: typed answers.
    before = h.status_signature(s.shot())
    s.click_rect(h.SET_LEVEL)
    s.answer("Set Level", "15")
    s.answer("Level Lowering Confirmation", keys=("y",))
    before = h.status_signature(s.wait_status_change(before, "Set Level 15"))
    total = 12345678
    s.click_rect(h.SET_XP)
    s.answer("Set XP", str(total))
    s.wait_status_change(before, "Set XP")
    s.keep("levelled")

    # Save through the dialog, a path typed in.
    path = os.path.join(s.files, "ada.chr")
    s.key("ctrl+s")
    s.file_dialog("Save Character", path)
    deadline = time.time() + 10
    while not os.path.exists(path):
        if time.time() > deadline:
            raise Failure(f"Save wrote no {path}")
        time.sleep(0.05)
    level = level_for(j, total)
    spent = j.xp["T7"][10]
    expected = ['"Human"', "1", '"Ada"', str(total - spent), str(glimmer.credits + verdant.credits), str(level),
                str(total)]
    slots = [(10, 0, 0, 0), (glimmer.position, 11, spent, 1), (verdant.position, 1, 0, 0)]
    slots += [(0, 0, 0, 0)] * (50 - len(slots))
    expected += [str(v) for slot in slots for v in slot]
    with open(path, "rb") as f:
        content = f.read()
    if content != ("\r\n".join(expected) + "\r\n").encode("cp1252"):
        got = content.decode("cp1252", errors="replace").split("\r\n")
        diff = [(i + 1, e, g) for i, (e, g) in enumerate(zip(expected, got)) if e != g]
        raise Failure(f"the saved file differs from the planned character (line, expected, got): {diff[:8]}; "
                      f"{len(got) - 1} lines")
    s.say(f"saved {path}: level {level}, Glimmer Ward 11, Verdant Lattice 1, as planned")

    # The textual summary and the screen, printed to PDF.
    before = h.status_signature(s.shot())
    s.menu("alt+f", "p", "t")
    j.wait_pdf("the textual summary")
    s.wait_status_change(before, "Print Job Sent")
    shutil.copy(s.pdf, os.path.join(s.shots_dir, "summary.pdf"))
    text = unicodedata.normalize("NFKC", j.read_pdf_text())   # the PDF's text may hold ligatures
    with open(os.path.join(s.shots_dir, "summary.txt"), "w") as f:
        f.write(text)
    fmt = lambda n: f"{n:,}"
    wanted = ["Character: Ada", f"File: {path}", f"Level: {level}", f"Total XP: {fmt(total)}",
              f"Available XP: {fmt(total - spent)}", f"Total Credits: {level - 1}",
              f"Available Credits: {level - 1 - glimmer.credits - verdant.credits}",
              "Skill Name: Wanderer's Resolve", "Skill Name: Glimmer Ward", "Skill Name: Verdant Lattice",
              "Skill Level: 11", "Skill Level: 2", "Prerequisites: Glimmer Ward,", "Generated by Varnek's Zeth Brevik"]
    lines_of_text = [" ".join(line.split()) for line in text.splitlines()]
    for item in wanted:
        if not any(item in line for line in lines_of_text):
            raise Failure(f"the printed summary lacks '{item}'")
    s.say("the printed summary names the character, its figures and its three skills")

    os.remove(s.pdf)
    screen = s.capture()
    screen_path = s.keep("printed-screen", screen)
    s.menu("alt+f", "p", "s")
    j.wait_pdf("the printed screen")
    shutil.copy(s.pdf, os.path.join(s.shots_dir, "screen.pdf"))
    prefix = os.path.join(s.shots_dir, "printed-page")
    h.run(["pdftoppm", "-r", "96", "-png", "-singlefile", s.pdf, prefix])
    page = prefix + ".png"
    box = h.run(["convert", page, "-format", "%@", "info:"]).stdout.decode()   # the bounding box of what is not white
    width, height = (int(v) for v in box.split("+")[0].split("x"))
    if abs(width - h.CLIENT_WIDTH) > 3 or abs(height - (h.CLIENT_HEIGHT + s.menu_height)) > 3:
        raise Failure(f"the printed window is {box} pixels at 96 dpi, not the window's size")
    small = os.path.join(s.work, "small-%s.png")
    h.run(["convert", page, "-crop", box, "+repage", "-resize", f"{screen.width}x{screen.height}!", "-scale", "25%",
           small % "page"])
    h.run(["convert", screen_path, "-scale", "25%", small % "screen"])
    done = h.run(["compare", "-metric", "RMSE", small % "page", small % "screen", "null:"], check=False)
    rmse = float(done.stderr.decode().split("(")[1].split(")")[0])
    if rmse > 0.03:
        raise Failure(f"the printed screen does not show the window (difference {rmse:.3f}; see {page})")
    s.say(f"the printed screen shows the window (difference {rmse:.4f}): {page}")

    # A new character, then the saved one opened: the same tree, marks and lines.
    j.new_character("l", "Bors")
    s.key("ctrl+o")
    s.file_dialog("Open Character", path)
    s.answer("Save Changes?", keys=("n",))   # Bors is new and unsaved
    s.wait_title("Brevik: Ada")
    j.wait_tree("the opened character's Magic Base", "Human", 1, marks=(glimmer.position, verdant.position))
    s.keep("opened")

    j.exit_program()
    if advice_cut:
        raise Failure("the status line cuts off the last line of the advice (XP Cost / XP Saved): "
                      f"its text rows {lines} do not fit the label's rows {h.STATUS[1]}..{bottom}")


# ---------------------------------------------------------------------------------------------------------------


def journey_update(j):
    s = j.s
    site = os.path.join(s.work, "site")
    folder = os.path.join(site, "Progs", "ZethBrevik")
    os.makedirs(folder)
    with open(os.path.join(folder, "DBver"), "w") as f:
        f.write("1.05\r\n")

    # The newer database: Glimmer Ward moved to the top-left corner of its tree.
    glimmer = j.skill("Glimmer Ward")
    moved = os.path.join(s.work, "skills.csv")
    with open(os.path.join(j.source, "data", "skills.csv"), encoding="utf-8") as f:
        rows = f.read().split("\n")
    fields = rows[glimmer.position + 1].split(",")
    assert fields[2] == "Glimmer Ward"
    fields[1] = "0"
    rows[glimmer.position + 1] = ",".join(fields)
    with open(moved, "w", encoding="utf-8") as f:
        f.write("\n".join(rows))
    served = os.path.join(folder, "Data.mdb")
    h.run([os.path.join(s.bin, "brevik-mkdb"), served, f"Skills={moved}",
           "XPTrees=" + os.path.join(j.source, "data", "xptrees.csv")])
    j.skills = h.read_skills(moved)

    server = h.HttpServer(site)
    try:
        s.write_setting("Web", "Host", f"127.0.0.1:{server.port}")
        s.say(f"web server on 127.0.0.1:{server.port}")
        j.start()

        # Help > Download Most Recent DB: newer, OK, downloaded, the window reloads.
        s.menu("alt+h", "Down", "Down", "Down", "Return")
        s.answer("DB Update Available", keys=("Return",))
        box = s.wait_window("Zeth Brevik", timeout=30)
        s.keep("download-successful", s.capture("root"))
        if s.capture(box).count((0, 0, 80, 80), h.is_red):
            raise Failure("the box after the download shows the critical icon")
        s.answer("Zeth Brevik")
        s.wait_window("Zeth Brevik")   # the reloaded window confirms the update
        s.keep("update-confirmed", s.capture("root"))
        s.answer("Zeth Brevik")
        s.wait_title("Brevik")
        s.wait_for("the reloaded window", j.start_state_mismatch)
        with open(served, "rb") as f, open(os.path.join(s.program_dir, "Data.mdb"), "rb") as g:
            if f.read() != g.read():
                raise Failure("the program folder's Data.mdb is not the downloaded database")
        left = sorted(set(os.listdir(s.program_dir)) - {"Data.mdb"})
        if left:
            raise Failure(f"the update left {left} in the program folder")
        with open(s.settings_file) as f:
            if "DBVersion=1.05" not in f.read():
                raise Failure("the setting Version/DBVersion does not hold 1.05")
        if server.requests != ["/Progs/ZethBrevik/DBver", "/Progs/ZethBrevik/Data.mdb"]:
            raise Failure(f"the server was asked for {server.requests}")
        s.say("downloaded, swapped in, version 1.05 recorded")

        # The new database is the one in use.
        j.new_character("h", "Ada")
        s.key("F7")
        j.wait_tree("Human Magic Base from the downloaded database", "Human", 1)
        s.keep("downloaded-tree")

        # Again: up to date, nothing downloaded.
        s.menu("alt+h", "Down", "Down", "Down", "Return")
        box = s.wait_window("Zeth Brevik")
        if s.capture(box).count((0, 0, 80, 80), h.is_red):
            raise Failure("'up to date' shows the critical icon")
        s.answer("Zeth Brevik")
        if server.requests[2:] != ["/Progs/ZethBrevik/DBver"]:
            raise Failure(f"an up-to-date check asked the server for {server.requests[2:]}")

        # No version file on the server: the failure is told, nothing changes.
        os.remove(os.path.join(folder, "DBver"))
        s.menu("alt+h", "Down", "Down", "Down", "Return")
        box = s.wait_window("Zeth Brevik")
        s.keep("update-failed", s.capture("root"))
        if not s.capture(box).count((0, 0, 80, 80), h.is_red):
            raise Failure("the failed update shows no critical icon")
        s.answer("Zeth Brevik")
        j.wait_tree("the tree after a failed update", "Human", 1)

        # The web pages: Check for Updates (two), Donate, Visit Our Website.
        for downs in (2, 4, 5):
            s.menu("alt+h", *(["Down"] * downs), "Return")
        base = f"http://127.0.0.1:{server.port}/Progs/ZethBrevik/"
        wanted = [base + "UpdateCheck.php?version=1.02", base + "DBUpdateCheck.php?dbversion=1.05",
                  base + "donate.php", base + "index.php"]
        deadline = time.time() + 10
        got = []
        while sorted(got) != sorted(wanted):
            if os.path.exists(s.browsed):
                with open(s.browsed) as f:
                    got = f.read().split()
            if time.time() > deadline:
                raise Failure(f"the browser was asked for {got}, not {wanted}")
            time.sleep(0.1)
        s.say("the browser was asked for the two update pages, the donation page and the web site")
        j.exit_program(unsaved_answer="n")
    finally:
        server.stop()


JOURNEYS = {"trees": journey_trees, "main_road": journey_main_road, "update": journey_update}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("journey", choices=sorted(JOURNEYS))
    parser.add_argument("--program-dir", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool", "import", "convert", "compare", "pdftotext", "pdftoppm", "pdfinfo"):
        if subprocess.run(["sh", "-c", f"command -v {tool}"], stdout=subprocess.DEVNULL).returncode != 0:
            print(f"{tool} is missing (scripts/bootstrap installs it)", file=sys.stderr)
            return 1
    for name in ("brevik", "brevik-register", "brevik-mkdb", "libomblet.so", "Data.mdb"):
        if not os.path.exists(os.path.join(args.program_dir, name)):
            print(f"{os.path.join(args.program_dir, name)} has not been built", file=sys.stderr)
            return 1
    os.makedirs(args.out, exist_ok=True)
    for old in os.listdir(args.out):
        os.remove(os.path.join(args.out, old))
    started = time.time()
    with open(os.path.join(args.out, "journey.log"), "w") as log:
        session = h.Session(args.journey, os.path.abspath(args.program_dir), os.path.abspath(args.out), log)
        try:
            JOURNEYS[args.journey](Journey(args, session))
        except Failure as failure:
            session.say(f"FAILED: {failure}")
            if session.xvfb and session.xvfb.poll() is None:
                try:
                    session.keep("FAILED-screen", window="root")
                except Failure:
                    pass
            return 1
        finally:
            session.close()
        session.say(f"passed in {time.time() - started:.1f} s; screenshots in {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
