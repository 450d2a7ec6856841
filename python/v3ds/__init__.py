"""Read 3D Studio mesh files (.3ds) into numpy arrays.

    import v3ds
    scene = v3ds.load("ship.3ds")
    for obj in scene.objects:
        print(obj.name, obj.positions.shape, obj.indices.shape)

A load never touches a window or OpenGL. Geometry comes as the viewer draws
it: Y up, faces grouped into batches by material, a vertex repeated where its
corners need other normals. The arrays are read-only views on the scene's own
memory (no copies); they keep that memory alive as long as they live.

Files are untrusted input: whatever their bytes, a load returns a Scene or
raises LoadError, and by default the names inside a file open nothing outside
the model's folder and the map folders given.
"""

from collections import namedtuple
import os

from . import _native

__all__ = ["load", "load_bytes", "Scene", "LoadError", "Message", "Object", "Material", "Node", "Camera", "Light",
           "Pose", "Placement"]

Object = _native.Object
Material = _native.Material

#: One message of a load: kind ("error", "warning" or "info"), the caption
#: the viewer's box would show, and the whole text.
Message = namedtuple("Message", "kind caption text")

#: A node of the file's keyframer. `type` is "object", "dummy" ($$$DUMMY,
#: carries its children), "camera", "camera_target", "light",
#: "light_target", "spot" or "ambient"; `instance` the instance name or None;
#: `parent` the index of its parent in scene.nodes (-1 at the root);
#: `object` the index in scene.objects it draws (-1 for none); `pivot` in the
#: file's own Z-up axes.
Node = namedtuple("Node", "name type id instance parent object pivot")

#: A camera: position and target in the scene's Y-up axes, roll (degrees),
#: lens (millimetres), fov (degrees), near and far ranges (None when the file
#: gives none).
Camera = namedtuple("Camera", "name position target roll lens fov near far")

#: A light: position and colour, `spot` with its target, hotspot, falloff and
#: roll (None for point lights), `off`, multiplier, attenuation and ranges.
Light = namedtuple("Light", "name spot position color off multiplier attenuation inner_range outer_range target "
                   "hotspot falloff roll")

#: Where an object is drawn at a frame: `object` (index into scene.objects),
#: `node` (index into scene.nodes, -1 for an object no node names, drawn as
#: stored) and `matrix` (4 x 4 float32, m @ (x, y, z, 1) in Y-up axes).
Placement = namedtuple("Placement", "object node matrix")


class Pose:
    """The scene at one frame (Scene.pose). `matrices` is N x 4 x 4 float32,
    one matrix a node of scene.nodes: where that node draws its object's
    positions (m @ (x, y, z, 1), Y up in and out). `placements` lists what
    to draw, every visible object node and then the objects no node names;
    `placement_matrices` (P x 4 x 4), `placement_objects` and
    `placement_nodes` (P int32) hold the same as arrays. `cameras` and
    `lights` are moved by their nodes."""

    __slots__ = ("frame", "matrices", "placement_objects", "placement_nodes", "placement_matrices", "cameras",
                 "lights")

    def __init__(self, frame, raw):
        self.frame = frame
        self.matrices = raw["matrices"]
        self.placement_objects = raw["objects"]
        self.placement_nodes = raw["nodes"]
        self.placement_matrices = raw["placements"]
        self.cameras = [Camera(**values) for values in raw["cameras"]]
        self.lights = [Light(**values) for values in raw["lights"]]

    @property
    def placements(self):
        return [Placement(int(o), int(n), m)
                for o, n, m in zip(self.placement_objects, self.placement_nodes, self.placement_matrices)]

    def __repr__(self):
        return f"<v3ds.Pose at frame {self.frame}: {len(self.matrices)} nodes, {len(self.placement_objects)} placements>"


class LoadError(Exception):
    """A file that cannot be read. `messages` holds the library's messages
    (Message tuples) saying why; `reason` is the result's name
    ("file_not_found", "not_3ds", ...)."""

    def __init__(self, source, reason, messages):
        self.source = source
        self.reason = reason
        self.messages = messages
        text = messages[-1].text if messages else reason
        super().__init__(f"{source}: {text}")


def _messages(raw):
    return [Message(kind, caption, text) for kind, caption, text, _subject in raw]


class Scene:
    """A loaded model: `objects`, `materials`, `messages`, `version`, and the
    author's scene: `nodes`, `frames`, `cameras`, `lights`, `ambient`,
    `background`, `master_scale`, and `pose(frame)`."""

    __slots__ = ("_native", "_objects", "_materials", "_nodes", "_settings", "messages", "source")

    def __init__(self, native, source):
        self._native = native
        self._objects = None
        self._materials = None
        self._nodes = None
        self._settings = None
        self.messages = _messages(native.messages)
        self.source = source

    @property
    def version(self):
        """The file's version chunk; 0 when it has none."""
        return self._native.version

    @property
    def objects(self):
        """The mesh objects, in file order."""
        if self._objects is None:
            self._objects = self._native.objects
        return self._objects

    @property
    def materials(self):
        """Every material of the file, in file order; batches index into it."""
        if self._materials is None:
            self._materials = self._native.materials
        return self._materials

    @property
    def nodes(self):
        """The keyframer's nodes in file order (Node tuples); empty without a keyframer."""
        if self._nodes is None:
            self._nodes = [Node(**values) for values in self._native.nodes]
        return self._nodes

    @property
    def cameras(self):
        """The cameras at the first frame (Camera tuples)."""
        return [Camera(**values) for values in self._native.cameras]

    @property
    def lights(self):
        """The lights at the first frame (Light tuples)."""
        return [Light(**values) for values in self._native.lights]

    def _setting(self, name):
        if self._settings is None:
            self._settings = self._native.settings
        return self._settings[name]

    @property
    def has_keyframer(self):
        return self._setting("has_keyframer")

    @property
    def frames(self):
        """The animation's (first, last) frame."""
        return self._setting("frames")

    @property
    def ambient(self):
        """The ambient light's colour (r, g, b), or None."""
        return self._setting("ambient")

    @property
    def background(self):
        """The background colour (r, g, b), or None; `use_background` says whether the author showed it."""
        return self._setting("background")

    @property
    def use_background(self):
        return self._setting("use_background")

    @property
    def master_scale(self):
        return self._setting("master_scale")

    def pose(self, frame=None):
        """The scene at `frame` (default: the first frame) as a Pose: every
        node's matrix, what to draw where, cameras and lights."""
        frame = self.frames[0] if frame is None else float(frame)
        return Pose(frame, self._native.pose(frame))

    def to_glb(self):
        """The scene as one binary glTF 2.0 file (bytes), as convert3ds writes it."""
        ((_name, data),) = self._native.gltf_files("model", True)
        return data

    def save(self, path):
        """Writes the scene as glTF 2.0: a self-contained .glb, or a .gltf with
        its .bin and pictures beside it. Each file is written under a
        temporary name and then renamed, so no half-written file is left."""
        path = os.fspath(path)
        stem, extension = os.path.splitext(os.path.basename(path))
        if extension.lower() not in (".glb", ".gltf"):
            raise ValueError(f"{path}: the name must end in .glb or .gltf")
        folder = os.path.dirname(path) or "."
        files = self._native.gltf_files(stem, extension.lower() == ".glb")
        # The document itself goes last, once the files it names exist.
        files.sort(key=lambda named: named[0].lower().endswith((".glb", ".gltf")))
        for name, data in files:
            target = path if name.lower().endswith((".glb", ".gltf")) else os.path.join(folder, name)
            _write_replacing(target, data)

    def to_open3d(self):
        """The whole model as an open3d.geometry.TriangleMesh: vertex normals,
        triangle UVs and one texture per material (its map, or a pixel of its
        diffuse colour) chosen by the triangle material ids."""
        from ._open3d import to_triangle_mesh

        return to_triangle_mesh(self)

    def __repr__(self):
        return f"<v3ds.Scene {self.source!r}: {len(self.objects)} objects, {len(self.materials)} materials>"


def _write_replacing(path, data):
    import tempfile

    descriptor, temporary = tempfile.mkstemp(dir=os.path.dirname(path) or ".", prefix=f".{os.path.basename(path)}.",
                                             suffix=".tmp")
    try:
        with os.fdopen(descriptor, "wb") as out:
            out.write(data)
        os.chmod(temporary, 0o666 & ~_umask())
        os.replace(temporary, path)
    except BaseException:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise


def _umask():
    # Read, not set and restored: another thread may be creating files.
    try:
        with open("/proc/self/status") as status:
            for line in status:
                if line.startswith("Umask:"):
                    return int(line.split()[1], 8)
    except (OSError, ValueError):
        pass
    return 0o022


def _finish(source, outcome):
    reason, native, raw = outcome
    if native is None:
        raise LoadError(source, reason, _messages(raw))
    return Scene(native, source)


def load(path, maps=(), confine=True, decode_images=True):
    """Loads a .3ds file. Its maps are looked for in its own folder, then in
    the folders `maps` names. With `confine` (the default) names inside the
    file open nothing outside those folders: absolute names, "..", links
    leading out. Raises LoadError when the file cannot be read."""
    path = os.fspath(path)
    if isinstance(maps, (str, bytes, os.PathLike)):
        maps = (maps,)
    folders = [os.fspath(folder) for folder in maps]
    return _finish(path, _native.load_file(path, folders, bool(confine), bool(decode_images)))


def load_bytes(data, maps=None, name="model.3ds", decode_images=True):
    """Loads a .3ds file from bytes in memory; the disk is not touched. `maps`
    supplies the maps it names: a dict of name to bytes, its keys matched to
    the names inside the file as the tools match files (backslashes as
    slashes, then any letter case when unique), or a callable name -> bytes or
    None. `name` is what messages call the model. Raises LoadError when the
    bytes cannot be read."""
    return _finish(name, _native.load_memory(data, maps, name, bool(decode_images)))


def __getattr__(name):
    # v3ds.batch pulls in Dask; only those who use it pay for the import.
    if name == "batch":
        import importlib

        return importlib.import_module(".batch", __name__)
    raise AttributeError(f"module 'v3ds' has no attribute {name!r}")
