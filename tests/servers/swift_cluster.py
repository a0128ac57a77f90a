#!/usr/bin/python3
# A one-node Swift cluster on 127.0.0.1 for tests: memcached, account, container and object
# servers and a proxy with its temporary auth (v1) and the S3 middleware, all from a private
# configuration in DIR (rings, swift.conf, storage). The storage folder must take user xattrs.
# Usage: swift_cluster.py DIR PROXY_PORT (0: a free port)
# The account is "test", its user "tester"; the password comes from SWIFT_TEST_PASS, never the
# command line. S3 clients sign in with the access key "test:tester" and that password as secret.
# Prints "Swift listening on 127.0.0.1:PORT (started in N.NN s)" once the proxy hands out tokens,
# then runs until it is killed; its servers die with it.
import ctypes
import os
import pwd
import random
import signal
import socket
import subprocess
import sys
import time
import urllib.request

from swift.common.ring import RingBuilder

started = time.monotonic()
folder, proxy_port = os.path.abspath(sys.argv[1]), int(sys.argv[2])
password = os.environ["SWIFT_TEST_PASS"]
user = pwd.getpwuid(os.geteuid()).pw_name
os.makedirs(folder + "/srv/d1", exist_ok=True)
try:
    os.setxattr(folder + "/srv/d1", "user.swift.probe", b"1")
except OSError as e:
    sys.exit(f"swift_cluster: {folder} takes no user xattrs, which the object server needs: {e}")


def free_port():
    # Below the range the kernel hands out for outgoing connections, so that no client's socket
    # takes the port between its choice here and the server's bind.
    low = int(open("/proc/sys/net/ipv4/ip_local_port_range").read().split()[0])
    while True:
        port = random.randrange(20000, max(20001, low))
        with socket.socket() as s:
            try:
                s.bind(("127.0.0.1", port))
                return port
            except OSError:
                continue


with open(folder + "/swift.conf", "w") as f:
    f.write("[swift-hash]\nswift_hash_path_suffix = tandemix-tests\nswift_hash_path_prefix = loopback\n"
            "[storage-policy:0]\nname = Policy-0\ndefault = yes\n")

common = f"""[DEFAULT]
bind_ip = 127.0.0.1
workers = 0
user = {user}
swift_dir = {folder}
devices = {folder}/srv
mount_check = false
log_name = %s
"""


def configure(proxy_port):
    """Rings and server configurations for newly chosen ports; answers every server's port."""
    ports = {"account": free_port(), "container": free_port(), "object": free_port()}
    memcached_port = free_port()
    # The same rings swift-ring-builder writes (create 6 1 1, add, rebalance), built in this
    # process: three builder runs per ring would triple the start time.
    for kind, port in ports.items():
        builder = RingBuilder(6, 1, 1)
        builder.add_dev({"region": 1, "zone": 1, "ip": "127.0.0.1", "port": port, "device": "d1", "weight": 100})
        builder.rebalance()
        builder.get_ring().save(f"{folder}/{kind}.ring.gz")
        with open(f"{folder}/{kind}-server.conf", "w") as f:
            f.write(common % kind + f"bind_port = {port}\n[pipeline:main]\npipeline = {kind}-server\n"
                    f"[app:{kind}-server]\nuse = egg:swift#{kind}\n"
                    f"[{kind}-replicator]\n[{kind}-auditor]\n[{kind}-updater]\n")
    with open(folder + "/proxy-server.conf", "w") as f:
        f.write(common % "proxy" + PROXY % (proxy_port, password, memcached_port))
    return [memcached_port, *ports.values()]


PROXY = """bind_port = %d
[pipeline:main]
pipeline = catch_errors gatekeeper healthcheck proxy-logging cache listing_formats s3api tempauth copy slo dlo proxy-logging proxy-server
[app:proxy-server]
use = egg:swift#proxy
account_autocreate = true
# The only node of each ring is never put aside after errors (a slow start would otherwise
# leave the cluster answering 503 for a minute).
error_suppression_limit = 1000000
[filter:tempauth]
use = egg:swift#tempauth
user_test_tester = %s .admin
[filter:s3api]
use = egg:swift#s3api
location = us-east-1
[filter:cache]
use = egg:swift#memcache
memcache_servers = 127.0.0.1:%d
[filter:catch_errors]
use = egg:swift#catch_errors
[filter:gatekeeper]
use = egg:swift#gatekeeper
[filter:healthcheck]
use = egg:swift#healthcheck
[filter:proxy-logging]
use = egg:swift#proxy_logging
[filter:listing_formats]
use = egg:swift#listing_formats
[filter:copy]
use = egg:swift#copy
[filter:slo]
use = egg:swift#slo
[filter:dlo]
use = egg:swift#dlo
"""

libc = ctypes.CDLL("libc.so.6", use_errno=True)
children = []


def die_with_parent():
    libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG: no server outlives the cluster


def start(proxy_port):
    """Starts the servers; answers the ports of those behind the proxy."""
    memcached_port, *storage_ports = configure(proxy_port)
    children.append(subprocess.Popen(["/usr/bin/memcached", "-l", "127.0.0.1", "-p", str(memcached_port), "-U", "0",
                                      "-u", user, "-m", "16"], preexec_fn=die_with_parent))
    for kind in ["account", "container", "object", "proxy"]:
        children.append(subprocess.Popen([f"/usr/bin/swift-{kind}-server", f"{folder}/{kind}-server.conf", "-v"],
                                         preexec_fn=die_with_parent))
    return [memcached_port, *storage_ports]


def accepts(port):
    with socket.socket() as s:
        return s.connect_ex(("127.0.0.1", port)) == 0


def kill_all():
    for child in children:
        child.kill()
        child.wait()
    children.clear()


def ended_child():
    return next((child for child in children if child.poll() is not None), None)


def stop(*_):
    kill_all()
    sys.exit(0)


def answers(proxy_port):
    """Whether the proxy hands out a token and the account answers through it."""
    try:
        auth = urllib.request.Request(f"http://127.0.0.1:{proxy_port}/auth/v1.0",
                                      headers={"X-Auth-User": "test:tester", "X-Auth-Key": password})
        with urllib.request.urlopen(auth, timeout=2) as answer:
            token, url = answer.headers["X-Auth-Token"], answer.headers["X-Storage-Url"]
        with urllib.request.urlopen(urllib.request.Request(url, headers={"X-Auth-Token": token}), timeout=2):
            return True
    except OSError:
        return False


def ready(proxy_port, behind):
    """True once the cluster answers; False when a server ended or it did not answer within 30 s
    (another process took a port in the meantime). The proxy is asked only once the servers
    behind it listen."""
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        ended = ended_child()
        if ended:
            print(f"swift_cluster: {ended.args[0]} ended with {ended.returncode}", flush=True)
            return False
        if all(accepts(port) for port in behind) and answers(proxy_port):
            return True
        time.sleep(0.05)
    print("swift_cluster: the cluster did not answer within 30 s", flush=True)
    return False


signal.signal(signal.SIGTERM, stop)
for attempt in range(3):
    port = proxy_port or free_port()
    if ready(port, start(port)):
        break
    kill_all()
else:
    print("swift_cluster: no start in three attempts", flush=True)
    sys.exit(1)

print(f"Swift listening on 127.0.0.1:{port} (started in {time.monotonic() - started:.2f} s)", flush=True)
while not ended_child():
    time.sleep(0.5)
print(f"swift_cluster: {ended_child().args[0]} ended with {ended_child().returncode}", flush=True)
stop()
