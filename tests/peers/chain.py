#!/usr/bin/env python3
"""A stand-in for the photo chain's web services, for tests on 127.0.0.1 only.

It plays the form services ("index.php?resource=<code>", answering XML data packets or plain XML), the REST
routes (Products, LocalProductCodes, ResourceStrings, Dealers, PriceMatrix) and the catalogue-file repository
(CommitFile/<commit>, Files), over plain HTTP or over TLS with a certificate the test gives. Routes are
recognised by the last part of the path, so any base path works. Every request is written to a log (one
JSON object per line) before it is answered, and a fault plan can spoil chosen answers.

Usage: chain.py --port 0 [--plan JSON | --plan-file FILE] [--log FILE] [--tls-cert PEM --tls-key PEM]
                [--lifetime SECONDS]
The first line on standard output is "PORT <number>".

Plan (every key optional):
  "packets":  {"<resource>": {"fields": [[name, fieldtype, width, required], ...],
                              "rows": [{name: text, ...}, ...]}}     data-packet answers of form services
  "xml":      {"<resource>": "<text>"}                              plain XML answers of form services
  "products", "local_product_codes": [[id, active], ...]            JSON arrays of {"ID", "Active"}
  "strings":  "<xml text>"                                          the ResourceStrings answer
  "dealers":  [{...}, ...]                                          filtered by ?Release=n (Release > n)
  "prices":   {"<code>": [[quantity, amount_in_ten_thousandths, amount_quantity], ...]}
  "files_dir": "<folder>"                                           CommitFile/<n> serves <folder>/<n>
  "checkout": {...}                                                 the checkout's form services (below)
  "faults":   [RULE, ...]

The checkout's services answer by their resource codes unless "packets" or "xml" name the code:
  WEBSRV210060 login          "accounts": [{"username", "password", "session", "customer": {field: text}}];
                              a known user and password answer login="OK" with the session, others a
                              refusal with the text "refusal" (default "Usuario o contraseña incorrectos")
  WEBSRV050240 customer data  the customer of the account whose session the form's PHPSession names (no
                              row for an unknown session)
  WEBSRV050270 shipping price "shipping": [{"method": n, "prefix": "<postal code prefix>", "Code",
                              "Description", "Price", "ShippingMethod", "ShippingMethodDescription"}]; the
                              first entry whose method equals ShippingMethodID and whose prefix begins the
                              PostalCode (no row when none does)
  WEBSRV050230 envelope       a new number for the form's DealerNumber: a serial and the dealer, 10 ("%06d"
                              "%04d"), 12 ("%06d%06d") or 14 ("%08d%06d") characters ("envelope_length",
                              default 10); the serial starts at "envelope_first" (default 1)
  WEBSRV050235 release        an empty answer
A rule applies to the nth request (from 1) of a route ("route": "PriceMatrix", "CommitFile", "Files",
"index.php", "Products", ..., or "*"), optionally only for one "resource" or one "commit"; "nth" is a
number or "*". It does one thing ("action"):
  status        answer "status" with the reason "reason" and the body "body" (text)
  raw           answer 200 with the body "body" (text, sent as UTF-8) and "content_type"
  delay         wait "seconds", then answer normally
  stall         send the headers and the first "bytes" bytes of the body, then wait "seconds" and close
  truncate      declare the full length, send the first "bytes" bytes, then close
  short         answer with the body shortened by "missing" bytes (the length header agrees)
  close         close the connection without an answer
  drip          answer 200 declaring "bytes" bytes (default 1000) and send one of them every "seconds" (default
                20) until they are sent or the client goes
  redirect      answer "status" (default 302) with the header Location: "location" and an empty body
  flood         answer 200 declaring "bytes" bytes (default 1 GiB) and send zeros until they are sent or the
                client stops reading; then log {"route": "flood", "sent": <bytes written>}
  headers       answer 200 with header lines of "line" bytes each (default 1000) until "bytes" bytes of them
                (default 1 GiB) are sent or the client goes, no body; then log {"route": "flood", "sent": ...}
  wrong_commit  (Files) the header of the file at position "index" (from 1) names commit + 1
  drop_field    (a data packet of the checkout) the field "field" is left out of the packet
  set_field     (a data packet of the checkout) the field "field" is declared with "fieldtype" and every row
                holds "value"
"""

import argparse
import csv
import http.server
import json
import os
import socketserver
import ssl
import struct
import sys
import threading
import time
import urllib.parse
from xml.sax.saxutils import escape, quoteattr

RESOURCE_LOGIN = "WEBSRV210060"
RESOURCE_CUSTOMER = "WEBSRV050240"
RESOURCE_SHIPPING = "WEBSRV050270"
RESOURCE_ENVELOPE = "WEBSRV050230"
RESOURCE_RELEASE = "WEBSRV050235"

CUSTOMER_FIELDS = ["Number", "EmailAddress", "FirstName", "LastName", "AddressLine1", "AddressLine2",
                   "AddressLine3", "City", "StateOrProvince", "PostalCode", "CountryCode", "TelephoneNumber",
                   "TaxID"]

ROUTES = ["index.php", "Products", "LocalProductCodes", "ResourceStrings", "Dealers", "PriceMatrix",
          "CommitFile", "Files"]


class Peer:
    def __init__(self, plan, log_file):
        self.plan = plan
        self.log_file = log_file
        self.lock = threading.Lock()
        self.counts = {}
        self.envelope_serial = int(plan.get("checkout", {}).get("envelope_first", 1))

    def record(self, entry):
        with self.lock:
            route = entry["route"]
            self.counts[route] = self.counts.get(route, 0) + 1
            entry["nth"] = self.counts[route]
            if self.log_file:
                with open(self.log_file, "a", encoding="utf-8") as f:
                    f.write(json.dumps(entry) + "\n")
            return entry["nth"]

    def fault(self, route, nth, resource, commits):
        for rule in self.plan.get("faults", []):
            if rule.get("route", "*") not in ("*", route):
                continue
            if rule.get("nth", "*") not in ("*", nth):
                continue
            if "resource" in rule and rule["resource"] != resource:
                continue
            if "commit" in rule and rule["commit"] not in commits:
                continue
            return rule
        return None


def data_packet(spec):
    fields = "".join(
        '<FIELD attrname=%s fieldtype=%s WIDTH="%d"%s/>'
        % (quoteattr(name), quoteattr(kind), width, ' required="true"' if required else "")
        for name, kind, width, required in spec.get("fields", []))
    rows = "".join(
        "<ROW%s/>" % "".join(" %s=%s" % (k, quoteattr(str(v))) for k, v in row.items())
        for row in spec.get("rows", []))
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>%s</FIELDS><PARAMS/></METADATA>"
            "<ROWDATA>%s</ROWDATA></DATAPACKET>" % (fields, rows)).encode("utf-8")


def spoil_packet(spec, rule):
    """The packet with the rule's field left out or declared with another type and value."""
    if not rule or rule.get("action") not in ("drop_field", "set_field"):
        return spec
    name = rule["field"]
    fields = [list(f) for f in spec.get("fields", [])]
    rows = [dict(r) for r in spec.get("rows", [])]
    if rule["action"] == "drop_field":
        fields = [f for f in fields if f[0] != name]
        for row in rows:
            row.pop(name, None)
    else:
        fields = [f if f[0] != name else [name, rule.get("fieldtype", f[1]), f[2], f[3]] for f in fields]
        for row in rows:
            row[name] = rule.get("value", "")
    return {"fields": fields, "rows": rows}


def price_records(prices, codes):
    body = b""
    for code in codes:
        for quantity, amount, amount_quantity in prices.get(code, []):
            raw = code.encode("utf-8")
            body += struct.pack("<i", len(raw)) + raw + struct.pack("<dqf", quantity, amount, amount_quantity)
    return body


def unquote_value(text):
    text = text or ""
    if len(text) >= 2 and text[0] == '"' and text[-1] == '"':
        return text[1:-1]
    return text


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "ChainPeer/1.0"
    peer = None

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        self.serve("GET")

    def do_POST(self):
        self.serve("POST")

    def serve(self, method):
        url = urllib.parse.urlsplit(self.path)
        parts = [p for p in url.path.split("/") if p]
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        route = "*"
        argument = None
        if parts and parts[-1] in ROUTES:
            route = parts[-1]
        elif len(parts) >= 2 and parts[-2] == "CommitFile":
            route, argument = "CommitFile", parts[-1]
        form = []
        self.form_fields = form
        if self.headers.get("Content-Type", "").startswith("application/x-www-form-urlencoded"):
            form = urllib.parse.parse_qsl(body.decode("utf-8", "replace"), keep_blank_values=True)
            self.form_fields = form
        resource = (query.get("resource") or [""])[0]
        file_requests = self.parse_files(body) if route == "Files" else []
        commits = [c for c, _ in file_requests] + ([int(argument)] if argument and argument.isdigit() else [])
        nth = self.peer.record({"method": method, "path": url.path, "route": route,
                                "query": {k: v[0] for k, v in query.items()}, "form": form,
                                "body": body.decode("latin-1")[:65536], "resource": resource})
        rule = self.peer.fault(route, nth, resource, commits)
        action = rule.get("action") if rule else None
        if action == "close":
            self.close_connection = True
            return
        if action == "delay":
            time.sleep(float(rule.get("seconds", 1)))
        if action == "status":
            self.answer(int(rule["status"]), rule.get("body", "").encode("utf-8"), "text/plain",
                        rule.get("reason"))
            return
        if action == "drip":
            self.drip(int(rule.get("bytes", 1000)), float(rule.get("seconds", 20)))
            return
        if action == "redirect":
            self.send_response(int(rule.get("status", 302)))
            self.send_header("Location", rule["location"])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if action == "raw":
            self.answer(200, rule.get("body", "").encode("utf-8"), rule.get("content_type", "text/xml"))
            return
        if action == "flood":
            self.flood(int(rule.get("bytes", 1 << 30)))
            return
        if action == "headers":
            self.endless_headers(int(rule.get("bytes", 1 << 30)), int(rule.get("line", 1000)))
            return
        status, content, content_type = self.route(route, method, query, resource, argument, file_requests, rule)
        if action == "short":
            content = content[:max(0, len(content) - int(rule.get("missing", 1)))]
        if action in ("stall", "truncate"):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(content)))
            self.end_headers()
            self.wfile.write(content[:int(rule.get("bytes", 0))])
            self.wfile.flush()
            if action == "stall":
                time.sleep(float(rule.get("seconds", 5)))
            self.close_connection = True
            return
        self.answer(status, content, content_type)

    @staticmethod
    def parse_files(body):
        requests = []
        for line in body.decode("ascii", "replace").split("\r\n"):
            if "=" not in line:
                continue
            values = line.split("=", 1)[1].split(",")
            if len(values) == 3 and all(v.strip().lstrip("-").isdigit() for v in values):
                requests.append((int(values[0]), int(values[2])))
        return requests

    def file_content(self, commit):
        folder = self.peer.plan.get("files_dir")
        if folder is None or not str(commit).isdigit():
            return None
        path = os.path.join(folder, str(int(commit)))
        if not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def route(self, route, method, query, resource, argument, file_requests, rule):
        plan = self.peer.plan
        if route == "index.php":
            if resource in plan.get("xml", {}):
                return 200, plan["xml"][resource].encode("utf-8"), "text/xml"
            if resource in plan.get("packets", {}):
                return 200, data_packet(spoil_packet(plan["packets"][resource], rule)), "text/xml"
            if "checkout" in plan and method == "POST":
                answer = self.checkout(plan["checkout"], resource, dict(self.form_fields), rule)
                if answer is not None:
                    return answer
            return 404, b"", "text/plain"
        if route in ("Products", "LocalProductCodes") and method == "GET":
            key = "products" if route == "Products" else "local_product_codes"
            items = [{"ID": i, "Active": bool(a)} for i, a in plan.get(key, [])]
            return 200, json.dumps(items).encode("utf-8"), "application/json"
        if route == "ResourceStrings" and method == "POST":
            return 200, plan.get("strings", "<Strings/>").encode("utf-8"), "text/xml"
        if route == "Dealers" and method == "GET":
            release = int((query.get("Release") or ["-1"])[0] or -1)
            dealers = [d for d in plan.get("dealers", []) if int(d.get("Release", 0)) > release]
            return 200, json.dumps(dealers).encode("utf-8"), "application/json"
        if route == "PriceMatrix" and method == "GET":
            codes_text = unquote_value((query.get("code") or [""])[0])
            codes = next(csv.reader([codes_text])) if codes_text else []
            return 200, price_records(plan.get("prices", {}), codes), "application/octet-stream"
        if route == "CommitFile" and method == "GET":
            content = self.file_content(argument)
            if content is None:
                return 404, b"", "text/plain"
            return 200, content, "application/octet-stream"
        if route == "Files" and method == "POST":
            body = b""
            for index, (commit, _) in enumerate(file_requests, start=1):
                content = self.file_content(commit)
                if content is None:
                    return 404, b"", "text/plain"
                echoed = commit
                if rule and rule.get("action") == "wrong_commit" and int(rule.get("index", 1)) == index:
                    echoed = commit + 1
                body += struct.pack("<iii", echoed, 0, len(content)) + content
            return 200, body, "application/octet-stream"
        return 404, b"", "text/plain"

    def drip(self, total, seconds):
        self.send_response(200)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Content-Length", str(total))
        self.end_headers()
        try:
            for _ in range(total):
                self.wfile.write(b" ")
                self.wfile.flush()
                time.sleep(seconds)
        except (BrokenPipeError, ConnectionResetError):
            pass
        self.close_connection = True

    def flood(self, total):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(total))
        self.end_headers()
        chunk = bytes(65536)
        sent = 0
        try:
            while sent < total:
                part = chunk[:min(len(chunk), total - sent)]
                self.wfile.write(part)
                sent += len(part)
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            pass
        self.close_connection = True
        self.peer.record({"method": "", "path": "", "route": "flood", "sent": sent})

    def endless_headers(self, total, line):
        self.wfile.write(b"HTTP/1.1 200 OK\r\n")
        header = b"X-Relleno: " + b"a" * max(0, line - 13) + b"\r\n"
        sent = 0
        try:
            while sent < total:
                self.wfile.write(header)
                sent += len(header)
            self.wfile.write(b"Content-Length: 0\r\n\r\n")
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            pass
        self.close_connection = True
        self.peer.record({"method": "", "path": "", "route": "flood", "sent": sent})

    def checkout(self, plan, resource, form, rule):
        """The answer of one of the checkout's form services, or None for another resource."""
        if resource == RESOURCE_LOGIN:
            for account in plan.get("accounts", []):
                if account["username"] == form.get("username") and account["password"] == form.get("password"):
                    return 200, ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Login login=\"OK\">"
                                 "<PHPSession>%s</PHPSession></Login>" % escape(account["session"])).encode("utf-8"), \
                        "text/xml"
            refusal = plan.get("refusal", "Usuario o contraseña incorrectos")
            return 200, ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Login login=\"KO\">"
                         "<message>%s</message></Login>" % escape(refusal)).encode("utf-8"), "text/xml"
        if resource == RESOURCE_CUSTOMER:
            rows = [a.get("customer", {}) for a in plan.get("accounts", []) if a["session"] == form.get("PHPSession")]
            spec = {"fields": [[name, "string.uni", 100, name == "Number"] for name in CUSTOMER_FIELDS],
                    "rows": [{name: row.get(name, "") for name in CUSTOMER_FIELDS} for row in rows[:1]]}
            return 200, data_packet(spoil_packet(spec, rule)), "text/xml"
        if resource == RESOURCE_SHIPPING:
            rows = []
            for entry in plan.get("shipping", []):
                if str(entry.get("method", 0)) == form.get("ShippingMethodID") and \
                        form.get("PostalCode", "").startswith(entry.get("prefix", "")):
                    rows = [{k: entry[k] for k in ("Code", "Description", "Price", "ShippingMethod",
                                                   "ShippingMethodDescription")}]
                    break
            spec = {"fields": [["Code", "string.uni", 20, True], ["Description", "string.uni", 100, False],
                               ["Price", "fixed", 19, True], ["ShippingMethod", "i4", 0, True],
                               ["ShippingMethodDescription", "string.uni", 100, False]],
                    "rows": rows}
            return 200, data_packet(spoil_packet(spec, rule)), "text/xml"
        if resource == RESOURCE_ENVELOPE:
            dealer = int(form.get("DealerNumber", "0") or 0)
            with self.peer.lock:
                serial = self.peer.envelope_serial
                self.peer.envelope_serial += 1
            length = int(plan.get("envelope_length", 10))
            number = {10: "%06d%04d", 12: "%06d%06d", 14: "%08d%06d"}[length] % (serial, dealer)
            spec = {"fields": [["EnvelopeNumber", "string.uni", 14, True]], "rows": [{"EnvelopeNumber": number}]}
            return 200, data_packet(spoil_packet(spec, rule)), "text/xml"
        if resource == RESOURCE_RELEASE:
            return 200, b"<?xml version=\"1.0\" encoding=\"UTF-8\"?><Release/>", "text/xml"
        return None

    def answer(self, status, content, content_type, reason=None):
        self.send_response(status, reason)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(content)))
        self.end_headers()
        self.wfile.write(content)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # A client that refuses the certificate or drops the connection is part of the tests.
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--plan", default="{}")
    parser.add_argument("--plan-file")
    parser.add_argument("--log")
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
    parser.add_argument("--lifetime", type=float, default=60)
    args = parser.parse_args()
    plan = json.loads(args.plan)
    if args.plan_file:
        with open(args.plan_file, encoding="utf-8") as f:
            plan = json.load(f)

    Handler.peer = Peer(plan, args.log)
    server = Server(("127.0.0.1", args.port), Handler)
    if args.tls_cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls_cert, args.tls_key)
        # The handshake happens on the request's own thread, so a client that refuses the certificate does
        # not hold up the others.
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)

    # The peer never outlives a test that forgot it.
    timer = threading.Timer(args.lifetime, lambda: os._exit(0))
    timer.daemon = True
    timer.start()

    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever(poll_interval=0.05)
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
