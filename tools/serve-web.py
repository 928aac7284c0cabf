#!/usr/bin/env python3
"""Serves the web page's folder as a real static host would: gzip for a browser that accepts
it (a precompressed FILE.gz beside the file when there is one, else compressed once and kept),
the right types, validators and 304s. Only the standard library.

usage: serve-web.py [--bind ADDR] [--port N] FOLDER   (port 0: any free one)
"""
import argparse
import email.utils
import gzip
import http.server
import os
import sys
import threading
import urllib.parse

TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
    '.webmanifest': 'application/manifest+json',
    '.json': 'application/json',
    '.png': 'image/png',
    '.svg': 'image/svg+xml',
    '.script': 'text/plain; charset=utf-8',
    '.txt': 'text/plain; charset=utf-8',
}
# What gains by compressing: not the PNG icons, already compressed.
COMPRESSED = {'.html', '.js', '.css', '.wasm', '.webmanifest', '.json', '.svg', '.script', '.txt'}


class Handler(http.server.BaseHTTPRequestHandler):
    folder = '.'
    kept = {}  # path -> (mtime_ns, size, gzipped bytes)
    kept_lock = threading.Lock()
    protocol_version = 'HTTP/1.1'

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        pass

    def do_HEAD(self):
        self.answer(body=False)

    def do_GET(self):
        self.answer(body=True)

    def refuse(self, code):
        self.send_response(code)
        self.send_header('Content-Length', '0')
        self.end_headers()

    def answer(self, body):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        parts = [p for p in path.split('/') if p not in ('', '.')]
        if '..' in parts:
            self.refuse(404)
            return
        file = os.path.join(self.folder, *parts) if parts else self.folder
        if os.path.isdir(file):
            if path and not path.endswith('/'):
                self.send_response(301)
                self.send_header('Location', path + '/')
                self.send_header('Content-Length', '0')
                self.end_headers()
                return
            file = os.path.join(file, 'index.html')
        try:
            stat = os.stat(file)
        except OSError:
            self.refuse(404)
            return
        extension = os.path.splitext(file)[1]
        modified = email.utils.formatdate(stat.st_mtime, usegmt=True)
        since = self.headers.get('If-Modified-Since')
        if since is not None:
            try:
                if int(stat.st_mtime) <= email.utils.parsedate_to_datetime(since).timestamp():
                    self.send_response(304)
                    self.send_header('Last-Modified', modified)
                    self.send_header('Cache-Control', 'no-cache')
                    self.end_headers()
                    return
            except (TypeError, ValueError, OverflowError):
                pass
        accepts = self.headers.get('Accept-Encoding', '')
        gzipped = extension in COMPRESSED and 'gzip' in [a.split(';')[0].strip() for a in accepts.split(',')]
        try:
            data = self.gzipped(file, stat) if gzipped else self.read(file)
        except OSError:
            self.refuse(404)
            return
        self.send_response(200)
        self.send_header('Content-Type', TYPES.get(extension, 'application/octet-stream'))
        self.send_header('Content-Length', str(len(data)))
        self.send_header('Last-Modified', modified)
        # Always asked again: a new build is seen at once (the page's service worker keeps it
        # for playing without the network).
        self.send_header('Cache-Control', 'no-cache')
        if extension in COMPRESSED:
            self.send_header('Vary', 'Accept-Encoding')
        if gzipped:
            self.send_header('Content-Encoding', 'gzip')
        self.end_headers()
        if body:
            self.wfile.write(data)

    @staticmethod
    def read(file):
        with open(file, 'rb') as f:
            return f.read()

    def gzipped(self, file, stat):
        key = (stat.st_mtime_ns, stat.st_size)
        with self.kept_lock:
            kept = self.kept.get(file)
            if kept is not None and kept[0] == key:
                return kept[1]
        ready = file + '.gz'
        try:
            if os.stat(ready).st_mtime_ns >= stat.st_mtime_ns:
                data = self.read(ready)
            else:
                data = gzip.compress(self.read(file), compresslevel=9, mtime=0)
        except OSError:
            data = gzip.compress(self.read(file), compresslevel=9, mtime=0)
        with self.kept_lock:
            self.kept[file] = (key, data)
        return data


def main():
    parser = argparse.ArgumentParser(description='Serves the web page folder, compressed.')
    parser.add_argument('--bind', default='127.0.0.1')
    parser.add_argument('--port', type=int, default=8080)
    parser.add_argument('folder')
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.folder, 'index.html')):
        print(f'serve-web: no page in {args.folder} (make web builds it)', file=sys.stderr)
        return 1
    Handler.folder = os.path.abspath(args.folder)
    try:
        server = http.server.ThreadingHTTPServer((args.bind, args.port), Handler)
    except OSError as e:
        print(f'serve-web: cannot listen on {args.bind}:{args.port}: {e.strerror}', file=sys.stderr)
        return 1
    server.daemon_threads = True
    print(f'QUOREVAN at http://{args.bind}:{server.server_address[1]}/', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == '__main__':
    sys.exit(main())
