// SPDX-License-Identifier: MIT
// The little of WASI that the module's C library asks for, in memory: the
// standard streams, a folder "/" of files that the page puts there (a
// gauge-block set to read), the clock and the environment. Every other
// call answers ENOSYS.
"use strict";

const WASI_ESUCCESS = 0, WASI_EBADF = 8, WASI_EINVAL = 28, WASI_ENOENT = 44, WASI_ENOSYS = 52;
const WASI_FILETYPE_CHARACTER_DEVICE = 2, WASI_FILETYPE_DIRECTORY = 3, WASI_FILETYPE_REGULAR = 4;
const WASI_O_CREAT = 1, WASI_O_TRUNC = 8;
const ROOT_FD = 3;

class ExitStatus extends Error {
  constructor(code) {
    super(`exit ${code}`);
    this.code = code;
  }
}

class MemoryWasi {
  constructor(environment) {
    this.files = new Map(); // path without the leading "/" -> Uint8Array
    this.open = new Map(); // fd -> {path, data, position}
    this.nextFd = ROOT_FD + 1;
    this.environment = environment.map((entry) => new TextEncoder().encode(entry + "\0"));
    this.console = {1: "", 2: ""};
    this.memory = null;
  }

  setFile(path, text) {
    this.files.set(path.replace(/^\/+/, ""), new TextEncoder().encode(text));
  }

  view() {
    return new DataView(this.memory.buffer);
  }

  bytes(pointer, length) {
    return new Uint8Array(this.memory.buffer, pointer, length);
  }

  // The imports for WebAssembly.instantiate, every one the module names.
  imports(module) {
    const calls = this.calls();
    const wasi = {};
    for (const entry of WebAssembly.Module.imports(module))
      if (entry.kind === "function")
        wasi[entry.name] = calls[entry.name] || (() => WASI_ENOSYS);
    return {wasi_snapshot_preview1: wasi};
  }

  calls() {
    const self = this;
    const sizes = (list, countAt, sizeAt) => {
      const v = self.view();
      v.setUint32(countAt, list.length, true);
      v.setUint32(sizeAt, list.reduce((n, e) => n + e.length, 0), true);
      return WASI_ESUCCESS;
    };
    const fill = (list, pointersAt, bufferAt) => {
      const v = self.view();
      list.forEach((entry, i) => {
        v.setUint32(pointersAt + 4 * i, bufferAt, true);
        self.bytes(bufferAt, entry.length).set(entry);
        bufferAt += entry.length;
      });
      return WASI_ESUCCESS;
    };
    return {
      args_sizes_get: (countAt, sizeAt) => sizes([], countAt, sizeAt),
      args_get: () => WASI_ESUCCESS,
      environ_sizes_get: (countAt, sizeAt) => sizes(self.environment, countAt, sizeAt),
      environ_get: (pointersAt, bufferAt) => fill(self.environment, pointersAt, bufferAt),
      clock_time_get: (id, precision, timeAt) => {
        self.view().setBigUint64(timeAt, BigInt(Math.round(Date.now() * 1e6)), true);
        return WASI_ESUCCESS;
      },
      random_get: (at, length) => {
        crypto.getRandomValues(self.bytes(at, length));
        return WASI_ESUCCESS;
      },
      proc_exit: (code) => {
        throw new ExitStatus(code);
      },
      fd_prestat_get: (fd, at) => {
        if (fd !== ROOT_FD) return WASI_EBADF;
        self.view().setUint32(at, 0, true); // a folder
        self.view().setUint32(at + 4, 1, true); // its name's length: "/"
        return WASI_ESUCCESS;
      },
      fd_prestat_dir_name: (fd, at, length) => {
        if (fd !== ROOT_FD || length < 1) return WASI_EBADF;
        self.bytes(at, 1)[0] = 0x2f;
        return WASI_ESUCCESS;
      },
      fd_fdstat_get: (fd, at) => {
        const type = fd <= 2 ? WASI_FILETYPE_CHARACTER_DEVICE
                   : fd === ROOT_FD ? WASI_FILETYPE_DIRECTORY
                   : self.open.has(fd) ? WASI_FILETYPE_REGULAR : -1;
        if (type < 0) return WASI_EBADF;
        const v = self.view();
        v.setUint8(at, type);
        v.setUint16(at + 2, 0, true);
        v.setBigUint64(at + 8, 0xffffffffffffffffn, true); // every right
        v.setBigUint64(at + 16, 0xffffffffffffffffn, true);
        return WASI_ESUCCESS;
      },
      fd_fdstat_set_flags: () => WASI_ESUCCESS,
      fd_filestat_get: (fd, at) => {
        const file = self.open.get(fd);
        if (!file) return WASI_EBADF;
        const v = self.view();
        for (let i = 0; i < 64; i += 8) v.setBigUint64(at + i, 0n, true);
        v.setUint8(at + 16, WASI_FILETYPE_REGULAR);
        v.setBigUint64(at + 32, BigInt(file.data.length), true);
        return WASI_ESUCCESS;
      },
      path_open: (dirFd, lookup, pathAt, pathLength, openFlags, rightsBase, rightsInherit,
                  fdFlags, fdAt) => {
        if (dirFd !== ROOT_FD) return WASI_EBADF;
        const path = new TextDecoder().decode(self.bytes(pathAt, pathLength).slice());
        let data = self.files.get(path);
        if (data === undefined) {
          if (!(openFlags & WASI_O_CREAT)) return WASI_ENOENT;
          data = new Uint8Array(0);
        }
        if (openFlags & WASI_O_TRUNC) data = new Uint8Array(0);
        self.files.set(path, data);
        const fd = self.nextFd++;
        self.open.set(fd, {path, data, position: 0});
        self.view().setUint32(fdAt, fd, true);
        return WASI_ESUCCESS;
      },
      fd_close: (fd) => {
        const file = self.open.get(fd);
        if (!file) return fd <= 2 ? WASI_ESUCCESS : WASI_EBADF;
        self.files.set(file.path, file.data);
        self.open.delete(fd);
        return WASI_ESUCCESS;
      },
      fd_seek: (fd, offset, whence, at) => {
        const file = self.open.get(fd);
        if (!file) return fd <= 2 ? WASI_EINVAL : WASI_EBADF;
        const base = [0, file.position, file.data.length][whence];
        const position = base + Number(offset);
        if (base === undefined || position < 0) return WASI_EINVAL;
        file.position = position;
        self.view().setBigUint64(at, BigInt(position), true);
        return WASI_ESUCCESS;
      },
      fd_read: (fd, vectorsAt, count, readAt) => {
        const file = self.open.get(fd);
        if (!file) return fd === 0 ? (self.view().setUint32(readAt, 0, true), 0) : WASI_EBADF;
        let read = 0;
        const v = self.view();
        for (let i = 0; i < count; ++i) {
          const at = v.getUint32(vectorsAt + 8 * i, true);
          const length = v.getUint32(vectorsAt + 8 * i + 4, true);
          const piece = file.data.subarray(file.position, file.position + length);
          self.bytes(at, piece.length).set(piece);
          file.position += piece.length;
          read += piece.length;
          if (piece.length < length) break;
        }
        v.setUint32(readAt, read, true);
        return WASI_ESUCCESS;
      },
      fd_write: (fd, vectorsAt, count, writtenAt) => {
        const v = self.view();
        const pieces = [];
        for (let i = 0; i < count; ++i) {
          const at = v.getUint32(vectorsAt + 8 * i, true);
          const length = v.getUint32(vectorsAt + 8 * i + 4, true);
          pieces.push(self.bytes(at, length).slice());
        }
        const total = pieces.reduce((n, p) => n + p.length, 0);
        const file = self.open.get(fd);
        if (file) {
          const end = file.position + total;
          if (end > file.data.length) {
            const grown = new Uint8Array(end);
            grown.set(file.data);
            file.data = grown;
          }
          for (const p of pieces) {
            file.data.set(p, file.position);
            file.position += p.length;
          }
        } else if (fd === 1 || fd === 2) {
          for (const p of pieces) self.console[fd] += new TextDecoder().decode(p);
        } else {
          return WASI_EBADF;
        }
        v.setUint32(writtenAt, total, true);
        return WASI_ESUCCESS;
      },
    };
  }
}

// The module from its base64 text, instantiated and started:
//   run(args, files) runs one command line (the program's name is added),
//     with files put in the module's folder "/" first, and gives back
//     {status, message, json, table, listing, svg};
//   describe() gives the tools and options as the module lists them.
async function loadProtractor(base64) {
  const binary = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  const module = await WebAssembly.compile(binary);
  const wasi = new MemoryWasi(["LANG=C.UTF-8"]);
  const instance = await WebAssembly.instantiate(module, wasi.imports(module));
  const exports = instance.exports;
  wasi.memory = exports.memory;
  exports._initialize();
  const session = exports.protractor_open();
  const encoder = new TextEncoder(), decoder = new TextDecoder();
  const bytes = (at, length) => new Uint8Array(exports.memory.buffer, at, length);

  const run = (args, files = {}) => {
    for (const [path, text] of Object.entries(files)) wasi.setFile(path, text);
    const all = ["protractor", ...args].map((a) => encoder.encode(a + "\0"));
    const textSize = all.reduce((n, a) => n + a.length, 0);
    const block = exports.protractor_alloc(4 * (all.length + 1) + textSize);
    const v = new DataView(exports.memory.buffer);
    let at = block + 4 * (all.length + 1);
    all.forEach((a, i) => {
      v.setUint32(block + 4 * i, at, true);
      bytes(at, a.length).set(a);
      at += a.length;
    });
    v.setUint32(block + 4 * all.length, 0, true);
    const result = exports.protractor_run(session, all.length, block);
    // PageRun: the status, then each text as its address and its size.
    const words = new Uint32Array(exports.memory.buffer, result, 11);
    const text = (i) => (words[i] ? decoder.decode(bytes(words[i], words[i + 1])) : "");
    const answer = {status: words[0], message: text(1), json: text(3), table: text(5),
                    listing: text(7), svg: text(9)};
    exports.protractor_free_run(result);
    exports.protractor_free(block);
    return answer;
  };
  const describe = () => {
    const at = exports.protractor_describe();
    const memory = new Uint8Array(exports.memory.buffer);
    const text = decoder.decode(memory.subarray(at, memory.indexOf(0, at)));
    exports.protractor_free(at);
    return JSON.parse(text);
  };
  return {run, describe};
}
