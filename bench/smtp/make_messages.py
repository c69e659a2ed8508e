"""Writes the benchmark's message files, CR LF line ends, as the encoder stores them.

  make_messages.py DIR COUNT BYTES   -> DIR/00001.eml ... (each about BYTES long)
"""
import os
import sys


def message(n, size):
    head = ("From: Bench Sender <sender@example.test>\r\n"
            "To: rcpt@example.test\r\n"
            "BCC: hidden@example.test\r\n"
            "Subject: benchmark message %d\r\n"
            "X-mailer: Kestrel bench\r\n"
            "Mime-Version: 1.0\r\n"
            "Content-Type: text/plain; charset=\"us-ascii\"\r\n"
            "Content-Transfer-Encoding: 7bit\r\n\r\n" % n)
    line = "The quick brown fox jumps over the lazy dog, line %07d of the body.\r\n"
    lines = [head, ".a line that needs dot-stuffing\r\n"]
    total = len(head)
    i = 0
    while total < size:
        text = line % i
        lines.append(text)
        total += len(text)
        i += 1
    return "".join(lines).encode("ascii")


def main():
    directory, count, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    os.makedirs(directory, exist_ok=True)
    for n in range(1, count + 1):
        with open(os.path.join(directory, "%05d.eml" % n), "wb") as f:
            f.write(message(n, size))


if __name__ == "__main__":
    main()
