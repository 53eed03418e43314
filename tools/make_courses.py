#!/usr/bin/env python3
"""Writes every level of both modes, content/levels/ramps_NN.json and stunts_NN.json, from a plan
of sections per level.

A plan is a list of sections, each a set-piece of the course: flat and banked bends, S-bends,
hairpins, chicanes, jumps that land into a turn, big air off a kicker onto a landing hill,
narrowing decks, wall-rides on steep banks and pipes, loops in sequence, moving hazards on the
racing line, drawbridges, and split routes (a fast, risky way straight on beside a safe way
round). The builder (the turtle of make_levels.py) lays each section, a straight between
them, and a checkpoint at every set-piece and at most every 150 m of racing line. The straights
are sized so that the pace model's race time meets the level's place on the mode's curve (about
20 s on the first levels, up to about 50 s on the last); the rivals' pace comes from the same
model, rising through the mode.

Levels 00 and 01 of each mode are laid by hand here (each its own short plan that teaches a
bend, a jump and a checkpoint); the rest follow the plans below.

    python3 tools/make_courses.py            # writes all 40 levels
    python3 tools/make_courses.py --check    # fails if a written file differs from the output
    python3 tools/make_courses.py --verbose  # what the model predicts for each level

The output is deterministic (no clock, a fixed seed per level). `build/level_report` races every
level with real physics and prints the figures to tune against.
"""

import argparse
import json
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_levels as ml  # noqa: E402  (the course builder, the pace model, the writer)
from make_levels import Speed, r1  # noqa: E402

VERBOSE = False


class Limit(Speed):
    """A speed limit for a stretch (a tight corner): the rival's cruise, but no more than
    `at_least` km/h."""

    def value(self, cruises):
        return min(cruises[self.who] if self.who in cruises else min(cruises.values()), self.at_least)

INTRO_SECONDS = 12.4  # from the level's load to GO (intro shots and countdown)
CHECKPOINT_EVERY = 150.0  # metres of racing line, at most, between two checkpoints


class Track(ml.Course):
    """The course builder with the sections of a plan and the checkpoints they need."""

    def __init__(self, width, height, palette, lanes, mode):
        super().__init__(width, height, palette, lanes)
        self.mode = mode
        self.last_checkpoint = 0.0
        self.splits = 0
        self.airs = []  # predicted air seconds of the big jumps
        self.split_costs = []  # seconds a rival loses on each split's safe way, by its speed
        self.hazards = []  # (piece, kind, size) of the obstacles that cross the racing line

    # ---- checkpoints
    def point_distance(self, v):
        """How far along the racing line (metres) the volume `v` stands: the nearest place on
        a leg between two waypoints."""
        x, y, z = v["position"]
        run, best, best_d = 0.0, 0.0, 1e18
        for i in range(len(self.points) - 1):
            a, b = self.points[i], self.points[i + 1]
            dx, dz = b[0] - a[0], b[2] - a[2]
            ln = math.hypot(dx, dz)
            u = 0.0 if ln < 1e-6 else max(0.0, min(1.0, ((x - a[0]) * dx + (z - a[2]) * dz) / (ln * ln)))
            qx, qy, qz = a[0] + dx * u, a[1] + (b[1] - a[1]) * u, a[2] + dz * u
            d = math.hypot(qx - x, qz - z) + abs(qy + 1.5 - y) * 0.5
            if d < best_d:
                best, best_d = run + ln * u, d
            run += ln
        return best

    def checkpoint(self, ahead=0.0):
        self.volume("SavePoint", ahead=ahead)
        self.last_checkpoint = self.distance + ahead

    def straight(self, length):
        """Road ahead, with checkpoints along it where the last one is far behind."""
        start = self.distance
        self.road(length)
        at = self.last_checkpoint + CHECKPOINT_EVERY
        while at < self.distance - 10:
            if at > start + 5:
                self.checkpoint(ahead=at - self.distance)
            else:
                at = start + 5
                continue
            at = self.last_checkpoint + CHECKPOINT_EVERY

    # ---- bends
    def bend(self, angle, radius, tilt=0.0, rails=True):
        """A corner; on a raised deck it always has a kerb or rails on the outside. The rivals
        are slowed for a tight one and go back to their cruise after it."""
        tight = radius < 70 and abs(angle) >= 45
        if tight:
            grip = 7.0 + 5.0 * math.sin(math.radians(min(abs(tilt), 40)))
            self.volume("SpeedDown", ahead=-30, speedValue=Limit(int(math.sqrt(grip * radius) * 3.6)))
        self.bend_only(angle, radius, tilt, rails)
        if tight:
            self.volume("SpeedDown", ahead=-2, speedValue=Speed())

    def bend_only(self, angle, radius, tilt=0.0, rails=True):
        if tilt:
            self.bank(angle, radius, tilt)
        else:
            self.flat_bend(angle, radius, rails)

    def flat_bend(self, angle, radius, rails=True, step_deg=8.0):
        """A flat corner: the road widened on the inside by an apron (a driver who cuts the
        corner stays on the road), a rail on the outside only (an inner rail of short straight
        pieces would stand in a tight line as teeth)."""
        n = max(1, int(math.ceil(abs(angle) / step_deg)))
        d = angle / n
        chord = 2 * radius * math.sin(math.radians(abs(d)) / 2)
        self.corners.append((self.distance, self.distance + n * chord, radius))
        apron = min(5.0, radius * 0.2)
        inside = 1 if angle > 0 else -1  # the inside is to the right of a right-hand bend
        w = self.width + apron
        extra = w * math.tan(math.radians(abs(d)) / 2) + 0.4  # closes the outer wedge
        for i in range(n):
            self.yaw += d / 2
            self.box(chord / 2, inside * apron / 2, self.y, (w, 1.0, chord + extra), self.palette["road"])
            if rails:
                self.box(chord / 2, -inside * (self.width / 2 + 0.3), self.y + 0.8, (0.6, 1.4, chord + extra),
                         self.palette["rail"])
            self.advance(chord)
            self.yaw += d / 2
            self.point()

    def hairpin(self, side, radius):
        tilt = 10.0 if self.mode == 1 else 0.0
        self.bend(180 * side, radius, tilt)

    def s_bend(self, angle, radius, tilt=0.0):
        self.bend(angle, radius, tilt)
        self.road(8)
        self.bend(-angle, radius, tilt)

    def chicane(self, radius, angle=32):
        # On a raised deck the rivals take it at a speed its apron holds them to.
        if self.mode == 1:
            self.volume("SpeedDown", ahead=-30, speedValue=Limit(int(math.sqrt(9.0 * radius) * 3.6)))
        self.bend(angle, radius)
        self.bend(-2 * angle, radius)
        self.bend(angle, radius)
        if self.mode == 1:
            self.volume("SpeedDown", ahead=-2, speedValue=Speed())

    def wall_ride(self, angle, radius):
        """A steep bank, the car riding its wall round the turn."""
        self.bend(angle, radius, 38.0)

    # ---- air
    def jump_into_turn(self, h, gap, turn, radius):
        """A kicker over a gap, landing on a short straight that runs into a bend."""
        slope = 0.2
        length = 2.0 * h / slope
        need = ml.take_off_speed(gap, h, slope, 0.0)
        self.volume("SpeedDown", ahead=-70, speedValue=Speed(need))
        self.checkpoint(ahead=-50)
        self.kit_jump("kicker", h, length, gap)
        self.road(55)
        self.checkpoint(ahead=-35)
        self.volume("SpeedDown", ahead=-30, speedValue=Speed())
        self.take_offs.append(need)
        if turn:
            self.bend(turn, radius, 12.0 if self.mode == 1 else 0.0)

    def big_air(self, h, gap):
        """A tall kicker over a gap onto a long landing: two seconds and more in the air for a
        clean line. The racing line has no waypoint from the lip to well past the farthest
        landing, so a car that flies far does not turn back for one it flew over."""
        slope = 0.3
        length = 2.0 * h / slope
        need = max(100, ml.take_off_speed(gap, h, slope, 0.0))
        self.road(90)  # the run-up: every car at its take-off speed by the lip
        self.volume("SpeedDown", ahead=-85, speedValue=Speed(need))
        self.checkpoint(ahead=-60)
        self.deck_under(length)
        self.kit("kicker", 0, 0, self.y, (self.width, h, length), self.palette["ramp"])
        self.advance(length / 2)
        self.point()
        self.advance(length / 2)
        self.point()
        self.advance(gap)
        # A wide landing with rails: a car that comes down a little crooked stays on it.
        landing = 150.0
        w = self.width
        self.width = max(w + 4.0, 12.0)
        self.road(70, step=70, rails=True)
        self.width = w
        self.road(landing - 70, step=landing - 70)
        self.checkpoint(ahead=-landing + 70)
        self.volume("SpeedDown", ahead=-landing + 90, speedValue=Speed())
        self.take_offs.append(need)
        v = 34.0  # the cheapest car at the lip, m/s
        v = math.sqrt(max(1.0, v * v - 0.7 * 2 * 9.81 * h))
        a = math.atan(slope)
        vz = v * math.sin(a)
        self.airs.append((vz + math.sqrt(vz * vz + 2 * 9.81 * h)) / 9.81)

    # ---- narrow and single file
    def narrows(self, length, least):
        """The deck narrows in steps to `least` metres, then opens again: single file."""
        self.lane_scale = 0.0
        full = self.width
        self.volume("SpeedDown", ahead=-20, speedValue=Limit(110))
        self.road(30)
        for w in (full * 0.75, least, full * 0.75):
            # Rails on the ground-level roads, none on a raised deck: there the narrowing is
            # the risk. The cars come through single file on the middle, clear of rail ends.
            self.road(length / 3, width=max(w, least), rails=self.mode == 0)
        self.road(20)
        self.volume("SpeedDown", ahead=-5, speedValue=Speed())
        self.lane_scale = 1.0

    def pipe(self, length):
        self.road(20)
        self.checkpoint(ahead=-10)
        self.half_pipe(length)
        self.road(20)

    def loops(self, n):
        self.volume("SpeedDown", ahead=-40, speedValue=Speed(105, "both"))
        for i in range(n):
            self.checkpoint()
            self.loop()
            self.checkpoint(ahead=-30)
        self.volume("SpeedDown", ahead=-10, speedValue=Speed())

    # ---- moving hazards on the racing line
    def hazard_line(self, kind, n, period):
        """Moving obstacles that cross the racing line (sliders, hammers) or sweep its edge
        (spinners): the way through is open for a part of each cycle, so a driver times the
        crossing. Their phases are set once the whole course is known (see time_hazards)."""
        self.checkpoint(ahead=10)
        spacing = 34.0
        length = spacing * n + 10
        self.lane_scale = 0.0  # single file, on the racing line
        self.road(30)
        self.road(length)
        self.lane_scale = 1.0
        w = self.width
        for i in range(n):
            ahead = -length + 10 + spacing * (i + 0.5)
            ph = r1(period * ((i * 0.41 + 0.25) % 1.0))
            if kind == "slider":
                span = w * 0.3
                self.kit("slider", ahead, 0, self.y, (span, 2.0, 1.2), self.palette["block"], period=period, phase=ph,
                         travel=r1(w - span))
                self.hazards.append((self.pieces[-1], "slider", span))
            elif kind == "hammer":
                arm = 5.0
                self.kit("hammer", ahead, 0, self.y + arm + 1.1, (2.0, arm, 1.6), self.palette["block"],
                         period=period, phase=ph, travel=55)
                self.hazards.append((self.pieces[-1], "hammer", arm))
                top = arm + 1.1
                for s in (-1, 1):
                    self.box(ahead, s * (w / 2 + 0.6), self.y + top + 0.4, (0.5, top + 0.4, 0.5), self.palette["rail"])
                self.box(ahead, 0, self.y + top + 0.7, (w + 1.7, 0.3, 0.6), self.palette["rail"])
            elif kind == "spinner":
                bar = w * 0.42
                side = 1 if i % 2 else -1
                self.kit("spinner", ahead, side * (bar / 2 + 1.6), self.y, (bar, 1.2, 0.6),
                         self.palette["block"], period=period, phase=ph)

    def bridge(self, gap):
        need = max(95, ml.take_off_speed(gap, 0.0, math.tan(math.radians(2)), 1.0))
        self.volume("SpeedDown", ahead=-70, speedValue=Speed(need))
        self.checkpoint(ahead=-40)
        self.road(20)
        self.drawbridge(period=5.0, gap=gap)
        self.road(60)
        self.checkpoint(ahead=-30)
        self.volume("SpeedDown", ahead=-20, speedValue=Speed())
        self.take_offs.append(need)

    # ---- split route
    def split_route(self, side, radius=80.0, angle=25.0, middle=50.0):
        """Two ways from here to a point ahead: straight on over a narrow plank across the void
        (the fast, risky way, the racing line) and a wide road that swings out in an S and back
        (the safe way, the rivals' line). Both come back to the same road."""
        self.road(40)
        self.checkpoint(ahead=-5)
        # The rivals take the safe way at a pace its bends hold them to (its first and last
        # bends have no rail), and cruise again where it rejoins.
        self.volume("SpeedDown", ahead=-20, speedValue=Limit(int(math.sqrt(8.0 * radius) * 3.6)))
        # On the way to the fork the rivals keep to the safe way's side, clear of the racing
        # line, so that neither crosses it where the ways part.
        for i in (len(self.points) - 2, len(self.points) - 1):
            x, y, z, yaw, lanes, player, _ = self.points[i]
            rx, rz = self.right(yaw)
            over = {}
            for who, lane in self.lanes.items():
                off = side * (self.width / 2 - 1.4 - (0.0 if lane * side > 0 else 0.2))
                over[who] = (x + rx * off, y, z + rz * off)
            self.points[i] = (x, y, z, yaw, lanes, player, over)
        a = math.radians(angle)
        slant = 20.0
        f1 = 2 * radius * math.sin(a) + slant * math.cos(a)
        total = 2 * f1 + middle
        state = (self.x, self.y, self.z, self.yaw, self.distance, len(self.points), len(self.corners))
        # The safe way, laid by the turtle; its waypoints become the rivals' line here.
        # Rails where the safe way runs clear of the plank; none on its first and last bends,
        # where the outer rail would sweep across the racing line.
        self.bend(angle * side, radius, rails=False)
        self.road(slant, rails=True)
        self.bend(-angle * side, radius)
        self.road(middle, rails=True)
        self.bend(-angle * side, radius)
        self.road(slant, rails=True)
        self.bend(angle * side, radius, rails=False)
        safe = self.points[state[5]:]
        del self.points[state[5]:]
        del self.corners[state[6]:]  # the racing line does not take those bends
        self.x, self.y, self.z, self.yaw, self.distance = state[:5]
        # What the safe way costs a rival over the fast one, by its cruise (m/s): the extra
        # length and its four bends.
        arc = radius * a
        corner = math.sqrt(ml.CORNER_GRIP * radius)
        self.split_costs.append(lambda v: 4 * arc / min(v, corner) + (2 * slant + middle - total) / v)
        # The fast way: the plank over the void between the two ends.
        first = len(self.points)
        self.plank_gap(total)
        for i in range(first, len(self.points) - 1):  # the rivals' line skips the plank
            self.points[i] = self.points[i][:6] + ({"route": {who: [] for who in self.lanes}},)
        last = self.points[-1]
        over = {}
        for who, lane in self.lanes.items():
            pts = []
            for x, y, z, yaw, lanes, player, _ in safe:
                rx, rz = self.right(yaw)
                pts.append((x + rx * lane, y, z + rz * lane))
            over[who] = pts
        self.points[-1] = last[:6] + ({"route": over},)
        self.volume("SpeedDown", ahead=5, speedValue=Speed())
        self.splits += 1

    def plank_gap(self, length):
        w = 4.0
        self.box(length / 2, 0, self.y, (w, 1.0, length), self.palette["plank"], shape="plank")
        self.kinds.add("plank")
        self.points_along(length, step=30.0)
        self.checkpoint(ahead=-length / 2)  # a fall off the plank comes back onto it

    # ---- output
    def line(self, offset=0.0, who=None):
        pts = []
        for x, y, z, yaw, lanes, player, override in self.points:
            key = who or "player"
            route = override.get("route", {}) if override else {}
            if key in route:
                pts.extend([[r1(v) for v in p] for p in route[key]])
                continue
            if key in override:
                pts.append([r1(v) for v in override[key]])
                continue
            off = player if who is None else offset * lanes
            rx, rz = self.right(yaw)
            pts.append([r1(x + rx * off), r1(y), r1(z + rz * off)])
        return pts


# ------------------------------------------------------------------ sections by code


def lay(c, s):
    kind, args = s[0], s[1:]
    if kind == "bend":
        c.bend(*args)
    elif kind == "hairpin":
        c.hairpin(*args)
    elif kind == "s":
        c.s_bend(*args)
    elif kind == "chicane":
        c.chicane(*args)
    elif kind == "wall":
        c.wall_ride(*args)
    elif kind == "jump":
        c.jump_into_turn(*args)
    elif kind == "air":
        c.big_air(*args)
    elif kind == "narrow":
        c.narrows(*args)
    elif kind == "pipe":
        c.pipe(*args)
    elif kind == "loops":
        c.loops(*args)
    elif kind == "hazard":
        c.hazard_line(*args)
    elif kind == "bridge":
        c.bridge(*args)
    elif kind == "split":
        c.split_route(*args)
    elif kind == "tunnel":
        c.road(10)
        c.tunnel(*args)
    elif kind == "crates":
        for b in range(args[0]):
            c.volume("Box", ahead=10 + b * 9, side=((b % 3) - 1) * 3.0, length=1.2, width=1.2, height=1.2)
        c.road(30 + args[0] * 9)
    else:
        raise ValueError(kind)


# The plans. Angles in degrees (positive: right), radii and lengths in metres, periods in s.
RAMPS_PLANS = {
    0: [("bend", 60, 60), ("jump", 2.5, 10, 0, 0), ("bend", -60, 60)],
    1: [("jump", 2.8, 12, 50, 60), ("crates", 3), ("bend", -70, 55)],
    2: [("jump", 3.0, 12, 0, 0), ("s", 60, 50), ("hairpin", 1, 30)],
    3: [("crates", 4), ("bend", 90, 45), ("jump", 3.0, 12, -60, 50), ("bend", 90, 45)],
    4: [("chicane", 40), ("hairpin", -1, 30), ("jump", 3.2, 12, 60, 50)],
    5: [("air", 4.0, 10), ("s", 70, 45), ("hairpin", 1, 28), ("split", -1)],
    6: [("bend", 80, 60, 15), ("bend", -80, 60, 15), ("air", 4.0, 10), ("chicane", 38), ("hairpin", 1, 30)],
    7: [("hairpin", -1, 28), ("air", 4.0, 12), ("s", 75, 42), ("jump", 3.2, 14, 70, 45)],
    8: [("crates", 4), ("tunnel", 50), ("air", 4.2, 12), ("hazard", "slider", 3, 3.2), ("hairpin", 1, 28)],
    9: [("air", 4.5, 14), ("hairpin", -1, 26), ("chicane", 36), ("split", 1), ("bend", 90, 40)],
    10: [("s", 80, 40), ("air", 4.5, 14), ("hazard", "spinner", 3, 3.5), ("hairpin", 1, 26), ("narrow", 90, 6.0)],
    11: [("bend", 90, 55, 18), ("air", 4.5, 14), ("s", -80, 40), ("jump", 3.4, 14, 90, 40), ("hairpin", 1, 26)],
    12: [("bridge", 8), ("hairpin", -1, 26), ("air", 4.5, 14), ("chicane", 34), ("split", 1), ("bend", 90, 38)],
    13: [("hazard", "slider", 3, 3.0), ("s", 85, 38), ("air", 4.6, 15), ("hairpin", 1, 25), ("narrow", 90, 5.5)],
    14: [("air", 4.6, 15), ("chicane", 32), ("hairpin", -1, 25), ("jump", 3.5, 14, 90, 38), ("split", 1)],
    15: [("tunnel", 60), ("wall", 120, 45), ("air", 4.8, 16), ("s", -85, 36), ("hairpin", 1, 24),
         ("hazard", "hammer", 3, 3.4)],
    16: [("crates", 5), ("hazard", "hammer", 3, 3.2), ("air", 4.8, 16), ("hairpin", -1, 24), ("chicane", 30),
         ("split", 1), ("bend", 90, 36)],
    17: [("bend", 70, 50, 18), ("pipe", 60), ("air", 5.0, 16), ("s", -85, 34), ("hairpin", 1, 24),
         ("jump", 3.6, 15, -90, 36), ("narrow", 100, 5.0)],
    18: [("bridge", 9), ("hairpin", 1, 24), ("air", 5.0, 17), ("hazard", "spinner", 3, 3.2), ("chicane", 30),
         ("split", -1), ("bend", -90, 34)],
    19: [("air", 5.0, 17), ("s", 90, 34), ("loops", 1), ("hairpin", -1, 23), ("hazard", "slider", 3, 2.8),
         ("air", 5.2, 18), ("chicane", 30)],
}

STUNTS_PLANS = {
    0: [("bend", 60, 60, 10), ("jump", 2.5, 10, 0, 0), ("bend", -60, 60, 10)],
    1: [("jump", 2.8, 11, 60, 60), ("narrow", 60, 6.0), ("bend", -70, 55, 10)],
    2: [("narrow", 60, 5.5), ("bend", 90, 45, 12), ("jump", 3.0, 11, -90, 45)],
    3: [("jump", 3.0, 11, 0, 0), ("bend", 120, 45, 14), ("s", -60, 45, 10)],
    4: [("s", 60, 42, 12), ("s", -60, 42, 12), ("hairpin", 1, 30), ("jump", 3.2, 12, 0, 0)],
    5: [("air", 4.0, 10), ("hazard", "hammer", 3, 3.2), ("hairpin", -1, 28), ("narrow", 70, 5.0)],
    6: [("narrow", 70, 5.0), ("air", 4.0, 11), ("hazard", "slider", 3, 3.2), ("s", 70, 40, 12), ("hairpin", 1, 28)],
    7: [("air", 4.0, 12), ("pipe", 80), ("hazard", "spinner", 2, 4.0), ("hairpin", -1, 27), ("split", 1)],
    8: [("hairpin", 1, 26), ("air", 4.2, 12), ("loops", 1), ("wall", -120, 40), ("s", 70, 38, 12)],
    9: [("air", 4.2, 13), ("bridge", 8), ("hairpin", -1, 26), ("chicane", 36), ("split", 1)],
    10: [("narrow", 80, 4.8), ("hazard", "hammer", 3, 3.0), ("air", 4.4, 13), ("s", -80, 36, 12), ("hairpin", 1, 26)],
    11: [("bridge", 8), ("air", 4.4, 14), ("wall", 150, 38), ("s", -70, 36, 12), ("split", -1)],
    12: [("hairpin", 1, 25), ("hairpin", -1, 25), ("air", 4.5, 14), ("pipe", 70), ("hairpin", 1, 25),
         ("split", -1)],
    13: [("wall", 180, 36), ("air", 4.5, 14), ("loops", 2), ("s", 80, 34, 12), ("hairpin", 1, 25)],
    14: [("narrow", 90, 4.6), ("hazard", "spinner", 3, 3.4), ("air", 4.6, 15), ("chicane", 32), ("hairpin", -1, 25),
         ("split", 1)],
    15: [("pipe", 50), ("air", 4.6, 15), ("split", -1), ("hairpin", 1, 24), ("s", -85, 34, 12), ("narrow", 90, 4.5)],
    16: [("hazard", "hammer", 3, 2.8), ("air", 4.8, 16), ("hazard", "slider", 3, 3.0), ("hairpin", -1, 24),
         ("hazard", "spinner", 2, 3.2), ("chicane", 30), ("wall", 120, 36)],
    17: [("narrow", 100, 4.5), ("air", 4.8, 16), ("loops", 1), ("hairpin", 1, 24), ("s", -85, 32, 12),
         ("split", 1), ("bend", 90, 34, 12)],
    18: [("pipe", 60), ("bridge", 9), ("air", 5.0, 17), ("hairpin", -1, 23), ("wall", 150, 34), ("chicane", 30),
         ("narrow", 100, 4.4)],
    19: [("pipe", 60), ("air", 5.0, 17), ("loops", 2), ("hazard", "hammer", 3, 2.6), ("hairpin", 1, 23),
         ("air", 5.2, 18), ("s", -85, 32, 12)],
}

NAMES = [
    ["First Air", "Mind the Gap", "Long Jump", "Crate Run", "Parachute Drop", "Double Trouble", "Bend and Fly",
     "Step Down", "Box Office", "Big Kicker", "The Ladder", "Drift Gap", "Canyon Hop", "Brake Zone", "Triple Threat",
     "Skyline", "Crate Canyon", "Long Haul", "Freefall Alley", "Grand Leap"],
    ["Deck Drop", "Double Kick", "High Wire", "Sky Bridge", "Zig Zag", "Girder Gap", "Tightrope", "Pillar Run",
     "Hairpin Heights", "Drop Zone", "Catwalk", "Broken Bridge", "Switchback", "Spiral Deck", "Needle", "Rooftops",
     "Gauntlet", "Thin Air", "Razor Ridge", "Final Ascent"],
]
THEMES = [
    ["countryside", "desert"] + ml.THEMES[0][2:],
    ["canyon", "city"] + ml.THEMES[1][2:],
]


def target_race_seconds(k):
    """The mode's curve: about 20 s on levels 0-4, rising to about 46 s by level 19."""
    if k <= 4:
        return 18.0 + k * 1.0
    return 22.0 + (k - 4) * 1.6


MIRRORED = {"bend": 1, "hairpin": 1, "s": 1, "chicane": None, "wall": 1, "jump": 3, "split": 1}


def mirrored(plan, mask):
    """The plan with the turns of the sections picked by `mask` the other way round."""
    out, bit = [], 0
    for s in plan:
        at = MIRRORED.get(s[0])
        if at is not None and (mask >> bit) & 1:
            s = s[:at] + (-s[at],) + s[at + 1:]
        if at is not None:
            bit += 1
        out.append(s)
    return out, bit


def crossings(c):
    """Places where the course runs into itself: two stretches of road (the racing line's and
    every split's safe way) closer than a road's width plus a margin, at about one height."""
    pts = [(p[0], p[1], p[2], i) for i, p in enumerate(c.points)]
    for i, p in enumerate(c.points):
        for ways in (p[6] or {}).get("route", {}).values():
            pts += [(q[0], q[1], q[2], i) for q in ways]
            break
    near = c.width + 16.0
    for a in range(len(pts)):
        for b in range(a + 1, len(pts)):
            pa, pb = pts[a], pts[b]
            if abs(pa[3] - pb[3]) < 12 or abs(pa[1] - pb[1]) > 12:
                continue
            if (pa[0] - pb[0]) ** 2 + (pa[2] - pb[2]) ** 2 < near * near:
                return (pa, pb)
    return None


def build(mode, k, gap, mask=0):
    rng = random.Random(3000 + 100 * mode + k)
    d = k / 19.0
    if mode == 0:
        hue = (k * 0.137 + 0.05) % 1.0
        width = 14.0 - d * 4.0  # 14 m down to 10 m
        lanes = width * 0.28
        c = Track(width, 0.0, ml.palette(rng, hue, 0), {"AIPlayer1": -lanes, "AIPlayer2": lanes}, 0)
    else:
        hue = (k * 0.211 + 0.6) % 1.0
        width = 10.0 - d * 3.0  # 10 m down to 7 m
        lanes = width * 0.24
        c = Track(width, 14.0 + k * 1.5, ml.palette(rng, hue, 1), {"AIPlayer1": -lanes, "AIPlayer2": lanes}, 1)
        c.supports = 30.0
    grid_w = max(c.width, 14.0)  # the start grid takes three cars abreast
    w = c.width
    c.width = grid_w
    c.grid(36)
    c.road(40)
    c.width = w
    c.rails = mode == 0
    c.road(30)
    plan, _ = mirrored((RAMPS_PLANS if mode == 0 else STUNTS_PLANS)[k], mask)
    for s in plan:
        c.straight(gap)
        lay(c, s)
        if c.distance - c.last_checkpoint > 60:
            c.checkpoint()
    c.straight(max(40.0, gap))
    c.finish_line()
    return c


def level(mode, k):
    """The straights sized for the level's race time, with the plan's turns mirrored where
    the course would otherwise run into itself."""
    target = target_race_seconds(k)
    _, bits = mirrored((RAMPS_PLANS if mode == 0 else STUNTS_PLANS)[k], 0)
    for mask in range(2 ** bits):
        lo, hi = 15.0, 260.0
        for _ in range(10):
            mid = (lo + hi) / 2
            if ml.player_seconds(build(mode, k, mid, mask)) < target:
                lo = mid
            else:
                hi = mid
        c = build(mode, k, round(lo), mask)
        if not crossings(c):
            break
    else:
        raise SystemExit("make_courses: %s level %d runs into itself however its turns go" % (mode, k))
    if VERBOSE and mask:
        print("level %d of mode %d: turns mirrored by mask %d" % (k, mode, mask), file=sys.stderr)
    return finish(c, mode, k)


# When the clean autopilot went by each hammer and slider (build/level_report --passes): per
# level, per hazard in the file's order, [seconds since the level loaded in the cheapest car,
# in the dearest, when GO came in each]. The hazards' phases are set so that both cars find
# the way open; a course changed before a hazard needs measuring again.
PASSES_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "hazard_passes.json")
# The rivals' cruise per level (km/h), tuned on real physics by tools/tune_rivals.py; a level
# not in it takes the pace model's.
PACE_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "rival_pace.json")
# The moving pieces keep time from the level's load ("load") or from GO ("go").
PIECE_CLOCK = "go"
CAR_HALF_WIDTH = 1.5  # with a margin


def hazard_clearance(kind, size, travel, period, phase, t):
    """How far (metres) the obstacle's near edge is from the racing line at piece time t."""
    wave = math.sin(2 * math.pi * (((t + phase) / period) % 1.0))
    if kind == "slider":
        return abs(travel / 2 * wave) - size / 2
    return abs(size * math.sin(math.radians(travel * wave))) - 1.0  # the hammer's head


def time_hazards(c, stem):
    passes = {}
    if os.path.exists(PASSES_FILE):
        with open(PASSES_FILE) as f:
            passes = json.load(f)
    times = passes.get(stem, [])
    for i, (piece, kind, size) in enumerate(c.hazards):
        if i >= len(times) or min(times[i][:2]) < 0:
            continue
        ta, tb, goa, gob = times[i]
        at = [ta, tb] if PIECE_CLOCK == "load" else [ta - goa, tb - gob]
        period, travel = piece["period"], piece["travel"]
        best, best_phase = -1e9, piece["phase"]
        for j in range(200):
            ph = period * j / 200.0
            worst = min(hazard_clearance(kind, size, travel, period, ph, t + dt)
                        for t in at for dt in (-0.25, -0.12, 0.0, 0.12, 0.25))
            if worst > best + 1e-6:
                best, best_phase = worst, ph
        piece["phase"] = r1(best_phase)


# Levels raced against the clock alone (mode, index): the countdown is tight instead.
TIME_TRIALS = {(0, 13), (1, 16)}

# The lead the clean autopilot in the cheapest car has over the first rival, seconds.
LEAD = {k: 2.0 if k < 3 else 1.2 for k in range(20)}
CALIBRATION = {}


def on_road(c, x, y, z):
    """A flat road box or plank carries the point at about its height."""
    for p in c.pieces:
        if p["shape"] not in ("box", "plank") or "rotation" in p:
            continue
        px, py, pz = p["position"]
        w, h, l = p["size"]
        if w < 3.0 or abs(py + h / 2 - y) > 1.0:
            continue
        a = math.radians(p.get("yaw", 0))
        dx, dz = x - px, z - pz
        along = dx * math.sin(a) + dz * math.cos(a)
        across = dx * math.cos(a) - dz * math.sin(a)
        if abs(along) < l / 2 - 2 and abs(across) < w / 2 - 1:
            return True
    return False


def fill_checkpoints(c, most=190.0):
    """Checkpoints where the sections left more than `most` metres of racing line between two:
    at the waypoint nearest the middle of the stretch that stands on a road."""
    run, at = 0.0, []
    for i, p in enumerate(c.points):
        if i:
            q = c.points[i - 1]
            run += math.hypot(p[0] - q[0], p[2] - q[2])
        at.append(run)
    for _ in range(40):
        marks = sorted([0.0, c.finish_at] + [c.point_distance(v) for v in c.volumes if v["tag"] == "SavePoint"])
        worst = max(range(1, len(marks)), key=lambda j: marks[j] - marks[j - 1])
        lo, hi = marks[worst - 1], marks[worst]
        if hi - lo <= most:
            return
        mid = (lo + hi) / 2
        best = None
        for i, p in enumerate(c.points):
            if lo + 25 < at[i] < hi - 25 and on_road(c, p[0], p[1], p[2]):
                if best is None or abs(at[i] - mid) < abs(at[best] - mid):
                    best = i
        if best is None:
            return
        x, y, z, yaw = c.points[best][:4]
        c.volumes.append({"tag": "SavePoint", "position": [r1(x), r1(y + 1.5), r1(z)], "yaw": r1(yaw),
                          "size": [r1(c.width), 4, 3]})


def finish(c, mode, k):
    stem = "%s_%02d" % ("ramps" if mode == 0 else "stunts", k)
    minx, maxx, miny, maxy, minz, maxz = c.bounds()
    cx, cz = (minx + maxx) / 2, (minz + maxz) / 2
    sx, sz = maxx - minx + 300, maxz - minz + 300
    fall_y = miny - 15
    c.volumes.insert(0, {"tag": "GameOver", "position": [r1(cx), r1(fall_y), r1(cz)], "size": [r1(sx), 6, r1(sz)]})
    time_hazards(c, stem)
    fill_checkpoints(c)
    race = ml.player_seconds(c)
    # GO comes with at least 60 % of the countdown left; the race has room to spare.
    trial = (mode, k) in TIME_TRIALS
    total = int(math.ceil(max(INTRO_SECONDS / 0.4, INTRO_SECONDS + race * (1.3 if trial else 1.6) + (4 if trial else 10))))
    margin = LEAD[k] + CALIBRATION.get(stem, 0.0)

    def paces(cruise):
        return {"AIPlayer1": cruise, "AIPlayer2": cruise - 5}

    # From level 3 on the rivals start level with the player, beside it (a metre and a half
    # back: the player still has the pole); before, a little behind.
    grid = (12, 16) if k < 3 else (1.5, 1.5)

    def gap(cruise):
        p = paces(cruise)
        detour = sum(cost(min(p["AIPlayer1"], 165) / 3.6) for cost in c.split_costs)
        return min(ml.opponent_seconds(c, "AIPlayer1", p, 50, grid[0]),
                   ml.opponent_seconds(c, "AIPlayer2", p, 55, grid[1])) + detour - race

    lo, hi = 60.0, 240.0
    for _ in range(30):
        mid = (lo + hi) / 2
        if gap(mid) > margin:
            lo = mid
        else:
            hi = mid
    cruise = int(lo)
    # What real physics asked for (tools/tune_rivals.py, from the level report) comes first.
    if os.path.exists(PACE_FILE):
        with open(PACE_FILE) as f:
            cruise = json.load(f).get(stem, cruise)
    pace = paces(cruise)
    for v in c.volumes:
        if isinstance(v.get("speedValue"), Speed):
            v["speedValue"] = int(round(v["speedValue"].value(pace)))
    if VERBOSE:
        print("%s distance %.0f race %.1f cruise %d countdown %d splits %d air %s" % (
            stem, c.finish_at, race, cruise, total, c.splits, ["%.1f" % a for a in c.airs]), file=sys.stderr)
    out = {"name": NAMES[mode][k], "theme": THEMES[mode][k],
           "timer": {"minutes": total // 60, "seconds": total % 60}}
    out["sky"] = {"speed": ml.FLASHING.get((mode, k), round(0.006 + ((k * 37 + mode * 5) % 11) * 0.001, 3))}
    y0 = c.points[0][1]
    out["spawn"] = {"position": [0, r1(y0 + 1), 0], "yaw": 0}
    out["path"] = c.line()
    out["pieces"] = c.pieces
    out["volumes"] = c.volumes
    cols = ml.OPPONENT_COLOURS[k % len(ml.OPPONENT_COLOURS)]
    opps = []
    # The rivals' cars get quicker through the mode: from about the garage's first car to one
    # that out-runs the car bought by the last levels on a straight; from level 3 on they boost.
    d = k / 19.0
    car = {"acceleration": r1(0.4 + 0.3 * d), "topSpeed": r1(0.4 + 0.3 * d), "handling": r1(0.5 + 0.2 * d)}
    for i, tag in enumerate(["AIPlayer1", "AIPlayer2"]):
        side = -4.5 if i == 0 else 4.5
        o = {"tag": tag, "grid": {"ahead": -grid[i], "side": side}, "maxSpeed": int(round(pace[tag])),
             "car": car, "colour": cols[i]}
        if k >= 3:
            o["boost"] = True
        o["path"] = c.line(c.lanes[tag], tag)
        opps.append(o)
    if not trial:
        out["opponents"] = opps
        # The rivals' catch-up stays at the game's default (modest): firmer, it closed every
        # clean lead to a dead heat.
    return out


def all_levels():
    for k in range(20):
        yield "ramps_%02d.json" % k, level(0, k)
        yield "stunts_%02d.json" % k, level(1, k)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--check", action="store_true", help="compare with the files instead of writing them")
    ap.add_argument("--out", default=ml.LEVELS_DIR, help="directory to write to")
    ap.add_argument("--only", default="", help="comma-separated file stems to write (ramps_05,stunts_07)")
    ap.add_argument("--verbose", action="store_true", help="print each level's length and predicted time")
    args = ap.parse_args()
    global VERBOSE
    VERBOSE = args.verbose
    only = set(filter(None, args.only.split(",")))
    differ = []
    for name, lv in all_levels():
        if only and name[:-5] not in only:
            continue
        text = ml.dump(lv)
        json.loads(text)
        path = os.path.join(args.out, name)
        if args.check:
            old = open(path).read() if os.path.exists(path) else None
            if old != text:
                differ.append(name)
            continue
        with open(path, "w") as f:
            f.write(text)
    if differ:
        print("out of date: " + ", ".join(differ), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
