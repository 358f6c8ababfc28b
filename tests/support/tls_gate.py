#!/usr/bin/env python3
"""A gate's web server over TLS for the tests, on 127.0.0.1 with the certificate CERT and its
key KEY; it prints "listening on 127.0.0.1:PORT" once it listens. It reads each request as a
server of today does (http_request.py: the header up to the empty line, then Content-length
bytes of body and the CR LF that may follow them), answers
"HTTP/1.0 200 OK sni=NAME sha1=HEX", NAME being the server name the client sent ("-" for
none) and HEX the SHA-1 of the request's bytes, and closes without TLS's closing message, as
many servers do. A client that refuses the certificate is let go.

    tls_gate.py CERT KEY
"""

import hashlib
import socketserver
import ssl
import sys

from http_request import read_request


class Gate(socketserver.BaseRequestHandler):
    def handle(self):
        self.request.settimeout(10)
        try:
            connection = self.server.context.wrap_socket(self.request, server_side=True)
            request = read_request(connection, end_wait=0.05)
            name = getattr(connection, "sni_name", None) or "-"
            digest = hashlib.sha1(request).hexdigest()
            connection.sendall(f"HTTP/1.0 200 OK sni={name} sha1={digest}\r\n"
                               "Content-length: 0\r\n\r\n".encode())
            connection.close()
        except (OSError, ssl.SSLError):
            pass


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True
    request_queue_size = 128


def note_name(connection, name, _context):
    connection.sni_name = name


def main() -> int:
    cert, key = sys.argv[1], sys.argv[2]
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    context.sni_callback = note_name
    with Server(("127.0.0.1", 0), Gate) as server:
        server.context = context
        print(f"listening on 127.0.0.1:{server.server_address[1]}", flush=True)
        server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main())
