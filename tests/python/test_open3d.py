"""Scene.to_open3d: one Open3D mesh of the whole model."""

import sys

import numpy as np
import pytest

import v3ds


def test_to_open3d_has_every_triangle_of_the_batches(sample):
    o3d = pytest.importorskip("open3d")
    scene = v3ds.load(sample)
    mesh = scene.to_open3d()
    assert isinstance(mesh, o3d.geometry.TriangleMesh)
    triangles = sum(count for obj in scene.objects for _m, _first, count in obj.batches)
    assert len(mesh.triangles) == triangles
    assert len(mesh.vertices) == sum(len(obj.positions) for obj in scene.objects)
    assert mesh.has_vertex_normals() and len(mesh.triangle_uvs) == 3 * triangles
    assert len(mesh.textures) == len(scene.materials) + 1
    ids = np.asarray(mesh.triangle_material_ids)
    assert len(ids) == triangles and ids.min() >= 0 and ids.max() <= len(scene.materials)
    # The first object's first triangle, offset by nothing.
    first = scene.objects[0]
    np.testing.assert_array_equal(np.asarray(mesh.triangles)[0], first.indices[first.batches[0][1]])
    hull = np.asarray(mesh.textures[1])
    assert hull.shape == scene.materials[0].image.shape[:2] + (3,)


def test_without_open3d_the_import_error_says_what_to_install(sample, monkeypatch):
    monkeypatch.setitem(sys.modules, "open3d", None)  # import open3d now fails
    with pytest.raises(ImportError, match="python3-open3d"):
        v3ds.load(sample).to_open3d()
