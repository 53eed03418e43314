// The browser build in headless Chromium (SwiftShader's software WebGL2) at 1280x720: the time
// to the first screen, the download size, and per screen the frame interval (what the player
// sees) and the main loop's own work per frame (game logic, physics and GL calls), as
// bench_desktop measures the desktop door. Build first with ./web --build-only.
//
//   NODE_PATH=<folder holding puppeteer-core> taskset -c 0,1 node bench/bench_web.js [build-web] [frames]
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');

const buildDir = path.resolve(process.argv[2] || 'build-web');
const frames = Math.max(30, Number(process.argv[3]) || 240);
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const sleep = ms => new Promise(r => setTimeout(r, ms));

function serve() {
  const server = http.createServer((req, res) => {
    const rel = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(buildDir, rel);
    if (!file.startsWith(buildDir + path.sep) || !fs.existsSync(file)) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function stats(v) {
  const s = [...v].sort((a, b) => a - b);
  const at = q => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  const mean = s.reduce((a, b) => a + b, 0) / s.length;
  return `mean ${mean.toFixed(2).padStart(6)} ms  p50 ${at(0.5).toFixed(2).padStart(6)}  p95 ${at(0.95).toFixed(2).padStart(6)}`;
}

(async () => {
  let packed = 0, raw = 0;
  for (const f of ['index.html', 'hangtime.js', 'hangtime.wasm', 'hangtime.data']) {
    const b = fs.readFileSync(path.join(buildDir, f));
    raw += b.length; packed += zlib.gzipSync(b, { level: 9 }).length;
  }
  console.log(`download: ${(raw / 1e6).toFixed(2)} MB, ${(packed / 1e6).toFixed(2)} MB gzip-compressed`);
  const server = await serve();
  const base = `http://127.0.0.1:${server.address().port}/index.html`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'hangtime-bench-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: 'new', userDataDir: profile,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio'],
  });
  const screens = [
    ['garage (carselection)', [], 'carselection'],
    ['mode selection (Try Room)', ['--scene', 'Try Room'], 'Try Room'],
    ['level selection (LevelSelection)', ['--scene', 'LevelSelection'], 'LevelSelection'],
    ['level during the race (GamePlay)', ['--scene', 'GamePlay', '--set', 'GameMode=0', '--set', 'LevelSelected=0',
      '--press', 'skip_button@1'], 'GamePlay'],
  ];
  console.log(`${frames} frames per screen at 1280x720`);
  for (const [title, args, scene] of screens) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 720 });
    const t0 = Date.now();
    await page.goto(base + (args.length ? '?' + args.map(a => 'arg=' + encodeURIComponent(a)).join('&') : ''));
    await page.waitForFunction('window.Module && Module.htStarted', { timeout: 60000 });
    if (!args.length) console.log(`first screen after ${Date.now() - t0} ms`);
    await page.waitForFunction(s => Module.UTF8ToString(Module._ht_scene()) === s, { timeout: 60000 }, scene);
    await sleep(scene === 'GamePlay' ? 6000 : 1500); // past the intro and the countdown
    const r = await page.evaluate(n => new Promise(done => {
      const work = [], gaps = [];
      let start = 0, last = 0;
      Module.preMainLoop = () => { start = performance.now(); };
      Module.postMainLoop = () => {
        const now = performance.now();
        work.push(now - start);
        if (last) gaps.push(now - last);
        last = now;
        if (work.length >= n) { Module.preMainLoop = Module.postMainLoop = undefined; done({ work, gaps }); }
      };
    }), frames);
    const fps = 1000 / (r.gaps.reduce((a, b) => a + b, 0) / r.gaps.length);
    console.log(`${title.padEnd(34)} frames ${stats(r.gaps)}  ${fps.toFixed(1).padStart(5)} fps   main loop ${stats(r.work)}`);
    await page.close();
  }
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
})();
