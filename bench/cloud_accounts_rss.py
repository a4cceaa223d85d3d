#!/usr/bin/env python3
"""Memory per anonymous account of the cloud emulator (vellora-cloud): the server's resident memory before
and after N sign-ups from several clients, and again after a restart over the same data. Prints bytes per
account for both.

    python3 bench/cloud_accounts_rss.py --cloud build/apps/vellora-cloud [--accounts 50000] [--clients 8]
"""

import argparse
import http.client
import re
import shutil
import subprocess
import tempfile
import threading
import time


def rss_bytes(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(r"VmRSS:\s+(\d+) kB", f.read()).group(1)) * 1024


def start(cloud, data):
    proc = subprocess.Popen([cloud, "--data", data, "--quiet", "--sign-ups-per-hour", "0",
                             "--sign-ups-per-hour-in-all", "0"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    port = int(re.search(r"127\.0\.0\.1:(\d+)", proc.stdout.readline()).group(1))
    return proc, port


def sign_up(port, count, failures):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    for _ in range(count):
        connection.request("POST", "/identitytoolkit.googleapis.com/v1/accounts:signUp?key=k", body=b"{}",
                           headers={"Content-Type": "application/json"})
        answer = connection.getresponse()
        answer.read()
        if answer.status != 200:
            failures.append(answer.status)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cloud", required=True)
    parser.add_argument("--accounts", type=int, default=50000)
    parser.add_argument("--clients", type=int, default=8)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="vellora-accounts-")
    try:
        proc, port = start(args.cloud, work + "/data")
        time.sleep(0.5)
        empty = rss_bytes(proc.pid)
        failures = []
        began = time.time()
        threads = [threading.Thread(target=sign_up, args=(port, args.accounts // args.clients, failures))
                   for _ in range(args.clients)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        seconds = time.time() - began
        made = (args.accounts // args.clients) * args.clients - len(failures)
        full = rss_bytes(proc.pid)
        proc.terminate()
        proc.wait()
        proc, port = start(args.cloud, work + "/data")
        time.sleep(0.5)
        restarted = rss_bytes(proc.pid)
        proc.terminate()
        proc.wait()
        print(f"{made} accounts in {seconds:.1f} s ({made / seconds:.0f}/s, {len(failures)} refused); "
              f"RSS empty {empty / 2**20:.1f} MB")
        print(f"  after the sign-ups: {full / 2**20:.1f} MB, {(full - empty) / made:.0f} bytes per account")
        print(f"  after a restart:    {restarted / 2**20:.1f} MB, {(restarted - empty) / made:.0f} bytes per account")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
