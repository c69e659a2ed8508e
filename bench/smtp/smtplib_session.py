"""The peer: Python's smtplib sending the same files in one session (STARTTLS, AUTH).

  smtplib_session.py HOST PORT CAFILE USER PASSWORD FILE...   -> prints "<messages> <seconds>"

CAFILE "-" sends in the clear without a login (a server that relays for loopback). The time
is taken inside, so Python's start-up does not count (as Kestrel's does not either).
"""
import smtplib
import ssl
import sys
import time


def main():
    host, port, ca, user, password = sys.argv[1:6]
    files = sys.argv[6:]
    start = time.monotonic()
    with smtplib.SMTP(host, int(port)) as session:
        if ca != "-":
            session.starttls(context=ssl.create_default_context(cafile=ca))
            session.login(user, password)
        for name in files:
            with open(name, "rb") as f:
                text = f.read()
            session.sendmail("sender@example.test",
                             ["rcpt@example.test", "hidden@example.test"], text)
    print("%d %.3f" % (len(files), time.monotonic() - start))


if __name__ == "__main__":
    main()
