#!/usr/bin/env bash
# A newcomer's fresh machine: a brand-new minimal Debian 12 root (mmdebstrap, variant apt, with this
# machine's apt sources and settings as they are), holding only git and ca-certificates. The
# project's committed HEAD is cloned into it (/srv/topkule) and the command runs there as root, so
# whatever the project's own scripts do not install is missing. The root is removed afterwards.
#
#   tools/fresh_machine.sh [--keep] [--out DIR] [-- COMMAND]
#
#   COMMAND  default: ./run.sh --headless --frames 60 && ./test.sh && tests/deb_install_test.sh /srv/out
#   --out    copies the root's /srv/out (the installed package's screenshots and logs) to DIR
#   --keep   leaves the root in place and prints where it is
#
# Needs root (mmdebstrap, chroot, mount) and installs mmdebstrap on this machine where it is missing.
# Inside, the command sees as many cores as it is given: `taskset -c 0,1 tools/fresh_machine.sh` is
# a two-core machine. Each step prints its time; the exit status is the command's.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
keep=0 out=""
while [ $# -gt 0 ]; do
  case "$1" in
    --keep) keep=1; shift ;;
    --out) [ $# -ge 2 ] || { echo "fresh_machine: --out takes a folder" >&2; exit 2; }; out="$2"; shift 2 ;;
    --) shift; break ;;
    *) echo "fresh_machine: unknown argument '$1' (usage: tools/fresh_machine.sh [--keep] [--out DIR] [-- COMMAND])" >&2
       exit 2 ;;
  esac
done
cmd="${*:-./run.sh --headless --frames 60 && ./test.sh && tests/deb_install_test.sh /srv/out}"
[ "$(id -u)" = 0 ] || { echo "fresh_machine: needs root (mmdebstrap, chroot and mount)" >&2; exit 2; }
if ! command -v mmdebstrap >/dev/null; then
  echo "fresh_machine: installing mmdebstrap on this machine"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mmdebstrap >/dev/null
fi
commit="$(git -C "$ROOT" rev-parse HEAD)"
if [ -n "$(git -C "$ROOT" status --porcelain --untracked-files=no)" ]; then
  echo "fresh_machine: the working tree has uncommitted changes; the fresh machine gets the commit $commit without them"
fi

work="$(mktemp -d /var/tmp/topkule-fresh.XXXXXX)"
root="$work/root"
cleanup() {
  # Whatever the command left running in the root (an X server, a browser) ends first.
  local p pids=()
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && pids+=("${p#/proc/}")
  done
  [ ${#pids[@]} -gt 0 ] && kill -KILL "${pids[@]}" 2>/dev/null || true
  local m
  for m in dev/shm dev/pts dev sys proc; do
    if mountpoint -q "$root/$m" 2>/dev/null; then umount "$root/$m" 2>/dev/null || umount -l "$root/$m"; fi
  done
  if [ $keep = 1 ]; then echo "fresh_machine: kept the root at $root"; else rm -rf --one-file-system "$work"; fi
}
trap cleanup EXIT

t0=$SECONDS
sources=/etc/apt/sources.list.d/debian.sources
[ -f "$sources" ] || sources=/etc/apt/sources.list
# This machine's apt settings (its proxy or mirror, for one) are the new root's as they are.
mmdebstrap --quiet --variant=apt --mode=root --include=git,ca-certificates \
  --setup-hook='mkdir -p "$1/etc/apt/apt.conf.d" && cp /etc/apt/apt.conf.d/* "$1/etc/apt/apt.conf.d/" 2>/dev/null || true' \
  bookworm "$root" "$sources" >"$work/mmdebstrap.log" 2>&1 || { cat "$work/mmdebstrap.log" >&2; exit 1; }
printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
# The mark that tells the package's install check it may install here.
echo "made by tools/fresh_machine.sh for $commit" >"$root/etc/topkule-fresh-machine"
mount -t proc proc "$root/proc"
mount --bind /sys "$root/sys"
mount --bind /dev "$root/dev"
mount -t devpts devpts "$root/dev/pts" -o newinstance,ptmxmode=0666
mount -t tmpfs tmpfs "$root/dev/shm"
git clone -q --no-checkout "$ROOT" "$root/srv/topkule"
git -C "$root/srv/topkule" checkout -q --detach "$commit"
mkdir -p "$root/srv/out"
echo "fresh_machine: root of $(chroot "$root" dpkg-query -W -f='.\n' | wc -l) packages ready in $((SECONDS - t0)) s" \
     "($(nproc) cores); running $commit: $cmd"

t1=$SECONDS rc=0
pass=()
[ -n "${FUZZ_SECONDS:-}" ] && pass+=("FUZZ_SECONDS=$FUZZ_SECONDS")
chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  LANG=C.UTF-8 TERM=dumb CI=true "${pass[@]}" bash -c "cd /srv/topkule && $cmd" </dev/null || rc=$?
echo "fresh_machine: the command exited $rc after $((SECONDS - t1)) s ($((SECONDS - t0)) s in all)"
if [ -n "$out" ]; then
  mkdir -p "$out"
  cp -r "$root/srv/out/." "$out/"
  echo "fresh_machine: copied the root's /srv/out to $out"
fi
exit $rc
