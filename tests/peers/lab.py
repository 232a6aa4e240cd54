#!/usr/bin/env python3
"""A stand-in for the lab's order server, for tests on 127.0.0.1 only.

It speaks the lab protocol (two capital letters, keyed fields, "EM"; quoted values between RS bytes; the
payload "fd" RS count RS bytes), answers ER, RT, RI, BD, PD (and RB, UB, RP, RW with canned replies),
reads every batch it receives with its own reader, writes a transcript (one JSON object per line; a
picture's entry gives its width and height in "image_size") and follows a fault plan.

Usage: lab.py --port 0 [--plan JSON | --plan-file FILE] [--transcript FILE] [--clock Y:M:D:h:m:s]
              [--first-batch-number N] [--lifetime SECONDS] [--keep-pictures FOLDER]
The first line on standard output is "PORT <number>". With --keep-pictures every picture received (PD) is
written into FOLDER under its id, the last copy of an id replacing the earlier ones; its transcript entry
names the file in "kept".

Fault plan: {"refuse_connections": N, "faults": [RULE, ...]}. A rule applies to the nth message (from 1)
of a command ("command": "RT", or "*" for every message) and does one thing ("action"):
  refuse                 reply NK with st = the command and ec = "text"
  close_before_reply     read the whole message, then close without a reply
  close_mid_request      close once "bytes" bytes of the message have arrived
  close_mid_reply        send the first "bytes" bytes of the reply, then close
  delay                  wait "seconds" before the reply
  dribble                send the reply one byte at a time, "interval" seconds apart
  raw                    send "reply" (a string; each character one byte) in place of the reply
  stream                 send "reply" (default the command's reply without its end mark), then "pattern"
                         (default "a") over and over, "chunk" bytes at a time (default 65536, rounded to
                         whole patterns) every "interval" seconds (default 0), until "limit" bytes
                         (default 512 MiB) or the client closes; then "end" (default none): a reply
                         that never ends, or a long one at a steady pace
Connections after the first "refuse_connections" ones are served; those are closed at once.
"""

import argparse
import datetime
import hashlib
import json
import os
import socket
import socketserver
import struct
import sys
import threading
import time

RS = 0x1E

# ---------------------------------------------------------------------------------------------------------
# Batch reader: an independent reading of the lab's batch file, giving a tree of plain values.

TYPE_NAMES = {1: "cardinal", 2: "integer", 3: "digitalstring", 4: "string", 5: "boolean", 6: "datetime",
              7: "pointer", 8: "binary", 9: "array", 10: "ucs", 11: "unicode"}

SECTION_ITEMS = {
    0x8200: {0x8020: "description", 0x8002: "works", 0x8600: "events", 0x8400: "rolls"},
    0x8400: {0x8040: "description", 0x8004: "works", 0x8700: "events", 0x8500: "frames"},
    0x8500: {0x8050: "description", 0x8005: "works"},
    0x8600: {0x8006: "events"},
    0x8700: {0x8007: "events"},
}
SECTIONS = {0x8400, 0x8500, 0x8600, 0x8700}


class BatchError(Exception):
    pass


def decode_value(kind, data):
    if kind in (1, 2):
        if len(data) == 0 or len(data) > 8:
            raise BatchError("integer of %d bytes" % len(data))
        return int.from_bytes(data, "little", signed=(kind == 2))
    if kind in (3, 4):
        return data.rstrip(b"\0").decode("ascii" if kind == 3 else "cp1252")
    if kind == 5:
        return len(data) > 0 and data[0] == 1
    if kind == 6:
        if not data.strip(b"\0"):
            return "1899-12-30T00:00:00"
        year, month, day, hour, minute, second = struct.unpack("<HBBBBB", data[:7])
        return datetime.datetime(year, month, day, hour, minute, second).isoformat()
    if kind in (10, 11):
        data = data.rstrip(b"\0")
        if len(data) % 2:
            data += b"\0"
        return data.decode("utf-16-le")
    return data.hex()


def read_record(data, pos, end):
    if pos + 4 > end:
        raise BatchError("record header beyond its section at %d" % pos)
    tag, length = struct.unpack_from("<HH", data, pos)
    pos += 4
    if length > 0x7FFF or pos + length > end:
        raise BatchError("record of %d bytes beyond its section at %d" % (length, pos))
    stop = pos + length
    fields = {}
    while pos < stop:
        if pos + 5 > stop:
            raise BatchError("field header beyond its record at %d" % pos)
        attribute, flags, size = struct.unpack_from("<HBH", data, pos)
        pos += 5
        if 0x8000 <= attribute <= 0x8FFF:
            raise BatchError("tag %d where a field stands" % attribute)
        if pos + size > stop:
            raise BatchError("field of %d bytes beyond its record" % size)
        fields[str(attribute)] = decode_value(flags & 0x0F, data[pos:pos + size])
        pos += size
    return tag, fields, stop


def read_section(data, pos, limit):
    if pos + 6 > limit:
        raise BatchError("section header beyond the file at %d" % pos)
    tag, length = struct.unpack_from("<Hi", data, pos)
    pos += 6
    if length < 0 or pos + length > limit:
        raise BatchError("section of %d bytes beyond its parent at %d" % (length, pos))
    stop = pos + length
    allowed = SECTION_ITEMS.get(tag)
    if allowed is None:
        raise BatchError("unknown section %#x" % tag)
    node = {"works": [], "events": [], "rolls": [], "frames": []}
    while pos < stop:
        if pos + 2 > stop:
            raise BatchError("item tag beyond its section")
        (item,) = struct.unpack_from("<H", data, pos)
        if item not in allowed:
            raise BatchError("item %#x not allowed in section %#x" % (item, tag))
        if item in SECTIONS:
            child, pos = read_section(data, pos, stop)
            if item in (0x8600, 0x8700):
                node["events"].extend(child["events"])
            else:
                node[allowed[item]].append(child)
        else:
            _, fields, pos = read_record(data, pos, stop)
            if allowed[item] == "description":
                node["description"] = fields
            else:
                node[allowed[item]].append(fields)
    return node, stop


def read_batch(data):
    if len(data) < 4 or struct.unpack_from("<H", data, 0)[0] != 0x8000:
        raise BatchError("not a batch file")
    node, _ = read_section(data, 4, len(data))
    node["major"], node["minor"] = data[2], data[3]
    return node


# ---------------------------------------------------------------------------------------------------------
# Messages.

def image_size(data):
    """The width and height of a JPEG or PNG picture, or None for other bytes."""
    if data[:8] == b"\x89PNG\r\n\x1a\n" and len(data) >= 24:
        return list(struct.unpack(">II", data[16:24]))
    if data[:2] != b"\xff\xd8":
        return None
    pos = 2
    while pos + 4 <= len(data):
        if data[pos] != 0xFF:
            return None
        marker = data[pos + 1]
        if marker == 0xFF:
            pos += 1
            continue
        if marker in (0x01, 0xD8) or 0xD0 <= marker <= 0xD7:
            pos += 2
            continue
        (length,) = struct.unpack(">H", data[pos + 2:pos + 4])
        if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            if pos + 9 > len(data):
                return None
            height, width = struct.unpack(">HH", data[pos + 5:pos + 9])
            return [width, height]
        pos += 2 + length
    return None


class Incomplete(Exception):
    pass


def parse_message(buf):
    """Returns (command, keys, payload, length) for the first whole message of buf; raises Incomplete when
    more bytes are needed and ValueError when the bytes are not a message."""
    if len(buf) < 2:
        raise Incomplete()
    command = buf[:2].decode("latin-1")
    if not ("A" <= command[0] <= "Z" and "A" <= command[1] <= "Z"):
        raise ValueError("bad command %r" % command)
    pos, keys, payload = 2, {}, None
    while True:
        if pos + 2 > len(buf):
            raise Incomplete()
        pair = buf[pos:pos + 2]
        if pair == b"EM":
            return command, keys, payload, pos + 2
        tag = pair.decode("latin-1")
        if not tag.isalpha() or not tag.islower():
            raise ValueError("bad tag %r at %d" % (tag, pos))
        pos += 2
        if pos >= len(buf):
            raise Incomplete()
        if buf[pos] == RS:
            close = buf.find(bytes([RS]), pos + 1)
            if close < 0:
                raise Incomplete()
            text = buf[pos + 1:close]
            pos = close + 1
            if tag == "fd":
                if not text.isdigit():
                    raise ValueError("bad payload count %r" % text)
                count = int(text)
                if pos + count > len(buf):
                    raise Incomplete()
                payload = bytes(buf[pos:pos + count])
                keys[tag] = str(count)
                pos += count
            else:
                if RS in text:
                    raise ValueError("separator inside a value")
                keys[tag] = text.decode("cp1252")
        else:
            start = pos
            while pos < len(buf) and (chr(buf[pos]).isdigit() or buf[pos] == ord(":")):
                pos += 1
            if pos >= len(buf):
                raise Incomplete()
            keys[tag] = buf[start:pos].decode("ascii")


def quoted(tag, text):
    return tag.encode() + bytes([RS]) + text.encode("cp1252") + bytes([RS])


class Lab:
    def __init__(self, args, plan):
        self.lock = threading.Lock()
        self.plan = plan
        self.clock = args.clock
        self.next_batch_number = args.first_batch_number
        self.transcript_name = args.transcript
        self.keep_pictures = args.keep_pictures
        self.connections = 0
        self.counts = {}
        self.total = 0

    def log(self, entry):
        entry["time"] = time.time()
        if self.transcript_name:
            with self.lock, open(self.transcript_name, "a", encoding="utf-8") as out:
                out.write(json.dumps(entry, ensure_ascii=False) + "\n")

    def fault_for(self, command, count, total):
        for rule in self.plan.get("faults", []):
            wanted = rule.get("command", "*")
            nth = rule.get("nth", 1)
            if (wanted == "*" and nth == total) or (wanted == command and nth == count):
                return rule
        return None

    def peek_fault(self, command):
        """The rule the next message of this command would meet, without counting it."""
        with self.lock:
            return self.fault_for(command, self.counts.get(command, 0) + 1, self.total + 1)

    def count(self, command):
        with self.lock:
            self.counts[command] = self.counts.get(command, 0) + 1
            self.total += 1
            return self.fault_for(command, self.counts[command], self.total)

    def reply(self, command, keys, payload, entry):
        if command == "ER":
            return b"CMEM"
        if command == "RT":
            clock = self.clock or datetime.datetime.now().strftime("%Y:%m:%d:%H:%M:%S")
            return b"TDtm" + clock.encode("ascii") + b"EM"
        if command == "RI":
            what = keys.get("st")
            if what == "bn":
                with self.lock:
                    number = self.next_batch_number
                    self.next_batch_number += 1
                return b"IDbn%dEM" % number
            if what == "id":
                return b"ID" + quoted("id", "image.jpg") + b"EM"
            if what == "or":
                return b"ID" + quoted("or", "ORDER-1") + b"EM"
            return self.refusal(command, "unknown information %s" % what)
        if command == "BD":
            if payload is None or "bn" not in keys:
                return self.refusal(command, "batch without number or data")
            try:
                entry["batch"] = read_batch(payload)
            except (BatchError, struct.error, ValueError, UnicodeDecodeError) as error:
                entry["batch_error"] = str(error)
                return self.refusal(command, "invalid batch: %s" % error)
            return b"CMEM"
        if command == "PD":
            if payload is None or "id" not in keys:
                return self.refusal(command, "picture without name or data")
            if self.keep_pictures:
                entry["kept"] = self.keep(keys["id"], payload)
            return b"CMEM"
        if command == "RB":
            return b"BDbn1EM"
        if command == "UB":
            return b"CMEM"
        if command == "RP":
            return b"PD" + quoted("id", "p.jpg") + b"fd" + bytes([RS]) + b"3" + bytes([RS]) + b"abcEM"
        if command == "RW":
            return b"BNbn1bn2EM"
        return self.refusal(command, "unknown command")

    def keep(self, name, payload):
        """Writes a received picture into the keep folder under its id (without any folder the id may
        name) and returns the file's path."""
        base = os.path.basename(name.replace("\\", "/"))
        if base in ("", ".", ".."):
            base = "picture"
        path = os.path.join(self.keep_pictures, base)
        with open(path + ".part", "wb") as out:
            out.write(payload)
        os.replace(path + ".part", path)
        return path

    @staticmethod
    def refusal(command, text):
        return b"NK" + quoted("st", command) + quoted("ec", text) + b"EM"


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        lab = self.server.lab
        with lab.lock:
            lab.connections += 1
            number = lab.connections
        if number <= lab.plan.get("refuse_connections", 0):
            lab.log({"event": "refused", "conn": number})
            self.request.close()
            return
        lab.log({"event": "connect", "conn": number})
        buf = bytearray()
        sock = self.request
        while True:
            if len(buf) >= 2:
                command = buf[:2].decode("latin-1")
                rule = lab.peek_fault(command)
                if rule and rule["action"] == "close_mid_request" and len(buf) >= rule.get("bytes", 2):
                    lab.count(command)
                    lab.log({"event": "closed", "conn": number, "fault": "close_mid_request",
                             "received": len(buf)})
                    sock.close()
                    return
            try:
                message = parse_message(buf)
            except Incomplete:
                message = None
            except ValueError as error:
                lab.log({"event": "malformed", "conn": number, "error": str(error)})
                sock.close()
                return
            if message is None:
                try:
                    chunk = sock.recv(65536)
                except OSError:
                    chunk = b""
                if not chunk:
                    lab.log({"event": "disconnect", "conn": number})
                    return
                buf += chunk
                continue
            command, keys, payload, length = message
            del buf[:length]
            rule = lab.count(command)
            entry = {"event": "message", "conn": number, "command": command, "keys": keys,
                     "fault": rule["action"] if rule else None}
            if payload is not None:
                entry["payload_size"] = len(payload)
                entry["payload_sha256"] = hashlib.sha256(payload).hexdigest()
                size = image_size(payload)
                if size:
                    entry["image_size"] = size
            reply = lab.reply(command, keys, payload, entry)
            if rule and rule["action"] == "refuse":
                reply = lab.refusal(command, rule.get("text", "refused"))
            elif rule and rule["action"] == "raw":
                reply = rule["reply"].encode("latin-1")
            elif rule and rule["action"] == "stream":
                reply = rule["reply"].encode("latin-1") if "reply" in rule else reply[:-2]
            lab.log(entry)
            action = rule["action"] if rule else None
            try:
                if action == "close_before_reply":
                    sock.close()
                    return
                if action == "close_mid_reply":
                    sock.sendall(reply[:rule.get("bytes", 1)])
                    sock.close()
                    return
                if action == "stream":
                    self.stream(sock, reply, rule, number)
                    return
                if action == "delay":
                    time.sleep(rule.get("seconds", 1))
                if action == "dribble":
                    for byte in reply:
                        sock.sendall(bytes([byte]))
                        time.sleep(rule.get("interval", 0.01))
                else:
                    sock.sendall(reply)
            except OSError:
                return


    def stream(self, sock, start, rule, number):
        pattern = rule.get("pattern", "a").encode("latin-1")
        piece = pattern * max(1, rule.get("chunk", 65536) // len(pattern))
        interval = rule.get("interval", 0)
        limit = rule.get("limit", 512 * 1024 * 1024)
        sent = 0
        try:
            sock.sendall(start)
            while sent < limit:
                sock.sendall(piece)
                sent += len(piece)
                if interval:
                    time.sleep(interval)
            sock.sendall(rule.get("end", "").encode("latin-1"))
        except OSError:
            pass
        self.server.lab.log({"event": "stream", "conn": number, "sent": sent})


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--plan", default=None)
    parser.add_argument("--plan-file", default=None)
    parser.add_argument("--transcript", default=None)
    parser.add_argument("--clock", default=None)
    parser.add_argument("--first-batch-number", type=int, default=1)
    parser.add_argument("--lifetime", type=float, default=120.0)
    parser.add_argument("--keep-pictures", default=None, help="the folder that keeps the pictures received")
    parser.add_argument("--read-batch", default=None, help="print the tree of a batch file and exit")
    args = parser.parse_args()

    if args.read_batch:
        with open(args.read_batch, "rb") as source:
            print(json.dumps(read_batch(source.read()), ensure_ascii=False))
        return

    plan = {}
    if args.plan_file:
        with open(args.plan_file, encoding="utf-8") as source:
            plan = json.load(source)
    elif args.plan:
        plan = json.loads(args.plan)

    if args.keep_pictures:
        os.makedirs(args.keep_pictures, exist_ok=True)
    server = Server(("127.0.0.1", args.port), Handler)
    server.lab = Lab(args, plan)
    # An orphaned peer ends by itself.
    threading.Timer(args.lifetime, lambda: os._exit(0)).start()
    sys.stdout.write("PORT %d\n" % server.server_address[1])
    sys.stdout.flush()
    server.serve_forever()


if __name__ == "__main__":
    main()
