#!/usr/bin/env python3
"""Storage GET throughput of the cloud emulator (vellora-cloud) beside nginx on the same bytes, driven by
wrk, at 1, 8, 32, 128 and 512 connections, for 10 KB and 1 MB objects. Both servers run pinned to the
same cores (nginx with one worker per core), wrk to other cores. Prints req/s and latency percentiles per
case, the emulator-to-nginx ratios against the targets (>= 0.9x nginx's req/s, p99 within 2x, no
time-out), and which side saturated (CPU of wrk's threads against CPU of the server, from /proc).

    bench/run-cloud-storage-bench [--seconds S] [--connections 1,8,32,128,512] [--threads N]
                                  [--server-cores N] [--client-cores N] [--repeat N]
"""

import argparse
import json
import os
import re
import secrets
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

BUCKET = "vellora-demo.appspot.com"
SIZES = [("10KB", 10_000), ("1MB", 1_000_000)]
CLK_TCK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime
        except (OSError, IndexError, ValueError):
            pass
    return total / CLK_TCK


def children_of(pid):
    out = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            if int(fields[1]) == pid:
                out.append(int(entry))
        except (OSError, IndexError, ValueError):
            pass
    return out


def wait_http(url, seconds=10, headers=None):
    deadline = time.time() + seconds
    while time.time() < deadline:
        try:
            with urllib.request.urlopen(urllib.request.Request(url, headers=headers or {}), timeout=2) as r:
                return r.read()
        except Exception:
            time.sleep(0.05)
    raise RuntimeError(f"{url} did not answer")


def parse_duration(text):
    m = re.match(r"([\d.]+)(us|ms|s|m)", text)
    value, unit = float(m.group(1)), m.group(2)
    return value * {"us": 1e-3, "ms": 1.0, "s": 1e3, "m": 6e4}[unit]


def pinned(cores):
    return lambda: os.sched_setaffinity(0, cores)


def run_wrk(url, connections, threads, seconds, server_pids, client_cores):
    threads = max(1, min(threads, connections))
    before = cpu_seconds(server_pids)
    start = time.time()
    proc = subprocess.Popen(["wrk", "-t", str(threads), "-c", str(connections), "-d", f"{seconds}s",
                             "--timeout", "2s", "--latency", url], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, preexec_fn=pinned(client_cores))
    _, status, usage = os.wait4(proc.pid, 0)
    out = proc.stdout.read()
    elapsed = time.time() - start
    server_cpu = (cpu_seconds(server_pids) - before) / elapsed
    client_cpu = (usage.ru_utime + usage.ru_stime) / elapsed
    if status != 0:
        raise RuntimeError("wrk failed:\n" + out)
    rps = float(re.search(r"Requests/sec:\s+([\d.]+)", out).group(1))
    lat = {}
    for pct in ("50", "90", "99"):
        m = re.search(rf"^\s+{pct}%\s+(\S+)", out, re.M)
        lat[pct] = parse_duration(m.group(1)) if m else float("nan")
    errors = re.search(r"Socket errors: (.*)", out)
    non2xx = re.search(r"Non-2xx or 3xx responses: (\d+)", out)
    timeouts = re.search(r"timeout (\d+)", errors.group(1)) if errors else None
    return {"rps": rps, "p50": lat["50"], "p90": lat["90"], "p99": lat["99"], "server_cores": server_cpu,
            "timeouts": int(timeouts.group(1)) if timeouts else 0,
            "client_cores": client_cpu, "client_threads": threads,
            "errors": (errors.group(1) if errors else "") + (f" non-2xx {non2xx.group(1)}" if non2xx else "")}


def verdict(r, connections, cores):
    # wrk's threads each run one event loop: near 100% each, the client is the limit.
    if r["client_cores"] >= 0.9 * r["client_threads"]:
        return "client"
    if r["server_cores"] >= 0.85 * min(connections, cores):
        return "server"
    return "latency"  # neither side's CPU is full: each connection waits on its previous answer


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cloud", required=True, help="the vellora-cloud program")
    parser.add_argument("--seconds", type=int, default=5, help="per case (default 5)")
    parser.add_argument("--connections", default="1,8,32,128,512")
    parser.add_argument("--threads", type=int, default=4, help="wrk threads (at most one per connection)")
    parser.add_argument("--server-cores", type=int, default=4, help="cores both servers are pinned to")
    parser.add_argument("--client-cores", type=int, default=4, help="other cores wrk is pinned to")
    parser.add_argument("--repeat", type=int, default=1,
                        help="runs of each case, the two servers in turn; medians are compared (a shared, "
                             "loaded machine swings one run by half)")
    args = parser.parse_args()
    allowed = sorted(os.sched_getaffinity(0))
    if len(allowed) < args.server_cores + args.client_cores:
        sys.exit(f"cloud storage bench: {len(allowed)} cores allowed, "
                 f"{args.server_cores} + {args.client_cores} asked")
    server_cores = set(allowed[:args.server_cores])
    client_cores = set(allowed[args.server_cores:args.server_cores + args.client_cores])
    for tool in ("wrk", "nginx"):
        if not shutil.which(tool, path=os.environ.get("PATH", "") + ":/usr/sbin"):
            sys.exit(f"cloud storage bench: {tool} is not installed (scripts/install-deps)")
    nginx = shutil.which("nginx", path="/usr/sbin:/usr/bin:" + os.environ.get("PATH", ""))
    cores = args.server_cores
    work = tempfile.mkdtemp(prefix="vellora-storage-wrk-")
    os.chmod(work, 0o711)
    procs = []

    def cleanup(*_):
        for p in procs:
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(3)
                except subprocess.TimeoutExpired:
                    p.kill()
        shutil.rmtree(work, ignore_errors=True)

    signal.signal(signal.SIGTERM, lambda *_: (cleanup(), sys.exit(1)))
    try:
        seed_bucket = os.path.join(work, "seed", "storage", BUCKET, "bench")
        static = os.path.join(work, "static", "bench")
        os.makedirs(seed_bucket)
        os.makedirs(static)
        for d in (os.path.join(work, "static"), static):
            os.chmod(d, 0o755)
        for label, size in SIZES:
            data = secrets.token_bytes(size)
            for folder in (seed_bucket, static):
                with open(os.path.join(folder, label + ".bin"), "wb") as f:
                    f.write(data)
                os.chmod(os.path.join(folder, label + ".bin"), 0o644)

        cloud = subprocess.Popen([args.cloud, "--data", os.path.join(work, "data"), "--seed",
                                  os.path.join(work, "seed"), "--quiet"], stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, text=True, preexec_fn=pinned(server_cores))
        procs.append(cloud)
        line = cloud.stdout.readline()
        base = re.search(r"serving (http://\S+)", line).group(1)
        with open(os.path.join(work, "data", "secrets", "admin-key")) as f:
            admin = f.read().strip()

        prefix = os.path.join(work, "nginx")
        os.makedirs(prefix)
        port = 20000 + secrets.randbelow(20000)
        with open(os.path.join(prefix, "nginx.conf"), "w") as f:
            f.write(f"""worker_processes {args.server_cores};
worker_rlimit_nofile 8192;
pid {prefix}/nginx.pid;
error_log {prefix}/error.log warn;
events {{ worker_connections 4096; }}
http {{
    access_log off;
    sendfile on;
    tcp_nopush on;
    default_type application/octet-stream;
    client_body_temp_path {prefix}/body;
    proxy_temp_path {prefix}/proxy;
    fastcgi_temp_path {prefix}/fastcgi;
    uwsgi_temp_path {prefix}/uwsgi;
    scgi_temp_path {prefix}/scgi;
    server {{
        listen 127.0.0.1:{port};
        root {work}/static;
        location / {{ }}
    }}
}}
""")
        ngx = subprocess.Popen([nginx, "-p", prefix, "-c", os.path.join(prefix, "nginx.conf"), "-e",
                                os.path.join(prefix, "error.log"), "-g", "daemon off;"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               preexec_fn=pinned(server_cores))
        procs.append(ngx)

        urls = {}
        for label, size in SIZES:
            meta = json.loads(wait_http(f"{base}/v0/b/{BUCKET}/o/bench%2F{label}.bin",
                                        headers={"X-Emulator-Admin-Key": admin}))
            token = meta["downloadTokens"].split(",")[0]
            urls[("emulator", label)] = f"{base}/v0/b/{BUCKET}/o/bench%2F{label}.bin?alt=media&token={token}"
            urls[("nginx", label)] = f"http://127.0.0.1:{port}/bench/{label}.bin"
            for server in ("emulator", "nginx"):
                body = wait_http(urls[(server, label)])
                with open(os.path.join(static, label + ".bin"), "rb") as f:
                    if body != f.read():
                        raise RuntimeError(f"{server} did not answer the seeded bytes of {label}")
        nginx_pids = [ngx.pid] + children_of(ngx.pid)
        pids = {"emulator": [cloud.pid], "nginx": nginx_pids}

        conns = [int(c) for c in args.connections.split(",")]
        print(f"machine: {os.cpu_count()} cores, load average "
              f"{' '.join(open('/proc/loadavg').read().split()[:3])}; servers on cores "
              f"{sorted(server_cores)}, wrk ({args.threads} threads at most) on {sorted(client_cores)}, "
              f"{args.seconds} s per case", flush=True)
        header = (f"{'case':<22}{'server':<10}{'req/s':>10}{'p50 ms':>9}{'p90 ms':>9}{'p99 ms':>9}"
                  f"{'srv cores':>11}{'wrk cores':>11}  saturated")
        print(header)
        results = {}
        def median(values):
            values = sorted(values)
            return values[len(values) // 2]

        for label, _ in SIZES:
            for c in conns:
                runs = {"nginx": [], "emulator": []}
                for _ in range(max(1, args.repeat)):
                    for server in ("nginx", "emulator"):
                        r = run_wrk(urls[(server, label)], c, args.threads, args.seconds, pids[server],
                                    client_cores)
                        runs[server].append(r)
                        print(f"{label + ' x' + str(c):<22}{server:<10}{r['rps']:>10.0f}{r['p50']:>9.3f}"
                              f"{r['p90']:>9.3f}{r['p99']:>9.3f}{r['server_cores']:>11.2f}"
                              f"{r['client_cores']:>11.2f}  {verdict(r, c, cores)}"
                              f"{'  errors: ' + r['errors'] if r['errors'] else ''}", flush=True)
                for server, rs in runs.items():
                    results[(label, c, server)] = {"rps": median([r["rps"] for r in rs]),
                                                   "p99": median([r["p99"] for r in rs]),
                                                   "timeouts": sum(r["timeouts"] for r in rs)}
        print("\nemulator against nginx (targets at every row: >= 0.9x req/s, p99 within 2x, no time-out)"
              + (f"; medians of {args.repeat} runs each" if args.repeat > 1 else ""))
        for label, _ in SIZES:
            for c in conns:
                e, n = results[(label, c, "emulator")], results[(label, c, "nginx")]
                ratio = e["rps"] / n["rps"]
                p99 = e["p99"] / n["p99"] if n["p99"] > 0 else float("inf")
                met = ratio >= 0.9 and p99 <= 2 and e["timeouts"] == 0
                print(f"  {label:<5} x{c:<4} req/s {ratio:5.2f}   p99 {p99:6.2f}x   time-outs {e['timeouts']:<5}"
                      f"{'met' if met else 'NOT met'}")
    finally:
        cleanup()


if __name__ == "__main__":
    main()
