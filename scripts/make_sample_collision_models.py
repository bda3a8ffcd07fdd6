#!/usr/bin/env python3
"""Writes the illustrative collision models of the sample robot library: one small mesh per link, a box
(OBJ) or a 16-sided cylinder (binary STL) stacked along z, sized only to be plausible, not measured.
fanuc_lrmate200id is kept as its encrypted model archive only: after this script, write the archive with
encryptPlainRobotResources under the tests' key (tests/support/model_archive_probe.h) and remove its stl
folder."""
import math
import os
import struct
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sample_robot_library")

# robot type: (model folder, main links, J2 passive links, J3 passive links); the counts add up to linkCount()
ROBOTS = {
    "abb_crb15000": ("obj", 7, 0, 0),
    "abb_crb15000_10_152": ("obj", 7, 0, 0),
    "abb_crb15000_5_095": ("obj", 7, 0, 0),
    "abb_crb1810": ("obj", 7, 0, 0),
    "abb_crb1820": ("obj", 7, 0, 0),
    "abb_irb120": ("obj", 7, 0, 0),
    "abb_irb460": ("obj", 6, 0, 2),
    "abb_irb6660": ("obj", 7, 0, 2),
    "abb_irb910sc": ("obj", 4, 0, 0),
    "arx_x5a": ("obj", 7, 0, 0),
    "demo_gantry3": ("stl", 4, 0, 0),
    "demo_gantry4": ("stl", 5, 0, 0),
    "demo_liftscara": ("stl", 5, 0, 0),
    "demo_scara3": ("stl", 4, 0, 0),
    "denso_cobotta": ("stl", 7, 0, 0),
    "denso_cobottapro1300": ("stl", 7, 0, 0),
    "fanuc_crx10ia": ("stl", 7, 0, 0),
    "fanuc_lrmate200id": ("stl", 7, 0, 0),
    "generic_five_axis": ("obj", 6, 0, 0),
    "generic_five_axis_plink": ("obj", 6, 0, 2),
    "generic_painting": ("obj", 7, 0, 0),
    "kawasaki_bx250l": ("stl", 7, 2, 0),
    "kawasaki_cp180l": ("stl", 6, 0, 0),
    "kuka_kr180r3200pa": ("stl", 6, 0, 0),
    "kuka_kr4702pa": ("stl", 6, 0, 0),
    "kuka_kr6r900sixx": ("stl", 7, 0, 0),
    "panasonic_tm1800": ("obj", 7, 0, 0),
    "rokae_sr3": ("obj", 7, 0, 0),
    "rokae_sr4": ("obj", 7, 0, 0),
    "staubli_tx2_60": ("stl", 7, 0, 0),
    "ur_ur5": ("obj", 7, 0, 0),
}


def box_obj(half, z0, z1):
    hx, hy = half
    vs = [(x, y, z) for z in (z0, z1) for y in (-hy, hy) for x in (-hx, hx)]
    faces = [(1, 3, 4, 2), (5, 6, 8, 7), (1, 2, 6, 5), (3, 7, 8, 4), (1, 5, 7, 3), (2, 4, 8, 6)]
    lines = ["v %.4f %.4f %.4f" % v for v in vs] + ["f %d %d %d %d" % f for f in faces]
    return ("\n".join(lines) + "\n").encode()


def cylinder_stl(radius, z0, z1, segments=16):
    ring = [(radius * math.cos(2 * math.pi * i / segments), radius * math.sin(2 * math.pi * i / segments))
            for i in range(segments)]
    tris = []
    for i in range(segments):
        (ax, ay), (bx, by) = ring[i], ring[(i + 1) % segments]
        tris += [((ax, ay, z0), (bx, by, z0), (bx, by, z1)), ((ax, ay, z0), (bx, by, z1), (ax, ay, z1)),
                 ((0, 0, z0), (bx, by, z0), (ax, ay, z0)), ((0, 0, z1), (ax, ay, z1), (bx, by, z1))]
    out = bytearray(b"orvo sample collision model".ljust(80, b" "))
    out += struct.pack("<I", len(tris))
    for t in tris:
        out += struct.pack("<3f", 0.0, 0.0, 0.0)
        for v in t:
            out += struct.pack("<3f", *v)
        out += struct.pack("<H", 0)
    return bytes(out)


def main():
    for robot, (folder, main_count, j2, j3) in ROBOTS.items():
        robot_dir = os.path.join(ROOT, robot.split("_")[0], robot)
        if os.path.exists(os.path.join(robot_dir, robot + ".3dpkg")):
            continue  # kept as its encrypted model archive only
        target = os.path.join(robot_dir, folder)
        os.makedirs(target, exist_ok=True)
        names = ["%d" % n for n in range(main_count)] + ["A%d" % n for n in range(j2)] + ["B%d" % n for n in range(j3)]
        for k, name in enumerate(names):
            size = 0.12 - 0.01 * min(k, 8)
            z0, z1 = 0.15 * k, 0.15 * k + 0.14
            data = box_obj((size, size * 0.8), z0, z1) if folder == "obj" else cylinder_stl(size, z0, z1)
            with open(os.path.join(target, "%s.%s" % (name, folder)), "wb") as f:
                f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
