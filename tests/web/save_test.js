// The browser build's save and start in Debian's headless Chromium: three tabs on one save in
// any order of showing and hiding them lose nothing and only the owner writes; options in the
// address never change the stored save; a failed start is told within 2 s; the download stays
// within its budget.
//
//   node tests/web/save_test.js BUILD_WEB_DIR
// (NODE_PATH must reach puppeteer-core; CHROMIUM names the browser, default /usr/bin/chromium.)
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { check, failures, serve, setHidden, storedSave, sleep, until, launcher, widgetCentre } = require('./harness');

const buildDir = path.resolve(process.argv[2] || 'build-web');
const shotsDir = path.join(buildDir, 'shots');
fs.mkdirSync(shotsDir, { recursive: true });

async function open(browser, url, before) {
  const page = await browser.newPage();
  if (before) await before(page);
  await page.setViewport({ width: 1280, height: 720, hasTouch: true, isMobile: false });
  page.on('pageerror', e => console.log('  page error: ' + String(e.stack || e.message).split('\n').slice(0, 6).join('\n    ')));
  await page.goto(url);
  return page;
}
const started = page => until(() => page.evaluate('!!(window.Module && Module.htStarted)'), 60000);
const waiting = page => until(() => page.evaluate('!!(window.Module && Module.htOtherTab)'), 30000);
const int = (page, key) => page.evaluate(k => Module.ccall('ht_save_int', 'number', ['string'], [k]), key);
const scene = page => page.evaluate('Module.UTF8ToString(Module._ht_scene())');
const syncs = page => page.evaluate('Module.htSyncCount || 0');
async function tap(page, name, ms = 20000) {
  await page.bringToFront(); // a tab in the background gets no frames to take the touch
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const c = await widgetCentre(page, name);
    if (c) { await page.touchscreen.tap(c[0], c[1]); return true; }
    await sleep(100);
  }
  return false;
}
async function flick(page, times) {
  for (let i = 0; i < times; ++i) { await setHidden(page, true); await sleep(150); await setHidden(page, false); await sleep(150); }
}

async function tabs(browser, url) {
  const a = await open(browser, url);
  check(await started(a), 'tab A starts and owns the save');
  const files = JSON.parse(/window\.HT_FILES = (\{.*?\});/.exec(fs.readFileSync(path.join(buildDir, 'index.html'), 'utf8'))[1]);
  const total = files.js.size + files.wasm.size + files.data.size, counted = await a.evaluate('Module.htBytes');
  check(counted === total, `the loading bar counted every byte of the code, the module and the data (${counted} of ${total})`);
  await until(async () => await scene(a) === 'carselection', 30000);
  // Coins to lose: the day's reward.
  await tap(a, 'ClaimButton');
  await until(async () => await int(a, 'TotalCoins') > 0, 5000);
  await tap(a, 'CloseRewardButton', 3000);
  await until(async () => await syncs(a) > 0, 10000);
  const b = await open(browser, url), c = await open(browser, url);
  check(await waiting(b) && await waiting(c), 'tabs B and C opened next say the game is open in another tab');
  const panel = await b.evaluate('Module.htPanelText');
  await b.bringToFront();
  await b.screenshot({ path: path.join(shotsDir, '10-open-in-another-tab.png') });
  check(/Hangtime is open in another tab/.test(panel) && !(await b.evaluate('!!Module.htStarted')),
        `B shows "${panel}" and does not start the game`);
  // A makes progress: the Stunts mode chosen.
  await tap(a, 'PlayButton');
  await until(async () => await scene(a) === 'Try Room', 10000);
  await tap(a, 'StuntsButton');
  check(await until(async () => await int(a, 'GameMode') === 1, 10000), 'A chooses Stunts (GameMode 1)');
  const coins = await int(a, 'TotalCoins');
  check(coins > 0, `A has ${coins} coins`);
  for (const p of [b, c, a, b, c]) await flick(p, 2);
  await sleep(1000);
  const afterA = await storedSave(a);
  const written = await a.evaluate('[Module.htSyncCount, Module.htPagesWritten]');
  console.log(`     A's ${written[0]} writes to storage wrote ${written[1]} pages of 4 KB (the file: ${afterA.split(':')[0]} bytes)`);
  check((await syncs(b)) === 0 && (await syncs(c)) === 0, 'B and C, shown and hidden again, never wrote');

  // B takes over: it plays on A's progress, and A stops and never writes again.
  await b.bringToFront();
  await b.evaluate(() => document.getElementById('panel-button').click());
  check(await started(b), 'B takes over and starts');
  check(await int(b, 'GameMode') === 1 && await int(b, 'TotalCoins') === coins,
        `B plays on A's progress (GameMode ${await int(b, 'GameMode')}, ${await int(b, 'TotalCoins')} of ${coins} coins)`);
  check(await until(() => a.evaluate('/open in another tab/.test(Module.htPanelText || "")'), 5000),
        'A now says the game is open in another tab');
  const aSyncs = await syncs(a);
  // B goes back to Ramps: A's stale copy still says Stunts.
  await until(async () => await scene(b) === 'carselection', 30000);
  await tap(b, 'PlayButton');
  await until(async () => await scene(b) === 'Try Room', 10000);
  await tap(b, 'RampsButton');
  check(await until(async () => await int(b, 'GameMode') === 0, 10000), 'B chooses Ramps (GameMode 0)');
  await until(async () => (await storedSave(b)) !== afterA, 5000);
  for (const p of [a, c, a, b]) await flick(p, 2);
  await a.evaluate(() => window.dispatchEvent(new Event('pagehide')));
  await sleep(1000);
  check((await syncs(a)) === aSyncs, 'A, shown, hidden and left after losing the save, wrote nothing more');

  // B closes: C, still waiting, takes the save by itself and finds B's progress.
  await b.close({ runBeforeUnload: false });
  check(await started(c), 'when B closes, the waiting tab C starts by itself');
  check(await int(c, 'GameMode') === 0 && await int(c, 'TotalCoins') === coins,
        `C finds B's progress (GameMode ${await int(c, 'GameMode')}, ${await int(c, 'TotalCoins')} coins)`);
  await a.close();
  return c;
}

async function addressOptions(browser, url, owner) {
  await owner.close();
  await sleep(500);
  const probe = await browser.newPage();
  await probe.goto(url.replace('index.html', 'blank.html'));
  const before = await storedSave(probe);
  const p = await open(browser, url + '?arg=--set&arg=TotalCoins%3D0&arg=--set&arg=HighestLevel0%3D19&arg=--scene&arg=carselection');
  check(await started(p), 'a page with options in its address starts at once');
  check(await int(p, 'TotalCoins') === 0, 'the options apply in that tab');
  const note = await p.evaluate('Module.htNoticeText || ""');
  check(/test save/.test(note), `the tab says it plays on a test save ("${note}")`);
  await sleep(1500);
  await flick(p, 2);
  await p.close();
  await sleep(500);
  const after = await storedSave(probe);
  check(before !== '' && before === after, `the stored save is unchanged by the address options (${before} / ${after})`);
  const q = await open(browser, url);
  check(await started(q) && await int(q, 'TotalCoins') > 0, `the next visit keeps its coins (${await int(q, 'TotalCoins')})`);
  await q.close();
  await probe.close();
}

// SAVE FILE in the settings: EXPORT hands out the save, IMPORT puts a kept one back (a file that
// is not a save changes nothing); a damaged save is told on screen and kept apart.
async function saveFiles(browser, url) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'hangtime-download-'));
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir });
  const p = await open(browser, url);
  check(await started(p), 'the game starts for the save file');
  const coins = await int(p, 'TotalCoins');
  await until(async () => await scene(p) === 'carselection', 30000);
  await tap(p, 'CloseRewardButton', 2000);
  check(await tap(p, 'SettingsButton'), 'the settings open');
  await sleep(800);
  await p.screenshot({ path: path.join(shotsDir, '9-settings-save-file.png') });
  check(await tap(p, 'ExportSaveButton', 5000), 'SAVE FILE: EXPORT is tapped in the settings');
  const file = path.join(dir, 'hangtime-save.db');
  await until(() => fs.existsSync(file), 10000);
  console.log('     the page handed out ' + await p.evaluate('Module.htExportedBytes') + ' bytes; ' + fs.readdirSync(dir).join(' '));
  const exported = fs.existsSync(file) ? fs.readFileSync(file) : Buffer.alloc(0);
  check(exported.subarray(0, 15).toString() === 'SQLite format 3', `the exported file is the save (${exported.length} bytes)`);
  // Another save to put back: a test save from the address, with 4321 coins.
  const t = await open(browser, url + '?arg=--set&arg=TotalCoins%3D4321');
  await started(t);
  await sleep(500);
  const other = await t.evaluate('Array.from(FS.readFile("/save/save.db"))');
  await t.close();
  const refused = await p.evaluate(() => Module.htImportBytes(new Uint8Array(5000)));
  check(refused === false && /not a Hangtime save/.test(await p.evaluate('Module.htNoticeText')) && await int(p, 'TotalCoins') === coins,
        'IMPORT of a file that is not a save is refused and changes nothing');
  const nav = p.waitForNavigation({ timeout: 30000 }).catch(() => null);
  await p.evaluate(b => { Module.htImportBytes(new Uint8Array(b)); }, other);
  await nav;
  check(await started(p) && await int(p, 'TotalCoins') === 4321, `IMPORT puts the kept save back (${await int(p, 'TotalCoins')} coins)`);
  // The exported one back again, and its coins with it.
  const nav2 = p.waitForNavigation({ timeout: 30000 }).catch(() => null);
  await p.evaluate(b => { Module.htImportBytes(new Uint8Array(b)); }, Array.from(exported));
  await nav2;
  check(await started(p) && await int(p, 'TotalCoins') === coins, `the exported save imports again (${await int(p, 'TotalCoins')} coins)`);
  await p.close();
  fs.rmSync(dir, { recursive: true, force: true });

  // Storage holding a damaged file: told on screen, a fresh save, the damaged bytes kept apart.
  const probe = await browser.newPage();
  await probe.goto(url.replace('index.html', 'blank.html'));
  await probe.evaluate(() => new Promise(resolve => {
    const r = indexedDB.open('hangtime');
    r.onsuccess = () => {
      const tx = r.result.transaction(['meta', 'pages'], 'readwrite');
      tx.objectStore('pages').put(new TextEncoder().encode('SQLite format 3\0' + 'not really '.repeat(370)).buffer, 0);
      tx.objectStore('meta').put({ size: 4096, owner: 'someone', at: 0 }, 'file');
      tx.oncomplete = () => { r.result.close(); resolve(); };
    };
  }));
  const d = await open(browser, url);
  check(await started(d), 'with a damaged save the game still starts');
  const note = await d.evaluate('Module.htNoticeText || ""');
  check(/damaged/.test(note) && await int(d, 'TotalCoins') === 0, `a damaged save is told on screen ("${note.slice(0, 50)}...")`);
  const kept = await probe.evaluate(() => new Promise(resolve => {
    const r = indexedDB.open('hangtime');
    r.onsuccess = () => { const q = r.result.transaction('damaged').objectStore('damaged').count(); q.onsuccess = () => { r.result.close(); resolve(q.result); }; };
  }));
  check(kept === 1, `the damaged save is kept apart (${kept})`);
  await d.close();

  // A save the earlier page kept (Emscripten's IDBFS: the database "/save") is read on.
  await probe.evaluate(b => new Promise(resolve => {
    const del = indexedDB.deleteDatabase('hangtime');
    del.onsuccess = del.onerror = () => {
      const r = indexedDB.open('/save', 21);
      r.onupgradeneeded = () => r.result.createObjectStore('FILE_DATA');
      r.onsuccess = () => {
        const tx = r.result.transaction('FILE_DATA', 'readwrite');
        tx.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 33206, contents: new Uint8Array(b) }, '/save/save.db');
        tx.oncomplete = () => { r.result.close(); resolve(); };
      };
    };
  }), Array.from(exported));
  const m = await open(browser, url);
  check(await started(m) && await int(m, 'TotalCoins') === coins, `a save kept by the earlier page is read on (${await int(m, 'TotalCoins')} of ${coins} coins)`);
  await until(async () => await syncs(m) > 0, 10000);
  console.log('     after reading on: ' + await syncs(m) + ' writes, storage ' + await storedSave(probe) + ', error ' + await m.evaluate('Module.htSaveError || ""'));
  await m.close();
  const n = await open(browser, url);
  check(await started(n) && await int(n, 'TotalCoins') === coins, `and kept in the new form from then on (${await int(n, 'TotalCoins')} coins)`);
  await n.close();
  await probe.close();
}

async function failedStarts(browser, url, server) {
  const cases = [
    { what: 'the module answers 404', rule: { match: /\.wasm$/, action: '404' }, retry: true },
    { what: 'the data download breaks off', rule: { match: /\.data$/, action: 'drop' }, retry: true },
    { what: 'the code answers 404', rule: { match: /^hangtime\.[0-9a-f]+\.js$/, action: '404' }, retry: true },
    { what: 'no WebAssembly', before: () => { Object.defineProperty(window, 'WebAssembly', { value: undefined }); }, retry: false },
    { what: 'no WebGL2', retry: false, before: () => {
      const real = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (type, ...rest) { return type === 'webgl2' ? null : real.call(this, type, ...rest); };
    } },
  ];
  for (const k of cases) {
    server.rules = k.rule ? [k.rule] : [];
    const t0 = Date.now();
    // The files were kept by the earlier visits (they may be, for good): this tab asks anew.
    const p = await open(browser, url, page => Promise.all([page.setCacheEnabled(false),
                                                            k.before ? page.evaluateOnNewDocument(k.before) : null]));
    const told = await until(() => p.evaluate('!!(window.Module && Module.htFailedText)'), 30000);
    const at = Date.now();
    const text = told ? await p.evaluate('Module.htFailedText') : '';
    const box = await p.evaluate(() => {
      const r = document.getElementById('panel-box').getBoundingClientRect(), b = document.getElementById('panel-button');
      return { x: r.left + r.width / 2, y: r.top + r.height / 2, button: getComputedStyle(b).display !== 'none' ? b.textContent : '' };
    });
    const since = (k.rule ? k.rule.at || at : t0);
    await p.screenshot({ path: path.join(shotsDir, `11-failed-start-${k.what.replace(/\W+/g, '-')}.png`) });
    check(told && at - since < 2000 && Math.abs(box.x - 640) < 20 && Math.abs(box.y - 360) < 60,
          `${k.what}: told in the middle (${Math.round(box.x)}, ${Math.round(box.y)}) within ${at - since} ms ("${text}")`);
    check((box.button === 'Try again') === k.retry, `${k.what}: ${k.retry ? 'a' : 'no'} retry button (${box.button || 'none'})`);
    if (k.retry) {
      server.rules = [];
      const nav = p.waitForNavigation({ timeout: 30000 }).catch(() => null);
      await p.evaluate(() => document.getElementById('panel-button').click());
      await nav;
      check(await started(p), `${k.what}: once the server is back, "Try again" starts the game`);
    }
    await p.close();
  }
  server.rules = [];
}

function downloadSize() {
  const html = fs.readFileSync(path.join(buildDir, 'index.html'));
  const files = JSON.parse(/window\.HT_FILES = (\{.*?\});/.exec(html.toString())[1]);
  const gz = (bytes) => zlib.gzipSync(bytes, { level: 9 }).length;
  let code = gz(html);
  for (const k of ['js', 'wasm']) code += gz(fs.readFileSync(path.join(buildDir, files[k].name)));
  const data = gz(fs.readFileSync(path.join(buildDir, files.data.name)));
  // The page and the code have a budget of their own; the content (40 courses and their author
  // runs) is held to one apart, so that neither grows unnoticed behind the other.
  check(code <= 1.4e6, `the page and code are ${(code / 1e6).toFixed(3)} MB gzip-compressed (at most 1.4 MB)`);
  check(data <= 0.7e6, `the content is ${(data / 1e6).toFixed(3)} MB gzip-compressed (at most 0.7 MB)`);
  console.log(`the download is ${((code + data) / 1e6).toFixed(3)} MB gzip-compressed in all`);
}

(async () => {
  const server = await serve(buildDir);
  const url = `http://127.0.0.1:${server.address().port}/index.html`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'hangtime-chromium-'));
  try {
    downloadSize();
    const browser = await launcher(profile, ['--mute-audio'])();
    const owner = await tabs(browser, url);
    await addressOptions(browser, url, owner);
    await saveFiles(browser, url);
    await failedStarts(browser, url, server);
    await browser.close();
  } catch (e) {
    check(false, 'the browser run: ' + (e && e.stack || e));
  } finally {
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(failures.length ? `save test: ${failures.length} failure(s)` : 'save test: passed');
  process.exit(failures.length ? 1 : 0);
})();
