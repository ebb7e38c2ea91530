#!/usr/bin/python3
"""The programs that use the bridges of `vxnl48 --pty` and `vxnl48 --serve`, played with
pyserial (Debian's python3-serial) and plain sockets. Each command prints what failed
and exits 1, or exits 0.

  rfc2217-serial PORT WORK   pyserial's rfc2217:// against a serial port (pty_device.py,
                             its line in WORK/line, modem lines by the preload in
                             WORK/modem.log and WORK/inputs)
  pty-echo NAME TIMES        pyserial opens NAME TIMES times; every byte value both ways
  pty-line NAME WORK         pyserial sets the pseudo-terminal's line; it reaches the port
  hostile PORT               malformed telnet, a second client, a client gone mid-way
  slow-reader PORT PID [SANITIZED]  50 MB through a raw server to an echoing device, read
                             late (its memory not judged when SANITIZED is 1)
"""
import os
import random
import socket
import sys
import threading
import time

import serial

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, flush=True)


def wait_until(test, seconds=2.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if test():
            return True
        time.sleep(0.01)
    return test()


def read_file(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return ""


def every_byte(size):
    rnd = random.Random(size)
    data = bytearray(range(256)) * (size // 512) + bytearray(rnd.getrandbits(8) for _ in range(size // 2))
    return bytes(data[:size])


def exchange(port, data, chunk=65536):
    """Writes `data` on a thread while reading as much back: what came."""
    got = bytearray()
    writer = threading.Thread(target=lambda: [port.write(data[i:i + chunk]) for i in range(0, len(data), chunk)])
    writer.start()
    end = time.monotonic() + 30
    while len(got) < len(data) and time.monotonic() < end:
        got += port.read(min(65536, len(data) - len(got)))
    writer.join()
    return bytes(got)


def rfc2217_serial(port_number, work):
    url = f"rfc2217://127.0.0.1:{port_number}" + os.environ.get("VX_RFC2217_OPTIONS", "")
    line = os.path.join(work, "line")
    # A line with RTS/CTS reaches the port (a pseudo-terminal holds 8 data bits, no parity).
    s = serial.serial_for_url(url, baudrate=9600, stopbits=serial.STOPBITS_TWO, rtscts=True, timeout=5)
    check(wait_until(lambda: read_file(line).startswith("9600 cs8 -parenb cstopb crtscts -ixon"), 1.0),
          f"9600 8N2 RTS/CTS at the port: {read_file(line)!r}")
    s.baudrate = 57600
    s.rtscts = False
    s.stopbits = serial.STOPBITS_ONE
    check(wait_until(lambda: read_file(line).startswith("57600 cs8 -parenb -cstopb -crtscts -ixon"), 1.0),
          f"57600 8N1 at the port: {read_file(line)!r}")
    # A line the port cannot hold: refused, and the port keeps its own.
    try:
        s.bytesize = serial.SEVENBITS
        check(False, "7 data bits were taken by a port that cannot hold them")
    except (serial.SerialException, ValueError):  # pyserial: "remote rejected value"
        pass
    check(read_file(line).startswith("57600 cs8"), f"the port kept its line: {read_file(line)!r}")
    s.close()

    s = serial.serial_for_url(url, baudrate=115200, timeout=5)
    log = os.path.join(work, "modem.log")
    open(log, "w").close()
    s.dtr = False
    s.rts = True
    s.send_break(0.25)
    check(wait_until(lambda: read_file(log).split("\n")[:4] == ["DTR off", "RTS on", "break on", "break off"]),
          f"DTR, RTS and the break at the port: {read_file(log)!r}")
    # The modem inputs as the port has them, followed.
    inputs = os.path.join(work, "inputs")
    for lamps in ("CTS DCD", "DSR RI", ""):
        with open(inputs, "w") as f:
            f.write(lamps)
        want = {n: n in lamps.split() for n in ("CTS", "DSR", "DCD", "RI")}
        seen = lambda: {"CTS": s.cts, "DSR": s.dsr, "DCD": s.cd, "RI": s.ri}
        check(wait_until(lambda: seen() == want), f"the modem inputs {lamps!r}: pyserial reads {seen()}")
    # A megabyte each way, every byte value (0xFF and 0x00 among them), exact.
    data = every_byte(1 << 20)
    back = exchange(s, data)
    check(back == data, f"1 MB through RFC 2217 and back: {len(back)} bytes, exact: {back == data}")
    s.close()


def pty_echo(name, times):
    mode = os.stat(name).st_mode & 0o777
    check(mode == 0o600, f"the pseudo-terminal's mode is {oct(mode)}")
    for i in range(times):
        s = serial.Serial(name, 115200, timeout=5)
        data = every_byte(64 * 1024 + i)
        back = exchange(s, data)
        check(back == data, f"open {i + 1}: {len(back)} of {len(data)} bytes back, exact: {back == data}")
        s.close()


def pty_line(name, work):
    line = os.path.join(work, "line")
    s = serial.Serial(name, 19200, stopbits=serial.STOPBITS_TWO, rtscts=True, timeout=5)
    check(wait_until(lambda: read_file(line).startswith("19200 cs8 -parenb cstopb crtscts"), 1.0),
          f"pyserial's 19200 8N2 RTS/CTS at the port: {read_file(line)!r}")
    s.rtscts = False
    s.stopbits = serial.STOPBITS_ONE
    data = every_byte(256 * 1024)
    back = exchange(s, data)
    check(back == data, f"256 KiB through the pseudo-terminal and back, exact: {back == data}")
    s.close()


def connect(port):
    c = socket.create_connection(("127.0.0.1", port), timeout=5)
    c.settimeout(5)
    return c


def read_for(c, seconds):
    c.settimeout(seconds)
    got = b""
    try:
        while True:
            part = c.recv(65536)
            if not part:
                break
            got += part
    except socket.timeout:
        pass
    return got


def hostile(port):
    # An unknown option is refused; a request for a state held is not answered again.
    c = connect(port)
    greeting = read_for(c, 0.3)
    check(b"\xff\xfd\x2c" in greeting, f"the server asks for COM-PORT-OPTION: {greeting!r}")
    c.sendall(b"\xff\xfd\x99\xff\xfb\x98")
    got = read_for(c, 0.3)
    check(b"\xff\xfc\x99" in got and b"\xff\xfe\x98" in got, f"WONT and DONT for unknown options: {got!r}")
    # A second client is told why and closed, while the first stays.
    second = connect(port)
    said = read_for(second, 1.0)
    check(len(said) > 0 and second.recv(1) == b"", f"the second client is refused with a message: {said!r}")
    second.close()
    # A subnegotiation that never ends, then a megabyte of junk: taken without end.
    c.sendall(b"\xff\xfa\x2c\x01" + bytes(random.Random(1).getrandbits(8) for _ in range(1 << 20)))
    c.close()
    # A cut IAC, and a client that goes in the middle of a subnegotiation.
    for junk in (b"\xff", b"\xff\xfa\x2c\x01\x00\x00"):
        c = connect(port)
        read_for(c, 0.2)
        c.sendall(junk)
        c.close()
    # After all that a client is served as before: data through the device's echo, IAC doubled.
    wait_until(lambda: False, 0.3)
    c = connect(port)
    read_for(c, 0.3)
    c.sendall(b"\xff\xfb\x2c")  # WILL COM-PORT-OPTION
    read_for(c, 0.3)
    c.sendall(b"abc\xff\xffdef\r\n")
    got = read_for(c, 1.0)
    check(b"abc\xff\xffdef\r\n" in got, f"the echo after the hostile clients: {got!r}")
    c.close()


def rss_kb(pid):
    for row in read_file(f"/proc/{pid}/status").splitlines():
        if row.startswith("VmRSS:"):
            return int(row.split()[1])
    return 0


def slow_reader(port, pid, sanitized):
    size = 50 * 1000 * 1000
    c = connect(port)
    c.settimeout(60)
    before = rss_kb(pid)
    pattern = bytes(range(256)) * 4096
    sent = [0]

    def send():
        while sent[0] < size:
            part = pattern[: min(len(pattern), size - sent[0])]
            c.sendall(part)
            sent[0] += len(part)

    writer = threading.Thread(target=send)
    writer.start()
    time.sleep(3)  # reads nothing meanwhile
    held = rss_kb(pid) - before
    print(f"slow reader: {sent[0]} bytes sent before a byte was read; the bridge grew {held} KiB", flush=True)
    check(sent[0] < 30 * 1000 * 1000, f"the sender was held back: {sent[0]} bytes taken while nothing was read")
    check(sanitized or held < 40 * 1024, f"the bridge held {held} KiB more while its reader read nothing")
    got = 0
    ok = True
    twice = pattern + pattern  # the stream is 0..255 over and over
    while got < size:
        part = c.recv(1 << 20)
        if not part:
            break
        ok = ok and part == twice[got % 256: got % 256 + len(part)]
        got += len(part)
    writer.join()
    check(got == size, f"{got} of {size} bytes came back")
    check(ok, "what came back is what was sent")
    c.close()


def main():
    cmd, args = sys.argv[1], sys.argv[2:]
    if cmd == "rfc2217-serial":
        rfc2217_serial(int(args[0]), args[1])
    elif cmd == "pty-echo":
        pty_echo(args[0], int(args[1]))
    elif cmd == "pty-line":
        pty_line(args[0], args[1])
    elif cmd == "hostile":
        hostile(int(args[0]))
    elif cmd == "slow-reader":
        slow_reader(int(args[0]), int(args[1]), len(args) > 2 and args[2] not in ("", "0"))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
