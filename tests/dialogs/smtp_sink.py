#!/usr/bin/env python3
"""A real SMTP server on loopback for the mail dialog's tests (aiosmtpd). Prints "<port> <pid>", then
writes each received message, parsed with the email package, to <folder>/msg-<n>.txt as lines
"key=value" (values with \\r and \\n escaped): from, to, subject, priority, then per MIME part its type,
charset, file name and decoded content. Runs until killed."""
import socket
import sys
import os
import time
from email import message_from_bytes, policy

from aiosmtpd.controller import Controller

folder = sys.argv[1]


def esc(text):
    return str(text).replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n")


class Sink:
    count = 0

    async def handle_DATA(self, server, session, envelope):
        msg = message_from_bytes(envelope.content, policy=policy.default)
        lines = [f"envelope_from={esc(envelope.mail_from)}", f"envelope_to={esc(','.join(envelope.rcpt_tos))}"]
        lines += [f"from={esc(msg['From'])}", f"to={esc(msg['To'])}", f"subject={esc(msg['Subject'])}",
                  f"priority={esc(msg['X-Priority'])}", f"headers={len(msg.keys())}"]
        for part in msg.walk():
            if part.is_multipart():
                continue
            payload = part.get_payload(decode=True) or b""
            charset = part.get_content_charset() or ""
            lines.append(f"part={part.get_content_type()}|{charset}|{part.get_filename() or ''}|"
                         f"{esc(payload.decode(charset or 'latin-1'))}")
        Sink.count += 1
        with open(os.path.join(folder, f"msg-{Sink.count}.txt.tmp"), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        os.rename(os.path.join(folder, f"msg-{Sink.count}.txt.tmp"), os.path.join(folder, f"msg-{Sink.count}.txt"))
        return "250 OK"


probe = socket.socket()
probe.bind(("127.0.0.1", 0))
port = probe.getsockname()[1]
probe.close()
controller = Controller(Sink(), hostname="127.0.0.1", port=port)
controller.start()
print(port, os.getpid(), flush=True)
while True:
    time.sleep(1)
