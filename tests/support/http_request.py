"""How the gates of the tests, the benchmarks and scripts/demo-gate read a request: as a web
server of today does, the request line and the header up to the empty line, then as many
bytes of body as its Content-length says. The header's lines are read by http.client's own
parser; the bytes come back exactly as they arrived, for a gate that hashes or prints them.

Imported by path: tls_gate.py sits beside it, bench/cli-vs-curl/server.py and
scripts/demo-gate put this directory on sys.path first.
"""

import http.client
import socket
import ssl


class _Recording:
    """The connection's bytes through a buffered reader, each byte handed out kept in `raw`."""

    def __init__(self, connection):
        self._file = connection.makefile("rb")
        self.raw = bytearray()

    def readline(self, limit=-1) -> bytes:
        line = self._file.readline(limit)
        self.raw += line
        return line

    def read(self, size) -> bytes:
        data = self._file.read(size)
        self.raw += data
        return data

    def read1(self, size) -> bytes:
        data = self._file.read1(size)
        self.raw += data
        return data

    def close(self) -> None:
        """Lets the connection go when its owner closes it, as a socket's files hold it."""
        self._file.close()


def _content_length(header: http.client.HTTPMessage) -> int:
    """The header's Content-length; 0 without one or when it is no decimal number. Of several,
    the last: a gate's own header lines come before the one that Telvoro writes."""
    values = header.get_all("Content-Length") or [""]
    value = values[-1].strip()
    return int(value) if value.isdigit() else 0


def read_request(connection, end_wait=None) -> bytes:
    """The bytes of one request on `connection`: its request line, its header up to the empty
    line and Content-length bytes of body. With `end_wait` (seconds), then the CR LF that an
    HTTP/1.0 client such as Telvoro may send after the body, whatever of it comes within that
    time. When the client closes or its socket's timeout passes first, the bytes that came
    until then."""
    reader = _Recording(connection)
    try:
        if reader.readline():
            length = _content_length(http.client.parse_headers(reader))
            if length and len(reader.read(length)) == length and end_wait is not None:
                connection.settimeout(end_wait)
                reader.read1(2)
    except (socket.timeout, ssl.SSLError):
        pass
    finally:
        reader.close()
    return bytes(reader.raw)
