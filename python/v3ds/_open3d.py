"""Scene.to_open3d: the whole model as one Open3D triangle mesh."""

import numpy as np

_MISSING = (
    "Scene.to_open3d() needs Open3D, which is not installed for this Python "
    "(on Debian: apt install python3-open3d)"
)


def _open3d():
    try:
        import open3d
    except ImportError as error:
        raise ImportError(_MISSING) from error
    return open3d


def _pixel(colour):
    rgb = np.clip(np.asarray(colour[:3], dtype=np.float32), 0.0, 1.0)
    return np.round(rgb * 255.0).astype(np.uint8).reshape(1, 1, 3)


def to_triangle_mesh(scene):
    """Every object's triangles in one mesh, in the scene's Y-up axes. Each
    material becomes one texture, its map or else one pixel of its diffuse
    colour (the default material's 0.8 grey for faces without one), and
    triangle_material_ids picks it per triangle. The UVs are flipped into the
    top-left convention of the pictures (v -> 1 - v), as glTF has them."""
    o3d = _open3d()
    objects = scene.objects
    materials = scene.materials
    positions = [obj.positions for obj in objects]
    offsets = np.cumsum([0] + [len(p) for p in positions])
    triangles, uvs, ids = [], [], []
    for obj, offset in zip(objects, offsets):
        indices = obj.indices
        texcoords = obj.texcoords
        for material, first, count in obj.batches:
            faces = indices[first:first + count]
            triangles.append(faces.astype(np.int64) + offset)
            corners = texcoords[faces.reshape(-1)].astype(np.float64)
            corners[:, 1] = 1.0 - corners[:, 1]
            uvs.append(corners)
            ids.append(np.full(count, material + 1, dtype=np.int32))  # 0: the default material

    def stacked(parts, width, dtype):
        return np.concatenate(parts).astype(dtype) if parts else np.zeros((0, width), dtype)

    mesh = o3d.geometry.TriangleMesh()
    mesh.vertices = o3d.utility.Vector3dVector(stacked(positions, 3, np.float64))
    mesh.vertex_normals = o3d.utility.Vector3dVector(stacked([obj.normals for obj in objects], 3, np.float64))
    mesh.triangles = o3d.utility.Vector3iVector(stacked(triangles, 3, np.int32))
    mesh.triangle_uvs = o3d.utility.Vector2dVector(stacked(uvs, 2, np.float64))
    mesh.triangle_material_ids = o3d.utility.IntVector(
        np.concatenate(ids) if ids else np.zeros(0, np.int32))
    textures = [o3d.geometry.Image(_pixel((0.8, 0.8, 0.8)))]
    for material in materials:
        image = material.image
        picture = np.ascontiguousarray(image[:, :, :3]) if image is not None else _pixel(material.diffuse)
        textures.append(o3d.geometry.Image(picture))
    mesh.textures = textures
    return mesh
