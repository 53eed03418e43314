// The browser build in a real browser: Debian's headless Chromium driven by puppeteer-core.
// The page must reach the garage; touch taps go garage -> mode -> level -> race, where two
// fingers hold the gas and a steering button at once; each screen's picture is saved and must
// show something; the browser is then closed and opened again on the same profile, and the
// coins and progress written in the first visit must still be there. A gamepad drives the car
// too, and on a phone's dense screen the canvas and the 3D scene keep to their pixel budgets.
//
// With EXPECTED_AUTOPLAY (the native build's lines of a seeded autoplay, throughput line aside)
// the same autoplay also runs inside the page and must print the same lines.
//
//   node tests/web/browser_test.js BUILD_WEB_DIR SHOTS_DIR [EXPECTED_AUTOPLAY AUTOPLAY_ARGS...]
// (NODE_PATH must reach puppeteer-core; CHROMIUM names the browser, default /usr/bin/chromium.)
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');

const buildDir = path.resolve(process.argv[2] || 'build-web');
const shotsDir = path.resolve(process.argv[3] || path.join(buildDir, 'shots'));
const expectedAutoplay = process.argv[4];
const autoplayArgs = process.argv.slice(5);
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const failures = [];
function check(ok, what) {
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
  if (!ok) failures.push(what);
}

// A static server for the build folder on a free port of 127.0.0.1.
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream' };
function serve() {
  const server = http.createServer((req, res) => {
    const rel = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(buildDir, rel);
    if (!file.startsWith(buildDir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404); res.end(); return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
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

const sleep = ms => new Promise(r => setTimeout(r, ms));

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

async function visit(browser, url, visitNo, steps, before) {
  const page = await browser.newPage();
  if (before) await before(page);
  await page.setViewport({ width: 1280, height: 720, hasTouch: true, isMobile: false });
  const errors = [];
  page.on('pageerror', e => errors.push(e.message));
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
    centre: name => page.evaluate(n => Module.ccall('ht_widget_centre', 'string', ['string'], [n]), name)
      .then(t => t ? t.split(' ').map(Number) : null),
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
      const file = path.join(shotsDir, name + '.png');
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

(async () => {
  fs.mkdirSync(shotsDir, { recursive: true });
  const server = await serve();
  const url = `http://127.0.0.1:${server.address().port}/index.html`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'hangtime-chromium-'));
  const launch = () => puppeteer.launch({
    executablePath: chromium, headless: 'new', userDataDir: profile,
    // Sound needs a user gesture, as in a browser a player runs.
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio',
           '--autoplay-policy=user-gesture-required',
           '--window-size=1280,720'],
  });
  let coins = 0, claimed = 0;
  try {
    let browser = await launch();
    await visit(browser, url, 1, async g => {
      check(await g.waitScene('carselection'), 'the page reaches the garage');
      await sleep(1500);
      await g.shot('1-garage');
      const audio = () => g.page.evaluate('Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : "none"');
      const before = await audio();
      check(await g.tap('ClaimButton'), 'the daily reward is tapped');
      for (let i = 0; i < 20 && await audio() !== 'running'; ++i) await sleep(100);
      const after = await audio();
      check(after === 'running', `sound runs after the first touch (${before} before it, ${after} after)`);
      for (let i = 0; i < 50 && await g.int('TotalCoins') === 0; ++i) await sleep(100);
      coins = await g.int('TotalCoins');
      claimed = await g.int('Claim_Day1');
      check(coins > 0, `the reward pays (${coins} coins)`);
      await g.tap('CloseRewardButton', 3000);
      await sleep(500);
      check(await g.tap('PlayButton'), 'Play is tapped in the garage');
      check(await g.waitScene('Try Room'), 'the mode screen opens');
      await sleep(1000);
      await g.shot('2-mode');
      check(await g.tap('RampsButton'), 'Ramps is tapped');
      check(await g.waitScene('LevelSelection'), 'the level screen opens');
      await sleep(1000);
      await g.shot('3-levels');
      check(await g.tap('Level0Button'), 'the first level is tapped');
      await sleep(300);
      check(await g.tap('PlayButton'), 'Play is tapped on the level screen');
      check(await g.waitScene('GamePlay'), 'the race loads');
      await g.tap('skip_button', 8000);
      // Two fingers at once: the gas held while steering.
      let gas = null, left = null;
      for (let i = 0; i < 200 && !(gas && left); ++i) {
        gas = await g.centre('Accelerator'); left = await g.centre('Left');
        if (!(gas && left)) await sleep(100);
      }
      check(!!(gas && left), 'the driving buttons are shown');
      if (gas && left) {
        await sleep(4000); // the countdown
        const cdp = await g.page.target().createCDPSession();
        const points = [{ x: gas[0], y: gas[1], id: 1 }, { x: left[0], y: left[1], id: 2 }];
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: points });
        let top = 0;
        for (let i = 0; i < 40; ++i) { await sleep(100); top = Math.max(top, await g.speed()); }
        await g.shot('4-race');
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
        check(top > 10, `gas held while steering drives the car (${top.toFixed(0)} km/h)`);
        // The keyboard drives too: the brake held, then the gas.
        await g.page.keyboard.down('ArrowDown');
        await sleep(1500);
        await g.page.keyboard.up('ArrowDown');
        const slow = await g.speed();
        await g.page.keyboard.down('ArrowUp');
        let keyTop = 0;
        for (let i = 0; i < 25; ++i) { await sleep(100); keyTop = Math.max(keyTop, await g.speed()); }
        await g.page.keyboard.up('ArrowUp');
        check(keyTop > slow + 5, `the arrow key drives the car (${slow.toFixed(0)} -> ${keyTop.toFixed(0)} km/h)`);
        // A gamepad (the browser's Gamepad API, here a stand-in the page was given): B brakes, A
        // is the gas.
        await g.page.evaluate('window.testPad.connect()');
        await sleep(300);
        await g.page.evaluate('window.testPad.press(1, true)');
        await sleep(1500);
        await g.page.evaluate('window.testPad.press(1, false)');
        const padSlow = await g.speed();
        await g.page.evaluate('window.testPad.press(0, true)');
        let padTop = 0;
        for (let i = 0; i < 25; ++i) { await sleep(100); padTop = Math.max(padTop, await g.speed()); }
        await g.page.evaluate('window.testPad.press(0, false)');
        check(padTop > padSlow + 5, `the gamepad's A button drives the car (${padSlow.toFixed(0)} -> ${padTop.toFixed(0)} km/h)`);
      }
      // Every write is handed to IndexedDB; wait for the last one to land.
      await g.page.waitForFunction('Module.htSyncCount > 0', { timeout: 10000 }).catch(() => {});
      await sleep(1500);
      check(!(await g.page.evaluate('Module.htSaveError || ""')), 'the save is stored in IndexedDB');
    }, page => page.evaluateOnNewDocument(fakeGamepad));
    await browser.close();

    browser = await launch();
    await visit(browser, url, 2, async g => {
      check(await g.waitScene('carselection'), 'after closing the browser the page reaches the garage again');
      await sleep(1000);
      await g.shot('5-garage-again');
      const again = await g.int('TotalCoins');
      check(again === coins, `the coins are still there (${again} of ${coins})`);
      check(await g.int('Claim_Day1') === claimed, 'the claimed reward is still claimed');
      // A phone with three pixels per CSS pixel, held upright and then turned: the canvas gets
      // two per CSS pixel, the 3D scene about 1280x720 of them.
      for (const [w, h, name] of [[412, 915, '6-phone-upright'], [915, 412, '7-phone-turned']]) {
        await g.page.setViewport({ width: w, height: h, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
        await sleep(1000);
        // The scale of the last frame that drew the scene (none while something covers it all).
        let c = [0, 0, 0];
        for (let i = 0; i < 50 && !c[2]; ++i) {
          if (i) await sleep(100);
          c = await g.page.evaluate('[Module.canvas.width, Module.canvas.height, Module._ht_scene_scale()]');
        }
        const scenePixels = Math.round(c[0] * c[2]) * Math.round(c[1] * c[2]);
        check(c[0] === 2 * w && c[1] === 2 * h,
              `${w}x${h} at 3 pixels per CSS pixel: the canvas is ${c[0]}x${c[1]} (two per CSS pixel)`);
        // At most the budget (the automatic scale may take it lower on a slow machine).
        check(c[2] > 0 && scenePixels <= 1280 * 720 * 1.02,
              `${w}x${h}: the 3D scene is drawn at ${(c[2] * 100).toFixed(0)}% (${scenePixels} pixels)`);
        await g.shot(name);
      }
    });

    if (expectedAutoplay) {
      // The headless autoplay inside the page: the same lines as natively.
      const page = await browser.newPage();
      const lines = [];
      page.on('console', m => lines.push(m.text()));
      const query = autoplayArgs.map(a => 'arg=' + encodeURIComponent(a)).join('&');
      await page.goto(url + '?' + query);
      const end = Date.now() + 120000;
      while (Date.now() < end && !lines.some(l => / wall s /.test(l))) await sleep(200);
      const want = fs.readFileSync(expectedAutoplay, 'utf8').split('\n').filter(l => l);
      const got = lines.filter(l => /^(run \d+|autoplay):/.test(l) && !/ wall s /.test(l));
      check(JSON.stringify(got) === JSON.stringify(want),
            `the seeded autoplay in the page prints the native lines (${got.length} of ${want.length})` +
            (JSON.stringify(got) === JSON.stringify(want) ? '' : '\n    page:   ' + got.join('\n    page:   ') +
             '\n    native: ' + want.join('\n    native: ')));
      const speed = lines.find(l => / wall s /.test(l));
      if (speed) console.log('     in the page: ' + speed);
      await page.close();
    }
    await browser.close();

    // A browser that keeps nothing (IndexedDB refused, as in some private modes): one notice,
    // and the game goes on.
    browser = await launch();
    await visit(browser, url, 3, async g => {
      check(await g.waitScene('carselection'), 'without IndexedDB the page still reaches the garage');
      const text = await g.page.$eval('#notice', e => getComputedStyle(e).display !== 'none' ? e.textContent : '');
      check(/cannot be stored/.test(text), `the player is told once that progress cannot be stored ("${text.slice(0, 60)}...")`);
      check(await g.tap('ClaimButton'), 'the daily reward is tapped');
      for (let i = 0; i < 50 && await g.int('TotalCoins') === 0; ++i) await sleep(100);
      check(await g.int('TotalCoins') > 0, 'the reward pays all the same');
    }, page => page.evaluateOnNewDocument(() => {
      Object.defineProperty(window, 'indexedDB', { get() { throw new DOMException('refused', 'SecurityError'); } });
    }));
    await browser.close();
  } catch (e) {
    check(false, 'the browser run: ' + (e && e.stack || e));
  } finally {
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(failures.length ? `browser test: ${failures.length} failure(s)` : `browser test: passed; pictures in ${shotsDir}`);
  process.exit(failures.length ? 1 : 0);
})();
