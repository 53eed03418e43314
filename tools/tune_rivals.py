#!/usr/bin/env python3
"""Tunes each level's rival pace on real physics: writes the levels, races them with
build/level_report (the clean autopilot in the cheapest car) and moves each level's rival cruise
towards the lead the mode's curve asks for, a few rounds, keeping the pace in
tools/rival_pace.json. The hazards' timing (tools/hazard_passes.json) is measured again in each
round, as the rivals do not change where the autopilot goes but a new course does.

    python3 tools/tune_rivals.py                 # every level, 5 rounds
    python3 tools/tune_rivals.py --rounds 3 --only ramps_05,stunts_07
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PACE = os.path.join(HERE, "rival_pace.json")
REPORT = os.path.join(ROOT, "build", "level_report")


def wanted_lead(stem):
    """Seconds the clean autopilot in the cheapest car should win by: more on the first levels."""
    k = int(stem[-2:])
    return 3.0 if k < 3 else 2.2 - 0.05 * (k - 3)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--only", default="")
    args = ap.parse_args()
    pace = json.load(open(PACE)) if os.path.exists(PACE) else {}
    only = ["--only", args.only] if args.only else []
    for rnd in range(args.rounds):
        subprocess.run([sys.executable, os.path.join(HERE, "make_courses.py")], check=True)
        # The hazards' passing times, measured again for the levels tuned, kept for the rest.
        passes_file = os.path.join(HERE, "hazard_passes.json")
        passes = json.load(open(passes_file)) if os.path.exists(passes_file) else {}
        with tempfile.NamedTemporaryFile(suffix=".json") as t:
            subprocess.run([REPORT, "--passes", t.name] + only, check=True, stdout=subprocess.DEVNULL)
            passes.update(json.load(open(t.name)))
        with open(passes_file, "w") as f:
            f.write("{" + ",".join("\n  %s: %s" % (json.dumps(k), json.dumps(v)) for k, v in sorted(passes.items()))
                    + "\n}\n")
        subprocess.run([sys.executable, os.path.join(HERE, "make_courses.py")], check=True)
        with tempfile.NamedTemporaryFile(suffix=".json") as t:
            subprocess.run([REPORT, "--quick", "--json", t.name] + only, check=True, stdout=subprocess.DEVNULL)
            runs = json.load(open(t.name))
        moved = 0
        for stem, r in sorted(runs.items()):
            level = json.load(open(os.path.join(ROOT, "content", "levels", stem + ".json")))
            if not level.get("opponents"):
                pace.pop(stem, None)
                continue  # a time trial
            cruise = pace.get(stem, max(o["maxSpeed"] for o in level.get("opponents", [{"maxSpeed": 100}])))
            if r["player"] < 0:
                # The autopilot did not finish: pushed off or held up by a rival close by.
                # Easing the rivals a little gives it room; a course fault shows with --alone.
                step = -8
            else:
                lead = (r["rival"] - r["player"]) if r["rival"] > 0 else 20.0
                err = lead - wanted_lead(stem)
                if abs(err) < 0.3:
                    continue
                # About 2 km/h of cruise per second of lead, never more than 20 km/h a round.
                step = max(-20, min(20, round(err * 2.0)))
            # Past the rival car's own top speed a higher limit changes nothing.
            new = max(70, min(205, cruise + step))
            if new != cruise:
                pace[stem] = new
                moved += 1
            print("round %d %s player %.1f rival %.1f -> cruise %d" % (rnd, stem, r["player"], r["rival"], new))
        with open(PACE, "w") as f:
            json.dump(dict(sorted(pace.items())), f, indent=1)
            f.write("\n")
        if not moved:
            break
    subprocess.run([sys.executable, os.path.join(HERE, "make_courses.py")], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
