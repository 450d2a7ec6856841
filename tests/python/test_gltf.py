"""Scene.to_glb and Scene.save: glTF 2.0 as convert3ds writes it, valid."""

import json
import os
import struct

import pytest

import v3ds
from conftest import REAL_FILES, validate_gltf


def glb_json(data):
    magic, version, length = struct.unpack_from("<4sII", data)
    assert (magic, version, length) == (b"glTF", 2, len(data))
    size, kind = struct.unpack_from("<I4s", data, 12)
    assert kind == b"JSON"
    return json.loads(data[20:20 + size])


def test_to_glb_passes_the_validator(sample, tmp_path):
    scene = v3ds.load(sample)
    data = scene.to_glb()
    document = glb_json(data)
    assert [node["name"] for node in document["nodes"]] == [obj.name for obj in scene.objects]
    assert len(document["images"]) == 3
    out = tmp_path / "corvane.glb"
    out.write_bytes(data)
    validate_gltf(out)


def test_save_writes_glb_and_gltf_with_their_files(sample, tmp_path):
    scene = v3ds.load(sample)
    scene.save(tmp_path / "a.glb")
    assert (tmp_path / "a.glb").read_bytes() == scene.to_glb()
    scene.save(str(tmp_path / "b.gltf"))
    document = json.loads((tmp_path / "b.gltf").read_text())
    for uri in [b["uri"] for b in document["buffers"]] + [i["uri"] for i in document["images"]]:
        assert (tmp_path / uri).is_file(), uri
    assert not [name for name in os.listdir(tmp_path) if name.endswith(".tmp")]
    validate_gltf(tmp_path / "a.glb", tmp_path / "b.gltf")
    with pytest.raises(ValueError):
        scene.save(tmp_path / "c.obj")


def test_real_files_from_memory_make_valid_glb(tmp_path):
    if not REAL_FILES:
        pytest.skip("no real files installed (assimp-testmodels, s3d-data)")
    written = []
    for path in REAL_FILES:
        folder = os.path.dirname(path)
        maps = {name: open(os.path.join(folder, name), "rb").read() for name in os.listdir(folder)
                if not name.lower().endswith(".3ds") and os.path.isfile(os.path.join(folder, name))
                and os.path.getsize(os.path.join(folder, name)) < 4 << 20}
        out = tmp_path / f"{len(written)}.glb"
        out.write_bytes(v3ds.load_bytes(open(path, "rb").read(), maps=maps, name=os.path.basename(path)).to_glb())
        written.append(out)
    validate_gltf(*written)
