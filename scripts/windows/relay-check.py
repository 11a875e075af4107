#!/usr/bin/env python3
"""Relays a payload each way through a running bridge and checks every byte.

The bridge (the window or larkspan-bridge, on Linux or under Wine) listens as a TCP
server on TCP_PORT, takes datagrams on UDP_PORT and sends them to 127.0.0.1:DEST_PORT.
This side is the two devices: a TCP client and the UDP destination, plus a UDP source.

  relay-check.py TCP_PORT UDP_PORT DEST_PORT [MEGABYTES, default 10]

Prints what went through each way and exits 0 when both arrived byte for byte.
"""
import os
import socket
import sys
import time


def pattern(size, seed):
    # Every byte value, in an order that shows a byte lost, doubled or moved.
    out = bytearray(size)
    x = seed
    for i in range(size):
        x = (x * 1103515245 + 12345) & 0xFFFFFFFF
        out[i] = x >> 24
    return bytes(out)


def main():
    tcp_port, udp_port, dest_port = (int(a) for a in sys.argv[1:4])
    size = int(float(sys.argv[4]) * 1024 * 1024) if len(sys.argv) > 4 else 10 * 1024 * 1024

    dest = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    dest.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 16 << 20)
    dest.bind(("127.0.0.1", dest_port))
    dest.settimeout(10)
    tcp = socket.create_connection(("127.0.0.1", tcp_port), timeout=10)
    time.sleep(0.5)  # listed by the bridge before the traffic starts

    # TCP to UDP: written as a device writes, received as datagrams.
    sent = pattern(size, 1)
    got = bytearray()
    view = memoryview(sent)
    started = time.monotonic()
    for at in range(0, size, 65536):
        tcp.sendall(view[at:at + 65536])
        while True:
            try:
                dest.settimeout(0)
                got += dest.recv(65536)
            except (BlockingIOError, socket.timeout):
                break
    dest.settimeout(10)
    while len(got) < size:
        try:
            got += dest.recv(65536)
        except socket.timeout:
            break
    took = time.monotonic() - started
    tcp_to_udp = bytes(got) == sent
    print(f"TCP->UDP: {len(got)} of {size} bytes in {took:.2f} s, "
          f"{'byte for byte' if tcp_to_udp else 'NOT the same'}")

    # UDP to TCP: datagrams of 1024 bytes, paced a little, read back from the TCP side.
    sent = pattern(size, 2)
    src = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    tcp.settimeout(0)
    got = bytearray()
    started = time.monotonic()
    for n, at in enumerate(range(0, size, 1024)):
        src.sendto(sent[at:at + 1024], ("127.0.0.1", udp_port))
        if n % 32 == 31:
            deadline = time.monotonic() + 5
            # At most 256 KiB in flight: a datagram the bridge has not read may be lost
            # to the system's buffer, which is no fault of the relay.
            while at + 1024 - len(got) > (256 << 10) and time.monotonic() < deadline:
                try:
                    got += tcp.recv(1 << 20)
                except BlockingIOError:
                    time.sleep(0.0005)
    tcp.settimeout(10)
    while len(got) < size:
        try:
            chunk = tcp.recv(1 << 20)
        except socket.timeout:
            break
        if not chunk:
            break
        got += chunk
    took = time.monotonic() - started
    udp_to_tcp = bytes(got) == sent
    print(f"UDP->TCP: {len(got)} of {size} bytes in {took:.2f} s, "
          f"{'byte for byte' if udp_to_tcp else 'NOT the same'}")
    tcp.close()
    return 0 if tcp_to_udp and udp_to_tcp else 1


if __name__ == "__main__":
    sys.exit(main())
