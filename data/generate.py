#!/usr/bin/env python3
"""Writes the sample skills database as text tables: skills.csv and xptrees.csv.

Every name, description and figure here is invented for Brevik. The output is
committed; run this again only to change the sample data:

    python3 data/generate.py data/
"""

import csv
import math
import random
import sys
from pathlib import Path

RACES = ["Human", "Lugian", "Tumerok"]

# Tree code -> (group, kind, specialisation names by race, record ranges by race, shared range).
TREES = {
    1: ("Magic", "Base", None, {"Human": (77, 94), "Lugian": (212, 229), "Tumerok": (387, 404)}, (1, 3)),
    2: ("Magic", "Spec1", {"Human": "Enchanter", "Lugian": "Elementalist", "Tumerok": "Invoker"},
        {"Human": (61, 76), "Lugian": (181, 195), "Tumerok": (374, 386)}, None),
    3: ("Magic", "Spec2", {"Human": "Sorcerer", "Lugian": "Sage", "Tumerok": "Healer"},
        {"Human": (147, 163), "Lugian": (282, 297), "Tumerok": (344, 358)}, None),
    4: ("Melee", "Base", None, {"Human": (95, 113), "Lugian": (230, 249), "Tumerok": (405, 423)}, (4, 6)),
    5: ("Melee", "Spec1", {"Human": "Bounty Hunter", "Lugian": "Berserker", "Tumerok": "Feral Intendant"},
        {"Human": (29, 44), "Lugian": (164, 180), "Tumerok": (328, 343)}, None),
    6: ("Melee", "Spec2", {"Human": "Defender", "Lugian": "Juggernaut", "Tumerok": "Zealot"},
        {"Human": (45, 60), "Lugian": (196, 211), "Tumerok": (438, 453)}, None),
    7: ("Missile", "Base", None, {"Human": (114, 131), "Lugian": (250, 266), "Tumerok": (424, 437)}, (7, 9)),
    8: ("Missile", "Spec1", {"Human": "Alchemist", "Lugian": "Raider", "Tumerok": "Claw Bearer"},
        {"Human": (14, 28), "Lugian": (267, 281), "Tumerok": (313, 327)}, None),
    9: ("Missile", "Spec2", {"Human": "Ranger", "Lugian": "Tactician", "Tumerok": "Hive Keeper"},
        {"Human": (132, 146), "Lugian": (298, 312), "Tumerok": (359, 373)}, None),
}

XP_TREES = [7, 8, 9, 10, 11, 13, 16, 20, 4, 780, 125000]
NO_XP_TREE = [0, 1, 2, 5, 99]

WORDS = {
    "Magic": (["Ember", "Frost", "Glimmer", "Hollow", "Ashen", "Verdant", "Umbral", "Lucent", "Storm", "Tidal",
               "Quiet", "Gilded", "Pale", "Runic", "Astral", "Briar", "Cinder", "Mire", "Dusk", "Dawn"],
              ["Ward", "Sigil", "Veil", "Lance", "Chorus", "Mending", "Lattice", "Bloom", "Pulse", "Circle",
               "Brand", "Echo", "Tether", "Font", "Shroud", "Spiral"]),
    "Melee": (["Iron", "Broad", "Stone", "Red", "Hammer", "Split", "Low", "High", "Grim", "Bold", "Keen",
               "Rough", "Sworn", "Ox", "Bear", "Thorn", "Anvil", "Wolf"],
              ["Cleave", "Guard", "Stance", "Rush", "Parry", "Riposte", "Bash", "Grip", "Sweep", "Hew",
               "Bulwark", "Charge", "Feint", "Roar", "Brace", "Crush"]),
    "Missile": (["Swift", "Far", "Hawk", "Long", "Quick", "Twin", "Silent", "Wind", "Barbed", "Steady",
                 "Arc", "Falling", "Hidden", "Bright", "Heron", "Spinning", "Ridge", "Reed"],
                ["Shot", "Volley", "Draw", "Aim", "Fletching", "Sling", "Throw", "Quiver", "Mark", "Flight",
                 "Release", "Snare", "Spread", "Lob", "Pin", "Toss"]),
}

SHARED = {
    1: ("Inner Spark", "Magic"), 2: ("Steady Focus", "Magic"), 3: ("Deep Reserve", "Magic"),
    4: ("Firm Footing", "Melee"), 5: ("Hardened Hide", "Melee"), 6: ("Battle Rhythm", "Melee"),
    7: ("Clear Sight", "Missile"), 8: ("Quick Hands", "Missile"), 9: ("Wind Reading", "Missile"),
}

SPECIAL = {
    10: ("Wanderer's Resolve", "The grit every traveller starts with. It cannot be raised, and it is never lost."),
    11: ("Second Wind", "Once a fight turns bad, a deep breath buys a few more heartbeats of effort."),
    12: ("Old Road Lore", "Knowledge of the old trade roads: where the wells are, which bridges still stand, "
                          "and which inns water their ale."),
    13: ("Campfire Tales", "Stories told around a fire, \"mostly true\", that lift the spirits of a tired company."),
}

OPENINGS = {
    "Magic": ["Gathers {w} into a {n}", "Shapes a {n} of {w} light", "Binds a thread of {w} power to the caster",
              "Calls a faint {n} that hums with {w} force", "Draws {w} motes from the air and braids them"],
    "Melee": ["A {w} {n} that drives the foe back", "Plants the feet and turns a {w} blow into a {n}",
              "Trains the arms for a {w} {n}", "Turns the weight of the body behind a {w} {n}",
              "A practised {n}, {w} and hard to read"],
    "Missile": ["Looses a {w} {n} at a distant mark", "Steadies the hand for a {w} {n}",
                "A {w} {n} that finds gaps in cover", "Reads the wind before a {w} {n}",
                "Sends a {n} in a {w} arc over the heads of allies"],
}

EXTRAS = [
    "Each level shortens the time it takes.",
    "It works best when the user stands still.",
    "Rain, fog and darkness make it harder.",
    "Teachers of the {s} school count it among the first lessons.",
    "Veterans call it \"the {n2}\", and they rarely mean it kindly.",
    "It tires the user quickly, so it is saved for the moment that matters.",
    "Several older manuals describe it wrongly, which has cost more than one student a bruise.",
    "Used together with its prerequisites, it lets a patient character hold a line, a bridge or a doorway for a long time.",
    "Its name comes from a song, \"{n2} at Dusk\", sung in the taverns of the southern valleys.",
    "Nothing about it is subtle.",
    "The effect fades after a short rest, unless it is renewed.",
]


def make_description(rng, group, specialty, word, noun, long_text):
    first = rng.choice(OPENINGS[group]).format(w=word.lower(), n=noun.lower()) + "."
    parts = [first]
    extras = rng.sample(EXTRAS, k=len(EXTRAS))
    target = rng.randint(150, 390) if long_text else rng.randint(20, 130)
    for e in extras:
        text = e.format(s=specialty, n2=rng.choice(WORDS[group][1]).lower())
        if len(" ".join(parts + [text])) > min(target, 400):
            continue
        parts.append(text)
        if len(" ".join(parts)) >= target:
            break
    return " ".join(parts)


def tier_sizes(n, columns, depth):
    sizes = [1] * depth
    remaining = n - depth
    taper = 2
    while remaining > 0:
        added = False
        for t in range(depth):
            if remaining and sizes[t] < columns and sizes[t] < depth - t + taper:
                sizes[t] += 1
                remaining -= 1
                added = True
        if not added:
            taper += 1
    return sizes


def main(out_dir):
    rng = random.Random(20240611)
    out = Path(out_dir)
    records = {}
    used_names = set()

    def name_for(group):
        firsts, seconds = WORDS[group]
        while True:
            w, n = rng.choice(firsts), rng.choice(seconds)
            if f"{w} {n}" not in used_names:
                used_names.add(f"{w} {n}")
                return w, n

    def add(rec_id, slot, skill, race, specialty, tier, req1, req2, xptree, description, min_lvl=None, credits=None):
        assert rec_id not in records
        if min_lvl is None:
            min_lvl = min(50, 1 + 9 * tier + rng.randint(0, 4))
        if credits is None:
            credits = min(4, 1 + tier // 2 + rng.randint(0, 1))
        records[rec_id] = [rec_id, slot, skill, race, specialty, min_lvl, credits, req1, req2, xptree, description]

    records[0] = [0, 0, "None", "All", "None", 0, 0, 0, 0, 0, "No skill is selected."]

    # Shared Base skills: column 5, rows 7, 6 and 5, so that the race blocks keep columns 0 to 4.
    shared_tree_cycle = iter([9, 16, 125000, 7, 13, 20, 8, 11, 780])
    for base_code in (1, 4, 7):
        group = TREES[base_code][0]
        first = TREES[base_code][4][0]
        for k in range(3):
            rec = first + k
            name, _ = SHARED[rec]
            add(rec, (7 - k) * 6 + 5, name, "All", "Base", k, rec - 1 if k else 0, 0, next(shared_tree_cycle),
                make_description(rng, group, "Base", name.split()[0], name.split()[-1], k == 2))

    # The Special tree: record 10 is the starting skill every character holds.
    special_layout = {10: (42, 0, 0, 1, 0), 11: (37, 10, 0, 10, 1), 12: (32, 11, 0, 20, 2), 13: (44, 0, 0, 15, 1)}
    for rec, (slot, req1, req2, min_lvl, credits) in special_layout.items():
        name, text = SPECIAL[rec]
        add(rec, slot, name, "All", "Special", 0, req1, req2, NO_XP_TREE[rec - 10], text, min_lvl, credits)

    # Race trees.
    tree_cycle = 0
    no_tree_left = {"Human": 2, "Lugian": 2, "Tumerok": 2}
    for code, (group, kind, spec_names, ranges, shared) in TREES.items():
        for race in RACES:
            lo, hi = ranges[race]
            n = hi - lo + 1
            columns = 5 if shared else 6
            depth = 6 if n >= 17 else 5
            sizes = tier_sizes(n, columns, depth)
            specialty = "Base" if kind == "Base" else spec_names[race]
            tiers = []
            rec = lo
            for t, size in enumerate(sizes):
                row = 7 - t
                start_col = (columns - size) // 2
                tier = []
                for j in range(size):
                    tier.append((rec, row * 6 + start_col + j))
                    rec += 1
                tiers.append(tier)
            assert rec == hi + 1
            for t, tier in enumerate(tiers):
                for j, (rec, slot) in enumerate(tier):
                    req1 = req2 = 0
                    if t > 0:
                        req1 = rng.choice(tiers[t - 1])[0]
                        if rng.random() < 0.3:
                            pool = [r for tt in tiers[:t] for (r, _) in tt if r != req1]
                            req2 = rng.choice(pool)
                    word, noun = name_for(group)
                    if no_tree_left[race] and t >= 2 and rng.random() < 0.08:
                        xptree = NO_XP_TREE[no_tree_left[race]]
                        no_tree_left[race] -= 1
                    else:
                        xptree = XP_TREES[tree_cycle % len(XP_TREES)]
                        tree_cycle += 1 + rng.randint(0, 3)
                    add(rec, slot, f"{word} {noun}", race, specialty, t, req1, req2, xptree,
                        make_description(rng, group, specialty, word, noun, rng.random() < 0.35))

    # Links across the two ranges of a Base tree: a shared skill that needs a race
    # skill of the first range (its line shows), and race skills that need a shared one.
    links = [(3, TREES[1][3]["Human"][0]), (6, TREES[4][3]["Lugian"][0]), (9, TREES[7][3]["Tumerok"][0])]
    for shared_rec, race_rec in links:
        records[shared_rec][8] = race_rec
    for code, race in ((1, "Tumerok"), (4, "Human"), (7, "Lugian")):
        lo, hi = TREES[code][3][race]
        shared_first = TREES[code][4][0]
        rec = next(r for r in range(lo, hi + 1) if records[r][7] != 0 and records[r][8] == 0)
        records[rec][8] = shared_first

    for race, left in no_tree_left.items():
        assert left == 0, f"{race} kept no skill without an XP tree"

    with open(out / "skills.csv", "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(["ID:Long", "Slot:Integer", "Skill:Text(50)", "Race:Text(10)", "Specialty:Text(20)",
                    "MinLvl:Integer", "Credits:Integer", "Req1:Integer", "Req2:Integer", "XPTree:Long",
                    "Description:Memo"])
        for rec in range(454):
            w.writerow(records[rec])

    # XP tables: row r is level r + 2. Columns 1 to 8 stop at different levels
    # (zeros from a row of 44 to 49 on), so the maximum levels 45 to 50 all occur.
    zero_from = {1: None, 2: 48, 3: 47, 4: 46, 5: 45, 6: 44, 7: 49, 8: None}
    bases = [0, 35, 52, 71, 95, 122, 160, 215, 290, 12, 2400, 9000]
    powers = [0, 2.9, 2.85, 2.8, 2.78, 2.75, 2.7, 2.66, 2.6, 3.0, 2.2, 2.0]
    with open(out / "xptrees.csv", "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(["Level:Integer"] + [f"T{t}:Long" for t in XP_TREES] + ["Threshold:Long"])
        for r in range(50):
            level = r + 2
            row = [level]
            for c in range(1, 12):
                figure = int(bases[c] * (level - 1) ** powers[c] + 25 * c * (level - 1))
                if c <= 8 and zero_from[c] is not None and r >= zero_from[c]:
                    figure = 0
                row.append(figure)
            row.append(int(1000 * (level - 1) ** 3.1 + 500 * (level - 1)))
            w.writerow(row)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent)
