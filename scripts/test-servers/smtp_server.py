"""A real SMTP server on loopback for Kestrel's tests and benchmarks.

Runs aiosmtpd (Debian's python3-aiosmtpd, so start it with /usr/bin/python3) with what the
module's own command line cannot give: AUTH PLAIN/LOGIN against one test user, STARTTLS
required on the main port, a second port with TLS from the first byte, a third, plain
port (no TLS, AUTH allowed in the clear), a fourth, plain port of a server that takes
7-bit mail only (no 8BITMIME offered, a BODY parameter and any 8-bit byte refused), and a
delivery that tests can read back byte for byte:

  DIR/<n>.eml            the message as received, dot-stuffing undone, CRLF kept
                         (written as <n>.eml.tmp and renamed, so no reader sees half a file)
  DIR/envelopes.log      one line per message:
                         "<n> <mail from> <rcpt,rcpt> <auth user or -> <MAIL parameters or ->"
  DIR/reject-rcpt        optional; every address listed in it (one a line) gets 550 at RCPT

The file of rejected addresses is read at each RCPT, so a test can change it while the
server runs.
"""

import argparse
import asyncio
import logging
import os
import signal
import ssl
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Delivery:
    """Writes each accepted message and its envelope into the delivery directory."""

    def __init__(self, directory):
        self.directory = directory
        self.count = self._existing_count()

    def _existing_count(self):
        names = [n for n in os.listdir(self.directory) if n.endswith(".eml")]
        return max((int(n[:-4]) for n in names if n[:-4].isdigit()), default=0)

    def _rejected(self):
        try:
            with open(os.path.join(self.directory, "reject-rcpt"), encoding="utf-8") as f:
                return {line.strip().lower() for line in f if line.strip()}
        except FileNotFoundError:
            return set()

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in self._rejected():
            return "550 5.1.1 <%s>: Recipient address rejected" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        n = self.count
        final = os.path.join(self.directory, "%d.eml" % n)
        with open(final + ".tmp", "wb") as f:
            f.write(envelope.original_content)
        os.rename(final + ".tmp", final)
        user = session.auth_data.login.decode() if session.auth_data else "-"
        options = ",".join(envelope.mail_options) or "-"
        line = "%d %s %s %s %s\n" % (n, envelope.mail_from or "<>", ",".join(envelope.rcpt_tos),
                                    user, options)
        with open(os.path.join(self.directory, "envelopes.log"), "a", encoding="utf-8") as f:
            f.write(line)
        return "250 2.0.0 OK queued as %d" % n


def make_authenticator(user, password):
    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login == user.encode() and auth_data.password == password.encode())
        return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)
    return authenticate


def tls_context(cert, key):
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
    return context


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--port", type=int, default=0, help="STARTTLS required here; 0 = any free")
    parser.add_argument("--tls-port", type=int, default=0, help="TLS from the first byte")
    parser.add_argument("--plain-port", type=int, default=0, help="no TLS; AUTH in the clear")
    parser.add_argument("--seven-bit-port", type=int, default=0,
                        help="no TLS, no 8BITMIME: 7-bit mail only")
    parser.add_argument("--port-file", required=True,
                        help="written once all listen: "
                             "'STARTTLS_PORT TLS_PORT PLAIN_PORT SEVEN_BIT_PORT'")
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--user", default="test")
    parser.add_argument("--password", default="secret")
    args = parser.parse_args()

    # aiosmtpd warns on every successful AUTH about a deprecated attribute it uses itself,
    # and about AUTH allowed without STARTTLS on the port that is TLS throughout.
    logging.getLogger("mail.log").setLevel(logging.ERROR)
    warnings.filterwarnings("ignore", message="Requiring AUTH while not requiring TLS")
    os.makedirs(args.dir, exist_ok=True)
    delivery = Delivery(args.dir)
    authenticator = make_authenticator(args.user, args.password)
    context = tls_context(args.cert, args.key)

    def tls_session():
        return SMTP(delivery, hostname="localhost", tls_context=context, require_starttls=True,
                    auth_required=True, auth_require_tls=True, authenticator=authenticator,
                    data_size_limit=64 * 1024 * 1024)

    def tls_from_start_session():
        # The connection is TLS already; aiosmtpd only knows of TLS begun by STARTTLS.
        return SMTP(delivery, hostname="localhost", auth_required=True, auth_require_tls=False,
                    authenticator=authenticator, data_size_limit=64 * 1024 * 1024)

    def plain_session():
        return SMTP(delivery, hostname="localhost", auth_required=False, auth_require_tls=False,
                    authenticator=authenticator, data_size_limit=64 * 1024 * 1024)

    def seven_bit_session():
        # Decoding the data makes aiosmtpd offer no 8BITMIME, refuse BODY= and refuse any
        # 8-bit byte in the text ("500 Error: strict ASCII mode").
        return SMTP(delivery, hostname="localhost", auth_required=False, auth_require_tls=False,
                    authenticator=authenticator, data_size_limit=64 * 1024 * 1024,
                    decode_data=True)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    listeners = ((tls_session, args.port, None), (tls_from_start_session, args.tls_port, context),
                 (plain_session, args.plain_port, None),
                 (seven_bit_session, args.seven_bit_port, None))
    servers = [loop.run_until_complete(loop.create_server(factory, "127.0.0.1", port, ssl=tls))
               for factory, port, tls in listeners]
    ports = [server.sockets[0].getsockname()[1] for server in servers]
    with open(args.port_file + ".tmp", "w", encoding="utf-8") as f:
        f.write("%d %d %d %d\n" % tuple(ports))
    os.rename(args.port_file + ".tmp", args.port_file)
    loop.add_signal_handler(signal.SIGTERM, loop.stop)
    loop.add_signal_handler(signal.SIGINT, loop.stop)
    loop.run_forever()
    for server in servers:
        server.close()


if __name__ == "__main__":
    main()
