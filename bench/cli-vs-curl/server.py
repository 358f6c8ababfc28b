#!/usr/bin/env python3
"""A gate's web server on 127.0.0.1 for the benchmark: reads each request whole
(tests/support/http_request.py: its header and Content-length bytes of body, or up to the
client's close), answers an empty 200, which both clients wait for, and closes. Prints its
port, then serves until killed. With --tls CERT KEY it speaks TLS with that certificate.

    server.py [--tls CERT KEY]
"""

import pathlib
import socketserver
import ssl
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tests" / "support"))
from http_request import read_request  # noqa: E402


class Gate(socketserver.BaseRequestHandler):
    def handle(self):
        connection = self.request
        if self.server.context is not None:
            try:
                connection = self.server.context.wrap_socket(connection, server_side=True)
            except (OSError, ssl.SSLError):
                return
        read_request(connection)
        try:
            connection.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n")
            connection.close()
        except OSError:
            pass


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True
    request_queue_size = 128
    context = None


with Server(("127.0.0.1", 0), Gate) as server:
    if sys.argv[1:2] == ["--tls"]:
        server.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        server.context.load_cert_chain(sys.argv[2], sys.argv[3])
    print(server.server_address[1], flush=True)
    server.serve_forever()
