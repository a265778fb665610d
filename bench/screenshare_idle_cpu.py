#!/usr/bin/env python3
"""CPU that scr-serve spends on one idle viewer: process CPU time over 10 s of wall time.

Usage: bench/screenshare_idle_cpu.py BUILD_DIR
Starts a private Xvfb and scr-serve, connects a minimal RFB 3.3 viewer that takes the first full picture
and then keeps one incremental request outstanding (as viewers do), and reads /proc/<pid>/stat before and
after 10 seconds of nothing happening on the screen.
"""
import os, random, socket, struct, subprocess, sys, time

build = sys.argv[1]
hz = os.sysconf('SC_CLK_TCK')

def cpu_seconds(pid):
    fields = open(f'/proc/{pid}/stat').read().rsplit(')', 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / hz

def read_exact(s, n):
    data = b''
    while len(data) < n:
        chunk = s.recv(n - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return data

display = None
for _ in range(50):
    n = random.randint(151, 850)
    if not os.path.exists(f'/tmp/.X11-unix/X{n}') and not os.path.exists(f'/tmp/.X{n}-lock'):
        display = f':{n}'
        break
xvfb = subprocess.Popen(['Xvfb', display, '-screen', '0', '1024x768x24', '-nolisten', 'tcp'],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    while not os.path.exists(f'/tmp/.X11-unix/X{display[1:]}'):
        time.sleep(0.05)
    probe = socket.socket(); probe.bind(('127.0.0.1', 0)); port = probe.getsockname()[1]; probe.close()
    server = subprocess.Popen([f'{build}/bin/scr-serve', '--display', display, '--port', str(port)],
                              stdout=subprocess.DEVNULL)
    try:
        for _ in range(200):
            try:
                s = socket.create_connection(('127.0.0.1', port)); break
            except OSError:
                time.sleep(0.025)
        read_exact(s, 12); s.sendall(b'RFB 003.003\n')
        assert struct.unpack('>I', read_exact(s, 4))[0] == 1
        s.sendall(b'\x01')
        w, h = struct.unpack('>HH', read_exact(s, 4)); read_exact(s, 16)
        read_exact(s, struct.unpack('>I', read_exact(s, 4))[0])
        s.sendall(struct.pack('>BBHi', 2, 0, 1, 0))  # Raw
        s.sendall(struct.pack('>BBHHHH', 3, 0, 0, 0, w, h))
        # The first picture: every rectangle of the update.
        assert read_exact(s, 1) == b'\x00'; read_exact(s, 1)
        for _ in range(struct.unpack('>H', read_exact(s, 2))[0]):
            x, y, rw, rh, enc = struct.unpack('>HHHHi', read_exact(s, 12))
            read_exact(s, rw * rh * 4)
        s.sendall(struct.pack('>BBHHHH', 3, 1, 0, 0, w, h))
        time.sleep(1.0)
        before, t0 = cpu_seconds(server.pid), time.monotonic()
        time.sleep(10.0)
        after, t1 = cpu_seconds(server.pid), time.monotonic()
        print(f'scr-serve with one idle viewer: {after - before:.3f} s CPU over {t1 - t0:.2f} s wall '
              f'= {(after - before) / (t1 - t0) * 100:.3f} % of one core')
        s.close()
    finally:
        server.terminate(); server.wait()
finally:
    xvfb.terminate(); xvfb.wait()
