#!/usr/bin/python3
"""A stick that lies, for the tests: a FUSE file system passing everything through to a folder,
except that

  --capacity BYTES   only this many bytes of file data are really kept (files present at mount
                     time count); the rest of a write is accepted and reported as written but
                     reads back as zeros, as a fake-capacity stick does; deleting a file gives its
                     kept bytes back;
  --size BYTES       the size the file system claims (statfs), however little it keeps;
  --flip MARKER      a write whose data holds MARKER is stored with the byte after it flipped, as
                     worn flash returns wrong bytes;
  --fail-read MARKER a read of a file whose stored data begins with MARKER fails with EIO.

Usage: lying_stick.py [options] BACKING_FOLDER MOUNT_POINT (returns once mounted).
"""
import argparse
import errno
import os
import threading

from fusepy import FUSE, FuseOSError, Operations


class LyingStick(Operations):
    def __init__(self, root, capacity, size, flip, fail_read):
        self.root = os.path.realpath(root)
        self.capacity = capacity
        self.size = size
        self.flip = flip.encode() if flip else None
        self.fail_read = fail_read.encode() if fail_read else None
        self.lock = threading.Lock()
        self.kept = {}  # backing path -> bytes of its data really kept
        for folder, _, files in os.walk(self.root):
            for f in files:
                p = os.path.join(folder, f)
                self.kept[p] = os.path.getsize(p)

    def _full(self, path):
        return os.path.join(self.root, path.lstrip('/'))

    def _used(self):
        return sum(self.kept.values())

    def __call__(self, op, *args):
        try:
            return super().__call__(op, *args)
        except OSError as e:
            raise FuseOSError(e.errno or errno.EIO)

    def getattr(self, path, fh=None):
        st = os.lstat(self._full(path))
        return {k: getattr(st, k) for k in ('st_atime', 'st_ctime', 'st_gid', 'st_mode', 'st_mtime', 'st_nlink',
                                            'st_size', 'st_uid', 'st_ino')}

    def access(self, path, mode):
        if not os.access(self._full(path), mode):
            raise FuseOSError(errno.EACCES)

    def readdir(self, path, fh):
        return ['.', '..'] + os.listdir(self._full(path))

    def mkdir(self, path, mode):
        os.mkdir(self._full(path), mode)

    def rmdir(self, path):
        os.rmdir(self._full(path))

    def chmod(self, path, mode):
        os.chmod(self._full(path), mode)

    def chown(self, path, uid, gid):
        os.chown(self._full(path), uid, gid)

    def utimens(self, path, times=None):
        os.utime(self._full(path), times)

    def unlink(self, path):
        full = self._full(path)
        os.unlink(full)
        with self.lock:
            self.kept.pop(full, None)

    def rename(self, old, new):
        src, dst = self._full(old), self._full(new)
        os.rename(src, dst)
        with self.lock:
            self.kept.pop(dst, None)
            for p in [p for p in self.kept if p == src or p.startswith(src + '/')]:
                self.kept[dst + p[len(src):]] = self.kept.pop(p)

    def open(self, path, flags):
        return os.open(self._full(path), flags)

    def create(self, path, mode, fi=None):
        full = self._full(path)
        fd = os.open(full, os.O_WRONLY | os.O_CREAT | os.O_EXCL, mode)
        with self.lock:
            self.kept[full] = 0
        return fd

    def read(self, path, size, offset, fh):
        if self.fail_read:
            head = os.pread(fh, len(self.fail_read), 0)
            if head == self.fail_read:
                raise FuseOSError(errno.EIO)
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        full = self._full(path)
        with self.lock:
            if self.flip and self.flip in data:
                at = data.index(self.flip) + len(self.flip)
                if at < len(data):
                    data = data[:at] + bytes([data[at] ^ 0x5A]) + data[at + 1:]
            room = max(0, self.capacity - self._used()) if self.capacity is not None else len(data)
            keep = data[:room]
            if keep:
                os.pwrite(fh, keep, offset)
            end = offset + len(data)
            if len(keep) < len(data) and os.fstat(fh).st_size < end:
                os.ftruncate(fh, end)  # the lost part reads as zeros
            self.kept[full] = self.kept.get(full, 0) + len(keep)
        return len(data)

    def truncate(self, path, length, fh=None):
        with open(self._full(path), 'r+') as f:
            f.truncate(length)

    def flush(self, path, fh):
        return 0

    def fsync(self, path, datasync, fh):
        os.fsync(fh)
        return 0

    def release(self, path, fh):
        os.close(fh)
        return 0

    def statfs(self, path):
        bsize = 4096
        used = 0
        for folder, _, files in os.walk(self.root):
            for f in files:
                used += os.path.getsize(os.path.join(folder, f))
        free = max(0, self.size - used) // bsize
        return {'f_bsize': bsize, 'f_frsize': bsize, 'f_blocks': self.size // bsize, 'f_bfree': free,
                'f_bavail': free, 'f_files': 100000, 'f_ffree': 100000, 'f_favail': 100000, 'f_namemax': 255}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--capacity', type=int)
    parser.add_argument('--size', type=int, default=1 << 30)
    parser.add_argument('--flip')
    parser.add_argument('--fail-read')
    parser.add_argument('backing')
    parser.add_argument('mountpoint')
    a = parser.parse_args()
    FUSE(LyingStick(a.backing, a.capacity, a.size, a.flip, a.fail_read), a.mountpoint, foreground=False,
         nothreads=True)


if __name__ == '__main__':
    main()
