#!/usr/bin/env python3
"""Serves the browser build on 127.0.0.1 as a static server would in front of players: files
whose names carry a hash of their contents may be kept by the browser for good, the page is
asked for anew each time (so a new build is seen at once and never meets an old module).

    web_serve.py BUILD_DIR PORT
"""
import functools
import http.server
import re
import sys

HASHED = re.compile(r"\.[0-9a-f]{12}\.(js|wasm|data)$")


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".data": "application/octet-stream", ".js": "text/javascript"}

    def end_headers(self):
        path = self.path.split("?", 1)[0]
        if HASHED.search(path):
            self.send_header("Cache-Control", "public, max-age=31536000, immutable")
        else:
            self.send_header("Cache-Control", "no-cache")
        super().end_headers()


def main():
    build, port = sys.argv[1], int(sys.argv[2])
    handler = functools.partial(Handler, directory=build)
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        server.serve_forever()


if __name__ == "__main__":
    main()
