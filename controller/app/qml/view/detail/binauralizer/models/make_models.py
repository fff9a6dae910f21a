#!/usr/bin/env python3
"""Writes the 3D chat space's models as OBJ files and converts them to
Qt Quick 3D meshes with balsam.

usage: make_models.py BALSAM OUTPUT_DIR

The sound points sit on a sphere of radius 40 around the listener's head
(x right, y up, z towards the front), so a head is about 20 units wide and
the ring lies in the horizontal plane at radius 40.
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile


class Mesh:
    def __init__(self):
        self.vertices = []
        self.normals = []
        self.faces = []

    def add_grid(self, rows, columns, point, wrap):
        """A surface of (rows + 1) x (columns + 1) samples; point(i, j)
        gives a position and its outward normal. With wrap the last column
        meets the first."""
        first = len(self.vertices)
        width = columns if wrap else columns + 1
        for i in range(rows + 1):
            for j in range(width):
                position, normal = point(i, j)
                self.vertices.append(position)
                self.normals.append(normalised(normal))
        for i in range(rows):
            for j in range(columns):
                a = first + i * width + j
                b = first + i * width + (j + 1) % width
                c = a + width
                d = b + width
                self.add_triangle(a, c, b)
                self.add_triangle(b, c, d)

    def add_triangle(self, a, b, c):
        """Wound counter-clockwise seen from outside, as back faces are
        culled; a triangle that collapsed to a line is left out."""
        pa, pb, pc = (self.vertices[k] for k in (a, b, c))
        face = cross(sub(pb, pa), sub(pc, pa))
        if dot(face, face) < 1e-12:
            return
        outward = [sum(axis) for axis in zip(*(self.normals[k] for k in (a, b, c)))]
        self.faces.append((a, b, c) if dot(face, outward) >= 0 else (a, c, b))

    def add_disc(self, centre, normal, radius, segments):
        first = len(self.vertices)
        u, v = basis(normal)
        self.vertices.append(centre)
        self.normals.append(normalised(normal))
        for j in range(segments):
            angle = 2 * math.pi * j / segments
            self.vertices.append(add(centre, add(scale(u, radius * math.cos(angle)),
                                                 scale(v, radius * math.sin(angle)))))
            self.normals.append(normalised(normal))
        for j in range(segments):
            self.add_triangle(first, first + 1 + j, first + 1 + (j + 1) % segments)

    def write_obj(self, path, name):
        with open(path, "w") as out:
            out.write(f"o {name}\n")
            for x, y, z in self.vertices:
                out.write(f"v {x:.4f} {y:.4f} {z:.4f}\n")
            for x, y, z in self.normals:
                out.write(f"vn {x:.4f} {y:.4f} {z:.4f}\n")
            for face in self.faces:
                out.write("f " + " ".join(f"{k + 1}//{k + 1}" for k in face) + "\n")


def add(a, b):
    return tuple(x + y for x, y in zip(a, b))


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def scale(a, s):
    return tuple(x * s for x in a)


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def normalised(a):
    length = math.sqrt(dot(a, a))
    return scale(a, 1 / length) if length > 0 else (0.0, 1.0, 0.0)


def basis(axis):
    """Two unit vectors square to the axis and to each other."""
    axis = normalised(axis)
    helper = (1.0, 0.0, 0.0) if abs(axis[0]) < 0.9 else (0.0, 1.0, 0.0)
    u = normalised(cross(axis, helper))
    return u, cross(axis, u)


def ellipsoid(mesh, centre, radii, rows=16, columns=24):
    def point(i, j):
        polar = math.pi * i / rows
        azimuth = 2 * math.pi * j / columns
        unit = (math.sin(polar) * math.cos(azimuth), math.cos(polar), math.sin(polar) * math.sin(azimuth))
        position = add(centre, tuple(r * u for r, u in zip(radii, unit)))
        return position, tuple(u / r for r, u in zip(radii, unit))
    mesh.add_grid(rows, columns, point, wrap=True)


def tube(mesh, path, radius, sides=10):
    """A tube of the radius along the polyline path, closed at both ends."""
    frames = []
    for k, centre in enumerate(path):
        ahead = path[min(k + 1, len(path) - 1)]
        behind = path[max(k - 1, 0)]
        frames.append((centre, basis(sub(ahead, behind))))

    def point(i, j):
        centre, (u, v) = frames[i]
        angle = 2 * math.pi * j / sides
        normal = add(scale(u, math.cos(angle)), scale(v, math.sin(angle)))
        return add(centre, scale(normal, radius)), normal
    mesh.add_grid(len(path) - 1, sides, point, wrap=True)
    mesh.add_disc(path[0], sub(path[0], path[1]), radius, sides)
    mesh.add_disc(path[-1], sub(path[-1], path[-2]), radius, sides)


def arc(centre, radii, start, end, steps):
    """Points of an elliptic arc in the x-y plane, angles in degrees from +x."""
    return [add(centre, (radii[0] * math.cos(math.radians(a)), radii[1] * math.sin(math.radians(a)), 0.0))
            for a in (start + (end - start) * k / steps for k in range(steps + 1))]


def torus(mesh, radius, tube_radius, rows=96, sides=8):
    def point(i, j):
        around = 2 * math.pi * i / rows
        angle = 2 * math.pi * j / sides
        direction = (math.cos(around), 0.0, math.sin(around))
        normal = add(scale(direction, math.cos(angle)), (0.0, math.sin(angle), 0.0))
        return add(scale(direction, radius), scale(normal, tube_radius)), normal
    mesh.add_grid(rows, sides, point, wrap=True)


def headphones(mesh, head_half_width, band_height):
    """A band over the head from ear to ear, and a cup on each ear."""
    band = arc((0.0, 0.0, 0.0), (head_half_width + 2.5, band_height), 0, 180, 36)
    tube(mesh, band, 0.9)
    for side in (1, -1):
        inner = side * (head_half_width - 0.5)
        outer = side * (head_half_width + 3.0)
        tube(mesh, [(inner, 0.0, 0.0), (outer, 0.0, 0.0)], 4.2, sides=24)


def standard_head():
    mesh = Mesh()
    ellipsoid(mesh, (0.0, 0.0, 0.0), (8.5, 11.0, 10.0))
    ellipsoid(mesh, (0.0, -1.0, 9.6), (1.3, 2.2, 1.8), rows=8, columns=12)
    tube(mesh, [(0.0, -7.0, -1.0), (0.0, -19.0, -1.0)], 4.5, sides=16)
    return mesh


def standard_headphone():
    mesh = Mesh()
    headphones(mesh, 8.5, 13.0)
    return mesh


def figure_head():
    mesh = Mesh()
    ellipsoid(mesh, (0.0, 1.0, 0.0), (10.0, 10.5, 10.0))
    # The muzzle shows which way the figure faces.
    ellipsoid(mesh, (0.0, -2.0, 8.8), (4.0, 3.0, 2.5), rows=8, columns=12)
    for side in (1, -1):
        ellipsoid(mesh, (side * 6.0, 11.0, -1.0), (2.5, 4.0, 1.5), rows=8, columns=12)
    return mesh


def figure_headphone():
    mesh = Mesh()
    headphones(mesh, 10.0, 14.0)
    return mesh


def body_low():
    mesh = Mesh()
    tube(mesh, [(0.0, -8.0, 0.0), (0.0, -13.0, 0.0)], 4.0, sides=16)
    ellipsoid(mesh, (0.0, -24.0, 0.0), (12.0, 12.0, 7.0))
    return mesh


def ring():
    mesh = Mesh()
    torus(mesh, 40.0, 0.3)
    return mesh


MODELS = {
    "standard/head": standard_head,
    "standard/headphone": standard_headphone,
    "figure/figure_head": figure_head,
    "figure/figure_headphone": figure_headphone,
    "figure/body_low": body_low,
    "figure/ring": ring,
}


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    balsam, output = sys.argv[1], sys.argv[2]
    # balsam is a GUI program; it needs no display to convert.
    environment = dict(os.environ, QT_QPA_PLATFORM="minimal")
    with tempfile.TemporaryDirectory() as work:
        for path, make in MODELS.items():
            name = os.path.basename(path)
            source = os.path.join(work, name + ".obj")
            make().write_obj(source, name)
            converted = os.path.join(work, name)
            run = subprocess.run([balsam, "-o", converted, source], env=environment,
                                 capture_output=True, text=True)
            if run.returncode != 0:
                sys.exit(f"balsam failed on {name}:\n{run.stdout}{run.stderr}")
            target = os.path.join(output, path + ".mesh")
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(os.path.join(converted, "meshes", name + ".mesh"), target)


if __name__ == "__main__":
    main()
