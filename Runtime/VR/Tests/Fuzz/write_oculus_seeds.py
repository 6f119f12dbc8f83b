"""Writes the seeds of OculusRuntimeFuzzer into oculus-corpus: the stand-in
runtime's normal answers and the edge cases, laid out in the order in which
the device asks for them (see OculusRuntimeFuzzer.cpp)."""
import math
import os
import struct

d = os.path.join(os.path.dirname(os.path.abspath(__file__)), "oculus-corpus")
for f in os.listdir(d): os.remove(os.path.join(d,f))
def pose(x,y,z,q=(0,0,0,1)):
    return struct.pack('<7f', q[0],q[1],q[2],q[3], x,y,z)
def frustum(h,v):
    return struct.pack('<4f', 0.1, 1000.0, h, v)
fov=math.radians(60); hfov=2*math.atan(math.tan(fov/2)*4/3)
STATUS = 64 | 256   # present, focused
def seed(buffers, w, h, poses, fr, model=b'\x0cStand-in HMD', status=STATUS, frames=8):
    # Eye textures are refused before their capabilities are asked for.
    eyeCaps = 1 <= buffers <= 8 and 0 < w <= 4096 and 0 < h <= 4096
    update = struct.pack('<H', status) + frustum(*fr) + poses
    b = b'\x01\x00' + struct.pack('<H', status) + struct.pack('<b', buffers) + struct.pack('<HH', w, h) + model
    b += b'\x01'   # capabilities accepted
    b += update    # the update after initialisation
    b += b'\x01'   # window made
    b += b'\x01' if eyeCaps else b''   # eye texture capabilities accepted
    for frame in range(4):
        b += update * 2   # the frame's update and the camera's
        if frame == 1:
            b += struct.pack('<f', 2.0) + (b'\x01' if eyeCaps else b'')   # render scale, capabilities accepted
    b += b'\x01'   # window made again at resume
    return b
normal = pose(-0.032,0,0) + pose(0.032,0,0)
nan = float('nan')
seeds = {
  'stand-in-normal': seed(2, 640, 480, normal, (hfov, fov)),
  'no-headset': seed(2, 640, 480, normal, (hfov, fov), status=0),
  'quit-requested': seed(2, 640, 480, normal, (hfov, fov), status=STATUS | 512),
  'no-buffers': seed(0, 640, 480, normal, (hfov, fov)),
  'too-many-buffers': seed(9, 640, 480, normal, (hfov, fov)),
  'negative-buffers': seed(-3, 640, 480, normal, (hfov, fov)),
  'zero-eye-size': seed(2, 0, 480, normal, (hfov, fov)),
  'huge-eye-size': seed(2, 8999, 8999, normal, (hfov, fov)),
  'nan-poses': seed(2, 640, 480, pose(nan,0,0,(nan,0,0,1)) + pose(0,nan,0), (hfov, fov)),
  'zero-rotation': seed(2, 640, 480, pose(0,0,0,(0,0,0,0)) * 2, (hfov, fov)),
  'far-poses': seed(2, 640, 480, pose(3e38,0,0) + pose(-3e38,0,0), (hfov, fov)),
  'nan-frustum': seed(2, 640, 480, normal, (nan, 0.0)),
  'tiny-frustum': seed(2, 640, 480, normal, (1e-30, 1e-30)),
  'half-turn-frustum': seed(2, 640, 480, normal, (math.pi, math.pi)),
  'null-model': seed(2, 640, 480, normal, (hfov, fov), model=b'\xff'),
  'refused-start': b'\x00\x03',
  'empty': b'',
}
for name, data in seeds.items():
    open(os.path.join(d, name), 'wb').write(data)
