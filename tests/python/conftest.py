"""What the v3ds module's tests share: where the sample and the real files
are, the C interface's own view of a file (scenedump), the Khronos validator."""

import glob
import os
import shutil
import struct
import subprocess

import numpy as np
import pytest

SAMPLE_DIR = os.environ.get("V3DS_SAMPLE_DIR", "")
SCENEDUMP = os.environ.get("V3DS_SCENEDUMP", "")
NODE_DIR = os.environ.get("V3DS_NODE_DIR", "")

# Real files from Debian packages the set-up installs (assimp-testmodels, s3d-data).
REAL_FILES = sorted(glob.glob("/usr/share/assimp/models/3DS/*.3[dD][sS]")) + sorted(
    glob.glob("/usr/share/s3d/objs/*.3[dD][sS]"))


@pytest.fixture
def sample():
    path = os.path.join(SAMPLE_DIR, "corvane.3ds")
    if not os.path.isfile(path):
        pytest.fail(f"the sample model is missing: {path}")
    return path


class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, dtype, count):
        dtype = np.dtype(dtype)
        values = np.frombuffer(self.data, dtype, count, self.at)
        self.at += dtype.itemsize * count
        return values

    def u64(self):
        return int(self.take("<u8", 1)[0])

    def i32(self):
        return int(self.take("<i4", 1)[0])

    def string(self):
        size = self.u64()
        if size == 2**64 - 1:
            return None
        text = self.data[self.at:self.at + size].decode("utf-8")
        self.at += size
        return text


def c_scene(path, tmp_path):
    """The scene as the C interface gives it, read back from scenedump's file."""
    out = tmp_path / "dump.bin"
    subprocess.run([SCENEDUMP, path, str(out)], check=True)
    r = Reader(out.read_bytes())
    scene = {"result": r.i32(), "version": r.u64(), "objects": [], "materials": [], "messages": []}
    for _ in range(r.u64()):
        name = r.string()
        vertices, indices, batches = r.u64(), r.u64(), r.u64()
        scene["objects"].append({
            "name": name,
            "positions": r.take("<f4", 3 * vertices).reshape(-1, 3),
            "normals": r.take("<f4", 3 * vertices).reshape(-1, 3),
            "texcoords": r.take("<f4", 2 * vertices).reshape(-1, 2),
            "indices": r.take("<u4", indices).reshape(-1, 3),
            "batches": [(r.i32(), int(r.take("<u4", 1)[0]), int(r.take("<u4", 1)[0])) for _ in range(batches)],
        })
    for _ in range(r.u64()):
        material = {"name": r.string()}
        for colour in ("ambient", "diffuse", "specular"):
            material[colour] = tuple(r.take("<f4", 4))
        material["shininess"], material["transparency"] = (float(v) for v in r.take("<f4", 2))
        material["two_sided"] = r.i32() != 0
        material["texture"] = r.string()
        material["image_index"] = r.i32()
        width, height = (int(v) for v in r.take("<u4", 2))
        material["image"] = r.take("u1", width * height * 4).reshape(height, width, 4) if width else None
        scene["materials"].append(material)
    for _ in range(r.u64()):
        scene["messages"].append((r.i32(), r.string(), r.string()))
    return scene


def validate_gltf(*paths):
    """Runs the Khronos glTF validator on the files; skips without Node.js or
    the npm packages (npm ci --prefix tests/export/node)."""
    node = shutil.which("node")
    if node is None or not os.path.isdir(os.path.join(NODE_DIR, "node_modules", "gltf-validator")):
        pytest.skip("Node.js or gltf-validator is missing (npm ci --prefix tests/export/node)")
    # Node.js is no program of ours: no sanitizer runtime preloaded into it.
    env = {name: value for name, value in os.environ.items() if name != "LD_PRELOAD"}
    done = subprocess.run([node, os.path.join(NODE_DIR, "validate.mjs"), *map(str, paths)], capture_output=True,
                          text=True, env=env)
    assert done.returncode == 0, done.stdout + done.stderr
    return done.stdout
