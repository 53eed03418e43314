// The browser build in headless Chromium at 1280x720: the download size, the time to the first
// screen, and per screen, on the loop the page runs (the emscripten main loop):
//  - paced: once per animation frame, as the player gets them. Headless Chromium gives at most
//    one animation frame per 16.7 ms, so a page with room to spare shows 16.7 here.
//  - unpaced: the same loop's frames back to back (ht_set_unpaced), as bench_desktop runs the
//    desktop door; the mean over the frames, closed by a read of one pixel so that the
//    graphics work queued for them is done too. This is the figure to hold against
//    bench_desktop's median for the same screen.
//  - main loop: its own work per frame (game logic, physics, WebGL calls), GPU aside.
//  - browser cpu: the processor time of all the browser's processes per unpaced frame (the
//    GPU process's software rasterizer included), as bench_desktop's cpu column counts the
//    desktop door's; less disturbed than the wall clock by other work on the same cores.
// Build first with ./web --build-only.
//
//   NODE_PATH=<folder holding puppeteer-core> taskset -c 2,3 node bench/bench_web.js [build-web] [frames] [--gl GL] [--env NAME=VALUE]...
// GL: swiftshader (default: ANGLE on SwiftShader's Vulkan, what headless Chromium has
// without a display) or llvmpipe (ANGLE on Mesa's OpenGL, the desktop door's driver; needs an
// X display: run under xvfb-run -a). --env sets a variable of the game, e.g. HT_RENDER_SCALE=1
// to compare at a fixed scale (bench_desktop takes it from its own environment). --flag passes
// a flag to Chromium (e.g. --flag --disable-gpu-vsync). --autoplay N: afterwards, the headless
// autoplay of N levels inside a page, as a first visit: a browser of its own on a fresh
// profile (no compiled code cached from an earlier load), the page opened once the browser's
// own start-up work has quietened. Its throughput line, and the first level's wall time (from
// the page's console, to hold against the native one). --native PATH: the same autoplay run
// natively (PATH --headless --autoplay --runs N --seed 1) right before each page's, on the
// same cores; --pairs K: K such pairs back to back, then the medians and their ratio.
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { spawn } = require('child_process');
const puppeteer = require('puppeteer-core');

const positional = [], envs = [], flags = [];
let gl = 'swiftshader', autoplayRuns = 0, nativeGame = '', pairs = 1;
for (let i = 2; i < process.argv.length; ++i) {
  const a = process.argv[i];
  if (a === '--gl') gl = process.argv[++i];
  else if (a === '--env') envs.push(process.argv[++i]);
  else if (a === '--flag') flags.push(process.argv[++i]);
  else if (a === '--autoplay') autoplayRuns = Math.max(1, Number(process.argv[++i]) || 20);
  else if (a === '--native') nativeGame = path.resolve(process.argv[++i]);
  else if (a === '--pairs') pairs = Math.max(1, Number(process.argv[++i]) || 1);
  else positional.push(a);
}
const buildDir = path.resolve(positional[0] || 'build-web');
// 0 frames: no screens (with --autoplay, the autoplay alone).
const frames = positional[1] === '0' ? 0 : Math.max(30, Number(positional[1]) || 240);
const glFlags = {
  swiftshader: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
  llvmpipe: ['--use-gl=angle', '--use-angle=gl', '--ignore-gpu-blocklist'],
}[gl];
if (!glFlags) { console.error(`bench_web: --gl ${gl}: not swiftshader or llvmpipe`); process.exit(2); }
if (gl === 'llvmpipe' && !process.env.DISPLAY) {
  console.error('bench_web: --gl llvmpipe needs an X display (run it under xvfb-run -a)');
  process.exit(2);
}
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

function median(v) {
  const s = [...v].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}
const mean = v => v.reduce((a, b) => a + b, 0) / v.length;
const ms = x => x.toFixed(2).padStart(6);

// Processor seconds used so far by the browser and every process under it (the page's
// renderer, the GPU process and its rasterizer threads), as bench_desktop counts its own: a
// figure that other work on the same cores disturbs far less than the wall clock.
function browserCpuSeconds(rootPid) {
  const parent = new Map(), ticks = new Map();
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${d}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(Number(d), Number(f[1]));
      ticks.set(Number(d), Number(f[11]) + Number(f[12]));
    } catch (e) { /* gone meanwhile */ }
  }
  let total = 0;
  for (const [pid, t] of ticks) {
    for (let p = pid, hops = 0; p > 1 && hops < 8; p = parent.get(p) || 0, ++hops)
      if (p === rootPid) { total += t; break; }
  }
  return total / 100; // USER_HZ
}

// `n` frames of the page's loop: the gaps between their ends and the main loop's own work.
function measure(page, n, unpaced) {
  return page.evaluate((n, unpaced) => new Promise(done => {
    const work = [], gaps = [];
    let start = 0, last = 0, first = 0;
    const ctx = Module.ctx;
    const pixel = new Uint8Array(4);
    Module.preMainLoop = () => { start = performance.now(); };
    Module.postMainLoop = () => {
      const now = performance.now();
      work.push(now - start);
      if (last) gaps.push(now - last); else first = now;
      last = now;
      if (work.length < n) return;
      Module.preMainLoop = Module.postMainLoop = undefined;
      if (unpaced) Module._ht_set_unpaced(0);
      // Everything handed to the GPU for these frames is drawn before the clock stops.
      if (ctx) ctx.readPixels(0, 0, 1, 1, ctx.RGBA, ctx.UNSIGNED_BYTE, pixel);
      done({ work, gaps, span: (performance.now() - first) / (n - 1) });
    };
    if (unpaced) Module._ht_set_unpaced(1);
  }), n, unpaced);
}

function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'hangtime-bench-'));
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: 'new', userDataDir: profile,
    args: ['--no-sandbox', ...glFlags, ...flags, '--mute-audio', '--window-size=1280,720'],
  }).then(browser => ({ browser, profile }));
}

// Waits (up to 15 s) until the browser and its processes use less than a tenth of a core: a
// freshly started Chromium spends its first seconds on pages of its own (its omnibox popup),
// work a player's browser has long done when the game's page opens.
async function settle(browser) {
  const pid = browser.process().pid;
  for (let i = 0, last = browserCpuSeconds(pid); i < 30; ++i) {
    await sleep(500);
    const now = browserCpuSeconds(pid);
    if (now - last < 0.05) return;
    last = now;
  }
}

// The autoplay's summary line, and the wall time of its first level: the clock starts where
// the summary's wall seconds say it did (the game's own clock, started once the content is
// read, as natively), and the first level ends with the line of run 1.
function autoplayResult(stamped) {
  const summary = stamped.find(([, l]) => / wall s /.test(l));
  const run1 = stamped.find(([, l]) => /^run 1:/.test(l));
  if (!summary) return { line: 'no result', rate: NaN, firstMs: NaN };
  const m = /in ([\d.]+) wall s \(([\d.]+) simulated s per wall s/.exec(summary[1]);
  const wallMs = m ? 1000 * Number(m[1]) : NaN;
  return { line: summary[1], rate: m ? Number(m[2]) : NaN,
           firstMs: run1 ? run1[0] - (summary[0] - wallMs) : NaN };
}

// The autoplay in a page opened as on a first visit: its own browser on a fresh profile.
async function pageAutoplay(base, args) {
  const { browser, profile } = await launch();
  try {
    await settle(browser);
    const page = await browser.newPage();
    const cdp = await page.createCDPSession();
    const stamped = [];
    // The console's own time stamps, taken in the page when each line was printed.
    cdp.on('Runtime.consoleAPICalled', e => stamped.push([e.timestamp, e.args.map(a => a.value).join(' ')]));
    await cdp.send('Runtime.enable');
    await page.goto(base + '?' + args.map(a => 'arg=' + encodeURIComponent(a)).join('&'));
    const end = Date.now() + 600000;
    while (Date.now() < end && !stamped.some(([, l]) => / wall s /.test(l))) await sleep(100);
    return autoplayResult(stamped);
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// The same autoplay natively, its lines time-stamped as they come (line-buffered by stdbuf).
function nativeAutoplay(args) {
  return new Promise((resolve, reject) => {
    const child = spawn('stdbuf', ['-oL', nativeGame, ...args], { stdio: ['ignore', 'pipe', 'inherit'] });
    const stamped = [];
    let rest = '';
    child.stdout.on('data', chunk => {
      const now = Date.now();
      const parts = (rest + chunk).split('\n');
      rest = parts.pop();
      for (const l of parts) stamped.push([now, l]);
    });
    child.on('error', reject);
    child.on('close', () => resolve(autoplayResult(stamped)));
  });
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
  const { browser, profile } = frames ? await launch() : {};
  const screens = [
    ['garage', [], 'carselection'],
    ['mode selection', ['--scene', 'Try Room'], 'Try Room'],
    ['level selection', ['--scene', 'LevelSelection'], 'LevelSelection'],
    ['race (autopilot)', ['--scene', 'GamePlay', '--set', 'GameMode=0', '--set', 'LevelSelected=0',
      '--press', 'skip_button@1', '--autopilot'], 'GamePlay'],
  ];
  let renderer = '';
  console.log(`${frames} frames per screen at 1280x720` + [...envs, ...flags].map(e => ', ' + e).join(''));
  for (const [title, args, scene] of frames ? screens : []) {
    const page = await browser.newPage();
    await page.bringToFront(); // a page in the background gets no animation frames
    await page.setViewport({ width: 1280, height: 720 });
    const t0 = Date.now();
    const query = [...args.map(a => 'arg=' + encodeURIComponent(a)), ...envs.map(e => 'env=' + encodeURIComponent(e))];
    await page.goto(base + (query.length ? '?' + query.join('&') : ''));
    await page.waitForFunction('window.Module && Module.htStarted', { timeout: 60000 });
    if (!args.length) console.log(`first screen after ${Date.now() - t0} ms`);
    if (!renderer) {
      renderer = await page.evaluate(() => {
        const c = Module.ctx, e = c && c.getExtension('WEBGL_debug_renderer_info');
        return c ? (e ? c.getParameter(e.UNMASKED_RENDERER_WEBGL) : c.getParameter(c.RENDERER)) + ' ' +
          JSON.stringify(c.getContextAttributes()) : 'no WebGL';
      });
      console.log(`WebGL: ${renderer}`);
    }
    await page.waitForFunction(s => Module.UTF8ToString(Module._ht_scene()) === s, { timeout: 60000 }, scene);
    await sleep(scene === 'GamePlay' ? 7000 : 1500); // past the intro and the countdown
    const paced = await measure(page, frames, false);
    const pacedScale = await page.evaluate('Module._ht_scene_scale()');
    const cpu0 = browserCpuSeconds(browser.process().pid), wall0 = Date.now();
    const unpaced = await measure(page, frames, true);
    const cpuFrame = 1000 * (browserCpuSeconds(browser.process().pid) - cpu0) / frames;
    const busy = (browserCpuSeconds(browser.process().pid) - cpu0) / ((Date.now() - wall0) / 1000);
    const size = await page.evaluate('Module.canvas.width + "x" + Module.canvas.height');
    console.log(`${title.padEnd(18)} paced: frames ${ms(median(paced.gaps))} ms (${(1000 / mean(paced.gaps)).toFixed(1)} fps)` +
                `  unpaced: ${ms(unpaced.span)} ms a frame (median gap ${ms(median(unpaced.gaps))})` +
                `  main loop ${ms(median(unpaced.work))} ms  browser cpu ${ms(cpuFrame)} ms a frame (${busy.toFixed(2)} cores)  canvas ${size}, 3D at ${pacedScale ? pacedScale.toFixed(2) : '-'}`);
    await page.close();
  }
  if (browser) {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  if (autoplayRuns) {
    const args = ['--headless', '--autoplay', '--runs', String(autoplayRuns), '--seed', '1'];
    const pageRuns = [], nativeRuns = [];
    for (let pair = 1; pair <= pairs; ++pair) {
      const tag = pairs > 1 ? ` (pair ${pair})` : '';
      if (nativeGame) {
        const r = await nativeAutoplay(args);
        nativeRuns.push(r);
        console.log(`autoplay of ${autoplayRuns} levels natively${tag}: ${r.line}; first level ${r.firstMs.toFixed(0)} ms`);
      }
      const r = await pageAutoplay(base, args);
      pageRuns.push(r);
      console.log(`autoplay of ${autoplayRuns} levels in the page${tag}: ${r.line}; first level ${r.firstMs.toFixed(0)} ms`);
    }
    if (nativeGame && pairs > 1) {
      const m = runs => median(runs.map(r => r.rate)), f = runs => median(runs.map(r => r.firstMs));
      console.log(`autoplay medians over ${pairs} pairs: native ${m(nativeRuns).toFixed(0)}, page ${m(pageRuns).toFixed(0)} ` +
                  `simulated s per wall s: native ${(m(nativeRuns) / m(pageRuns)).toFixed(2)}x the page; ` +
                  `first level ${f(nativeRuns).toFixed(0)} ms natively, ${f(pageRuns).toFixed(0)} ms in the page; ` +
                  `ratio per pair ${nativeRuns.map((n, i) => (n.rate / pageRuns[i].rate).toFixed(2)).join(' ')}`);
    }
  }
  server.close();
})();
