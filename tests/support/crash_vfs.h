#pragma once
// Dies in the middle of saving, as a process killed by the system would: an SQLite VFS that
// forwards to the default one and calls _exit() before its Nth write or sync. Installed in a
// forked child only; the parent then reopens the save and checks what survived.
//
//   crash_vfs::install();     // once, in the child, before the save is opened
//   crash_vfs::arm(n);        // the n-th write or sync from now on never happens
//   ... the player action ...
//   _exit(crash_vfs::kFinished);   // n was larger than the number of steps the action took
#include <sqlite3.h>
#include <unistd.h>

namespace ht::test::crash_vfs {

constexpr int kCrashed = 77;
constexpr int kFinished = 78;

inline sqlite3_vfs* real = nullptr;
inline long countdown = -1; // steps left before dying; negative: disarmed

inline void arm(long steps) {
    countdown = steps;
}

inline void step() {
    if (countdown < 0) return;
    if (countdown-- == 0) ::_exit(kCrashed);
}

struct File {
    sqlite3_file base;
    sqlite3_file* inner() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
inline sqlite3_file* in(sqlite3_file* f) {
    return reinterpret_cast<File*>(f)->inner();
}

inline int xClose(sqlite3_file* f) {
    return in(f)->pMethods->xClose(in(f));
}
inline int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    return in(f)->pMethods->xRead(in(f), b, n, o);
}
inline int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    step();
    return in(f)->pMethods->xWrite(in(f), b, n, o);
}
inline int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return in(f)->pMethods->xTruncate(in(f), size);
}
inline int xSync(sqlite3_file* f, int flags) {
    step();
    return in(f)->pMethods->xSync(in(f), flags);
}
inline int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return in(f)->pMethods->xFileSize(in(f), size);
}
inline int xLock(sqlite3_file* f, int l) {
    return in(f)->pMethods->xLock(in(f), l);
}
inline int xUnlock(sqlite3_file* f, int l) {
    return in(f)->pMethods->xUnlock(in(f), l);
}
inline int xCheckReservedLock(sqlite3_file* f, int* out) {
    return in(f)->pMethods->xCheckReservedLock(in(f), out);
}
inline int xFileControl(sqlite3_file* f, int op, void* arg) {
    return in(f)->pMethods->xFileControl(in(f), op, arg);
}
inline int xSectorSize(sqlite3_file* f) {
    return in(f)->pMethods->xSectorSize(in(f));
}
inline int xDeviceCharacteristics(sqlite3_file* f) {
    return in(f)->pMethods->xDeviceCharacteristics(in(f));
}
inline int xShmMap(sqlite3_file* f, int pg, int sz, int ext, void volatile** p) {
    return in(f)->pMethods->xShmMap(in(f), pg, sz, ext, p);
}
inline int xShmLock(sqlite3_file* f, int off, int n, int flags) {
    return in(f)->pMethods->xShmLock(in(f), off, n, flags);
}
inline void xShmBarrier(sqlite3_file* f) {
    in(f)->pMethods->xShmBarrier(in(f));
}
inline int xShmUnmap(sqlite3_file* f, int del) {
    return in(f)->pMethods->xShmUnmap(in(f), del);
}
inline int xFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
    return in(f)->pMethods->xFetch(in(f), o, n, p);
}
inline int xUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p) {
    return in(f)->pMethods->xUnfetch(in(f), o, p);
}

inline const sqlite3_io_methods kMethods = {
    3,
    xClose,
    xRead,
    xWrite,
    xTruncate,
    xSync,
    xFileSize,
    xLock,
    xUnlock,
    xCheckReservedLock,
    xFileControl,
    xSectorSize,
    xDeviceCharacteristics,
    xShmMap,
    xShmLock,
    xShmBarrier,
    xShmUnmap,
    xFetch,
    xUnfetch,
};

inline int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = reinterpret_cast<File*>(f);
    file->inner()->pMethods = nullptr;
    const int rc = real->xOpen(real, name, file->inner(), flags, outFlags);
    file->base.pMethods = file->inner()->pMethods ? &kMethods : nullptr;
    return rc;
}
inline int xDelete(sqlite3_vfs*, const char* name, int dirSync) {
    return real->xDelete(real, name, dirSync);
}
inline int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return real->xAccess(real, name, flags, out);
}
inline int xFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return real->xFullPathname(real, name, n, out);
}
inline void* xDlOpen(sqlite3_vfs*, const char* name) {
    return real->xDlOpen(real, name);
}
inline void xDlError(sqlite3_vfs*, int n, char* out) {
    real->xDlError(real, n, out);
}
inline void (*xDlSym(sqlite3_vfs*, void* h, const char* sym))(void) {
    return real->xDlSym(real, h, sym);
}
inline void xDlClose(sqlite3_vfs*, void* h) {
    real->xDlClose(real, h);
}
inline int xRandomness(sqlite3_vfs*, int n, char* out) {
    return real->xRandomness(real, n, out);
}
inline int xSleep(sqlite3_vfs*, int us) {
    return real->xSleep(real, us);
}
inline int xCurrentTime(sqlite3_vfs*, double* t) {
    return real->xCurrentTime(real, t);
}
inline int xGetLastError(sqlite3_vfs*, int n, char* out) {
    return real->xGetLastError(real, n, out);
}
inline int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* t) {
    return real->xCurrentTimeInt64(real, t);
}

inline sqlite3_vfs vfs{};

// Makes the crashing VFS the default for every connection opened afterwards in this process.
inline void install() {
    if (real) return;
    real = sqlite3_vfs_find(nullptr);
    vfs.iVersion = 2;
    vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
    vfs.mxPathname = real->mxPathname;
    vfs.zName = "ht-crash";
    vfs.xOpen = xOpen;
    vfs.xDelete = xDelete;
    vfs.xAccess = xAccess;
    vfs.xFullPathname = xFullPathname;
    vfs.xDlOpen = xDlOpen;
    vfs.xDlError = xDlError;
    vfs.xDlSym = xDlSym;
    vfs.xDlClose = xDlClose;
    vfs.xRandomness = xRandomness;
    vfs.xSleep = xSleep;
    vfs.xCurrentTime = xCurrentTime;
    vfs.xGetLastError = xGetLastError;
    vfs.xCurrentTimeInt64 = xCurrentTimeInt64;
    sqlite3_vfs_register(&vfs, 1);
}

} // namespace ht::test::crash_vfs
