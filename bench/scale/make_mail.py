#!/usr/bin/python3
"""Writes COUNT messages of mixed mail as an mbox file (LF lines), as a mail program exports
it: senders and subjects in ASCII and in GB2312 encoded words, half of the bodies GB2312
quoted-printable. The word "invoice" (in some letter case) is in the subject of 1 message
in 100, in a plain body of another, and in a quoted-printable body of a third, never twice
in one message: the messages that hold it are as many as the lines grep counts.

    make_mail.py FILE COUNT
"""
import base64
import quopri
import sys

NAMES = ["张伟", "王芳", "李娜", "刘洋", "陈静", "杨磊", "赵敏", "黄强"]
SUBJECTS = ["会议纪要", "季度报告", "项目进度", "周末安排", "产品发布", "预算审批"]
WORDS = ["邮件", "客户", "系统", "问题", "时间", "需要", "我们", "已经", "今天", "工作"]
ASCII_LINE = "The quick brown fox jumps over the lazy dog, again and again. 0123456789\n"


def encoded_word(text, n):
    data = text.encode("gb2312")
    if n % 2:
        return "=?GB2312?B?" + base64.b64encode(data).decode() + "?="
    return "=?gb2312?Q?" + "".join("=%02X" % b for b in data) + "?="


def message(n):
    tag = n % 100
    if n % 2:
        sender = f"Zhang Wei <zhang{n}@example.cn>"
    else:
        sender = f"{encoded_word(NAMES[n % len(NAMES)], n // 2)} <li{n}@example.cn>"
    if tag == 7:
        subject = f"Invoice {n} for March"
    elif n % 3 == 0:
        subject = f"Weekly notes {n}"
    else:
        subject = encoded_word(SUBJECTS[n % len(SUBJECTS)] + str(n), n)
    head = (f"From: {sender}\nTo: team{n % 10}@example.cn\nSubject: {subject}\n"
            f"Date: Mon, {1 + n % 28} Feb 2026 {n % 24:02d}:{n % 60:02d}:00 +0800\n"
            f"Message-ID: <{n}@bench.example.cn>\nMIME-Version: 1.0\n")
    lines = 4 + n % 12
    if n % 2:
        text = "".join(
            "".join(WORDS[(n + i + j) % len(WORDS)] for j in range(12)) + " ok\n" for i in range(lines))
        if tag == 77:
            text += "please see the invoice attached\n"
        body = quopri.encodestring(text.encode("gb2312")).decode()
        head += ("Content-Type: text/plain; charset=GB2312\n"
                 "Content-Transfer-Encoding: quoted-printable\n")
    else:
        body = ASCII_LINE * lines
        if tag == 42:
            body += "The INVOICE is overdue.\n"
        head += "Content-Type: text/plain; charset=us-ascii\n"
    return f"From bench@example.cn Mon Feb  2 10:00:00 2026\n{head}\n{body}\n"


def main():
    path, count = sys.argv[1], int(sys.argv[2])
    with open(path, "w", encoding="ascii", buffering=1 << 20) as out:
        for n in range(1, count + 1):
            out.write(message(n))


main()
