#!/usr/bin/env python3
"""Lists the jobs a queue of the private spooler holds, with the attributes the spooler keeps for
them: one line per job, "job-id=3 copies=2 sides=two-sided-long-edge ...".

    ipp_jobs.py QUEUE [ATTRIBUTE...]

Talks IPP (Get-Jobs) to the spooler on the unix socket $CUPS_SERVER, so it needs nothing
beyond Python."""
import os
import socket
import struct
import sys

queue = sys.argv[1]
wanted = sys.argv[2:] or ["copies", "sides", "orientation-requested", "page-ranges", "media"]


def attribute(tag, name, value):
    data = value.encode() if isinstance(value, str) else value
    return struct.pack(">BH", tag, len(name)) + name.encode() + struct.pack(">H", len(data)) + data


request = struct.pack(">BBHI", 2, 0, 0x000A, 1) + bytes([0x01])
request += attribute(0x47, "attributes-charset", "utf-8")
request += attribute(0x48, "attributes-natural-language", "en")
request += attribute(0x45, "printer-uri", "ipp://localhost/printers/" + queue)
request += attribute(0x44, "which-jobs", "not-completed")
request += attribute(0x44, "requested-attributes", "job-id")
for name in wanted:
    request += attribute(0x44, "", name)
request += bytes([0x03])

sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
sock.connect(os.environ["CUPS_SERVER"])
head = (f"POST /printers/{queue} HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/ipp\r\n"
        f"Content-Length: {len(request)}\r\nConnection: close\r\n\r\n")
sock.sendall(head.encode() + request)
response = b""
while chunk := sock.recv(65536):
    response += chunk
sock.close()
headers, _, body = response.partition(b"\r\n\r\n")
if b"chunked" in headers.lower():
    data, rest = b"", body
    while rest:
        size_line, _, rest = rest.partition(b"\r\n")
        size = int(size_line.split(b";")[0], 16)
        if size == 0:
            break
        data, rest = data + rest[:size], rest[size + 2:]
    body = data

jobs, job, pos, last = [], None, 8, ""
while pos < len(body):
    tag = body[pos]
    pos += 1
    if tag == 0x03:
        break
    if tag < 0x10:  # a group begins
        job = {} if tag == 0x02 else None
        if job is not None:
            jobs.append(job)
        continue
    (name_length,) = struct.unpack(">H", body[pos:pos + 2])
    name = body[pos + 2:pos + 2 + name_length].decode()
    pos += 2 + name_length
    (value_length,) = struct.unpack(">H", body[pos:pos + 2])
    raw = body[pos + 2:pos + 2 + value_length]
    pos += 2 + value_length
    if tag in (0x21, 0x23):
        value = str(struct.unpack(">i", raw)[0])
    elif tag == 0x33:  # rangeOfInteger
        low, high = struct.unpack(">ii", raw)
        value = f"{low}-{high}"
    else:
        value = raw.decode(errors="replace")
    name = name or last
    last = name
    if job is not None:
        job[name] = job[name] + "," + value if name in job else value
for job in jobs:
    print(" ".join(f"{k}={v}" for k, v in job.items()))
