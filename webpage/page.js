// The page around the game: checks what the browser can do, downloads the module, its code and
// its data with one bar counting every byte, waits for this tab to own the save (save.js),
// tells failures in words a player understands, and looks after the tab: the save written
// after each of the game's commits, sound paused with the tab, fullscreen, lost graphics.
//
// HT_FILES (written into the page by the build) names the game's files and their sizes.
'use strict';
(function () {
  var files = window.HT_FILES || { js: { name: 'hangtime.js', size: 0 }, wasm: { name: 'hangtime.wasm', size: 0 },
                                   data: { name: 'hangtime.data', size: 0 } };
  var el = function (id) { return document.getElementById(id); };
  var fill = el('fill'), statusLine = el('status'), loading = el('loading');
  var panel = el('panel'), panelText = el('panel-text'), panelButton = el('panel-button');
  var noticeBox = el('notice');
  var params = new URLSearchParams(location.search);
  // Command-line options from the address: ?arg=--log&arg=--seed&arg=3. They are a tester's
  // tool: they run on a save of their own that nothing keeps, unless this browser was told
  // (localStorage "hangtime-tester" = "writes-save", set by hand in its console) that they may
  // change the player's save.
  var args = params.getAll('arg');
  var envs = params.getAll('env');
  var tester = false;
  try { tester = localStorage.getItem('hangtime-tester') === 'writes-save'; } catch (e) {}
  var throwaway = args.length > 0 && !tester;
  var started = false, failed = false;
  Module.htThrowaway = throwaway;

  // ---- Messages -------------------------------------------------------------------------------
  var noticeTimer = 0, noticeEnds = 0, noticeWatch = 0;
  // A short note at the top edge that never takes a tap and never covers a button: it goes
  // down below any button in its way (the game's buttons are asked each moment it shows).
  function notice(text, seconds) {
    noticeBox.textContent = text;
    noticeBox.style.display = 'block';
    Module.htNoticeText = text;
    noticeEnds = Date.now() + (seconds || 7) * 1000;
    placeNotice();
    clearInterval(noticeWatch);
    noticeWatch = setInterval(function () {
      if (Date.now() < noticeEnds) { placeNotice(); return; }
      clearInterval(noticeWatch);
      noticeBox.style.display = 'none';
    }, 250);
  }
  function buttonBoxes() {
    if (!started || !Module._ht_button_boxes) return [];
    var parts = Module.UTF8ToString(Module._ht_button_boxes()).split(';'), size = parts.shift().split(' ').map(Number);
    var r = canvas.getBoundingClientRect(), sx = r.width / Math.max(1, size[0]), sy = r.height / Math.max(1, size[1]);
    return parts.map(function (p) {
      var v = p.split(' ').map(Number);
      return { x0: r.left + v[0] * sx, y0: r.top + v[1] * sy, x1: r.left + v[2] * sx, y1: r.top + v[3] * sy };
    });
  }
  function placeNotice() {
    noticeBox.style.top = '';
    var top = noticeBox.getBoundingClientRect().top, boxes = buttonBoxes();
    for (var moved = true, n = 0; moved && n < 20; ++n) {
      moved = false;
      var r = noticeBox.getBoundingClientRect(), bottom = top + r.height;
      for (var i = 0; i < boxes.length; ++i) {
        var b = boxes[i];
        if (b.x0 < r.right && b.x1 > r.left && b.y0 < bottom + 2 && b.y1 > top - 2) { top = b.y1 + 4; moved = true; }
      }
    }
    noticeBox.style.top = top + 'px';
    Module.htNoticeBox = noticeBox.getBoundingClientRect();
  }
  // A message in the middle of the screen, over everything, with one button (or none).
  function showPanel(text, buttonText, action) {
    panelText.textContent = text;
    panelButton.style.display = buttonText ? '' : 'none';
    panelButton.textContent = buttonText || '';
    panelButton.onclick = action || null;
    panel.style.display = 'flex';
    Module.htPanelText = text;
  }
  function hidePanel() { panel.style.display = 'none'; Module.htPanelText = ''; }
  function fail(text, retry) {
    if (failed) return;
    failed = true;
    Module.htFailedText = text;
    loading.style.display = 'none';
    showPanel(text, retry ? 'Try again' : '', retry ? function () { location.reload(); } : null);
  }
  var kNoConnection = 'The game could not be downloaded. Check your internet connection and try again.';
  var kCannotStore = 'Progress cannot be kept in this browser (private mode, or no space left). ' +
                     'Play on: it lasts until this tab closes.';
  Module.htNotice = notice;

  // ---- What the browser can do ----------------------------------------------------------------
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('This browser is too old to run Hangtime. Please update it, or open the game in another browser.', false);
    return;
  }
  var gl2 = null;
  try { gl2 = document.createElement('canvas').getContext('webgl2'); } catch (e) { gl2 = null; }
  if (!gl2) {
    fail('Hangtime needs 3D graphics (WebGL 2), which this browser has turned off or lacks. ' +
         'Turn on hardware acceleration in its settings, or open the game in another browser.', false);
    return;
  }
  var lose = gl2.getExtension('WEBGL_lose_context');
  if (lose) lose.loseContext(); // the test context is not needed any more

  // ---- Downloads --------------------------------------------------------------------------------
  var total = files.js.size + files.wasm.size + files.data.size, got = {}, lastByteAt = Date.now();
  function progress(name, n) {
    got[name] = n;
    lastByteAt = Date.now();
    var sum = 0;
    for (var k in got) sum += got[k];
    fill.style.width = total > 0 ? Math.min(100, 100 * sum / total).toFixed(1) + '%' : '0%';
    Module.htBytes = sum;
  }
  // A download's bytes as they come, counted; rejects on a failed or refused request.
  function download(file) {
    return fetch(file.name, { credentials: 'same-origin' }).then(function (res) {
      if (!res.ok) throw new Error(file.name + ': HTTP ' + res.status);
      if (!res.body || !res.body.getReader) return res.arrayBuffer().then(function (b) { progress(file.name, b.byteLength); return new Uint8Array(b); });
      var reader = res.body.getReader(), chunks = [], n = 0;
      function pump() {
        return reader.read().then(function (r) {
          if (r.done) return;
          chunks.push(r.value); n += r.value.length; progress(file.name, n);
          return pump();
        });
      }
      return pump().then(function () {
        var out = new Uint8Array(n), at = 0;
        chunks.forEach(function (c) { out.set(c, at); at += c.length; });
        return out;
      });
    });
  }
  // No byte for a long while: the connection is gone even if the browser has not said so.
  var stallWatch = setInterval(function () {
    if (started || failed) { clearInterval(stallWatch); return; }
    if (Date.now() - lastByteAt > 20000 && (Module.htBytes || 0) < total) fail(kNoConnection, true);
  }, 1000);

  var jsBytes = download(files.js), dataBytes = download(files.data), wasmBytes = download(files.wasm);
  var wasmModule = wasmBytes.then(function (b) { return WebAssembly.compile(b); });
  [jsBytes, dataBytes, wasmBytes].forEach(function (p) {
    p.catch(function (e) { console.error('hangtime: ' + e); fail(kNoConnection, true); });
  });
  wasmModule.catch(function (e) {
    console.error('hangtime: ' + e);
    if (!failed) fail('The game\'s files arrived damaged. Try again; if it keeps happening, clear this site\'s data.', true);
  });

  // ---- The save ---------------------------------------------------------------------------------
  var saveBytes = null, walBytes = null, fromOldPage = false, storable = !throwaway;
  function waitingForOtherTab() {
    loading.style.display = 'none';
    Module.htOtherTab = true;
    showPanel('Hangtime is open in another tab.', 'Play here', function () {
      hidePanel();
      loading.style.display = 'flex';
      statusLine.textContent = 'Taking over...';
      HtSave.takeOver();
    });
  }
  var saveReady;
  if (throwaway) {
    saveReady = Promise.resolve();
  } else {
    saveReady = HtSave.acquire(waitingForOtherTab).then(function (s) {
      if (Module.htOtherTab && !failed) { hidePanel(); loading.style.display = 'flex'; }
      Module.htOtherTab = false;
      saveBytes = s.bytes; walBytes = s.wal; fromOldPage = !!s.old;
    }, function (e) {
      // No IndexedDB (some private modes): the game runs on a save of this tab only.
      console.error('hangtime: the save cannot be kept: ' + e);
      storable = false;
      Module.htSaveError = String(e);
      notice(kCannotStore, 12);
    });
  }
  HtSave.onLost(function () {
    // Another tab plays now: this one stops and never writes again.
    storable = false;
    try { if (Module.pauseMainLoop) Module.pauseMainLoop(); } catch (e) {}
    pauseSound();
    loading.style.display = 'none';
    showPanel('Hangtime is open in another tab.', 'Play here', function () {
      HtSave.takeOverOnReload();
      location.reload();
    });
  });

  var syncCount = 0;
  function syncSave() {
    if (!storable || !started || !HtSave.owns()) return;
    HtSave.store(function () { return FS.readFile('/save/save.db'); }, function (err, pages) {
      if (err) {
        if (HtSave.lost()) return;
        storable = false;
        Module.htSaveError = String(err);
        notice(kCannotStore, 12);
        return;
      }
      Module.htSyncCount = ++syncCount;
      Module.htPagesWritten = (Module.htPagesWritten || 0) + pages;
    });
  }

  // ---- Sound, visibility, fullscreen, graphics --------------------------------------------------
  var soundWanted = false;
  function audio() { var s = Module.SDL2; return s && s.audioContext; }
  function pauseSound() { var a = audio(); if (a && a.state === 'running') a.suspend(); }
  // Sound may start only after the player touched, clicked or pressed a key.
  function wakeSound() {
    soundWanted = true;
    var a = audio();
    if (a && a.state !== 'running' && !document.hidden && started && !HtSave.lost()) a.resume();
    askPersistence();
  }
  ['pointerdown', 'touchstart', 'touchend', 'mousedown', 'keydown'].forEach(function (t) {
    window.addEventListener(t, wakeSound, { capture: true, passive: true });
  });
  document.addEventListener('visibilitychange', function () {
    if (document.hidden) {
      pauseSound();
      syncSave();
    } else if (soundWanted && !HtSave.lost()) {
      var a = audio();
      if (a && a.state !== 'running') a.resume();
    }
  });
  window.addEventListener('pagehide', syncSave);

  // Storage the browser may clear under pressure is asked, once, to be kept.
  var persistAsked = false;
  function askPersistence() {
    if (persistAsked || !started || !storable) return;
    persistAsked = true;
    try {
      if (localStorage.getItem('hangtime-persist-asked')) return;
      localStorage.setItem('hangtime-persist-asked', '1');
    } catch (e) { return; }
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(function () {});
  }

  function fullscreenOn() { return !!(document.fullscreenElement || document.webkitFullscreenElement); }
  function toggleFullscreen() {
    var d = document, root = d.documentElement;
    try {
      if (fullscreenOn()) (d.exitFullscreen || d.webkitExitFullscreen).call(d);
      else (root.requestFullscreen || root.webkitRequestFullscreen).call(root, { navigationUI: 'hide' });
    } catch (e) {}
  }
  Module.htToggleFullscreen = toggleFullscreen;
  // F11 is the game's: the whole page goes fullscreen, so the canvas is drawn at the screen's size.
  window.addEventListener('keydown', function (e) {
    if (e.key === 'F11' || e.code === 'F11') { e.preventDefault(); e.stopImmediatePropagation(); if (!e.repeat) toggleFullscreen(); }
  }, true);
  var fsButton = el('fullscreen');
  var canFullscreen = !!(document.documentElement.requestFullscreen || document.documentElement.webkitRequestFullscreen);
  if (canFullscreen && window.matchMedia && matchMedia('(pointer: coarse)').matches) {
    fsButton.addEventListener('click', function (e) { e.preventDefault(); toggleFullscreen(); });
  }
  // The button keeps clear of the game's own: the first free spot of a few along the edges.
  function placeFullscreenButton() {
    if (!started || !canFullscreen || !(window.matchMedia && matchMedia('(pointer: coarse)').matches)) return;
    fsButton.style.display = fullscreenOn() ? 'none' : 'block';
    if (fullscreenOn()) return;
    var w = innerWidth, h = innerHeight, s = 44, boxes = buttonBoxes();
    var spots = [[6, h / 2 - s / 2], [w - s - 6, h / 2 - s / 2], [6, h * 0.3], [w / 2 - s / 2, h - s - 6], [w / 2 - s / 2, 6]];
    var free = spots.filter(function (p) {
      return !boxes.some(function (b) { return b.x0 < p[0] + s && b.x1 > p[0] && b.y0 < p[1] + s && b.y1 > p[1]; });
    })[0] || spots[0];
    fsButton.style.left = Math.round(free[0]) + 'px';
    fsButton.style.top = Math.round(free[1]) + 'px';
  }
  setInterval(placeFullscreenButton, 500);
  document.addEventListener('fullscreenchange', placeFullscreenButton);
  document.addEventListener('webkitfullscreenchange', placeFullscreenButton);

  // The screen's safe area (a notch, rounded corners, a home bar) handed to the game, which
  // keeps its buttons inside it; again whenever the page changes size or turns.
  var safeProbe = el('safe-area');
  function tellSafeArea() {
    if (!started || !Module._ht_set_safe_area) return;
    var st = getComputedStyle(safeProbe), px = function (v) { return parseFloat(v) || 0; };
    var a = [px(st.paddingLeft), px(st.paddingTop), px(st.paddingRight), px(st.paddingBottom)];
    Module.htSafeArea = a;
    Module._ht_set_safe_area(a[0], a[1], a[2], a[3]);
  }
  window.addEventListener('resize', function () { setTimeout(tellSafeArea, 50); });
  window.addEventListener('orientationchange', function () { setTimeout(tellSafeArea, 300); });

  var canvas = el('canvas');
  canvas.addEventListener('webglcontextlost', function (e) {
    e.preventDefault(); // lets the browser give the context back
    Module.htContextLost = true;
    try { if (Module.pauseMainLoop) Module.pauseMainLoop(); } catch (err) {}
    syncSave();
    showPanel('The browser reset the game\'s graphics. Your progress is kept.', 'Go on', function () { location.reload(); });
  });
  // The graphics came back: the game starts again from its save.
  canvas.addEventListener('webglcontextrestored', function () { syncSave(); setTimeout(function () { location.reload(); }, 300); });

  // ---- The module -------------------------------------------------------------------------------
  // The canvas gets at most two pixels per CSS pixel and about 2560x1440 in all, however dense
  // the screen (SDL sizes the canvas by devicePixelRatio, again at each resize or turn); the 3D
  // scene keeps a smaller budget of its own.
  (function () {
    var real = Object.getOwnPropertyDescriptor(window, 'devicePixelRatio') ||
               Object.getOwnPropertyDescriptor(Window.prototype, 'devicePixelRatio');
    if (!real || !real.get) return;
    Module.htRealPixelRatio = function () { return real.get.call(window) || 1; };
    Object.defineProperty(window, 'devicePixelRatio', { configurable: true, get: function () {
      var dpr = real.get.call(window) || 1;
      var css = Math.max(1, window.innerWidth * window.innerHeight);
      return Math.min(dpr, Math.max(1, Math.min(2, Math.sqrt(2560 * 1440 / css))));
    } });
  })();

  var loadedData = null, keptDamaged = false;
  Object.assign(Module, {
    canvas: canvas,
    arguments: args,
    print: function (t) { console.log(t); },
    printErr: function (t) { console.error(t); },
    setStatus: function () {},
    locateFile: function (path) {
      if (path === 'hangtime.wasm') return files.wasm.name;
      if (path === 'hangtime.data') return files.data.name;
      return path;
    },
    getPreloadedPackage: function () { var d = loadedData; loadedData = null; return d; },
    instantiateWasm: function (imports, receive) {
      wasmModule.then(function (m) {
        return WebAssembly.instantiate(m, imports).then(function (inst) { receive(inst, m); });
      }).catch(function (e) { console.error('hangtime: ' + e); fail('The game could not start in this browser. Try again, or open it in another browser.', true); });
      return {};
    },
    preRun: [function () {
      envs.forEach(function (kv) {
        var at = kv.indexOf('=');
        if (at > 0) ENV[kv.slice(0, at)] = kv.slice(at + 1);
      });
      FS.mkdir('/save');
      if (saveBytes) FS.writeFile('/save/save.db', saveBytes);
      if (walBytes) FS.writeFile('/save/save.db-wal', walBytes);
    }],
    // The game committed writes and folded its log into the file.
    htSyncSave: syncSave,
    htSaveDamaged: function (report) {
      console.error('hangtime: ' + report);
      if (!keptDamaged && saveBytes && storable) { keptDamaged = true; HtSave.keepDamaged(saveBytes); }
      if (/^hangtime: the best times/.test(report)) {
        notice('Some of your best times were damaged and had to go; your progress is kept.', 10);
        return;
      }
      notice('Your saved progress was damaged and could not be read, so a new save was started. ' +
             'The damaged one is kept apart in this browser.', 12);
    },
    htGameStarted: function () {
      started = true;
      fill.style.width = '100%';
      loading.style.display = 'none';
      Module.htStarted = true;
      canvas.focus();
      placeFullscreenButton();
      tellSafeArea();
      if (throwaway) notice('Test options from the address: this tab plays on a test save that is not kept.', 8);
      if (soundWanted) askPersistence();
      // A save the earlier page kept goes into storage in the new form at once.
      if (fromOldPage && Module._ht_store_save) Module._ht_store_save();
    },
    htFailed: function (text) {
      console.error('hangtime: ' + text);
      fail('The game could not start: ' + text, true);
    },
    onAbort: function (what) {
      console.error('hangtime: stopped: ' + what);
      failed = false;
      fail('The game stopped because of an error. Your progress up to now is kept.', true);
    },
    // SAVE FILE: the save as a file to keep, and a kept file put back.
    htExportSave: function () {
      var bytes = FS.readFile('/save/save.db');
      Module.htExportedBytes = bytes.length;
      var url = URL.createObjectURL(new Blob([bytes], { type: 'application/vnd.sqlite3' }));
      var a = document.createElement('a');
      a.href = url; a.download = 'hangtime-save.db';
      document.body.appendChild(a); a.click(); a.remove();
      setTimeout(function () { URL.revokeObjectURL(url); }, 10000);
    },
    htImportSave: function () {
      var input = el('import');
      input.value = '';
      input.onchange = function () {
        var f = input.files && input.files[0];
        if (!f) return;
        f.arrayBuffer().then(function (b) { importSave(new Uint8Array(b)); });
      };
      input.click();
    },
    htImportBytes: function (bytes) { return importSave(bytes); },
  });

  // A kept save file put back: checked to be one of ours, stored in place of the save, and the
  // game starts again on it.
  function importSave(bytes) {
    var head = 'SQLite format 3\0', ok = bytes.length >= 100 && bytes.length % 512 === 0;
    for (var i = 0; ok && i < head.length; ++i) ok = bytes[i] === head.charCodeAt(i);
    // The application id "HgTm" at offset 68.
    ok = ok && bytes[68] === 0x48 && bytes[69] === 0x67 && bytes[70] === 0x54 && bytes[71] === 0x64;
    if (!ok) { notice('That file is not a Hangtime save; nothing was changed.', 8); return Promise.resolve(false); }
    if (throwaway || !storable || !HtSave.owns()) { notice('A save file can be loaded only where progress is kept.', 8); return Promise.resolve(false); }
    storable = false; // the game's next writes must not reach storage over the new save
    try { if (Module.pauseMainLoop) Module.pauseMainLoop(); } catch (e) {}
    return HtSave.replace(bytes).then(function () { location.reload(); return true; }, function (e) {
      notice('The save file could not be stored: ' + e, 10);
      return false;
    });
  }

  Promise.all([jsBytes, dataBytes, saveReady]).then(function (r) {
    if (failed) return;
    loadedData = r[1].buffer;
    statusLine.textContent = 'Starting...';
    var s = document.createElement('script');
    s.textContent = new TextDecoder().decode(r[0]);
    document.body.appendChild(s);
  }).catch(function () {});
  window.addEventListener('error', function (e) {
    if (!started && !failed) {
      console.error('hangtime: ' + (e && e.message));
      fail('The game could not start because of an error. Try again; if it keeps happening, open it in another browser.', true);
    }
  });
})();
