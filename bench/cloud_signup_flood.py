#!/usr/bin/env python3
"""An unauthenticated sign-up flood against vellora-cloud with its default limits: clients on many
loopback addresses (any of 127.0.0.0/8 reaches a server on 127.0.0.1) sign up as fast as they can for a
while. Prints how many sign-ups were accepted and refused, and how long filling the 100,000-account cap
would take at that pace.

    python3 bench/cloud_signup_flood.py --cloud build/apps/vellora-cloud [--seconds 10] [--addresses 256]
                                        [--clients 32] [-- extra vellora-cloud flags]
"""

import argparse
import http.client
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

CAP = 100_000


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cloud", required=True)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--addresses", type=int, default=256, help="loopback source addresses used")
    parser.add_argument("--clients", type=int, default=32, help="clients sending at once")
    parser.add_argument("extra", nargs="*", help="more vellora-cloud flags (after --)")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="vellora-signup-flood-")
    cloud = subprocess.Popen([args.cloud, "--data", work, "--quiet", *args.extra], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True)
    try:
        port = int(re.search(r"serving http://127\.0\.0\.1:(\d+)", cloud.stdout.readline()).group(1))
        counts = {"accepted": 0, "limited": 0, "other": 0}
        accepted_at = []
        lock = threading.Lock()
        stop = time.time() + args.seconds
        body = b'{"returnSecureToken":true}'

        def client(index):
            n = index
            while time.time() < stop:
                source = f"127.0.{1 + (n // 250) % 250}.{1 + n % 250}"
                n += args.clients
                if n >= args.addresses:
                    n = index
                try:
                    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=5, source_address=(source, 0))
                    conn.request("POST", "/identitytoolkit.googleapis.com/v1/accounts:signUp?key=k", body,
                                 {"Content-Type": "application/json"})
                    response = conn.getresponse()
                    text = response.read()
                    conn.close()
                except (OSError, http.client.HTTPException):
                    kind = "other"
                else:
                    if response.status == 200:
                        kind = "accepted"
                    elif b"TOO_MANY_ATTEMPTS_TRY_LATER" in text:
                        kind = "limited"
                    else:
                        kind = "other"
                with lock:
                    counts[kind] += 1
                    if kind == "accepted":
                        accepted_at.append(time.time())

        started = time.time()
        threads = [threading.Thread(target=client, args=(i,)) for i in range(args.clients)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        elapsed = time.time() - started
        total = sum(counts.values())
        print(f"{args.seconds:.0f} s from {args.addresses} loopback addresses, {args.clients} clients: "
              f"{total} sign-ups sent, {counts['accepted']} accepted, {counts['limited']} refused "
              f"TOO_MANY_ATTEMPTS_TRY_LATER, {counts['other']} other")
        # Past the first seconds the bursts are spent: what is still accepted is the buckets' refill.
        settle = min(2.0, elapsed / 2)
        late = sum(1 for t in accepted_at if t >= started + settle)
        rate = late / (elapsed - settle)
        hours = (CAP - counts["accepted"]) / rate / 3600 if rate else float("inf")
        print(f"after the first {settle:.0f} s: {late} accepted in {elapsed - settle:.1f} s ({rate:.2f}/s); "
              f"the {CAP:,}-account cap at that pace: {hours:.1f} h")
    finally:
        cloud.terminate()
        cloud.wait(5)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
