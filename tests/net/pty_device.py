#!/usr/bin/python3
"""A device behind a serial port that is a pseudo-terminal: prints 'pty PATH' (the side
the program opens), echoes every byte it reads, and writes the line the port is set to
('9600 cs8 -parenb -cstopb crtscts -ixon') to STATE whenever it changes.
Usage: pty_device.py STATE"""
import os
import select
import sys
import termios
import tty

SPEEDS = {getattr(termios, n): int(n[1:]) for n in dir(termios) if n.startswith("B") and n[1:].isdigit()}


def line_of(attrs):
    iflag, _, cflag = attrs[0], attrs[1], attrs[2]
    size = {termios.CS5: "cs5", termios.CS6: "cs6", termios.CS7: "cs7", termios.CS8: "cs8"}[cflag & termios.CSIZE]
    flags = [size]
    for name, flag in (("parenb", termios.PARENB), ("cstopb", termios.CSTOPB), ("crtscts", termios.CRTSCTS)):
        flags.append(name if cflag & flag else "-" + name)
    flags.append("ixon" if iflag & termios.IXON else "-ixon")
    return f"{SPEEDS.get(attrs[5], attrs[5])} " + " ".join(flags)


def main():
    state = sys.argv[1]
    master, side = os.openpty()
    tty.setraw(side)
    print("pty", os.ttyname(side), flush=True)
    last = None
    while True:
        ready, _, _ = select.select([master], [], [], 0.02)
        if ready:
            data = os.read(master, 65536)
            view = memoryview(data)
            while view:
                view = view[os.write(master, view):]
        now = line_of(termios.tcgetattr(side))
        if now != last:
            last = now
            with open(state + ".new", "w") as f:
                f.write(now + "\n")
            os.replace(state + ".new", state)


if __name__ == "__main__":
    main()
