// The player's save in the browser: one SQLite file that the game keeps in memory at
// /save/save.db and this file keeps in IndexedDB, page by page.
//
// One tab owns the save. The tab that holds the Web Lock "hangtime-save" (or, without Web
// Locks, the last tab that took it) is the owner; every write names its owner inside the same
// IndexedDB transaction, so a tab that lost the save can never write over the new owner's
// progress, however late its last write comes. Another tab shows "Hangtime is open in another
// tab" with a button to play there instead.
//
// After each of the game's commits the file is folded whole (the game checkpoints its log) and
// only the 4 KB pages that differ from what storage holds are written, with the file's size,
// in one transaction: storage always holds one whole database.
'use strict';
(function () {
  var kDb = 'hangtime', kPage = 4096, kLock = 'hangtime-save';
  var tabId = Date.now().toString(36) + '-' + Math.random().toString(36).slice(2);
  var db = null;          // the open IndexedDB database
  var stored = null;      // the bytes storage holds (as this tab last read or wrote them)
  var owner = false;      // this tab owns the save
  var lost = false;       // another tab took the save from this one
  var writing = false, writeAgain = false;
  var listeners = { lost: [] };
  var channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel('hangtime-save') : null;

  function openDb() {
    return new Promise(function (resolve, reject) {
      var req;
      try { req = indexedDB.open(kDb, 1); } catch (e) { reject(e); return; }
      req.onupgradeneeded = function () {
        var d = req.result;
        d.createObjectStore('meta');
        d.createObjectStore('pages');
        d.createObjectStore('damaged');
      };
      req.onsuccess = function () { resolve(req.result); };
      req.onerror = function () { reject(req.error || new Error('IndexedDB refused')); };
      req.onblocked = function () { reject(new Error('IndexedDB is blocked')); };
    });
  }

  // The save an older version of the page kept (Emscripten's IDBFS in the database "/save"):
  // the file and its write-ahead log, or null. Left in place.
  function readOldSave() {
    return new Promise(function (resolve) {
      var req;
      try { req = indexedDB.open('/save'); } catch (e) { resolve(null); return; }
      req.onupgradeneeded = function () { req.transaction.abort(); }; // there was none
      req.onerror = function () { resolve(null); };
      req.onsuccess = function () {
        var d = req.result, out = {};
        try {
          var tx = d.transaction('FILE_DATA', 'readonly'), st = tx.objectStore('FILE_DATA');
          ['/save/save.db', '/save/save.db-wal'].forEach(function (k) {
            st.get(k).onsuccess = function (e) {
              var v = e.target.result;
              if (v && v.contents) out[k] = new Uint8Array(v.contents);
            };
          });
          tx.oncomplete = function () { d.close(); resolve(out['/save/save.db'] ? out : null); };
          tx.onerror = tx.onabort = function () { d.close(); resolve(null); };
        } catch (e) { d.close(); resolve(null); }
      };
    });
  }

  // Makes this tab the owner in storage and reads the save in the same transaction.
  function claimAndRead() {
    return new Promise(function (resolve, reject) {
      var tx = db.transaction(['meta', 'pages'], 'readwrite');
      var meta = tx.objectStore('meta'), pages = tx.objectStore('pages');
      var info = null, keys = [], values = [];
      meta.get('file').onsuccess = function (e) {
        info = e.target.result || null;
        meta.put({ size: info ? info.size : 0, owner: tabId, at: Date.now() }, 'file');
      };
      pages.getAllKeys().onsuccess = function (e) { keys = e.target.result; };
      pages.getAll().onsuccess = function (e) { values = e.target.result; };
      tx.oncomplete = function () {
        if (!info || !info.size) { resolve(null); return; } // never written: no save yet
        var bytes = new Uint8Array(info.size);
        for (var i = 0; i < keys.length; ++i) {
          var at = keys[i] * kPage;
          if (at < info.size) bytes.set(new Uint8Array(values[i]).subarray(0, info.size - at), at);
        }
        resolve(bytes);
      };
      tx.onerror = tx.onabort = function () { reject(tx.error || new Error('the save could not be read')); };
    });
  }

  function becomeLost() {
    if (lost) return;
    lost = true; owner = false;
    listeners.lost.forEach(function (f) { f(); });
  }

  // Pages of `now` that differ from `before`.
  function changedPages(before, now) {
    var out = [];
    for (var p = 0; p * kPage < now.length; ++p) {
      var a = p * kPage, b = Math.min(now.length, a + kPage), same = before && b <= before.length;
      if (same && b - a === kPage && a % 4 === 0 && before.byteOffset % 4 === 0 && now.byteOffset % 4 === 0) {
        var x = new Uint32Array(before.buffer, before.byteOffset + a, kPage / 4);
        var y = new Uint32Array(now.buffer, now.byteOffset + a, kPage / 4);
        for (var i = 0; i < x.length; ++i) if (x[i] !== y[i]) { same = false; break; }
      } else if (same) {
        for (var j = a; j < b; ++j) if (before[j] !== now[j]) { same = false; break; }
      }
      if (!same) out.push(p);
    }
    return out;
  }

  // Writes what changed in `bytes` since storage last took it; calls done(error, pagesWritten).
  function write(bytes, done) {
    var pagesNow = changedPages(stored, bytes);
    var oldCount = stored ? Math.ceil(stored.length / kPage) : 0, newCount = Math.ceil(bytes.length / kPage);
    if (!pagesNow.length && stored && stored.length === bytes.length) { done(null, 0); return; }
    var tx = db.transaction(['meta', 'pages'], 'readwrite');
    var meta = tx.objectStore('meta'), pages = tx.objectStore('pages'), refused = false;
    meta.get('file').onsuccess = function (e) {
      var info = e.target.result;
      if (!info || info.owner !== tabId) { refused = true; tx.abort(); return; }
      pagesNow.forEach(function (p) {
        pages.put(bytes.slice(p * kPage, Math.min(bytes.length, (p + 1) * kPage)).buffer, p);
      });
      if (oldCount > newCount) pages.delete(IDBKeyRange.bound(newCount, oldCount, false, true));
      meta.put({ size: bytes.length, owner: tabId, at: Date.now() }, 'file');
    };
    tx.oncomplete = function () { stored = bytes; done(null, pagesNow.length); };
    tx.onabort = tx.onerror = function () {
      if (refused) { becomeLost(); done(new Error('lost')); return; }
      done(tx.error || new Error('the save could not be written'));
    };
  }

  var HtSave = {
    tabId: tabId,
    // Waits for the save: resolves with the bytes to start with (null: a new save) once this tab
    // owns it. `waiting()` is called when another tab has it; take over with HtSave.takeOver().
    acquire: function (waiting) {
      return openDb().then(function (d) {
        db = d;
        return new Promise(function (resolve, reject) {
          var taken = false;
          function got() {
            if (taken) return;
            taken = true; owner = true;
            claimAndRead().then(function (bytes) {
              stored = bytes;
              if (bytes) return { bytes: bytes, wal: null };
              return readOldSave().then(function (old) {
                return old ? { bytes: old['/save/save.db'], wal: old['/save/save.db-wal'] || null, old: true }
                           : { bytes: null, wal: null };
              });
            }).then(resolve, reject);
            if (channel) channel.postMessage({ owner: tabId });
          }
          HtSave.takeOver = function () { request({ steal: true }); };
          function request(opts) {
            if (!navigator.locks || !navigator.locks.request) { got(); return; }
            navigator.locks.request(kLock, opts, function (lock) {
              if (!lock) { waiting(); request({}); return undefined; }
              got();
              return new Promise(function (release) { HtSave.release = release; });
            }).catch(function () { becomeLost(); }); // stolen by another tab
          }
          var steal = false;
          try { steal = sessionStorage.getItem('hangtime-take-over') === '1'; sessionStorage.removeItem('hangtime-take-over'); } catch (e) {}
          if (!navigator.locks || !navigator.locks.request) {
            // Without Web Locks: the newest tab takes the save; the others hear of it.
            got();
          } else request(steal ? { steal: true } : { ifAvailable: true });
        });
      });
    },
    // Hands the file's current bytes to storage (syncs that overlap fold into one more).
    store: function (readBytes, done) {
      if (!owner || lost) { if (done) done(new Error('not the owner')); return; }
      if (writing) { writeAgain = true; return; }
      writing = true;
      var bytes = readBytes();
      write(bytes, function (err, n) {
        writing = false;
        if (done) done(err, n);
        if (!err && writeAgain) { writeAgain = false; HtSave.store(readBytes, done); }
      });
    },
    // Keeps the bytes of a save the game could not read, beside the new one.
    keepDamaged: function (bytes) {
      if (!db || !bytes) return;
      try { db.transaction('damaged', 'readwrite').objectStore('damaged').put(bytes.buffer, Date.now()); } catch (e) {}
    },
    // Replaces the stored save with `bytes` (an imported file); then the page reloads.
    replace: function (bytes) {
      return new Promise(function (resolve, reject) {
        var count = Math.ceil(bytes.length / kPage);
        var tx = db.transaction(['meta', 'pages'], 'readwrite');
        var pages = tx.objectStore('pages');
        pages.clear();
        for (var p = 0; p < count; ++p) pages.put(bytes.slice(p * kPage, Math.min(bytes.length, (p + 1) * kPage)).buffer, p);
        tx.objectStore('meta').put({ size: bytes.length, owner: tabId, at: Date.now() }, 'file');
        tx.oncomplete = function () { stored = bytes; resolve(); };
        tx.onabort = tx.onerror = function () { reject(tx.error || new Error('the save could not be written')); };
      });
    },
    owns: function () { return owner && !lost; },
    lost: function () { return lost; },
    onLost: function (f) { listeners.lost.push(f); },
    // Sets the flag that makes the next load of this tab take the save over.
    takeOverOnReload: function () { try { sessionStorage.setItem('hangtime-take-over', '1'); } catch (e) {} },
  };
  if (channel) channel.onmessage = function (e) { if (e.data && e.data.owner && e.data.owner !== tabId && owner) becomeLost(); };
  window.HtSave = HtSave;
})();
