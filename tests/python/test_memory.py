"""Loading the sample a thousand times keeps the resident memory flat: every
scene, view and message is given back. (Run with the sanitizer's quarantine
off, which otherwise holds freed memory on purpose.)"""

import gc

import v3ds


def resident_kib():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS in /proc/self/status")


def load_and_touch(sample, data):
    scene = v3ds.load(sample) if data is None else v3ds.load_bytes(data)
    for obj in scene.objects:
        obj.positions.sum(), obj.indices.shape, obj.batches
    for material in scene.materials:
        material.image, material.name
    return scene.to_glb() if data is None else None


def test_no_growth_over_1000_loads(sample):
    data = open(sample, "rb").read()
    for _ in range(100):  # allocator pools and caches reach their size
        load_and_touch(sample, None)
        load_and_touch(sample, data)
    gc.collect()
    before = resident_kib()
    for _ in range(1000):
        load_and_touch(sample, None)
        load_and_touch(sample, data)
    gc.collect()
    grown = resident_kib() - before
    # One scene of the sample with its pictures is about 150 KiB: a scene
    # kept by each load would add some 150 MiB.
    assert grown < 8 * 1024, f"resident memory grew by {grown} KiB over 1000 loads"
