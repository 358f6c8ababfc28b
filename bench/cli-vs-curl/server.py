#!/usr/bin/env python3
"""A gate's web server on 127.0.0.1 for the benchmark: reads each request whole (its header
and Content-length bytes of body, or up to the client's close), answers an empty 200 so that
curl has the answer it waits for, and closes. Prints its port, then serves until killed."""

import socket
import socketserver
import sys


class Gate(socketserver.BaseRequestHandler):
    def handle(self):
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = self.request.recv(65536)
            if not chunk:
                return
            data += chunk
        header, body = data.split(b"\r\n\r\n", 1)
        length = 0
        for line in header.split(b"\r\n")[1:]:
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"content-length":
                length = int(value)
        while len(body) < length:
            chunk = self.request.recv(65536)
            if not chunk:
                return
            body += chunk
        try:
            self.request.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n")
        except OSError:
            pass  # telvoro-cli reads no answer and may have closed already


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True
    request_queue_size = 128


with Server(("127.0.0.1", 0), Gate) as server:
    print(server.server_address[1], flush=True)
    server.serve_forever()
