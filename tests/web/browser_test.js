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
const os = require('os');
const path = require('path');
const { check, failures, serve, visit, fakeGamepad, setHidden, sleep, until, launcher } = require('./harness');

const buildDir = path.resolve(process.argv[2] || 'build-web');
const shotsDir = path.resolve(process.argv[3] || path.join(buildDir, 'shots'));
const expectedAutoplay = process.argv[4];
const autoplayArgs = process.argv.slice(5);

// Given to a page before it loads: every sound node that plays into the speakers also feeds a
// listener; window.testSound.level() is the loudest sample of the last moment.
function listenToSound() {
  const connect = AudioNode.prototype.connect, listeners = [];
  AudioNode.prototype.connect = function (target, ...rest) {
    const r = connect.call(this, target, ...rest);
    if (target instanceof AudioDestinationNode) {
      const a = this.context.createAnalyser();
      a.fftSize = 2048;
      connect.call(this, a);
      listeners.push(a);
    }
    return r;
  };
  window.testSound = {
    level() {
      let peak = 0;
      for (const a of listeners) {
        if (a.context.state !== 'running') continue;
        const b = new Float32Array(a.fftSize);
        a.getFloatTimeDomainData(b);
        for (const v of b) peak = Math.max(peak, Math.abs(v));
      }
      return peak;
    },
  };
}

// Given to a page before it loads: navigator.storage.persist() counted in window.testPersistCalls.
function countPersist() {
  window.testPersistCalls = 0;
  if (navigator.storage) navigator.storage.persist = () => { window.testPersistCalls += 1; return Promise.resolve(true); };
}

(async () => {
  fs.mkdirSync(shotsDir, { recursive: true });
  const server = await serve(buildDir);
  const url = `http://127.0.0.1:${server.address().port}/index.html`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'hangtime-chromium-'));
  // Not muted: the sound check listens to what the page plays.
  const launch = launcher(profile);
  let coins = 0, claimed = 0;
  try {
    let browser = await launch();
    await visit(browser, url, 1, async g => {
      check(await g.waitScene('carselection'), 'the page reaches the garage');
      await sleep(1500);
      await g.shot('1-garage');
      const audio = () => g.page.evaluate('Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : "none"');
      // Headless Chromium lets a page's sound run before any touch, so only what is heard after
      // the touch is checked, not the silence before it.
      check(await g.tap('ClaimButton'), 'the daily reward is tapped');
      let loud = 0;
      for (let i = 0; i < 30 && loud < 0.01; ++i) { await sleep(100); loud = await g.page.evaluate('window.testSound.level()'); }
      check(loud >= 0.01, `sound is heard after the touch (peak ${loud.toFixed(3)} of the samples played)`);
      // Storage asked once to be kept, after the first touch.
      check(await g.page.evaluate('window.testPersistCalls') === 1, 'persistent storage is asked for at the first touch');
      // F11: the whole page fullscreen, the canvas drawn at the screen's size; F11 again leaves.
      await g.page.keyboard.press('F11');
      await until(() => g.page.evaluate('!!document.fullscreenElement'), 3000);
      await sleep(500);
      // (Headless Chromium's screen object says 800x600 whatever its window; the page in
      // fullscreen fills the window, so that is the screen here.)
      const fsSize = await g.page.evaluate('[!!document.fullscreenElement, Module.canvas.width, Module.canvas.height, innerWidth, innerHeight, window.devicePixelRatio]');
      check(fsSize[0] && fsSize[1] === Math.round(fsSize[3] * fsSize[5]) && fsSize[2] === Math.round(fsSize[4] * fsSize[5]),
            `F11 goes fullscreen at once, drawn at the screen's size (canvas ${fsSize[1]}x${fsSize[2]}, screen ${fsSize[3]}x${fsSize[4]})`);
      await g.page.keyboard.press('F11');
      check(await until(() => g.page.evaluate('!document.fullscreenElement'), 3000), 'F11 again leaves fullscreen');
      // The tab hidden: the music stops; shown again, it goes on.
      await setHidden(g.page, true);
      await until(async () => await audio() === 'suspended', 3000);
      const hiddenState = await audio();
      await setHidden(g.page, false);
      await until(async () => await audio() === 'running', 3000);
      check(hiddenState === 'suspended' && await audio() === 'running',
            `the sound pauses with the tab (${hiddenState} while hidden, ${await audio()} when shown again)`);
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
    }, { shotsDir, before: page => Promise.all([page.evaluateOnNewDocument(fakeGamepad),
                                                 page.evaluateOnNewDocument(listenToSound),
                                                 page.evaluateOnNewDocument(countPersist)]) });
    await browser.close();

    browser = await launch();
    await visit(browser, url, 2, async g => {
      check(await g.waitScene('carselection'), 'after closing the browser the page reaches the garage again');
      await sleep(1000);
      await g.shot('5-garage-again');
      await g.tap('CloseRewardButton', 2000);
      check(await g.page.evaluate('window.testPersistCalls') === 0, 'persistent storage is not asked for again');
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
    }, { shotsDir, before: page => page.evaluateOnNewDocument(countPersist) });

    // A phone's dense screen from the start (3 pixels per CSS pixel, 390x844): taps land where
    // the buttons are drawn.
    await visit(browser, url, '2b', async g => {
      check(await g.waitScene('carselection'), 'on a 390x844 phone the page reaches the garage');
      await sleep(1000);
      const c = await g.centre('PlayButton');
      check(!!c && c[0] > 0 && c[0] < 390 && c[1] > 0 && c[1] < 844, `Play is drawn on the phone's screen at ${c && c.map(Math.round)}`);
      await g.shot('8-phone-garage');
      check(await g.tap('PlayButton') && await g.waitScene('Try Room', 10000), 'a tap on Play at its place on the phone opens the mode screen');
      // The fullscreen button of touch screens: clear of the game's buttons; a tap on it goes
      // fullscreen.
      await sleep(1000);
      const fs1 = await g.page.evaluate(() => {
        const n = document.getElementById('fullscreen').getBoundingClientRect();
        const parts = Module.UTF8ToString(Module._ht_button_boxes()).split(';'), size = parts.shift().split(' ').map(Number);
        const r = Module.canvas.getBoundingClientRect(), sx = r.width / size[0], sy = r.height / size[1];
        const over = parts.map(p => p.split(' ').map(Number)).filter(v =>
          v[0] * sx < n.right && v[2] * sx > n.left && v[1] * sy < n.bottom && v[3] * sy > n.top).length;
        return { shown: n.width > 0, over, x: n.left + n.width / 2, y: n.top + n.height / 2, w: n.width };
      });
      check(fs1.shown && fs1.over === 0 && fs1.w >= 44, `the fullscreen button (${fs1.w} px) is shown clear of the game's buttons`);
      await g.page.touchscreen.tap(fs1.x, fs1.y);
      check(await until(() => g.page.evaluate('!!document.fullscreenElement'), 3000), 'a tap on it goes fullscreen');
      await g.page.evaluate('document.exitFullscreen()').catch(() => {});
      // The page's safe area (a notch: here 40 px at the left, as a stand-in for env() that
      // headless Chromium leaves at 0) moves what is anchored to that edge inside it.
      const before = await g.centre('BackButton');
      await g.page.evaluate(() => {
        document.getElementById('safe-area').style.padding = '0px 0px 0px 40px';
        window.dispatchEvent(new Event('resize'));
      });
      await sleep(600);
      const after = await g.centre('BackButton');
      check(!!before && !!after && after[0] - before[0] > 20,
            `the safe area reaches the game: BACK moves from x ${before && Math.round(before[0])} to ${after && Math.round(after[0])}`);
      // Graphics taken away by the browser: a message, and the game back once they return.
      await g.page.evaluate(() => {
        window.testLose = Module.canvas.getContext('webgl2').getExtension('WEBGL_lose_context');
        window.testLose.loseContext();
      });
      check(await until(() => g.page.evaluate('/graphics/.test(Module.htPanelText || "")'), 3000),
            'lost graphics are told on screen');
      const back = g.page.waitForNavigation({ timeout: 30000 }).catch(() => null);
      await g.page.evaluate('window.testLose.restoreContext()');
      await back;
      check(await until(() => g.page.evaluate('!!(window.Module && Module.htStarted)'), 30000),
            'when the graphics come back the game starts again');
    }, { shotsDir, viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true } });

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
      check(/cannot be kept/.test(text), `the player is told once that progress cannot be stored ("${text.slice(0, 60)}...")`);
      // The note covers no button, on a wide screen and on a narrow phone, and stays short.
      for (const [w, h] of [[1280, 720], [390, 844]]) {
        await g.page.setViewport({ width: w, height: h, deviceScaleFactor: w < 500 ? 3 : 1, hasTouch: true });
        await sleep(1200);
        const cover = await g.page.evaluate(() => {
          const n = document.getElementById('notice').getBoundingClientRect();
          const parts = Module.UTF8ToString(Module._ht_button_boxes()).split(';'), size = parts.shift().split(' ').map(Number);
          const r = Module.canvas.getBoundingClientRect(), sx = r.width / size[0], sy = r.height / size[1];
          const over = parts.map(p => p.split(' ').map(Number)).filter(v =>
            v[0] * sx < n.right && v[2] * sx > n.left && v[1] * sy < n.bottom && v[3] * sy > n.top);
          return { over: over.length, buttons: parts.length, lines: Math.round((n.height - 10) / 17), top: Math.round(n.top) };
        });
        check(cover.over === 0 && cover.buttons > 0 && cover.lines <= 3,
              `${w}x${h}: the note (${cover.lines} lines at ${cover.top} px) covers none of the ${cover.buttons} buttons`);
      }
      check(await g.tap('ClaimButton'), 'the daily reward is tapped');
      for (let i = 0; i < 50 && await g.int('TotalCoins') === 0; ++i) await sleep(100);
      check(await g.int('TotalCoins') > 0, 'the reward pays all the same');
    }, { before: page => page.evaluateOnNewDocument(() => {
      Object.defineProperty(window, 'indexedDB', { get() { throw new DOMException('refused', 'SecurityError'); } });
    }) });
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
