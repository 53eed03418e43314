#!/usr/bin/env python3
"""The course builder, the pace model and the level writer that tools/make_courses.py lays the
levels with. Run as a script it hands over to make_courses.py, which writes every level now
(the older one-template plans below are kept only as examples of the builder's parts).

The notes below are of the older generator.

Every level is laid out by a small course builder (a turtle that lays road, the stunt kit's
pieces, gaps, corners and trigger volumes as it goes) from a plan per level: the build-up, its
signature set-piece (a loop, a half-pipe, banked curves, moving obstacles, a drawbridge, a lift
to land on, planks, a split road, a big launch) and the recovery. Tuning a level means changing
its plan or numbers here and running this script again:

    python3 tools/make_levels.py            # writes levels 02..19 of both modes
    python3 tools/make_levels.py --check    # fails if a written file differs from the output

The output is deterministic (no clock, a fixed seed per level). Levels 00 and 01 of each mode
are kept by hand and are not written here.

How the cars drive these courses shapes the numbers below: the player's autopilot runs at its
car's top speed, slows for corners and takes a loop at about 115 km/h; the opponents hold the
speed limit that the speed zones give them and must clear every gap at that speed, so each
jump is preceded by a SpeedDown zone that sets a take-off speed they can land from. Where the
course narrows (planks, a loop) the opponents go single file, the quicker one ahead. Speed
breakers stand beside the racing line: a clean run spends almost no time under the parachutes.

The countdown and the opponents' cruising speed come from a small model of the cars along the
line (see "pace"), corrected per level by what the drivable test measures (CALIBRATION);
`--verbose` prints what the model predicts for each level. Where a car leaves the course, the
drivable test shows it: TRACE_LEVEL=10 ./build/test_content --gtest_filter='Levels/Drivable*/stunts_08_cheapest'
"""

import argparse
import json
import math
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
LEVELS_DIR = os.path.join(HERE, "..", "content", "levels")

VERBOSE = False
INTRO_SECONDS = 12.4  # from the level's load to the start of the race (intro and countdown)


def r1(v):
    """Rounds to 0.01 and drops a trailing .0, so the files stay short and stable."""
    v = round(v, 2)
    if v == int(v):
        return int(v)
    return v


def hsv(h, s, v):
    h = (h % 1.0) * 6.0
    i = int(h)
    f = h - i
    p, q, t = v * (1 - s), v * (1 - s * f), v * (1 - s * (1 - f))
    return [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][i % 6]


def colour(c):
    return [r1(max(0.0, min(1.0, x))) for x in c]


class Course:
    """Lays a course along a heading. Positions: x right, y up, z forward; yaw turns +Z to +X."""

    def __init__(self, width, height, palette, lanes):
        self.x, self.y, self.z, self.yaw = 0.0, height, 0.0, 0.0
        self.width = width
        self.palette = palette
        self.lanes = lanes  # lateral offsets of the opponents' lines, by tag
        self.pieces = []
        self.volumes = []
        self.points = []  # (x, y, z, yaw) on the centre line
        self.distance = 0.0  # along the centre line
        self.rails = True
        self.supports = 0.0  # height of the pillars under the road, 0: none
        self.take_offs = []  # km/h that each jump needs
        self.corners = []  # (from, to, radius) metres along the line
        self.breaker_spans = []  # (from, to) metres along the line: the player's speed breakers
        self.limits = []  # (metres along the line, km/h, Speed or "up"): the opponents' speed zones
        self.finish_at = 0.0
        self.lane_scale = 1.0  # the opponents' lanes, 0 on a narrow stretch
        self.kinds = set()  # piece kinds used
        self.landing = 140.0  # the straight after a jump, metres

    # ---- geometry helpers
    def fwd(self, yaw=None):
        a = math.radians(self.yaw if yaw is None else yaw)
        return math.sin(a), math.cos(a)

    def right(self, yaw=None):
        a = math.radians(self.yaw if yaw is None else yaw)
        return math.cos(a), -math.sin(a)

    def at(self, ahead=0.0, side=0.0, yaw=None):
        fx, fz = self.fwd(yaw)
        rx, rz = self.right(yaw)
        return self.x + fx * ahead + rx * side, self.z + fz * ahead + rz * side

    def box(self, ahead, side, top, size, col, yaw=None, shape="box"):
        """A solid box whose top is at `top`, centred `ahead` metres along and `side` across."""
        x, z = self.at(ahead, side, yaw)
        self.pieces.append({"shape": shape, "position": [r1(x), r1(top - size[1] / 2), r1(z)],
                            "yaw": r1(self.yaw if yaw is None else yaw),
                            "size": [r1(s) for s in size], "colour": colour(col)})

    def volume(self, tag, ahead=0.0, length=3.0, width=None, height=4.0, side=0.0, **extra):
        speed = extra.get("speedValue")
        if isinstance(speed, Speed) and speed.who is None and self.lane_scale > 0:
            # One zone per opponent's lane, so that each can be given its own pace.
            for who, lane in sorted(self.lanes.items()):
                self.volume(tag, ahead, length, 3.0, height, lane, speedValue=type(speed)(speed.at_least, who))
            return
        x, z = self.at(ahead, side)
        base = self.y if tag == "Box" else self.y - 0.5  # crates stand on the road
        v = {"tag": tag, "position": [r1(x), r1(base + height / 2), r1(z)], "yaw": r1(self.yaw),
             "size": [r1(width or self.width), r1(height), r1(length)]}
        v.update(extra)
        self.volumes.append(v)
        at = self.distance + ahead
        if tag == "speedbraker":
            self.breaker_spans.append((at - length / 2, at + length / 2))
        elif tag == "SpeedDown":
            self.limits.append((at, extra["speedValue"]))
        elif tag == "SpeedUp":
            self.limits.append((at, "up"))

    def point(self, lanes=1.0, player=0.0, override=None):
        """A waypoint on the centre line. `lanes` scales the opponents' lane offsets (0: single
        file, for narrow pieces); `player`: the autopilot's offset; `override`: absolute
        positions for some racers (a split road's other route)."""
        self.points.append((self.x, self.y, self.z, self.yaw, lanes * self.lane_scale, player, override or {}))

    def advance(self, length):
        fx, fz = self.fwd()
        self.x += fx * length
        self.z += fz * length
        self.distance += length

    # ---- course parts
    def grid(self, length=24.0):
        """The start grid behind the spawn point (z < 0), with a wall at its back."""
        self.box(-length / 2, 0, self.y, (self.width, 1.0, length), self.palette["deck"])
        self.box(-length, 0, self.y + 1.0, (self.width, 2.0, 1.0), self.palette["rail"])
        self.point()

    def road(self, length, width=None, rails=None, col=None, step=24.0, shape="box"):
        """Flat road ahead; waypoints every `step` metres."""
        w = width or self.width
        self.box(length / 2, 0, self.y, (w, 1.0, length + 0.2), col or self.palette["road"], shape=shape)
        if shape != "box":
            self.kinds.add(shape)
        if self.rails if rails is None else rails:
            for s in (-1, 1):
                self.box(length / 2, s * (w / 2 + 0.3), self.y + 0.8, (0.6, 1.4, length + 0.2), self.palette["rail"])
        if self.supports:  # pillars under a raised deck, one per 40 m or so
            for i in range(max(1, int(length // 40))):
                self.box(length * (i + 0.5) / max(1, int(length // 40)), 0, self.y - 1.0,
                         (1.6, self.supports, 1.6), self.palette["deck"], shape="cylinder")
        n = max(1, int(math.ceil(length / step)))
        for i in range(n):
            self.advance(length / n)
            self.point()

    def finish_line(self):
        """The finish across the road, a last stretch with waypoints, then the run-off."""
        self.finish_at = self.distance
        self.volume("FinishPlace", height=6)
        self.road(60)
        self.runoff(160)

    def runoff(self, length):
        """Road past the last waypoint, where the cars brake to a stop, closed by a quarter-pipe:
        a car that comes in too fast rides up it and rolls back instead of hitting a wall."""
        x, y, z, d = self.x, self.y, self.z, self.distance
        self.road(length, rails=True)
        radius = 6.0
        self.kit("quarterpipe", -radius, 0, self.y, (self.width, radius, radius), self.palette["ramp"])
        del self.points[-int(math.ceil(length / 24.0)):]
        self.x, self.y, self.z, self.distance = x, y, z, d

    def slab(self, start, height, run, col, thickness=1.0, buried=3.0, back=False):
        """An inclined slab whose top rises from the road `start` metres ahead to `height` over
        `run` metres. A box has no inner edges, unlike a triangle mesh: a chassis that
        brushes a wedge's diagonal at speed is kicked sideways."""
        theta = math.atan2(height, run)
        fwd_y, fwd_h = math.sin(theta), math.cos(theta)  # the slab's forward: up and ahead
        up_y, up_h = math.cos(theta), -math.sin(theta)
        length = math.hypot(height, run) + buried
        # the middle of the top face, then half the thickness down along the slab's up
        mid_h = start + run / 2 - (buried / 2) * fwd_h
        mid_y = self.y + height / 2 - (buried / 2) * fwd_y
        ch, cy = mid_h - up_h * thickness / 2, mid_y - up_y * thickness / 2
        yaw = self.yaw + (180 if back else 0)
        x, z = self.at(ch, yaw=yaw)
        self.pieces.append({"shape": "box", "position": [r1(x), r1(cy), r1(z)],
                            "rotation": [r1(-math.degrees(theta)), r1(yaw), 0],
                            "size": [r1(self.width), r1(thickness), r1(length)], "colour": colour(col)})

    def kicker(self, height, slope):
        """The take-off ramp of a jump: a slab up to the lip. Returns its length; the turtle
        does not move."""
        run = height / slope
        self.box(run / 2, 0, self.y, (self.width, 1.0, run), self.palette["road"])
        self.slab(0, height, run, self.palette["ramp"], thickness=min(height, 2.0))
        return run

    def jump(self, height, slope, gap, drop=0.0):
        """A kicker ramp ending at the gap's lip, the gap, then the landing height."""
        length = self.kicker(height, slope)
        half = length / 2
        self.advance(half)
        self.point()
        self.advance(length - half)
        self.point()
        # Waypoints across the gap keep the line straight in the air.
        self.advance(gap / 2)
        self.point()
        self.advance(gap / 2)
        self.y -= drop

    def climb(self, height, length):
        """A long slope up to a higher road (not a jump: the road goes on at the top)."""
        self.slab(0, height, length, self.palette["road"])
        n = max(1, int(math.ceil(length / 24.0)))
        for i in range(n):
            self.advance(length / n)
            self.point()
        self.y += height

    def descent(self, height, length):
        """A long slope down to a lower road: built from its foot, facing back up."""
        self.advance(length)
        self.y -= height
        self.yaw += 180
        self.slab(0, height, length, self.palette["road"])
        self.yaw -= 180
        self.advance(-length)
        n = max(1, int(math.ceil(length / 24.0)))
        for i in range(n):
            self.advance(length / n)
            self.point()

    def arc(self, angle, radius, step_deg=10.0, rails=None, breaker=False):
        """A corner of `angle` degrees (positive: to the right) on a circle of `radius`."""
        n = max(1, int(math.ceil(abs(angle) / step_deg)))
        d = angle / n
        chord = 2 * radius * math.sin(math.radians(abs(d)) / 2)
        self.corners.append((self.distance, self.distance + n * chord, radius))
        extra = self.width * math.tan(math.radians(abs(d)) / 2) + 0.4  # closes the outer wedge
        for i in range(n):
            self.yaw += d / 2
            self.box(chord / 2, 0, self.y, (self.width, 1.0, chord + extra), self.palette["road"])
            if breaker:  # the parachutes stay open round the corner
                self.volume("speedbraker", ahead=chord / 2, length=chord + extra)
            if self.rails if rails is None else rails:
                for s in (-1, 1):
                    self.box(chord / 2, s * (self.width / 2 + 0.3), self.y + 0.8, (0.6, 1.4, chord + extra),
                             self.palette["rail"])
            self.advance(chord)
            self.yaw += d / 2
            self.point()

    def obstacle(self, ahead, side, size=(1.6, 1.6, 1.6), shape="box"):
        """A block standing on the road."""
        self.box(ahead, side, self.y + size[1], size, self.palette["block"], shape=shape)

    # ---- the stunt kit (content/README.md describes each piece's frame and numbers)
    def kit(self, shape, ahead, side, y, size, col, yaw=None, **extra):
        x, z = self.at(ahead, side, yaw)
        p = {"shape": shape, "position": [r1(x), r1(y), r1(z)], "yaw": r1(self.yaw if yaw is None else yaw),
             "size": [r1(v) for v in size], "colour": colour(col)}
        p.update({k: r1(v) for k, v in extra.items()})
        self.pieces.append(p)
        self.kinds.add(shape)

    def deck_under(self, length, width=None):
        """On a raised course, the deck slab under a piece that brings its own surface."""
        if self.supports:
            # A little below the piece's base, so the two never fight for the same pixels.
            self.box(length / 2, 0, self.y - 0.35, ((width or self.width) - 0.4, 1.0, length), self.palette["deck"])

    def points_along(self, length, step=24.0, lanes=1.0):
        n = max(1, int(math.ceil(length / step)))
        for i in range(n):
            self.advance(length / n)
            self.point(lanes)

    def kit_jump(self, profile, height, length, gap, drop=0.0, ring=False, lanes=1.0):
        """A wedge of the kit ("kicker": a curved lip, "launch": one long slope) ending at the
        gap's lip, the gap, then the landing `drop` metres lower. Returns the lip's slope."""
        slope = (2.0 if profile == "kicker" else 1.0) * height / length
        self.deck_under(length)
        self.kit(profile, 0, 0, self.y, (self.width, height, length), self.palette["ramp"])
        self.advance(length / 2)
        self.point(lanes)
        self.advance(length / 2)
        self.point(lanes)
        if ring:  # a ring on the flight path, just past the lip
            d = min(self.width + 2.0, 14.0)
            self.kit("ring", 6.0, 0, self.y + height + 3.5, (d, d, 0.6), self.palette["block"])
        self.advance(gap / 2)
        self.point(lanes)
        self.advance(gap / 2)
        self.y -= drop
        return slope

    def tabletop(self, height, length):
        """A table-top on the road: up, a flat table, down; the road runs on under it."""
        self.kit("tabletop", 0, 0, self.y, (self.width, height, length), self.palette["ramp"])
        self.road(length + 150)

    def step_up(self, height, length):
        """A short rise onto a higher road."""
        self.deck_under(length)
        self.kit("stepup", 0, 0, self.y, (self.width, height, length), self.palette["ramp"])
        self.points_along(length)
        self.y += height

    def bank(self, angle, radius, tilt):
        """A banked curve of the kit: `angle` degrees (positive: right) on `radius`, its road
        tilted `tilt` degrees into the turn."""
        length = abs(angle) * math.pi / 180 * radius
        self.kit("bank", 0, 0, self.y, (self.width, 1.0, length), self.palette["road"], angle=angle, bank=tilt)
        n = max(1, int(math.ceil(abs(angle) / 10.0)))
        d = angle / n
        chord = 2 * radius * math.sin(math.radians(abs(d)) / 2)
        self.corners.append((self.distance, self.distance + n * chord, radius))
        for i in range(n):
            self.yaw += d / 2
            self.advance(chord)
            self.yaw += d / 2
            self.point()

    def half_pipe(self, length, height=3.0):
        """A stretch of road down a half-pipe (a U of the kit); the cars keep to its floor."""
        w = self.width + 2 * height
        self.deck_under(length, w + 2)
        self.kit("halfpipe", 0, 0, self.y, (w, height, length), self.palette["deck"])
        self.points_along(length)

    def tunnel(self, length):
        x, z, yaw = self.x, self.z, self.yaw
        self.road(length, rails=False)
        x2, z2 = self.x, self.z
        self.x, self.z = x, z
        self.kit("tunnel", 0, 0, self.y, (self.width + 0.4, 6.0, length), self.palette["rail"], yaw=yaw)
        self.x, self.z = x2, z2

    def loop(self, diameter=18.0, width=8.0):
        """A vertical loop. The road narrows to the loop's width in single file, swings
        right by the loop's helix so that a car needs no steering in it, goes round, and comes
        out `offset` metres to the right, then turns back to the course's heading."""
        offset = width + 2.0
        yaw_in = math.degrees(math.atan2(offset, math.pi * diameter))
        self.lane_scale = 0.0
        full = self.width
        self.road(60)  # single file before the road narrows
        self.road(40, width=width, rails=False)
        self.width = width
        self.arc(yaw_in, 120, step_deg=yaw_in / 2, rails=False)
        self.road(30, rails=False)
        own = self.yaw - yaw_in  # the loop's own heading
        # The road runs on a little under the loop's foot: the loop meets it square while the
        # road comes in at the helix's angle, and a seam between them would catch a wheel.
        self.box(0, 0, self.y, (width, 1.0, 5.0), self.palette["road"])
        self.kit("loop", 0, 0, self.y, (width, diameter, diameter), self.palette["ramp"], yaw=own, offset=offset)
        # A waypoint at the loop's top (the drivers go straight for a waypoint high above
        # them), then out along the way out.
        fx, fz = self.fwd(own)
        rx, rz = self.right(own)
        top = (self.x + rx * offset / 2, self.y + diameter - 1.5, self.z + fz * 0.0)
        self.points.append((top[0], top[1], top[2], self.yaw, 0.0, 0.0, {}))
        self.x += rx * offset
        self.z += rz * offset
        self.distance += 2 * math.pi * diameter / 2
        self.box(0, 0, self.y, (width, 1.0, 5.0), self.palette["road"])
        self.road(40, rails=False)
        self.arc(-yaw_in, 120, step_deg=yaw_in / 2, rails=False)
        self.road(40, rails=False)
        self.width = full
        self.lane_scale = 1.0
        self.road(30)

    def plank(self, length, width):
        """A narrow plank over a drop: single file."""
        self.lane_scale = 0.0
        self.road(70, rails=False)  # time to fall into single file
        self.road(length, width=width, rails=False, col=self.palette["plank"], shape="plank")
        self.road(30, rails=False)
        self.lane_scale = 1.0
        self.road(60)  # the lanes open again before anything asks for a speed

    def split(self, length, side=-1):
        """A split road: straight on, a narrow plank (the fast, risky way, which the autopilot
        takes); to one side a wide road that swings out and back (the safe way, which the
        opponents take, side by side)."""
        jog, out = 30.0, 13.0
        self.road(30)
        x0, z0, yaw, y = self.x, self.z, self.yaw, self.y
        # The safe way: out on a slant, along, and back, each stretch overlapping the next.
        slant = math.degrees(math.atan2(out, jog)) * side
        run = math.hypot(out, jog)
        safe_w = 9.0
        safe = []
        for ahead, across, turn, ln in ((jog / 2, side * out / 2, slant, run + 3),
                                        (length / 2, side * out, 0.0, length - 2 * jog + 3),
                                        (length - jog / 2, side * out / 2, -slant, run + 3)):
            x, z = self.at(ahead, across)
            self.pieces.append({"shape": "box", "position": [r1(x), r1(y - 0.5), r1(z)], "yaw": r1(yaw + turn),
                                "size": [safe_w, 1, r1(ln)], "colour": colour(self.palette["deck"])})
        for ahead, across in ((jog, side * out), (length / 2, side * out), (length - jog, side * out), (length, 0.0)):
            safe.append((ahead, across))
        # The fast way: the plank straight on.
        self.box(length / 2, 0, y, (4.5, 1.0, length), self.palette["plank"], shape="plank")
        self.kinds.add("plank")
        # Waypoints: the player on the plank; the opponents on the safe way, each in a lane.
        step = length / 4
        for i in range(1, 5):
            ahead = step * i
            over = {}
            across = side * out if jog <= ahead <= length - jog else side * out * min(ahead, length - ahead) / jog
            for who, lane in self.lanes.items():
                x, z = self.at(ahead, across + (lane if 0 < ahead < length else lane))
                over[who] = (x, y, z)
            self.x, self.z = x0, z0
            self.advance(ahead)
            self.distance -= ahead
            self.point(override=over)
            self.x, self.z = x0, z0
        self.advance(length)
        self.road(20)

    def hazards(self, kind, length, n, period):
        """A widened stretch with moving obstacles beside the racing lines: they sweep the
        outer parts of the road, so a good line passes them and a wide one is hit."""
        lanes = [abs(v) for v in self.lanes.values()] or [0.0]
        clear = max(lanes) + 1.6  # the lines of every racer stay within this
        wide = self.width + 8.0
        edge = wide / 2
        self.road(length, width=wide, rails=False)
        for i in range(n):
            ahead = -length + length * (i + 0.5) / n
            side = 1 if i % 2 == 0 else -1
            ph = r1(period * ((i * 0.37) % 1.0))
            if kind == "hammer":
                arm = 5.0
                pivot = clear + 1.2 + arm * math.sin(math.radians(35))
                self.kit("hammer", ahead, side * pivot, self.y + arm + 1.1, (2.0, arm, 1.6), self.palette["block"],
                         period=period, phase=ph, travel=35)
                # The gantry it hangs from: two posts before and behind its swing and a beam.
                top = arm + 1.1
                for dz in (-1.6, 1.6):
                    self.box(ahead + dz, side * pivot, self.y + top + 0.4, (0.5, top + 0.4, 0.5), self.palette["rail"])
                self.box(ahead, side * pivot, self.y + top + 0.7, (0.6, 0.3, 3.7), self.palette["rail"])
            elif kind == "slider":
                travel = edge - clear - 1.0
                span = 3.0
                centre = clear + 0.3 + span / 2 + travel / 2
                self.kit("slider", ahead, side * centre, self.y, (span, 2.0, 1.2), self.palette["block"],
                         period=period, phase=ph, travel=r1(travel))
            elif kind == "spinner":
                bar = min(edge - clear - 0.4, 6.0)
                self.kit("spinner", ahead, side * (clear + 0.3 + bar / 2), self.y, (bar, 1.2, 0.6),
                         self.palette["block"], period=period, phase=ph)

    def lift_landing(self, period, length=40.0):
        """A jump onto a platform that rises and falls (between the road's height and a metre
        below), then up a short launch ramp back onto the road."""
        self.kit("lift", length / 2, 0, self.y - 0.5, (self.width, 1.0, length), self.palette["deck"],
                 period=period, phase=0, travel=1.0)
        self.points_along(length)
        self.kit("launch", 0, 0, self.y - 1.0, (self.width, 1.0, 10.0), self.palette["ramp"])
        self.deck_under(10)
        self.points_along(10)

    def drawbridge(self, period, gap, lanes=1.0):
        """A deck over a gap whose far end rises and falls (0 to 12 degrees): flat, the cars
        roll off it over the gap; raised, it throws them. The landing is a metre lower."""
        deck = 16.0
        self.kit("drawbridge", 0, 0, self.y, (self.width, 1.0, deck), self.palette["ramp"], period=period, phase=0,
                 travel=12)
        self.advance(deck)
        self.point(lanes)
        self.advance(gap / 2)
        self.point(lanes)
        self.advance(gap / 2)
        self.y -= 1.0
        return math.tan(math.radians(6.0))

    # ---- output
    def line(self, offset=0.0, who=None):
        """The waypoints of racer `who`, `offset` metres to the right of the centre line (scaled
        by each point's lane factor); the player (who None) follows its own offsets."""
        pts = []
        for x, y, z, yaw, lanes, player, override in self.points:
            key = who or "player"
            if key in override:
                pts.append([r1(v) for v in override[key]])
                continue
            off = player if who is None else offset * lanes
            rx, rz = self.right(yaw)
            pts.append([r1(x + rx * off), r1(y), r1(z + rz * off)])
        return pts

    def bounds(self):
        xs, zs, ys = [], [], []
        for p in self.pieces:
            xs.append(p["position"][0])
            zs.append(p["position"][2])
            ys.append(p["position"][1])
        return min(xs), max(xs), min(ys), max(ys), min(zs), max(zs)


# ------------------------------------------------------------------ palettes and looks


def palette(rng, hue, mode):
    sat = 0.35 if mode == 0 else 0.55
    return {
        "road": hsv(hue, sat * 0.5, 0.34 + rng.random() * 0.1),
        "rail": hsv(hue + 0.5, 0.15, 0.92),
        "ramp": hsv(hue + 0.08 + rng.random() * 0.1, 0.85, 0.95),
        "deck": hsv(hue + 0.25, 0.45, 0.55),
        "block": hsv(hue + 0.6, 0.8, 0.85),
        "plank": hsv(0.08, 0.55, 0.55 + rng.random() * 0.1),
    }


OPPONENT_COLOURS = [
    ([0.85, 0.15, 0.15], [0.95, 0.55, 0.1]),
    ([0.15, 0.45, 0.9], [0.95, 0.85, 0.15]),
    ([0.2, 0.75, 0.3], [0.75, 0.2, 0.8]),
    ([0.95, 0.95, 0.95], [0.1, 0.1, 0.1]),
    ([0.1, 0.8, 0.8], [0.9, 0.3, 0.55]),
]


# ------------------------------------------------------------------ pace

# A one-dimensional model of the cars along the line, to set the countdown and the opponents'
# cruising speed before the level is ever driven. The player's autopilot: the first car of
# the garage at full throttle (top speed, engine pull that fades over the upper half of the
# speed range), slowed inside speed-breaker zones by the parachute's drag. The opponents:
# the level's default car holding the speed limit the zones give it.
PLAYER_TOP = 149.6 / 3.6
PLAYER_PULL = 7.8
OPPONENT_TOP = 165.0 / 3.6
OPPONENT_PULL = 9.0
BRAKE = 10.0
PARACHUTE_DRAG = 0.5
STEP = 0.02


# The drivers plan their speed for the corners ahead: no more than the grip allows round the
# bend, braking for it in time.
CORNER_GRIP = 10.5  # m/s^2 across the car at the corner speed
CORNER_BRAKING = 6.0  # m/s^2


def pull(v, top, full):
    return full * max(0.0, min(1.0, 2.0 * (1.0 - v / top)))


def corner_cap(c, x):
    """The fastest a driver goes at `x` metres along the line, for the corners at and ahead."""
    cap = 1e9
    for start, end, radius in c.corners:
        vc = math.sqrt(CORNER_GRIP * radius)
        if start <= x <= end:
            cap = min(cap, vc)
        elif x < start:
            cap = min(cap, math.sqrt(vc * vc + 2 * CORNER_BRAKING * (start - x)))
    return cap


def player_seconds(c):
    x, v, t = 0.0, 0.0, 0.0
    while x < c.finish_at:
        a = pull(v, PLAYER_TOP, PLAYER_PULL)
        if any(s <= x <= e for s, e in c.breaker_spans):
            a -= PARACHUTE_DRAG * v
        v = min(max(0.0, v + a * STEP), max(v - BRAKE * STEP, corner_cap(c, x)))
        x += v * STEP
        t += STEP
    return t


def opponent_seconds(c, who, cruises, up, behind):
    """Time to the finish of opponent `who` starting `behind` metres back; `up`: its SpeedUp
    limit."""
    zones = sorted((z for z in c.limits if not isinstance(z[1], Speed) or z[1].who in (None, who)),
                   key=lambda z: z[0])
    x, v, t, limit, i = -behind, 0.0, 0.0, cruises[who], 0
    while x < c.finish_at:
        while i < len(zones) and zones[i][0] <= x:
            val = zones[i][1]
            limit = up if val == "up" else (val.value(cruises) if isinstance(val, Speed) else val)
            i += 1
        want = min(limit / 3.6, corner_cap(c, x))
        if v < want:
            v = min(want, v + pull(v, OPPONENT_TOP, OPPONENT_PULL) * STEP)
        else:
            v = max(want, v - BRAKE * STEP)
        x += v * STEP
        t += STEP
    return t


def flight(v_kmh, height, slope, drop):
    """How far a car leaving a kicker at v_kmh flies before it is back at the landing's height."""
    v2 = (v_kmh / 3.6) ** 2 - 0.7 * 2 * 9.81 * height  # the climb up the ramp costs speed
    v = math.sqrt(max(v2, 1.0))
    a = math.atan(slope)
    vx, vz = v * math.cos(a), v * math.sin(a)
    t = (vz + math.sqrt(vz * vz + 2 * 9.81 * (height + drop))) / 9.81
    return vx * t


def take_off_speed(gap, height, slope, drop):
    """The opponents' speed limit before a jump: enough to clear the gap with room to spare."""
    v = 60
    while flight(v, height, slope, drop) < gap + 8 and v < 160:
        v += 5
    return v


class Speed:
    """A speed limit that is known only once the whole course is laid: the cruise of opponent
    `who` (of both when None), and no less than `at_least`."""

    def __init__(self, at_least=0, who=None):
        self.at_least = at_least
        self.who = who

    def value(self, cruises):
        return max(cruises[self.who] if self.who in cruises else min(cruises.values()), self.at_least)


# ------------------------------------------------------------------ Ramps levels


# Ramps levels with a boost car ("AIPlayer"): it ignores the speed zones, switches its boost on
# in the AINOS zones and does not race for places.
BOOST_LEVELS = (5, 9, 12, 16)

RAMPS_NAMES = [None, None, "Long Jump", "Crate Run", "Parachute Drop", "Double Trouble", "Bend and Fly",
               "Step Down", "Box Office", "Big Kicker", "The Ladder", "Drift Gap", "Canyon Hop",
               "Brake Zone", "Triple Threat", "Skyline", "Crate Canyon", "Long Haul", "Freefall Alley",
               "Grand Leap"]


# Each level is a plan: the build-up, its signature set-piece (marked "*"), the recovery. The
# numbers are heights, gaps and lengths in metres, angles in degrees, periods in seconds.
RAMPS_PLANS = {
    2: [("crates", 2), ("launch", 3.0, 16), "*", ("launch", 4.5, 24, 0, True)],
    3: [("crates", 3), ("kicker", 2.5, 14), "*", ("table", 3.0), ("kicker", 3.0, 16)],
    4: [("kicker", 2.5, 14), ("breaker",), "*", ("kicker", 3.0, 18, 4.0)],
    5: [("kicker", 3.0, 16), "*", ("kicker", 3.0, 18), ("kicker", 3.5, 18)],
    6: [("bank", 35, 12), ("bank", -35, 12), "*", ("kicker", 3.5, 20, 0, True)],
    7: [("step", 2.5), ("kicker", 3.0, 16), "*", ("kicker", 3.5, 18, 5.0)],
    8: [("crates", 3), ("tunnel", 50), "*", ("table", 3.5), ("kicker", 3.0, 18)],
    9: [("kicker", 3.0, 16), "*", ("launch", 5.0, 28)],
    10: [("step", 2.0), ("step", 2.0), "*", ("launch", 4.0, 22, 4.0)],
    11: [("bank", 40, 15), ("bank", -40, 15), "*", ("kicker", 4.0, 22)],
    12: ["*", ("bridge", 8), ("kicker", 3.5, 20)],
    13: [("breaker",), "*", ("hazard", "slider", 4, 3.0), ("kicker", 4.0, 22)],
    14: [("kicker", 3.5, 20), ("table", 3.5), "*", ("launch", 5.0, 28)],
    15: [("tunnel", 60), "*", ("kicker", 3.5, 18, 0, False, "lift"), ("bank", 45, 15)],
    16: [("crates", 4), "*", ("hazard", "hammer", 4, 3.2), ("kicker", 4.0, 24)],
    17: [("bank", 50, 15), ("halfpipe", 60), ("bank", -50, 15), "*", ("launch", 5.0, 28)],
    18: [("bridge", 8), "*", ("kicker", 4.5, 22, 0, False, "lift"), ("hazard", "spinner", 3, 4.0)],
    19: [("kicker", 4.0, 22), "*", ("loop",), ("launch", 5.5, 30, 0, True)],
}


# The straights (metres): from the grid to the first piece, after a landing, and into the
# finish. A dearer car gains on the cheapest mostly where both run flat out (about 0.3 s per
# 100 m for the cars bought by mid-game; corners, loops and pipes do not even it out, as they
# add length at which it is quicker too), so the straights are kept short: that is what keeps
# the lead of a bought car within a few seconds while the cheapest car still wins by one.
LANDING_RAMPS = 120
LANDING_STUNTS = 140
START_RAMPS = 90
START_STUNTS = 100
# The landing before the finish: the finish line follows soon after the last jump.
FINAL_LANDING_RAMPS = 80
FINAL_LANDING_STUNTS = 70
RUN_IN = 50
# Ramps levels that keep the longer straights (landing, start) their moving pieces are timed for.
LONG_STRAIGHTS = {18: (140, 120)}
# Stunts levels without a drawbridge or a lift (nothing timed to the cars' arrival) have
# shorter straights (landing, start).
SHORT_STRAIGHTS = {5: (120, 60), 6: (120, 60), 8: (120, 60), 10: (120, 60), 13: (120, 60), 16: (120, 60),
                   19: (120, 60)}


def jump_feature(c, profile, h, gap, drop=0.0, ring=False, landing="road", boost=False):
    """A jump the opponents can make: they are slowed to a take-off speed that clears the gap,
    then back to their cruise on the landing."""
    slope = (0.2 if profile == "kicker" else 0.12)
    length = (2.0 if profile == "kicker" else 1.0) * h / slope
    need = take_off_speed(gap, h, slope, drop)
    c.volume("SpeedDown", ahead=-70, speedValue=Speed(need))
    c.kit_jump(profile, h, length, gap, drop, ring)
    if landing == "lift":
        c.lift_landing(period=4.5)
    c.road(c.landing)
    c.volume("SavePoint", ahead=40 - c.landing)
    c.volume("SpeedDown", ahead=60 - c.landing, speedValue=Speed())
    if boost:
        c.volume("AINOS", ahead=-60)
    c.take_offs.append(need)


def feature(c, f, rng, k, boost=False):
    kind = f[0]
    if kind in ("kicker", "launch"):
        jump_feature(c, kind, *f[1:], boost=boost)
    elif kind == "crates":
        for b in range(f[1]):
            c.volume("Box", ahead=10 + b * 9, side=0.0, length=1.2, width=1.2, height=1.2)
        c.road(100 + f[1] * 9)
    elif kind == "breaker":
        # Speed breakers beside the line: a car that swings wide opens its parachutes.
        for side in (-1, 1):
            c.volume("speedbraker", ahead=30, length=50, width=3.0, side=side * (c.width / 2 - 1.5))
        c.road(70)
    elif kind == "table":
        c.tabletop(f[1], f[1] * 14)
        c.volume("SavePoint", ahead=-20)
    elif kind == "step":
        c.road(30)
        c.step_up(f[1], f[1] * 20)
        c.road(80)
        c.volume("SavePoint", ahead=-40)
    elif kind == "bank":
        radius = 110 if c.width > 12 else 90
        # The opponents take the curve at a speed its grip holds, then go back to their pace.
        c.volume("SpeedDown", ahead=-30, speedValue=int(math.sqrt(12.0 * radius) * 3.6))
        c.road(30)
        c.bank(f[1], radius, f[2])
        c.volume("SpeedDown", ahead=10, speedValue=Speed())
        c.road(50)
    elif kind == "tunnel":
        c.road(20)
        c.tunnel(f[1])
        c.road(30)
    elif kind == "halfpipe":
        c.road(20)
        c.half_pipe(f[1])
        c.road(30)
    elif kind == "hazard":
        c.road(30)
        c.volume("SavePoint", ahead=-20)
        c.hazards(f[1], 28 * f[2], f[2], f[3])
        c.road(40)
    elif kind == "bridge":
        need = max(95, take_off_speed(f[1], 0.0, math.tan(math.radians(2)), 1.0))
        c.volume("SpeedDown", ahead=-70, speedValue=Speed(need))
        c.road(20)
        c.drawbridge(period=5.0, gap=f[1])
        c.road(c.landing)
        c.volume("SavePoint", ahead=40 - c.landing)
        c.volume("SpeedDown", ahead=60 - c.landing, speedValue=Speed())
        c.take_offs.append(need)
    elif kind == "loop":
        c.volume("SpeedDown", ahead=-40, speedValue=Speed(105, "both"))
        c.road(60)
        c.volume("SavePoint", ahead=-20)
        c.loop()
        c.volume("SpeedDown", ahead=-10, speedValue=Speed())
        c.road(60)
    elif kind == "split":
        c.volume("SavePoint", ahead=10)
        c.split(f[1])
        c.road(110)  # room to settle back into the lanes
    elif kind == "plank":
        c.volume("SavePoint", ahead=10)
        c.plank(f[1], f[2])
    elif kind == "gap":
        jump_feature(c, "kicker", 1.8 + 1.0 * (k - 2) / 17.0, f[1])
    elif kind == "drop":
        c.volume("SavePoint")
        c.descent(f[1], 60)
        c.road(120)
    else:
        raise ValueError(kind)


def ramps_level(k):
    rng = random.Random(1000 + k)
    d = (k - 2) / 17.0  # difficulty 0 .. 1 over levels 2 .. 19
    hue = (k * 0.137 + 0.05) % 1.0
    pal = palette(rng, hue, 0)
    c = Course(14.0, 0.0, pal, {"AIPlayer1": -4.0, "AIPlayer2": 4.0})
    c.grid(36)
    c.landing, start = LONG_STRAIGHTS.get(k, (LANDING_RAMPS, START_RAMPS))
    c.road(start)
    c.volume("SavePoint")
    for i, f in enumerate(RAMPS_PLANS[k]):
        if f == "*":
            c.road(20)  # a breath before the set-piece
            continue
        if i + 1 == len(RAMPS_PLANS[k]) and k not in LONG_STRAIGHTS:
            c.landing = FINAL_LANDING_RAMPS  # the finish follows soon after the last landing
        feature(c, f, rng, k, boost=k in BOOST_LEVELS)
    c.road(RUN_IN)
    if k % 2 == 0:
        # the last stretch: the opponents fall back to their speed-up pace
        c.volume("SpeedUp", ahead=-40)
    c.finish_line()
    opp = k not in (5, 12)
    return finish(c, k, 0, RAMPS_NAMES[k], d, opp)


# ------------------------------------------------------------------ Stunts levels


STUNTS_NAMES = [None, None, "High Wire", "Sky Bridge", "Zig Zag", "Girder Gap", "Tightrope", "Pillar Run",
                "Hairpin Heights", "Drop Zone", "Catwalk", "Broken Bridge", "Switchback", "Spiral Deck",
                "Needle", "Rooftops", "Gauntlet", "Thin Air", "Razor Ridge", "Final Ascent"]


STUNTS_PLANS = {
    2: [("gap", 9), "*", ("plank", 60, 5.0), ("gap", 10)],
    3: [("gap", 9), "*", ("bank", 90, 18), ("gap", 10)],
    4: [("bank", 60, 15), ("bank", -60, 15), "*", ("tunnel", 60), ("gap", 11)],
    5: [("gap", 10), "*", ("hazard", "hammer", 3, 3.0), ("gap", 11)],
    6: [("plank", 50, 4.5), "*", ("hazard", "slider", 3, 3.0), ("gap", 11)],
    7: [("gap", 10), "*", ("halfpipe", 100), ("hazard", "spinner", 2, 4.0)],
    8: [("gap", 10), "*", ("loop",), ("bank", -90, 18)],
    9: [("drop", 4), "*", ("bridge", 8), ("drop", 4)],
    10: [("plank", 45, 4.0), "*", ("hazard", "hammer", 3, 2.8), ("gap", 12)],
    11: [("bridge", 8), "*", ("kicker", 2.5, 12, 0, False, "lift"), ("gap", 12)],
    12: [("bank", 120, 18), "*", ("halfpipe", 80), ("bank", -120, 18)],
    13: [("bank", 90, 18), "*", ("loop",), ("gap", 12)],
    14: [("plank", 60, 4.0), "*", ("hazard", "spinner", 3, 3.5), ("gap", 13)],
    15: [("halfpipe", 50), "*", ("split", 110), ("gap", 13)],
    16: ["*", ("hazard", "hammer", 3, 2.6), ("hazard", "slider", 3, 2.8), ("hazard", "spinner", 2, 3.2)],
    17: [("plank", 60, 4.0), "*", ("loop",), ("gap", 14)],
    18: [("halfpipe", 60), "*", ("bridge", 9), ("kicker", 2.8, 14, 0, False, "lift")],
    19: [("halfpipe", 60), "*", ("loop",), ("hazard", "hammer", 3, 2.5), ("gap", 14)],
}


def stunts_level(k):
    rng = random.Random(2000 + k)
    d = (k - 2) / 17.0
    hue = (k * 0.211 + 0.6) % 1.0
    pal = palette(rng, hue, 1)
    width = 10.0 - d * 2.0  # 10 m down to 8 m
    lane = width * 0.22
    height = 8 + k * 1.2
    c = Course(width, height, pal, {"AIPlayer1": -lane, "AIPlayer2": lane})
    c.grid(48)
    c.rails = False
    c.supports = 24.0
    c.landing, start = SHORT_STRAIGHTS.get(k, (LANDING_STUNTS, START_STUNTS))
    c.road(start)
    c.volume("SavePoint")
    for i, f in enumerate(STUNTS_PLANS[k]):
        if f == "*":
            c.road(20)
            continue
        if i + 1 == len(STUNTS_PLANS[k]):
            c.landing = FINAL_LANDING_STUNTS  # the finish follows soon after the last landing
        feature(c, f, rng, k)
    c.road(RUN_IN)
    c.finish_line()
    opp = k not in (7, 14)
    return finish(c, k, 1, STUNTS_NAMES[k], d, opp)


# ------------------------------------------------------------------ common end

# The lead the autopilot in the first (cheapest) car of the garage has over the first opponent:
# a few seconds on the first generated level, then about two, so that the cars bought on the
# way win by a few seconds more and a fall or two loses the race.
LEAD_FIRST_CAR = {k: (3.0 if k == 2 else 1.1) for k in range(2, 20)}
# Where the course goes single file (a loop), an opponent close behind would meet the
# autopilot there: a little more room.
LEAD_SINGLE_FILE = 1.15

# What the pace model misses, level by level: its predicted lead of the autopilot (first car)
# over the first opponent minus the lead the drivable test measures on real physics (jumps,
# loops and corners cost the cars differently from the model). Re-measure after changing a
# level: `./build/test_content --gtest_filter='Levels/Drivable*'` prints the arrivals.
# The fastest the opponents cruise (km/h): 150 unless named here. On the long decks of a few
# Stunts levels the opponents lose their time at the jumps and corners, not on the straights, so
# they cruise faster to stay close; the drivable test sees them finish at each figure
# without falling, in front of the cheapest and the dearest car (stunts_17 knocks the
# cheapest car off above 143).
CRUISE_CAP = {"stunts_08": 170.0, "stunts_12": 163.0, "stunts_13": 170.0, "stunts_15": 160.0, "stunts_17": 143.0}

# Where the opponents run flat out and still finish far behind, they start closer (metres).
# Not on stunts_15: the second opponent, closer behind the first, falls off its rooftops.
GRID_CLOSER = {"stunts_08": 8, "stunts_12": 8, "stunts_13": 8}

CALIBRATION = {'ramps_02': -0.1, 'stunts_02': -0.41, 'ramps_03': 0.26, 'stunts_03': -0.68, 'ramps_04': -1.53, 'stunts_04': -6.76, 'stunts_05': 0.12, 'ramps_06': -0.29, 'stunts_06': -0.31, 'ramps_07': 0.18, 'ramps_08': 0.21, 'stunts_08': -1.31, 'ramps_09': 0.01, 'stunts_09': 0.04, 'ramps_10': 0.12, 'stunts_10': -0.31, 'ramps_11': -0.42, 'stunts_11': 0.03, 'stunts_12': -20.34, 'ramps_13': -1.7, 'stunts_13': -1.71, 'ramps_14': 0.37, 'ramps_15': -0.81, 'stunts_15': -31.55, 'ramps_16': -0.11, 'stunts_16': -0.23, 'ramps_17': -0.76, 'stunts_17': -5.64, 'ramps_18': -0.15, 'stunts_18': 0.09, 'ramps_19': -1.44, 'stunts_19': -1.14}

# The setting of each level (the ground and scenery are built for it), by its name.
THEMES = [
    [None, None, "desert", "countryside", "canyon", "quarry", "countryside", "quarry", "city", "desert", "quarry",
     "snow", "canyon", "seaside", "desert", "city", "canyon", "countryside", "canyon", "snow"],
    [None, None, "canyon", "city", "city", "city", "canyon", "quarry", "snow", "canyon", "city", "seaside", "snow",
     "nightcity", "desert", "city", "nightcity", "snow", "canyon", "nightcity"],
]
FLASHING = {(1, 16): 0.12}  # Gauntlet: the sky flashes through its colours


def finish(c, k, mode, name, d, with_opponents):
    minx, maxx, miny, maxy, minz, maxz = c.bounds()
    cx, cz = (minx + maxx) / 2, (minz + maxz) / 2
    sx, sz = maxx - minx + 300, maxz - minz + 300
    c.volumes.insert(0, {"tag": "GameOver", "position": [r1(cx), r1(miny - 15), r1(cz)], "size": [r1(sx), 6, r1(sz)]})
    race = player_seconds(c)
    # The time left shrinks through the mode: from about 40 s on level 2 to about 10 s on 19.
    slack = 40 - d * 30
    total = int(math.ceil(INTRO_SECONDS + race + slack))
    # The opponents cruise at the pace that brings the first of them in `margin` seconds after
    # the autopilot in the first car (LEAD_FIRST_CAR), corrected by what the model is known to
    # miss on this level (CALIBRATION).
    stem = "%s_%02d" % ("ramps" if mode == 0 else "stunts", k)
    margin = (LEAD_SINGLE_FILE if "loop" in c.kinds else LEAD_FIRST_CAR[k]) + CALIBRATION.get(stem, 0.0)

    # The first opponent is the quicker of the two, by a few km/h, and starts ahead: where the
    # course narrows to single file (planks, the loop) the second never catches it up.
    def paces(cruise):
        return {"AIPlayer1": cruise, "AIPlayer2": cruise - 4}

    def gap(cruise):
        p = paces(cruise)
        return min(opponent_seconds(c, "AIPlayer1", p, 50, grid[0]),
                   opponent_seconds(c, "AIPlayer2", p, 55, grid[1])) - race

    # On the narrow Stunts decks the opponents start further back and cruise slower: a slow
    # car of the player's is still gathering speed when they reach the first jump.
    grid = (8, 26) if mode == 0 else (18, 40)
    grid = tuple(g - GRID_CLOSER.get(stem, 0) for g in grid)
    lo, hi = 60.0, CRUISE_CAP.get(stem, 150.0)
    for _ in range(30):
        mid = (lo + hi) / 2
        if gap(mid) > margin:
            lo = mid
        else:
            hi = mid
    cruise = int(lo)
    pace = paces(cruise)
    for v in c.volumes:
        if isinstance(v.get("speedValue"), Speed):
            v["speedValue"] = int(round(v["speedValue"].value(pace)))
    if VERBOSE:
        print("%s_%02d distance %.0f race %.1f cruise %.0f gap %.1f" % (
            "ramps" if mode == 0 else "stunts", k, c.finish_at, race, cruise, gap(cruise)), file=sys.stderr)
    level = {
        "name": name,
        "theme": THEMES[mode][k],
        "timer": {"minutes": total // 60, "seconds": total % 60},
    }
    # A slow drift of the sky's hue, a cycle every one to three minutes; the night city's
    # gauntlet flashes.
    level["sky"] = {"speed": FLASHING.get((mode, k), round(0.006 + ((k * 37 + mode * 5) % 11) * 0.001, 3))}
    y0 = c.points[0][1]
    level["spawn"] = {"position": [0, r1(y0 + 1), 0], "yaw": 0}
    level["path"] = c.line()
    level["pieces"] = c.pieces
    level["volumes"] = c.volumes
    if with_opponents:
        cols = OPPONENT_COLOURS[k % len(OPPONENT_COLOURS)]
        opps = []
        for i, tag in enumerate(["AIPlayer1", "AIPlayer2"]):
            lane = c.lanes[tag]
            opps.append({"tag": tag, "start": {"position": [r1(lane), r1(y0 + 1), -grid[i]], "yaw": 0},
                         "maxSpeed": int(round(pace[tag])), "colour": cols[i], "path": c.line(lane, tag)})
        level["opponents"] = opps
    if mode == 0 and k in BOOST_LEVELS:
        lane = -4.0 if not with_opponents else 0.0
        behind = 10 if not with_opponents else 20
        level.setdefault("opponents", []).append({
            "tag": "AIPlayer", "start": {"position": [r1(lane), r1(y0 + 1), -behind], "yaw": 0},
            "maxSpeed": int(max(c.take_offs) + 10), "boost": True, "colour": [0.6, 0.6, 0.65],
            "path": c.line(lane, "AIPlayer")})
    return level


# ------------------------------------------------------------------ writing


def dump(level):
    """JSON with one piece, volume or point per line, like the hand-written levels."""
    out = ["{"]
    keys = list(level.keys())
    for i, key in enumerate(keys):
        comma = "," if i + 1 < len(keys) else ""
        v = level[key]
        if key in ("pieces", "volumes", "path"):
            out.append('  "%s": [' % key)
            for j, item in enumerate(v):
                out.append("    " + json.dumps(item, separators=(", ", ": ")) + ("," if j + 1 < len(v) else ""))
            out.append("  ]" + comma)
        elif key == "opponents":
            out.append('  "opponents": [')
            for j, o in enumerate(v):
                o2 = dict(o)
                path = o2.pop("path")
                body = json.dumps(o2, separators=(", ", ": "))[:-1]
                pts = ",\n".join("        " + json.dumps(p, separators=(", ", ": ")) for p in path)
                out.append("    " + body + ', "path": [\n' + pts + "\n      ]}" + ("," if j + 1 < len(v) else ""))
            out.append("  ]" + comma)
        else:
            out.append('  "%s": %s%s' % (key, json.dumps(v, separators=(", ", ": ")), comma))
    out.append("}")
    return "\n".join(out) + "\n"


def all_levels():
    for k in range(2, 20):
        yield "ramps_%02d.json" % k, ramps_level(k)
        yield "stunts_%02d.json" % k, stunts_level(k)


def main():
    import make_courses  # the levels are laid by the section generator now

    return make_courses.main()


def old_main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--check", action="store_true", help="compare with the files instead of writing them")
    ap.add_argument("--out", default=LEVELS_DIR, help="directory to write to")
    ap.add_argument("--only", default="", help="comma-separated file stems to write (ramps_05,stunts_07)")
    ap.add_argument("--verbose", action="store_true", help="print each level's length and estimated time")
    args = ap.parse_args()
    global VERBOSE
    VERBOSE = args.verbose
    only = set(filter(None, args.only.split(",")))
    differ = []
    for name, level in all_levels():
        if only and name[:-5] not in only:
            continue
        text = dump(level)
        json.loads(text)  # the writer must produce valid JSON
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
