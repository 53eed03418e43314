// What the browser tests share: a static server for the build folder (with the page's cache
// headers, and failures it can be told to make), PNG checks, and a visit of the page in
// Debian's headless Chromium driven by puppeteer-core.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');

const failures = [];
function check(ok, what) {
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
  if (!ok) failures.push(what);
}

// A static server for the build folder on a free port of 127.0.0.1.
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream' };
// Files whose names carry a hash of their contents may be kept for good; the page may not.
// server.rules: [{ match: RegExp, action: '404' | 'drop' }] fail the requests they match
// (drop: the connection is cut after the first 64 KB), and note when (rule.at).
function serve(buildDir) {
  const server = http.createServer((req, res) => {
    const rel = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    // An empty page of the same origin, to look into its storage.
    if (rel === 'blank.html') { res.writeHead(200, { 'Content-Type': 'text/html' }); res.end('<!doctype html><title>blank</title>'); return; }
    const file = path.join(buildDir, rel);
    if (!file.startsWith(buildDir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404); res.end(); return;
    }
    const rule = server.rules.find(r => r.match.test(rel));
    const hashed = /\.[0-9a-f]{12}\./.test(rel);
    const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                      'Cache-Control': hashed ? 'public, max-age=31536000, immutable' : 'no-cache' };
    if (rule && rule.action === '404') { rule.at = Date.now(); res.writeHead(404); res.end(); return; }
    if (rule && rule.action === 'drop') {
      const data = fs.readFileSync(file);
      res.writeHead(200, { ...headers, 'Content-Length': data.length });
      res.write(data.subarray(0, 65536), () => setTimeout(() => { rule.at = Date.now(); req.socket.destroy(); }, 50));
      return;
    }
    res.writeHead(200, headers);
    fs.createReadStream(file).pipe(res);
  });
  server.rules = [];
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// PNG (8-bit RGB or RGBA, not interlaced, as the browser writes them) to RGBA pixels.
function decodePng(buf) {
  let pos = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos), type = buf.toString('ascii', pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0); height = data.readUInt32BE(4);
      channels = { 2: 3, 6: 4 }[data[9]];
      if (data[8] !== 8 || !channels || data[12] !== 0) throw new Error('unexpected PNG format');
    } else if (type === 'IDAT') idat.push(data);
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels, out = Buffer.alloc(width * height * 4);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const f = raw[y * (stride + 1)], line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? line[x - channels] : 0, b = prev[x], c = x >= channels ? prev[x - channels] : 0;
      let p = 0;
      if (f === 1) p = a; else if (f === 2) p = b; else if (f === 3) p = (a + b) >> 1;
      else if (f === 4) { const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c; }
      line[x] = (line[x] + p) & 255;
    }
    for (let x = 0; x < width; ++x) {
      out[(y * width + x) * 4] = line[x * channels]; out[(y * width + x) * 4 + 1] = line[x * channels + 1];
      out[(y * width + x) * 4 + 2] = line[x * channels + 2]; out[(y * width + x) * 4 + 3] = 255;
    }
    prev = line;
  }
  return { width, height, rgba: out };
}

// A picture shows something: many colours, no single one covering most of it.
function content(png) {
  const counts = new Map();
  const n = png.width * png.height;
  for (let i = 0; i < n; ++i) {
    const k = (png.rgba[i * 4] >> 4) << 8 | (png.rgba[i * 4 + 1] >> 4) << 4 | (png.rgba[i * 4 + 2] >> 4);
    counts.set(k, (counts.get(k) || 0) + 1);
  }
  return { colours: counts.size, largest: Math.max(...counts.values()) / n };
}

// Given to a page before it loads: navigator.getGamepads() with one standard gamepad, there
// once window.testPad.connect() announced it; window.testPad.press(button, down) moves a button.
function fakeGamepad() {
  const buttons = Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 }));
  const pad = { id: 'Test gamepad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard',
                axes: [0, 0, 0, 0], buttons, timestamp: 1 };
  let connected = false;
  navigator.getGamepads = () => (connected ? [pad] : []);
  window.testPad = {
    connect() {
      connected = true;
      const e = new Event('gamepadconnected');
      e.gamepad = pad;
      window.dispatchEvent(e);
    },
    press(i, down) {
      buttons[i] = { pressed: down, touched: down, value: down ? 1 : 0 };
      pad.timestamp += 1;
    },
  };
}

// The CSS pixel at the centre of the game's widget `name` (null: not on screen): the game
// gives it in the canvas's own pixels, mapped here onto the canvas's place on the page.
function widgetCentre(page, name) {
  return page.evaluate(n => {
    const t = Module.ccall('ht_widget_centre', 'string', ['string'], [n]);
    if (!t) return null;
    const [x, y, w, h] = t.split(' ').map(Number), r = Module.canvas.getBoundingClientRect();
    return [r.left + x * r.width / Math.max(1, w), r.top + y * r.height / Math.max(1, h)];
  }, name);
}

// The page told that its tab was hidden or shown again, as a switch of tabs does.
function setHidden(page, hidden) {
  return page.evaluate(h => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// What IndexedDB holds of the save: its size and a hash of its bytes ("" when nothing).
function storedSave(page) {
  return page.evaluate(() => new Promise(resolve => {
    const r = indexedDB.open('hangtime');
    r.onsuccess = () => {
      const d = r.result;
      if (!d.objectStoreNames.contains('pages')) { d.close(); resolve(''); return; }
      const tx = d.transaction(['meta', 'pages']);
      let meta = null, keys = [], vals = [];
      tx.objectStore('meta').get('file').onsuccess = e => { meta = e.target.result; };
      tx.objectStore('pages').getAllKeys().onsuccess = e => { keys = e.target.result; };
      tx.objectStore('pages').getAll().onsuccess = e => { vals = e.target.result; };
      tx.oncomplete = () => {
        d.close();
        if (!meta) { resolve(''); return; }
        let h = 2166136261;
        keys.forEach((k, i) => {
          const b = new Uint8Array(vals[i]);
          h = Math.imul(h ^ k, 16777619);
          for (let j = 0; j < b.length; ++j) h = Math.imul(h ^ b[j], 16777619);
        });
        resolve(meta.size + ':' + (h >>> 0).toString(16));
      };
    };
    r.onerror = () => resolve('');
  }));
}

const sleep = ms => new Promise(r => setTimeout(r, ms));
async function until(f, ms = 10000) {
  const end = Date.now() + ms;
  while (Date.now() < end) { if (await f()) return true; await sleep(100); }
  return false;
}

function launcher(profile, extraArgs = []) {
  const puppeteer = require('puppeteer-core');
  const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
  // Chromium's sandbox cannot run as root.
  const sandbox = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  return () => puppeteer.launch({
    executablePath: chromium, headless: 'new', userDataDir: profile,
    // Sound needs a user gesture, as in a browser a player runs.
    args: [...sandbox, '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
           '--autoplay-policy=user-gesture-required', '--window-size=1280,720', ...extraArgs],
  });
}

// One visit of the page in a new tab: waits for the game to start, runs `steps` with helpers,
// and checks that the page threw nothing.
async function visit(browser, url, visitNo, steps, { before, viewport, shotsDir } = {}) {
  const page = await browser.newPage();
  if (before) await before(page);
  await page.setViewport(viewport || { width: 1280, height: 720, hasTouch: true, isMobile: false });
  const errors = [];
  page.on('pageerror', e => { errors.push(e.message); console.log('  page error: ' + String(e.stack || e.message).split('\n').slice(0, 8).join('\n    ')); });
  page.on('console', m => { if (m.type() === 'error') console.log(`  page ${visitNo}: ${m.text()}`); });
  const t0 = Date.now();
  await page.goto(url);
  await page.waitForFunction('window.Module && (Module.htStarted || Module.htFailedText)', { timeout: 60000 });
  check(await page.evaluate('!!Module.htStarted'), `visit ${visitNo}: the game starts (${Date.now() - t0} ms to the first screen)`);
  const api = {
    page,
    scene: () => page.evaluate('Module.UTF8ToString(Module._ht_scene())'),
    int: key => page.evaluate(k => Module.ccall('ht_save_int', 'number', ['string'], [k]), key),
    speed: () => page.evaluate('Module._ht_player_speed()'),
    centre: name => widgetCentre(page, name),
    async waitScene(name, ms = 30000) {
      const end = Date.now() + ms;
      while (Date.now() < end) { if (await api.scene() === name) return true; await sleep(100); }
      return false;
    },
    // Waits for the button to be on screen, then taps it with a finger.
    async tap(name, ms = 20000) {
      const end = Date.now() + ms;
      while (Date.now() < end) {
        const c = await api.centre(name);
        if (c) { await page.touchscreen.tap(c[0], c[1]); return true; }
        await sleep(100);
      }
      return false;
    },
    async shot(name) {
      const file = path.join(shotsDir || '.', name + '.png');
      await page.screenshot({ path: file });
      const c = content(decodePng(fs.readFileSync(file)));
      check(c.colours >= 40 && c.largest < 0.8,
            `${name}.png shows the screen (${c.colours} colours, the largest covers ${(100 * c.largest).toFixed(0)}%)`);
    },
    errors,
  };
  await steps(api);
  check(errors.length === 0, `visit ${visitNo}: no page errors${errors.length ? ': ' + errors.join(' | ') : ''}`);
  await page.close();
}


module.exports = { check, failures, serve, decodePng, content, visit, fakeGamepad, widgetCentre, setHidden, storedSave, sleep, until, launcher };
