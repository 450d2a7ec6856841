#!/usr/bin/env python3
"""Writes the small crafted inputs that once took minutes or gigabytes into
FOLDER (each file under 3 MB; the 2 GiB map is sparse and takes no disk):

  smoothing.3ds   65535 faces around three vertices, each face a smoothing
                  mask of its own
  materials.3ds   62 000 materials and 62 000 material groups of one name
  maps.3ds        a 12 KB model naming one 41 KB TGA a thousand times
                  (map.tga beside it)
  sparse.3ds      a model naming a TGA map of 2 GiB, all of it a hole
                  (sparse.tga beside it)
  sparsejpeg.3ds  the same with a JPEG of 2 GiB (sparse.jpg)
  hugejpeg.3ds    a model naming a 206-byte arithmetic-coded JPEG whose
                  header claims 23171 x 23171 (huge.jpg, from the fuzz corpus)
  fifomap.3ds     a model naming a map that is a FIFO nobody writes (pipe.tga)
  fifo.3ds        a FIFO nobody writes, as the model itself

usage: craft.py FOLDER
"""
import os
import shutil
import struct
import sys

HUGE_JPEG = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'fuzz', 'regressions', 'jpeg',
                         'arithmetic-23171-square-past-glu-mipmap-bound')


def chunk(ident, body):
    return struct.pack('<HI', ident, 6 + len(body)) + body


def name(text):
    return text.encode() + b'\0'


def model(editor):
    return chunk(0x4D4D, chunk(0x0002, struct.pack('<I', 3)) +
                 chunk(0x3D3D, chunk(0x3D3E, struct.pack('<I', 3)) + editor))


def mesh(vertices, faces, tail=b'', uv=None):
    body = chunk(0x4110, struct.pack('<H', len(vertices) // 3) + struct.pack('<%df' % len(vertices), *vertices))
    if uv is not None:
        body += chunk(0x4140, struct.pack('<H', len(uv) // 2) + struct.pack('<%df' % len(uv), *uv))
    face_data = struct.pack('<H', len(faces) // 3)
    for i in range(0, len(faces), 3):
        face_data += struct.pack('<4H', faces[i], faces[i + 1], faces[i + 2], 7)
    body += chunk(0x4120, face_data + tail)
    return chunk(0x4000, name('obj') + chunk(0x4100, body))


def material(label, map_name=None):
    body = chunk(0xA000, name(label))
    if map_name is not None:
        body += chunk(0xA200, chunk(0xA300, name(map_name)))
    return chunk(0xAFFF, body)


def tga(width, height):
    header = struct.pack('<BBBHHBHHHHBB', 0, 0, 2, 0, 0, 0, 0, 0, width, height, 24, 0)
    return header + bytes((x * 7 + y * 3) & 255 for y in range(height) for x in range(width * 3))


def write(path, data):
    with open(path, 'wb') as out:
        out.write(data)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    count = 65535
    masks = struct.pack('<%dI' % count, *[(i * 2654435761) & 0xFFFFFFFF or 1 for i in range(1, count + 1)])
    write(os.path.join(folder, 'smoothing.3ds'),
          model(mesh([0, 0, 0, 1, 0, 0, 0, 1, 0], [0, 1, 2] * count, chunk(0x4150, masks))))

    groups = b''.join(chunk(0x4130, name('M61999') + struct.pack('<HH', 1, 0)) for _ in range(62000))
    materials = b''.join(material('M%d' % i) for i in range(62000))
    write(os.path.join(folder, 'materials.3ds'), model(materials + mesh([0, 0, 0, 1, 0, 0, 0, 1, 0], [0, 1, 2], groups)))

    write(os.path.join(folder, 'map.tga'), tga(118, 118))  # 41 KB
    named = b''.join(material('T%d' % i, 'map.tga') for i in range(1000))
    write(os.path.join(folder, 'maps.3ds'),
          model(named + mesh([0, 0, 0, 1, 0, 0, 0, 1, 0], [0, 1, 2],
                             chunk(0x4130, name('T0') + struct.pack('<HH', 1, 0)), [0, 0, 1, 0, 0, 1])))

    with open(os.path.join(folder, 'sparse.tga'), 'wb') as out:
        out.write(struct.pack('<BBBHHBHHHHBB', 0, 0, 2, 0, 0, 0, 0, 0, 26754, 26754, 24, 0))
        out.truncate(2 ** 31)
    def naming(map_name):
        return model(material('S', map_name) + mesh([0, 0, 0, 1, 0, 0, 0, 1, 0], [0, 1, 2],
                                                     chunk(0x4130, name('S') + struct.pack('<HH', 1, 0)),
                                                     [0, 0, 1, 0, 0, 1]))

    write(os.path.join(folder, 'sparse.3ds'), naming('sparse.tga'))

    with open(os.path.join(folder, 'sparse.jpg'), 'wb') as out:
        with open(HUGE_JPEG, 'rb') as head:
            out.write(head.read())
        out.truncate(2 ** 31)
    write(os.path.join(folder, 'sparsejpeg.3ds'), naming('sparse.jpg'))

    shutil.copyfile(HUGE_JPEG, os.path.join(folder, 'huge.jpg'))
    write(os.path.join(folder, 'hugejpeg.3ds'), naming('huge.jpg'))

    for fifo in ('pipe.tga', 'fifo.3ds'):
        path = os.path.join(folder, fifo)
        if os.path.exists(path):
            os.remove(path)
        os.mkfifo(path)
    write(os.path.join(folder, 'fifomap.3ds'), naming('pipe.tga'))


if __name__ == '__main__':
    main()
