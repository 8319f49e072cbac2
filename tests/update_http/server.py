#!/usr/bin/env python3
"""A small web server for the update tests, on 127.0.0.1 only.

Serves the files below ROOT. Beside a served file NAME, a file NAME.cut makes
the server announce the whole file, send half of it and close the connection;
NAME.stall makes it send the headers and a few bytes and then go quiet.
Prints the port it listens on, then serves until it is stopped, and ends by
itself after LIFETIME seconds whatever happens.
"""
import http.server
import os
import sys
import threading
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):  # quiet
        pass

    def do_GET(self):
        path = self.translate_path(self.path)
        if os.path.isfile(path) and (os.path.exists(path + ".cut") or os.path.exists(path + ".stall")):
            with open(path, "rb") as f:
                body = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if os.path.exists(path + ".cut"):
                self.wfile.write(body[: len(body) // 2])
                self.wfile.flush()
                self.close_connection = True
            else:
                self.wfile.write(body[:16])
                self.wfile.flush()
                time.sleep(30)
                self.close_connection = True
            return
        super().do_GET()


def main():
    root, lifetime = sys.argv[1], float(sys.argv[2])
    handler = lambda *a, **kw: Handler(*a, directory=root, **kw)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    threading.Timer(lifetime, lambda: os._exit(0)).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
