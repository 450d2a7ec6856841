"""The author's whole scene from Python: nodes, frame range, cameras, lights,
colours and Scene.pose(frame), against inspect3ds --scene's document of the
same file at the first, middle and last frame. The document is in the file's
own Z-up axes; the module gives the scene's Y-up ones."""

import json
import os
import subprocess

import numpy as np
import pytest

import v3ds
from conftest import REAL_FILES

INSPECT3DS = os.environ.get("V3DS_INSPECT3DS", "")
ANIMATED = [f for f in REAL_FILES if v3ds.load(f).has_keyframer]
# (x, y, z) of the file is (x, z, -y) in the scene.
TO_Y_UP = np.array([[1, 0, 0, 0], [0, 0, 1, 0], [0, -1, 0, 0], [0, 0, 0, 1]], dtype=np.float64)


def y_up(v):
    return (v[0], v[2], -v[1])


def document(path, frame):
    done = subprocess.run([INSPECT3DS, "--scene", "--frame", str(frame), path], capture_output=True, check=True)
    return json.loads(done.stdout.decode("utf-8", "replace"))


def frames_of(scene):
    first, last = scene.frames
    return sorted({first, (first + last) / 2, last})


def used_bounds(obj, matrix):
    used = obj.positions[np.unique(obj.indices)].astype(np.float64)
    placed = used @ matrix[:3, :3].T.astype(np.float64) + matrix[:3, 3]
    return placed.min(axis=0), placed.max(axis=0)


def file_bounds_in_y_up(low, high):
    # min and max of (x, z, -y)
    return np.array([low[0], low[2], -high[1]]), np.array([high[0], high[2], -low[1]])


def test_there_are_animated_files():
    names = {os.path.basename(f) for f in ANIMATED}
    assert {"CameraRollAnimWithChildObject.3ds", "RotatingCube.3DS"} <= names


@pytest.mark.parametrize("path", ANIMATED, ids=[os.path.basename(f) for f in ANIMATED])
def test_scene_equals_the_inspectors_document(path):
    scene = v3ds.load(path)
    for frame in frames_of(scene):
        doc = document(path, frame)
        assert list(scene.frames) == doc["frames"]
        nodes = [n for n in doc["nodes"] if n["type"] != "mesh"]
        assert len(scene.nodes) == len(nodes)
        pose = scene.pose(frame)
        assert pose.matrices.shape == (len(nodes), 4, 4) and pose.matrices.dtype == np.float32
        size = max(1.0, float(np.abs(pose.matrices).max())) if len(nodes) else 1.0
        for i, (node, want) in enumerate(zip(scene.nodes, nodes)):
            assert (node.name, node.type, node.id, node.instance) == (want["name"], want["type"], want["id"],
                                                                      want["instance"])
            assert (scene.nodes[node.parent].name if node.parent >= 0 else None) == want["parent"]
            assert (scene.objects[node.object].name if node.object >= 0 else None) == want["mesh"]
            expected = TO_Y_UP @ np.array(want["matrix"], dtype=np.float64).reshape(4, 4).T @ TO_Y_UP.T
            np.testing.assert_allclose(pose.matrices[i], expected, rtol=0, atol=1e-5 * size,
                                       err_msg=f"{node.name} at frame {frame}")

        # What is drawn: every visible node with a mesh, then the meshes no
        # node names, with the bounds the document gives them.
        placed = {(p.object, p.node): p.matrix for p in pose.placements}
        drawn = [(want, i) for i, want in enumerate(nodes) if want["mesh"] is not None and not want["hidden"]]
        unnamed = [(want, -1) for want in doc["nodes"] if want["type"] == "mesh"]
        assert len(placed) == len(drawn) + len(unnamed)
        names = [o.name for o in scene.objects]
        for want, node in drawn + unnamed:
            obj = names.index(want["mesh"]) if node < 0 else scene.nodes[node].object
            matrix = placed[(obj, node)]
            if want["min"] is None or not len(scene.objects[obj].indices):
                continue
            low, high = used_bounds(scene.objects[obj], matrix)
            want_low, want_high = file_bounds_in_y_up(want["min"], want["max"])
            diagonal = max(1e-6, float(np.linalg.norm(want_high - want_low)))
            np.testing.assert_allclose(low, want_low, rtol=0, atol=1e-4 * diagonal, err_msg=want["name"])
            np.testing.assert_allclose(high, want_high, rtol=0, atol=1e-4 * diagonal, err_msg=want["name"])

        assert len(pose.cameras) == len(doc["cameras"])
        for camera, want in zip(pose.cameras, doc["cameras"]):
            assert camera.name == want["name"]
            np.testing.assert_allclose(camera.position, y_up(want["position"]), rtol=1e-6, atol=1e-5)
            np.testing.assert_allclose(camera.target, y_up(want["target"]), rtol=1e-6, atol=1e-5)
            assert (camera.roll, camera.lens, camera.fov, camera.near, camera.far) == pytest.approx(
                (want["roll"], want["lens"], want["fov"], want["near"], want["far"]), rel=1e-6)
        assert len(pose.lights) == len(doc["lights"])
        for light, want in zip(pose.lights, doc["lights"]):
            assert light.name == want["name"] and light.spot == (want["type"] == "spot")
            np.testing.assert_allclose(light.position, y_up(want["position"]), rtol=1e-6, atol=1e-5)
            assert light.color == pytest.approx(want["color"])
            assert (light.off, light.attenuation) == (want["off"], want["attenuation"])
            assert (light.multiplier, light.inner_range, light.outer_range) == pytest.approx(
                (want["multiplier"], want["inner_range"], want["outer_range"]), rel=1e-6)
            if light.spot:
                np.testing.assert_allclose(light.target, y_up(want["target"]), rtol=1e-6, atol=1e-5)
                assert (light.hotspot, light.falloff, light.roll) == pytest.approx(
                    (want["hotspot"], want["falloff"], want["roll"]), rel=1e-6)

        assert scene.ambient == (pytest.approx(doc["ambient"]) if doc["ambient"] is not None else None)
        background = doc["background"] or {"color": None, "used": False}
        assert scene.background == (pytest.approx(background["color"]) if background["color"] is not None else None)
        assert scene.use_background == background["used"]
        assert scene.master_scale == pytest.approx(doc["master_scale"])
        if frame == scene.frames[0]:  # the scene's own cameras and lights are those of the first frame
            assert scene.cameras == pose.cameras and scene.lights == pose.lights


def test_child_follows_its_animated_parent():
    path = next(f for f in ANIMATED if os.path.basename(f) == "CameraRollAnimWithChildObject.3ds")
    scene = v3ds.load(path)
    box = next(i for i, n in enumerate(scene.nodes) if n.name == "Box02")
    parent = scene.nodes[box].parent
    assert scene.nodes[parent].type == "camera"
    first, last = scene.frames
    start, end = scene.pose(first), scene.pose(last)
    assert not np.allclose(start.matrices[box], end.matrices[box])  # it moves with the camera
    assert start.cameras[0].roll != end.cameras[0].roll  # which rolls


def test_a_file_without_keyframer_is_drawn_as_stored():
    path = "/usr/share/assimp/models/3DS/fels.3ds"
    if not os.path.isfile(path):
        pytest.skip(f"{path} is missing (Debian's assimp-testmodels)")
    scene = v3ds.load(path)
    assert not scene.has_keyframer and scene.nodes == []
    pose = scene.pose(0)
    assert pose.matrices.shape == (0, 4, 4)
    assert list(pose.placement_objects) == list(range(len(scene.objects)))
    assert list(pose.placement_nodes) == [-1] * len(scene.objects)
    np.testing.assert_array_equal(pose.placement_matrices, np.broadcast_to(np.eye(4, dtype=np.float32),
                                                                           (len(scene.objects), 4, 4)))


@pytest.mark.parametrize("frame", [float("nan"), float("inf"), -1e30, 1e30])
def test_any_frame_gives_finite_matrices(frame):
    path = next(f for f in ANIMATED if os.path.basename(f) == "RotatingCube.3DS")
    pose = v3ds.load(path).pose(frame)
    assert np.isfinite(pose.matrices).all() and np.isfinite(pose.placement_matrices).all()
