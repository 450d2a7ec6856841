"""v3ds.load and v3ds.load_bytes: the arrays are the C interface's own data,
seen in place; maps from memory; files that cannot be read."""

import gc
import os
import shutil

import numpy as np
import pytest

import v3ds
from conftest import REAL_FILES, c_scene

FILES = ["sample"] + REAL_FILES


@pytest.mark.parametrize("name", FILES, ids=[os.path.basename(f) for f in FILES])
def test_arrays_equal_the_c_interface(name, request, tmp_path):
    path = request.getfixturevalue("sample") if name == "sample" else name
    expected = c_scene(path, tmp_path)
    assert expected["result"] == 0
    scene = v3ds.load(path)
    assert scene.version == expected["version"]
    assert len(scene.objects) == len(expected["objects"])
    for obj, want in zip(scene.objects, expected["objects"]):
        assert obj.name == want["name"]
        for field, dtype in (("positions", np.float32), ("normals", np.float32), ("texcoords", np.float32),
                             ("indices", np.uint32)):
            array = getattr(obj, field)
            assert array.dtype == dtype, field
            np.testing.assert_array_equal(array, want[field], err_msg=field)
        assert obj.batches == [(m, first // 3, count // 3) for m, first, count in want["batches"]]
    assert len(scene.materials) == len(expected["materials"])
    for material, want in zip(scene.materials, expected["materials"]):
        assert material.name == want["name"]
        for field in ("ambient", "diffuse", "specular"):
            assert material.__getattribute__(field) == pytest.approx(want[field], abs=0), field
        assert material.shininess == pytest.approx(want["shininess"], abs=0)
        assert material.transparency == pytest.approx(want["transparency"], abs=0)
        assert material.two_sided == want["two_sided"]
        assert material.texture == want["texture"]
        if want["image"] is None:
            assert material.image is None
        else:
            np.testing.assert_array_equal(material.image, want["image"])
    assert [m.text for m in scene.messages] == [text for _kind, _caption, text in expected["messages"]]


def test_arrays_are_read_only_views_that_keep_the_scene(sample):
    scene = v3ds.load(sample)
    obj = scene.objects[0]
    positions, again = obj.positions, obj.positions
    assert np.shares_memory(positions, again)  # the scene's memory, not a copy each time
    assert positions.shape[1] == 3 and obj.indices.shape[1] == 3 and obj.texcoords.shape[1] == 2
    for array in (positions, obj.normals, obj.texcoords, obj.indices):
        assert not array.flags.writeable
        with pytest.raises(ValueError):
            array[0, 0] = 1
    textured = [m for m in scene.materials if m.image is not None]
    assert textured and all(m.image.shape[2] == 4 and m.image.dtype == np.uint8 for m in textured)
    with pytest.raises(ValueError):
        textured[0].image[0, 0, 0] = 1
    copy = positions.copy()
    image = textured[0].image.copy()
    view = textured[0].image
    del scene, obj, textured
    gc.collect()
    for _ in range(3):  # the freed scene's memory would be reused by these
        v3ds.load(sample)
    np.testing.assert_array_equal(positions, copy)
    np.testing.assert_array_equal(view, image)


def test_batches_cover_every_triangle_once(sample):
    scene = v3ds.load(sample)
    for obj in scene.objects:
        covered = 0
        for material, first, count in obj.batches:
            assert first == covered and count > 0
            assert -1 <= material < len(scene.materials)
            covered += count
        assert covered == len(obj.indices)
        assert obj.indices.max(initial=0) < len(obj.positions)
        np.testing.assert_allclose(np.linalg.norm(obj.normals, axis=1), 1.0, atol=1e-5)


def sample_maps(folder):
    return {os.path.relpath(os.path.join(root, name), folder): open(os.path.join(root, name), "rb").read()
            for root, _dirs, files in os.walk(folder) for name in files if not name.endswith(".3ds")}


def same_scene(a, b):
    assert [o.name for o in a.objects] == [o.name for o in b.objects]
    for x, y in zip(a.objects, b.objects):
        for field in ("positions", "normals", "texcoords", "indices"):
            np.testing.assert_array_equal(getattr(x, field), getattr(y, field))
        assert x.batches == y.batches
    for x, y in zip(a.materials, b.materials):
        assert (x.name, x.texture) == (y.name, y.texture)
        assert (x.image is None) == (y.image is None), x.name
        if x.image is not None:
            np.testing.assert_array_equal(x.image, y.image)


def test_load_bytes_with_a_maps_dict_equals_load_from_the_folder(sample):
    folder = os.path.dirname(sample)
    from_disk = v3ds.load(sample)
    data = open(sample, "rb").read()
    maps = sample_maps(folder)  # "hull.bmp", "maps/stripes.tga": the file says HULL.BMP, MAPS\STRIPES.TGA
    assert len(maps) == 3
    from_memory = v3ds.load_bytes(data, maps=maps)
    same_scene(from_memory, from_disk)
    assert sum(m.image is not None for m in from_memory.materials) == 3
    assert from_memory.messages == from_disk.messages == []


def test_load_bytes_asks_a_callable_for_the_maps(sample):
    maps = sample_maps(os.path.dirname(sample))
    by_lower = {name.lower().replace("/", "\\"): data for name, data in maps.items()}
    asked = []

    def read(name):
        asked.append(name)
        return by_lower.get(name.lower())

    scene = v3ds.load_bytes(bytearray(open(sample, "rb").read()), maps=read)
    same_scene(scene, v3ds.load(sample))
    assert "MAPS\\STRIPES.TGA" in asked


def test_maps_not_given_are_not_found_with_a_message(sample):
    scene = v3ds.load_bytes(open(sample, "rb").read())
    assert len(scene.objects) == 8
    assert all(m.image is None for m in scene.materials)
    assert scene.messages and all(isinstance(m, v3ds.Message) for m in scene.messages)
    assert any("HULL.BMP" in m.text for m in scene.messages)


def test_an_exception_in_the_maps_callable_reaches_the_caller(sample):
    def read(name):
        raise KeyError(name)

    with pytest.raises(KeyError):
        v3ds.load_bytes(open(sample, "rb").read(), maps=read)
    with pytest.raises(TypeError, match="bytes or None"):
        v3ds.load_bytes(open(sample, "rb").read(), maps=lambda name: "not bytes")


def test_map_folders_and_confinement(sample, tmp_path):
    model = tmp_path / "models" / "corvane.3ds"
    model.parent.mkdir()
    shutil.copy(sample, model)
    textures = tmp_path / "textures"
    shutil.copytree(os.path.dirname(sample), textures, ignore=shutil.ignore_patterns("*.3ds"))
    assert all(m.image is None for m in v3ds.load(model).materials)
    assert sum(m.image is not None for m in v3ds.load(model, maps=[textures]).materials) == 3
    assert sum(m.image is not None for m in v3ds.load(str(model), maps=str(textures)).materials) == 3


@pytest.mark.parametrize("damage", ["truncated", "not_3ds", "empty"])
def test_a_damaged_file_raises_load_error_with_messages(sample, tmp_path, damage):
    data = open(sample, "rb").read()
    broken = {"truncated": data[:1], "not_3ds": b"\x00\x3d" + data[2:], "empty": b""}[damage]
    path = tmp_path / "broken.3ds"
    path.write_bytes(broken)
    for load in (lambda: v3ds.load(path), lambda: v3ds.load_bytes(broken, name="broken.3ds")):
        with pytest.raises(v3ds.LoadError) as caught:
            load()
        assert caught.value.messages and all(isinstance(m, v3ds.Message) for m in caught.value.messages)
        assert caught.value.reason != "success"
        assert "broken.3ds" in str(caught.value)


def test_a_missing_file_raises_load_error(tmp_path):
    with pytest.raises(v3ds.LoadError) as caught:
        v3ds.load(tmp_path / "nothing.3ds")
    assert caught.value.reason == "file_not_found"
    assert caught.value.messages


def test_maps_of_the_wrong_kind_are_refused(sample):
    data = open(sample, "rb").read()
    with pytest.raises(TypeError):
        v3ds.load_bytes(data, maps=["hull.bmp"])
    with pytest.raises(TypeError):
        v3ds.load_bytes(data, maps={"hull.bmp": 3})
