# Builds every model of the game and its textures, and exports them as glTF binaries.
#
#   blender -b --factory-startup --python tools/art/make_models.py -- assets/models
#
# Everything is made here from boxes, cylinders and generated pixels: no file is read. Models
# face Blender's -Y (the exporter turns that into glTF's +Z front) with their right hand on -X,
# feet on z = 0, one Blender unit a metre. Textures are small on purpose: the game also runs on
# software GL.

import math
import os
import sys

import bmesh
import bpy
import numpy as np
from mathutils import Matrix, Vector

OUT = sys.argv[sys.argv.index("--") + 1] if "--" in sys.argv else "assets/models"
TEX = 128
RNG = np.random.default_rng(1917)


# ---- scene helpers

def reset():
    bpy.ops.wm.read_factory_settings(use_empty=True)


def export(name, skinned=False):
    os.makedirs(OUT, exist_ok=True)
    path = os.path.join(OUT, name + ".glb")
    bpy.ops.export_scene.gltf(
        filepath=path, export_format="GLB", export_yup=True, export_apply=True,
        export_texcoords=True, export_normals=True, export_materials="EXPORT",
        export_colors=False, export_cameras=False, export_lights=False,
        export_skins=skinned, export_animations=skinned, export_nla_strips=skinned,
        export_force_sampling=True, export_frame_range=False, export_def_bones=True,
        export_image_format="AUTO")
    print("wrote", path)


# ---- textures: generated pixel arrays, with normal maps from their height fields

def smooth_noise(size, cells, octaves=4):
    out = np.zeros((size, size))
    amp = 1.0
    for o in range(octaves):
        n = cells * (2 ** o)
        grid = RNG.random((n + 1, n + 1))
        grid[-1, :] = grid[0, :]
        grid[:, -1] = grid[:, 0]
        xs = np.linspace(0, n, size, endpoint=False)
        i = xs.astype(int)
        f = xs - i
        f = f * f * (3 - 2 * f)
        a = grid[i][:, i] * (1 - f)[None, :] + grid[i][:, i + 1] * f[None, :]
        b = grid[i + 1][:, i] * (1 - f)[None, :] + grid[i + 1][:, i + 1] * f[None, :]
        out += amp * (a * (1 - f)[:, None] + b * f[:, None])
        amp *= 0.5
    out -= out.min()
    return out / max(out.max(), 1e-6)


def normal_map(height, strength):
    dx = (np.roll(height, -1, 1) - np.roll(height, 1, 1)) * strength
    dy = (np.roll(height, -1, 0) - np.roll(height, 1, 0)) * strength
    n = np.stack([-dx, dy, np.ones_like(height)], axis=-1)
    n /= np.linalg.norm(n, axis=-1, keepdims=True)
    return n * 0.5 + 0.5


def image(name, rgb, non_color=False):
    h, w, _ = rgb.shape
    img = bpy.data.images.new(name, width=w, height=h, alpha=False)
    rgba = np.concatenate([np.clip(rgb, 0, 1), np.ones((h, w, 1))], axis=-1)
    img.pixels.foreach_set(rgba.astype(np.float32).ravel())
    img.file_format = "PNG"
    img.pack()
    if non_color:
        img.colorspace_settings.name = "Non-Color"
    return img


def tint(value, dark, light):
    return np.asarray(dark)[None, None, :] + value[..., None] * (np.asarray(light) - np.asarray(dark))[None, None, :]


def crate_texture():
    y, x = np.mgrid[0:TEX, 0:TEX] / TEX
    grain = smooth_noise(TEX, 2, 3) * 0.35 + 0.65 * np.sin((x * 40 + smooth_noise(TEX, 4, 2) * 6)) ** 2
    plank = (np.floor(y * 4) % 2) * 0.08
    frame = (x < 0.1) | (x > 0.9) | (y < 0.1) | (y > 0.9)
    diag = np.abs(x - y) < 0.06
    height = np.where(frame | diag, 1.0, 0.55 + 0.1 * grain)
    gaps = (np.abs((y * 4) % 1.0) < 0.03) & ~frame & ~diag
    height = np.where(gaps, 0.2, height)
    v = 0.55 + 0.35 * grain - plank
    v = np.where(frame | diag, v * 0.8, v)
    v = np.where(gaps, 0.25, v)
    rgb = tint(v, (0.22, 0.13, 0.06), (0.62, 0.42, 0.22))
    return image("crate_albedo", rgb), image("crate_normal", normal_map(height, 3.0), True)


def concrete_texture(name, dark, light, blocks=0):
    y, x = np.mgrid[0:TEX, 0:TEX] / TEX
    n = smooth_noise(TEX, 4, 5)
    speck = (RNG.random((TEX, TEX)) > 0.97) * 0.15
    height = n * 0.6
    if blocks:
        row = np.floor(y * blocks)
        offs = (row % 2) * 0.5
        joint = (np.abs(((x * blocks / 2 + offs) % 1.0)) < 0.03) | (np.abs((y * blocks) % 1.0) < 0.04)
        height = np.where(joint, 0.0, height + 0.4)
    v = 0.35 + 0.55 * n - speck
    if blocks:
        v = np.where(joint, v * 0.6, v)
    rgb = tint(v, dark, light)
    return image(name + "_albedo", rgb), image(name + "_normal", normal_map(height, 2.0), True)


def ground_texture():
    n = smooth_noise(TEX, 3, 5)
    m = smooth_noise(TEX, 8, 2)
    pebbles = (RNG.random((TEX, TEX)) > 0.985).astype(float)
    height = n * 0.5 + pebbles * 0.5
    v = 0.3 + 0.6 * n
    base = tint(v, (0.40, 0.34, 0.26), (0.66, 0.58, 0.45))
    grass = tint(m, (0.36, 0.40, 0.22), (0.52, 0.54, 0.32))
    mix = np.clip((m - 0.45) * 3, 0, 1)[..., None]
    rgb = base * (1 - mix) + grass * mix
    return image("ground_albedo", rgb), image("ground_normal", normal_map(height, 2.5), True)


def canvas_texture():
    y, x = np.mgrid[0:TEX, 0:TEX] / TEX
    weave = 0.5 + 0.25 * np.sin(x * TEX * 1.5) * np.sin(y * TEX * 1.5)
    n = smooth_noise(TEX, 4, 3)
    height = weave * 0.5 + n * 0.5
    rgb = tint(0.4 + 0.4 * n, (0.30, 0.27, 0.18), (0.58, 0.52, 0.36))
    return image("canvas_albedo", rgb), image("canvas_normal", normal_map(height, 1.5), True)


# ---- materials

def material(name, color, rough=0.8, metal=0.0, albedo=None, normal=None, emissive=None):
    m = bpy.data.materials.new(name)
    m.use_backface_culling = True  # exported as single-sided: the renderer culls back faces
    m.use_nodes = True
    nt = m.node_tree
    bsdf = nt.nodes["Principled BSDF"]
    bsdf.inputs["Base Color"].default_value = (*color, 1.0)
    bsdf.inputs["Roughness"].default_value = rough
    bsdf.inputs["Metallic"].default_value = metal
    if emissive:
        bsdf.inputs["Emission"].default_value = (*emissive, 1.0)
        bsdf.inputs["Emission Strength"].default_value = 1.0
    if albedo:
        t = nt.nodes.new("ShaderNodeTexImage")
        t.image = albedo
        nt.links.new(t.outputs["Color"], bsdf.inputs["Base Color"])
    if normal:
        t = nt.nodes.new("ShaderNodeTexImage")
        t.image = normal
        nm = nt.nodes.new("ShaderNodeNormalMap")
        nt.links.new(t.outputs["Color"], nm.inputs["Color"])
        nt.links.new(nm.outputs["Normal"], bsdf.inputs["Normal"])
    return m


# ---- palettes: one material and one small texture for a whole character, so that a soldier
# is one draw call (software GL pays for every call)

class Swatch:
    def __init__(self, palette, index):
        self.palette = palette
        self.index = index

    def uv(self):
        n = self.palette.cells
        x, y = self.index % n, self.index // n
        return ((x + 0.5) / n, (y + 0.5) / n)


class Palette:
    cells = 4   # 4 x 4 swatches ...
    block = 8   # ... of 8 x 8 texels, so that the small mip levels keep their colours

    def __init__(self, name, rough=0.75):
        self.name = name
        self.colours = []
        self.rough = rough
        self._material = None

    def __call__(self, rgb):
        self.colours.append(rgb)
        return Swatch(self, len(self.colours) - 1)

    def material(self):
        if self._material is None:
            size = self.cells * self.block
            rgb = np.zeros((size, size, 3))
            for i, c in enumerate(self.colours):
                x, y = i % self.cells, i // self.cells
                # Linear colours, stored sRGB-encoded as an 8-bit texture.
                srgb = [v * 12.92 if v <= 0.0031308 else 1.055 * v ** (1 / 2.4) - 0.055 for v in c]
                rgb[y * self.block:(y + 1) * self.block, x * self.block:(x + 1) * self.block] = srgb
            self._material = material(self.name, (1, 1, 1), self.rough, albedo=image(self.name + "_palette", rgb))
        return self._material


# ---- geometry: parts are added to one bmesh per object with a material slot and a bone

class Builder:
    def __init__(self, name):
        self.name = name
        self.bm = bmesh.new()
        self.uv = self.bm.loops.layers.uv.new()
        self.mats = []
        self.groups = []  # bone per vertex, by index
        self.deform = self.bm.verts.layers.deform.new()
        self.bones = []

    def _mat(self, m):
        if m not in self.mats:
            self.mats.append(m)
        return self.mats.index(m)

    def _bone(self, b):
        if b is None:
            return None
        if b not in self.bones:
            self.bones.append(b)
        return self.bones.index(b)

    def _finish(self, geom, mat, bone, box_uv=True):
        faces = [g for g in geom if isinstance(g, bmesh.types.BMFace)]
        verts = {v for f in faces for v in f.verts}
        swatch = mat if isinstance(mat, Swatch) else None
        mi = self._mat(swatch.palette.material() if swatch else mat)
        bi = self._bone(bone)
        for f in faces:
            f.material_index = mi
            f.smooth = False
            if swatch:
                for loop in f.loops:
                    loop[self.uv].uv = swatch.uv()
            elif box_uv:
                n = f.normal
                ax = max(range(3), key=lambda i: abs(n[i]))
                u, v = [(1, 2), (0, 2), (0, 1)][ax]
                for loop in f.loops:
                    co = loop.vert.co
                    loop[self.uv].uv = (co[u], co[v])
        if bi is not None:
            for v in verts:
                v[self.deform][bi] = 1.0
        return faces

    def box(self, centre, size, mat, bone=None, matrix=None):
        res = bmesh.ops.create_cube(self.bm, size=1.0)
        verts = res["verts"]
        m = Matrix.Translation(Vector(centre)) @ Matrix.Diagonal((*size, 1.0))
        if matrix is not None:
            m = matrix @ m
        bmesh.ops.transform(self.bm, matrix=m, verts=verts)
        faces = list({f for v in verts for f in v.link_faces})
        bmesh.ops.recalc_face_normals(self.bm, faces=faces)
        return self._finish(faces, mat, bone)

    def limb(self, a, b, width, depth, mat, bone=None):
        a, b = Vector(a), Vector(b)
        d = b - a
        length = d.length
        rot = d.to_track_quat("Z", "Y").to_matrix().to_4x4()
        m = Matrix.Translation((a + b) / 2) @ rot
        return self.box((0, 0, 0), (width, depth, length), mat, bone, m)

    def cylinder(self, centre, radius, depth, mat, bone=None, segments=16, axis="Z", smooth=True):
        res = bmesh.ops.create_cone(self.bm, cap_ends=True, segments=segments, radius1=radius,
                                    radius2=radius, depth=depth)
        verts = res["verts"]
        rot = {"Z": Matrix(), "X": Matrix.Rotation(math.pi / 2, 4, "Y"),
               "Y": Matrix.Rotation(math.pi / 2, 4, "X")}[axis]
        bmesh.ops.transform(self.bm, matrix=Matrix.Translation(Vector(centre)) @ rot, verts=verts)
        faces = list({f for v in verts for f in v.link_faces})
        bmesh.ops.recalc_face_normals(self.bm, faces=faces)
        out = self._finish(faces, mat, bone)
        if smooth:
            for f in out:
                if abs(f.normal.dot(rot @ Vector((0, 0, 1)))) < 0.5:
                    f.smooth = True
        return out

    def sphere(self, centre, radius, mat, bone=None, scale=(1, 1, 1), segments=12, rings=8):
        res = bmesh.ops.create_uvsphere(self.bm, u_segments=segments, v_segments=rings, radius=radius)
        verts = res["verts"]
        m = Matrix.Translation(Vector(centre)) @ Matrix.Diagonal((*scale, 1.0))
        bmesh.ops.transform(self.bm, matrix=m, verts=verts)
        faces = list({f for v in verts for f in v.link_faces})
        out = self._finish(faces, mat, bone)
        for f in out:
            f.smooth = True
        return out

    def object(self):
        mesh = bpy.data.meshes.new(self.name)
        self.bm.to_mesh(mesh)
        self.bm.free()
        for m in self.mats:
            mesh.materials.append(m)
        obj = bpy.data.objects.new(self.name, mesh)
        bpy.context.scene.collection.objects.link(obj)
        for b in self.bones:
            obj.vertex_groups.new(name=b)
        return obj


# ---- props

def crate():
    reset()
    albedo, normal = crate_texture()
    wood = material("Crate", (1, 1, 1), 0.75, albedo=albedo, normal=normal)
    b = Builder("crate")
    b.box((0, 0, 0), (1, 1, 1), wood)
    # UVs: each face shows the whole crate side.
    for f in b.bm.faces:
        n = f.normal
        ax = max(range(3), key=lambda i: abs(n[i]))
        u, v = [(1, 2), (0, 2), (0, 1)][ax]
        for loop in f.loops:
            co = loop.vert.co
            loop[b.uv].uv = (co[u] + 0.5, co[v] + 0.5)
    b.object()
    export("crate")


def barrel():
    reset()
    paint = material("Barrel", (0.12, 0.26, 0.16), 0.45, 0.6)
    band = material("Barrel Band", (0.08, 0.09, 0.08), 0.4, 0.8)
    hazard = material("Barrel Label", (0.85, 0.62, 0.08), 0.5)
    b = Builder("barrel")
    b.cylinder((0, 0, 0), 0.5, 1.0, paint, segments=20)
    for z in (-0.3, 0.3):
        b.cylinder((0, 0, z), 0.515, 0.05, band, segments=20)
    b.cylinder((0, 0, 0.0), 0.505, 0.18, hazard, segments=20)
    b.object()
    export("barrel")


def sandbags():
    reset()
    albedo, normal = canvas_texture()
    bag = material("Sandbag", (1, 1, 1), 0.95, albedo=albedo, normal=normal)
    b = Builder("sandbags")
    rows, cols = 3, 3
    for r in range(rows):
        for c in range(cols):
            x = -0.5 + (c + 0.5 + (0.5 if r % 2 else 0)) / cols
            if x > 0.5:
                continue
            z = -0.5 + (r + 0.5) / rows
            b.sphere((x, 0, z), 0.5, bag, scale=(1.08 / cols, 0.55, 0.62 / rows), segments=10, rings=6)
    b.box((0, 0, 0), (0.96, 0.9, 0.96), bag)  # the packed core keeps the silhouette solid
    b.object()
    export("sandbags")


def barrier():
    reset()
    albedo, normal = concrete_texture("barrier", (0.36, 0.35, 0.33), (0.72, 0.70, 0.66))
    conc = material("Barrier", (1, 1, 1), 0.9, albedo=albedo, normal=normal)
    stripe = material("Barrier Stripe", (0.85, 0.55, 0.05), 0.6)
    b = Builder("barrier")
    # A jersey barrier: a wide foot, a sloped face and a narrow top, filling the unit box.
    b.box((0, 0, -0.4), (1, 1, 0.2), conc)
    b.box((0, 0, -0.05), (1, 0.7, 0.5), conc)
    b.box((0, 0, 0.35), (1, 0.45, 0.3), conc)
    b.box((0, 0, 0.3), (1.002, 0.455, 0.06), stripe)
    b.object()
    export("barrier")


def level_surfaces():
    # Walls and floors are drawn with world-space texture coordinates: any size keeps its grain.
    for name, make in (("wall", lambda: concrete_texture("wall", (0.30, 0.29, 0.27), (0.58, 0.56, 0.52), blocks=4)),
                       ("floor", ground_texture)):
        reset()
        a, n = make()
        b = Builder(name)
        b.box((0, 0, 0), (1, 1, 1), material(name.title(), (1, 1, 1), 0.92, albedo=a, normal=n))
        b.object()
        export(name)


# ---- pickups

def pickups():
    reset()
    olive = material("Ammo Box", (0.22, 0.27, 0.14), 0.6, 0.3)
    brass = material("Brass", (0.85, 0.62, 0.22), 0.3, 1.0)
    stripe = material("Ammo Stripe", (0.9, 0.75, 0.1), 0.5)
    b = Builder("ammo")
    b.box((0, 0, 0.15), (0.5, 0.3, 0.3), olive)
    b.box((0, 0, 0.31), (0.52, 0.32, 0.03), olive)
    b.box((0, -0.151, 0.2), (0.3, 0.01, 0.06), stripe)
    for i in range(5):
        b.cylinder((-0.16 + i * 0.08, 0.0, 0.4), 0.02, 0.16, brass, segments=8)
    b.object()
    export("pickup_ammo")

    reset()
    gold = material("Gold", (1.0, 0.72, 0.18), 0.25, 1.0, emissive=(0.25, 0.16, 0.02))
    b = Builder("coin")
    b.cylinder((0, 0, 0.3), 0.28, 0.06, gold, segments=24, axis="Y")
    b.cylinder((0, -0.035, 0.3), 0.18, 0.02, gold, segments=24, axis="Y")
    b.cylinder((0, 0.035, 0.3), 0.18, 0.02, gold, segments=24, axis="Y")
    b.object()
    export("pickup_coin")

    reset()
    white = material("Medkit", (0.92, 0.92, 0.9), 0.5)
    red = material("Medkit Cross", (0.8, 0.06, 0.05), 0.5)
    b = Builder("medkit")
    b.box((0, 0, 0.18), (0.5, 0.22, 0.36), white)
    b.box((0, 0, 0.38), (0.16, 0.08, 0.04), white)  # the handle
    for s in (-1, 1):  # raised crosses on both faces: a shape, not only a colour
        b.box((0, s * 0.12, 0.18), (0.28, 0.02, 0.08), red)
        b.box((0, s * 0.12, 0.18), (0.08, 0.02, 0.28), red)
    b.object()
    export("pickup_medkit")


# ---- guns: one parametric builder for the twelve guns, the grenade and the pickup

GUNS = {
    # name: barrel length, body length, stock, magazine, scope, handguard, bulk
    "m4": dict(barrel=0.28, body=0.36, stock=0.24, mag=0.16, scope=False, rail=True, tone=0.12),
    "ak47": dict(barrel=0.30, body=0.38, stock=0.26, mag=0.2, scope=False, wood=True, curved=True, tone=0.1),
    "mp5": dict(barrel=0.14, body=0.30, stock=0.18, mag=0.18, scope=False, curved=True, tone=0.08),
    "scarl": dict(barrel=0.28, body=0.40, stock=0.26, mag=0.16, scope=False, rail=True, tan=True, tone=0.5),
    "dragunov": dict(barrel=0.46, body=0.42, stock=0.30, mag=0.12, scope=True, wood=True, tone=0.1),
    "barrett": dict(barrel=0.52, body=0.50, stock=0.28, mag=0.14, scope=True, brake=True, bulk=1.4, tone=0.15),
    "deagle": dict(barrel=0.12, body=0.16, stock=0.0, mag=0.0, pistol=True, chrome=True, tone=0.6),
    "glock": dict(barrel=0.09, body=0.15, stock=0.0, mag=0.0, pistol=True, tone=0.08),
    "m249": dict(barrel=0.40, body=0.44, stock=0.26, mag=0.0, box=True, bipod=True, bulk=1.2, tone=0.1),
    "minigun": dict(barrel=0.55, body=0.30, stock=0.0, mag=0.0, minigun=True, bulk=1.6, tone=0.2),
    "awp": dict(barrel=0.50, body=0.44, stock=0.30, mag=0.1, scope=True, green=True, tone=0.2),
    "g36c": dict(barrel=0.20, body=0.36, stock=0.22, mag=0.16, scope=False, handle=True, tone=0.15),
}


def gun(name, p):
    reset()
    base = (0.05 + p.get("tone", 0.1) * 0.3,) * 3
    if p.get("tan"):
        base = (0.55, 0.45, 0.30)
    if p.get("green"):
        base = (0.20, 0.28, 0.18)
    metal = material("Gun Metal", (0.07, 0.07, 0.08), 0.35, 0.9)
    body = material("Gun Body", base, 0.5, 0.6 if p.get("chrome") else 0.2)
    wood = material("Gun Wood", (0.35, 0.17, 0.07), 0.6)
    glass = material("Scope Glass", (0.1, 0.3, 0.35), 0.1, 0.5, emissive=(0.02, 0.08, 0.1))
    furn = wood if p.get("wood") else body
    b = Builder(name)
    bulk = p.get("bulk", 1.0)
    w = 0.05 * bulk
    # The gun points along -Y; its grip is at the origin (where the hand holds it).
    if p.get("pistol"):
        b.box((0, -0.05, 0.06), (0.035, p["body"] + 0.04, 0.05), body)
        b.box((0, -0.08 - p["barrel"] / 2, 0.07), (0.02, p["barrel"], 0.02), metal)
        b.limb((0, 0.02, 0.04), (0, 0.05, -0.07), 0.032, 0.045, furn)
        b.box((0, -0.03, 0.015), (0.01, 0.04, 0.03), metal)
    elif p.get("minigun"):
        b.box((0, 0, 0.06), (0.14, p["body"], 0.14), body)
        for i in range(6):
            a = i * math.pi / 3
            b.cylinder((math.cos(a) * 0.035, -p["body"] / 2 - p["barrel"] / 2, 0.06 + math.sin(a) * 0.035),
                       0.012, p["barrel"], metal, segments=6, axis="Y")
        b.cylinder((0, -p["body"] / 2 - p["barrel"] * 0.8, 0.06), 0.06, 0.03, metal, segments=12, axis="Y")
        b.box((0, 0.05, -0.04), (0.03, 0.04, 0.1), furn)
        b.box((0.1, 0.0, 0.04), (0.1, 0.16, 0.12), body)  # the ammunition box
    else:
        L = p["body"]
        b.box((0, -L / 2 + 0.08, 0.06), (w, L, 0.07 * bulk), body)
        b.cylinder((0, -L + 0.08 - p["barrel"] / 2, 0.07), 0.012 * bulk, p["barrel"], metal, segments=8, axis="Y")
        b.box((0, -L + 0.16, 0.07), (w * 0.9, 0.16, 0.055 * bulk), furn)  # handguard
        b.limb((0, 0.0, 0.03), (0, 0.03, -0.07), 0.03, 0.04, furn)  # grip
        if p.get("stock"):
            b.limb((0, 0.08, 0.06), (0, 0.08 + p["stock"], 0.03), w * 0.8, 0.06, furn)
            b.box((0, 0.08 + p["stock"], 0.02), (w * 0.9, 0.03, 0.1), furn)
        if p.get("mag"):
            if p.get("curved"):
                b.limb((0, -0.1, 0.03), (0, -0.14, 0.03 - p["mag"]), 0.025, 0.05, metal)
            else:
                b.limb((0, -0.1, 0.03), (0, -0.11, 0.03 - p["mag"]), 0.025, 0.05, metal)
        if p.get("box"):
            b.box((0.0, -0.1, -0.02), (0.08, 0.1, 0.1), body)
        if p.get("scope"):
            b.cylinder((0, -0.08, 0.14), 0.022, 0.26, metal, segments=10, axis="Y")
            b.cylinder((0, -0.21, 0.14), 0.019, 0.005, glass, segments=10, axis="Y")
            b.box((0, -0.08, 0.11), (0.02, 0.08, 0.03), metal)
        if p.get("rail"):
            b.box((0, -0.12, 0.105), (0.025, 0.28, 0.015), metal)
            b.box((0, -0.3, 0.12), (0.01, 0.015, 0.03), metal)  # front sight
        if p.get("handle"):
            b.box((0, -0.08, 0.12), (0.025, 0.2, 0.04), body)
        if p.get("brake"):
            b.box((0, -L + 0.08 - p["barrel"], 0.07), (0.05, 0.05, 0.04), metal)
        if p.get("bipod"):
            for s in (-1, 1):
                b.limb((0, -L, 0.05), (s * 0.06, -L - 0.05, -0.12), 0.012, 0.012, metal)
    b.object()
    export("gun_" + name)


def grenade():
    reset()
    body = material("Grenade", (0.18, 0.24, 0.12), 0.6, 0.2)
    metal = material("Grenade Lever", (0.4, 0.4, 0.38), 0.3, 0.9)
    b = Builder("grenade")
    b.sphere((0, 0, 0.0), 0.035, body, scale=(1, 1, 1.25), segments=12, rings=8)
    b.cylinder((0, 0, 0.05), 0.015, 0.025, metal, segments=8)
    b.box((0.02, 0, 0.03), (0.008, 0.015, 0.06), metal)
    b.cylinder((-0.025, 0, 0.065), 0.012, 0.004, metal, segments=8, axis="Y")  # the pin's ring
    b.object()
    export("gun_grenade")


def arms():
    reset()
    sleeve = material("Sleeve", (0.06, 0.08, 0.04), 0.85)
    glove = material("Glove", (0.07, 0.07, 0.06), 0.7)
    skin = material("Skin", (0.42, 0.25, 0.16), 0.6)
    b = Builder("arms")
    # First-person arms: the right hand at the grip (origin), the left under the handguard,
    # both forearms running back and out of the view.
    b.limb((-0.06, 0.34, -0.16), (0.0, 0.05, -0.03), 0.07, 0.07, sleeve)
    b.limb((0.0, 0.05, -0.03), (0.0, 0.0, 0.0), 0.06, 0.06, skin)
    b.box((0.0, -0.005, 0.0), (0.05, 0.07, 0.06), glove)
    b.limb((0.16, 0.30, -0.18), (0.02, -0.16, 0.0), 0.07, 0.07, sleeve)
    b.box((0.01, -0.20, 0.03), (0.05, 0.07, 0.06), glove)
    b.object()
    export("fp_arms")


# ---- characters: one skinned body, told apart by uniform and gear

BONES = [
    # name, head, tail, parent
    ("hips", (0, 0, 0.78), (0, 0, 0.92), None),
    ("spine", (0, 0, 0.92), (0, 0, 1.2), "hips"),
    ("chest", (0, 0, 1.2), (0, 0, 1.46), "spine"),
    ("head", (0, 0, 1.5), (0, 0, 1.8), "chest"),
    ("upper_arm.R", (-0.21, 0, 1.42), (-0.24, -0.14, 1.2), "chest"),
    ("forearm.R", (-0.24, -0.14, 1.2), (-0.18, -0.36, 1.3), "upper_arm.R"),
    ("upper_arm.L", (0.21, 0, 1.42), (0.2, -0.2, 1.22), "chest"),
    ("forearm.L", (0.2, -0.2, 1.22), (-0.1, -0.48, 1.34), "upper_arm.L"),
    ("thigh.R", (-0.11, 0, 0.8), (-0.11, 0, 0.44), "hips"),
    ("shin.R", (-0.11, 0, 0.44), (-0.11, 0.02, 0.08), "thigh.R"),
    ("thigh.L", (0.11, 0, 0.8), (0.11, 0, 0.44), "hips"),
    ("shin.L", (0.11, 0, 0.44), (0.11, 0.02, 0.08), "thigh.L"),
]


def character(name, uniform, trim, skin_tone, gear):
    reset()
    palette = Palette(name.title())
    cloth = palette(uniform)
    dark = palette(trim)
    skin = palette(skin_tone)
    boot = palette((0.06, 0.05, 0.04))
    gunmetal = palette((0.05, 0.05, 0.06))
    accent = palette(gear.get("accent", (0.8, 0.8, 0.8)))

    b = Builder(name)
    for s, side in ((-1, "R"), (1, "L")):
        x = s * 0.11
        b.limb((x, 0, 0.8), (x, 0, 0.44), 0.16, 0.18, cloth, "thigh." + side)
        b.limb((x, 0, 0.45), (x, 0.02, 0.1), 0.13, 0.15, cloth, "shin." + side)
        b.box((x, -0.04, 0.05), (0.12, 0.26, 0.1), boot, "shin." + side)
    b.box((0, 0, 0.86), (0.38, 0.22, 0.18), cloth, "hips")
    b.box((0, 0, 0.88), (0.39, 0.23, 0.05), dark, "hips")  # the belt
    b.box((0, 0, 1.07), (0.38, 0.22, 0.3), cloth, "spine")
    b.box((0, 0, 1.34), (0.46, 0.26, 0.26), cloth, "chest")
    b.box((0, 0, 1.47), (0.12, 0.12, 0.08), skin, "head")  # neck
    b.box((0, 0, 1.62), (0.2, 0.22, 0.24), skin, "head")
    b.box((0, -0.111, 1.64), (0.14, 0.005, 0.03), dark, "head")  # eyes' shade
    if gear.get("vest"):
        b.box((0, 0, 1.22), (0.44, 0.3, 0.42), dark, "chest")
        for x in (-0.12, 0, 0.12):
            b.box((x, -0.16, 1.12), (0.09, 0.04, 0.12), dark, "spine")  # magazine pouches
    if gear.get("helmet"):
        b.sphere((0, 0.0, 1.72), 0.15, dark, "head", scale=(1.0, 1.05, 0.75), segments=12, rings=6)
        b.box((0, -0.02, 1.68), (0.3, 0.3, 0.03), dark, "head")
    if gear.get("cap"):
        b.box((0, 0, 1.77), (0.21, 0.23, 0.07), accent, "head")
        b.box((0, -0.16, 1.75), (0.2, 0.12, 0.015), accent, "head")  # the peak
    if gear.get("beret"):
        b.sphere((0.03, 0.0, 1.76), 0.13, accent, "head", scale=(1.0, 1.0, 0.35), segments=10, rings=5)
    if gear.get("backpack"):
        b.box((0, 0.2, 1.2), (0.34, 0.16, 0.4), dark, "chest")
    if gear.get("armband"):
        b.limb((0.215, 0, 1.36), (0.213, -0.05, 1.29), 0.13, 0.13, accent, "upper_arm.L")
    if gear.get("balaclava"):
        b.box((0, 0.005, 1.63), (0.21, 0.23, 0.25), dark, "head")
        b.box((0, -0.115, 1.645), (0.15, 0.005, 0.04), skin, "head")
    for s, side in ((-1, "R"), (1, "L")):
        bones = {n: (h, t) for n, h, t, _ in BONES}
        h, t = bones["upper_arm." + side]
        b.limb(h, t, 0.12, 0.12, cloth, "upper_arm." + side)
        h2, t2 = bones["forearm." + side]
        b.limb(h2, t2, 0.1, 0.1, cloth, "forearm." + side)
        b.box(t2, (0.08, 0.1, 0.08), skin, "forearm." + side)
    # The rifle in the right hand, its muzzle ahead at shoulder height.
    b.limb((-0.19, 0.04, 1.36), (-0.2, -0.58, 1.4), 0.05, 0.08, gunmetal, "forearm.R")
    b.limb((-0.19, -0.2, 1.33), (-0.19, -0.24, 1.2), 0.03, 0.05, gunmetal, "forearm.R")
    obj = b.object()

    arm_data = bpy.data.armatures.new(name + "_rig")
    rig = bpy.data.objects.new(name + "_rig", arm_data)
    bpy.context.scene.collection.objects.link(rig)
    bpy.context.view_layer.objects.active = rig
    bpy.ops.object.mode_set(mode="EDIT")
    for bname, head, tail, parent in BONES:
        e = arm_data.edit_bones.new(bname)
        e.head, e.tail = head, tail
        if parent:
            e.parent = arm_data.edit_bones[parent]
    bpy.ops.object.mode_set(mode="OBJECT")
    obj.parent = rig
    mod = obj.modifiers.new("rig", "ARMATURE")
    mod.object = rig
    animate(rig)
    bpy.ops.object.select_all(action="DESELECT")
    export("soldier_" + name if name != "player" else "player_body", skinned=True)


# Poses: bone -> (x, y, z) Euler degrees, in the bone's own frame.
def key(rig, frame, pose, hips_drop=0.0, hips_fwd=0.0):
    for pb in rig.pose.bones:
        pb.rotation_mode = "XYZ"
        e = pose.get(pb.name, (0, 0, 0))
        pb.rotation_euler = tuple(math.radians(a) for a in e)
        pb.keyframe_insert("rotation_euler", frame=frame)
    hips = rig.pose.bones["hips"]
    hips.location = (0, hips_drop, hips_fwd)
    hips.keyframe_insert("location", frame=frame)


def action(rig, name, frames):
    rig.animation_data_create()
    act = bpy.data.actions.new(name)
    rig.animation_data.action = act
    for f, pose, extra in frames:
        key(rig, f, pose, **extra)
    track = rig.animation_data.nla_tracks.new()
    track.name = name
    strip = track.strips.new(name, int(frames[0][0]), act)
    strip.name = name
    rig.animation_data.action = None


def animate(rig):
    bpy.context.scene.render.fps = 24
    N = {}
    breathe = {"chest": (2, 0, 0), "head": (-2, 0, 0)}
    action(rig, "idle", [(1, N, {}), (25, breathe, {}), (49, N, {})])

    def stride(amp, lean, knee):
        a = {"thigh.R": (amp, 0, 0), "thigh.L": (-amp, 0, 0), "shin.R": (-knee * 0.3, 0, 0),
             "shin.L": (-knee, 0, 0), "spine": (lean, 0, 0)}
        b = {"thigh.R": (-amp, 0, 0), "thigh.L": (amp, 0, 0), "shin.R": (-knee, 0, 0),
             "shin.L": (-knee * 0.3, 0, 0), "spine": (lean, 0, 0)}
        return a, b

    a, b = stride(28, -4, 30)
    action(rig, "walk", [(1, a, {}), (13, b, {"hips_drop": 0.0}), (25, a, {})])
    a, b = stride(45, -12, 60)
    action(rig, "run", [(1, a, {}), (9, b, {}), (17, a, {})])
    kick = {"chest": (-8, 0, 0), "upper_arm.R": (-10, 0, 0), "head": (4, 0, 0)}
    action(rig, "attack", [(1, N, {}), (3, kick, {}), (8, N, {}), (15, N, {})])
    flinch = {"spine": (-18, 0, 8), "chest": (-10, 0, 0), "head": (-15, 0, 10)}
    action(rig, "hit", [(1, N, {}), (4, flinch, {}), (12, N, {})])
    fall1 = {"spine": (-20, 0, 0), "thigh.R": (-30, 0, 0), "thigh.L": (-10, 0, 0),
             "shin.R": (-50, 0, 0), "shin.L": (-40, 0, 0)}
    down = {"hips": (-85, 0, 0), "spine": (-5, 0, 0), "head": (-20, 0, 20), "upper_arm.L": (60, 0, 30),
            "upper_arm.R": (40, 0, -30), "thigh.R": (20, 0, 0), "thigh.L": (5, 0, 0)}
    action(rig, "death", [(1, N, {}), (8, fall1, {"hips_drop": -0.2}),
                          (18, down, {"hips_drop": -0.62, "hips_fwd": 0.0}), (30, down, {"hips_drop": -0.62})])


def main():
    crate()
    barrel()
    sandbags()
    barrier()
    level_surfaces()
    pickups()
    for n, p in GUNS.items():
        gun(n, p)
    grenade()
    arms()
    # Enemies: desert khaki, a helmet, a vest with pouches and a backpack.
    character("enemy", (0.30, 0.22, 0.11), (0.06, 0.07, 0.04), (0.42, 0.25, 0.16),
              dict(helmet=True, vest=True, backpack=True))
    # Friendly agents: blue-grey, a peaked cap and a white armband, no vest.
    character("ally", (0.05, 0.08, 0.17), (0.02, 0.03, 0.05), (0.34, 0.20, 0.12),
              dict(cap=True, armband=True, accent=(0.80, 0.80, 0.76)))
    # The player: woodland green, a beret and a balaclava with a vest.
    character("player", (0.06, 0.08, 0.04), (0.02, 0.02, 0.015), (0.42, 0.25, 0.16),
              dict(beret=True, balaclava=True, vest=True, accent=(0.30, 0.02, 0.02)))


main()
