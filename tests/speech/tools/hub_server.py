#!/usr/bin/env python3
"""Serves model folders on 127.0.0.1 with the model hub's URL layout.

usage: hub_server.py ROOT [--port N] [--cut-after BYTES] [--wrong-hash]

ROOT holds one folder per repository, ROOT/<owner>/<name>/<files> (for example
make_test_model.py ROOT/openai/whisper-small). Answers
  GET /api/models/<owner>/<name>/tree/main    the file list: path, size, and
      for *.safetensors an "lfs" entry with the SHA-256, otherwise the git blob "oid"
  GET /<owner>/<name>/resolve/main/<file>     the file itself
The first line on stdout is the base address, "http://127.0.0.1:PORT", printed
once the server listens; it then serves until it is killed.
  --cut-after BYTES  file downloads announce their full length but stop after BYTES
  --wrong-hash       the list gives a wrong SHA-256 for *.safetensors files
"""
import argparse
import hashlib
import json
import os
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import unquote


def describe(path, name, wrong_hash):
    data = open(path, "rb").read()
    entry = {"type": "file", "path": name, "size": len(data)}
    if name.endswith(".safetensors"):
        digest = hashlib.sha256(data).hexdigest()
        if wrong_hash:
            digest = "0" * 64
        entry["lfs"] = {"oid": digest, "size": len(data)}
    else:
        entry["oid"] = hashlib.sha1(b"blob %d\0" % len(data) + data).hexdigest()
    return entry


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("root")
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--cut-after", type=int, default=-1)
    ap.add_argument("--wrong-hash", action="store_true")
    args = ap.parse_args()
    root = os.path.realpath(args.root)

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *a):
            pass

        def send_body(self, status, body, ctype, announced=None, cut=-1):
            self.send_response(status)
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Length", str(len(body) if announced is None else announced))
            self.end_headers()
            if cut >= 0:
                self.wfile.write(body[:cut])
                self.wfile.flush()
                self.close_connection = True
                return
            self.wfile.write(body)

        def repo_folder(self, owner, name):
            folder = os.path.realpath(os.path.join(root, owner, name))
            if not folder.startswith(root + os.sep) or not os.path.isdir(folder):
                return None
            return folder

        def do_GET(self):
            parts = [unquote(p) for p in self.path.split("?")[0].split("/") if p]
            if len(parts) == 6 and parts[0] == "api" and parts[1] == "models" and parts[4:] == ["tree", "main"]:
                folder = self.repo_folder(parts[2], parts[3])
                if folder:
                    files = sorted(f for f in os.listdir(folder) if os.path.isfile(os.path.join(folder, f)))
                    listing = [describe(os.path.join(folder, f), f, args.wrong_hash) for f in files]
                    return self.send_body(200, json.dumps(listing).encode(), "application/json")
            if len(parts) == 5 and parts[2:4] == ["resolve", "main"]:
                folder = self.repo_folder(parts[0], parts[1])
                path = os.path.realpath(os.path.join(folder, parts[4])) if folder else None
                if path and path.startswith(folder + os.sep) and os.path.isfile(path):
                    data = open(path, "rb").read()
                    return self.send_body(200, data, "application/octet-stream", len(data), args.cut_after)
            self.send_body(404, b'{"error":"not found"}', "application/json")

    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    print("http://127.0.0.1:%d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
