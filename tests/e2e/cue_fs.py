#!/usr/bin/python3
"""A FUSE file system that fails on cue, for whole-program tests.

It passes every call through to a backing directory, except what the cue file asks it to
fail. The cue file holds lines "NAME COUNT"; whenever it changes, the counts start again from
what it says:
  interrupt_reads N   the next N reads at the start of a file fail with EINTR
  fail_fsyncs N       the next N fsyncs fail with EIO (what was written stays written)
Usage: cue_fs.py BACKING MOUNTPOINT CUEFILE
"""
import errno
import os
import sys

from fusepy import FUSE, FuseOSError, Operations


class CueFs(Operations):
    def __init__(self, backing, cue_file):
        self.backing = backing
        self.cue_file = cue_file
        self.cue_stamp = None
        self.counts = {}

    def _path(self, path):
        return os.path.join(self.backing, path.lstrip('/'))

    def _take(self, name):
        """True when the cue asks for one more failure of `name`."""
        try:
            st = os.stat(self.cue_file)
            stamp = (st.st_mtime_ns, st.st_size, st.st_ino)
        except FileNotFoundError:
            stamp = None
        if stamp != self.cue_stamp:
            self.cue_stamp = stamp
            self.counts = {}
            if stamp is not None:
                with open(self.cue_file) as cues:
                    for line in cues:
                        words = line.split()
                        if len(words) == 2:
                            self.counts[words[0]] = int(words[1])
        left = self.counts.get(name, 0)
        if left <= 0:
            return False
        self.counts[name] = left - 1
        return True

    def _call(self, function, *args):
        try:
            return function(*args)
        except OSError as e:
            raise FuseOSError(e.errno)

    def getattr(self, path, fh=None):
        st = self._call(os.lstat, self._path(path))
        keys = ('st_mode', 'st_nlink', 'st_uid', 'st_gid', 'st_size', 'st_atime', 'st_mtime',
                'st_ctime')
        return {key: getattr(st, key) for key in keys}

    def readdir(self, path, fh):
        return ['.', '..'] + self._call(os.listdir, self._path(path))

    def access(self, path, mode):
        if not os.access(self._path(path), mode):
            raise FuseOSError(errno.EACCES)

    def open(self, path, flags):
        return self._call(os.open, self._path(path), flags)

    def create(self, path, mode, fi=None):
        return self._call(os.open, self._path(path), os.O_WRONLY | os.O_CREAT, mode)

    def read(self, path, size, offset, fh):
        if offset == 0 and self._take('interrupt_reads'):
            raise FuseOSError(errno.EINTR)
        return self._call(os.pread, fh, size, offset)

    def write(self, path, data, offset, fh):
        return self._call(os.pwrite, fh, data, offset)

    def truncate(self, path, length, fh=None):
        self._call(os.truncate, self._path(path), length)

    def fsync(self, path, datasync, fh):
        if self._take('fail_fsyncs'):
            raise FuseOSError(errno.EIO)
        self._call(os.fsync, fh)

    def flush(self, path, fh):
        return 0

    def release(self, path, fh):
        self._call(os.close, fh)

    def chmod(self, path, mode):
        self._call(os.chmod, self._path(path), mode)

    def utimens(self, path, times=None):
        self._call(os.utime, self._path(path), times)


if __name__ == '__main__':
    backing, mountpoint, cue_file = sys.argv[1:4]
    # One thread: the cues are counted in the order the calls come. direct_io: every read of the
    # program reaches the file system, none is answered from the page cache.
    FUSE(CueFs(backing, cue_file), mountpoint, foreground=True, nothreads=True, direct_io=True)
