// The browser build in headless Chromium at 1280x720: the download size, the time to the first
// screen, and per screen, on the loop the page runs (the emscripten main loop):
//  - paced: once per animation frame, as the player gets them. Headless Chromium gives at most
//    one animation frame per 16.7 ms, so a page with room to spare shows 16.7 here.
//  - unpaced: the same loop's frames back to back (ht_set_unpaced), as bench_desktop runs the
//    desktop door; the mean over the frames, closed by a read of one pixel so that the
//    graphics work queued for them is done too. This is the figure to hold against
//    bench_desktop's median for the same screen.
//  - cpu: the main loop's own work per frame (game logic, physics, WebGL calls), GPU aside.
// Build first with ./web --build-only.
//
//   NODE_PATH=<folder holding puppeteer-core> taskset -c 2,3 node bench/bench_web.js [build-web] [frames] [--gl GL] [--env NAME=VALUE]...
// GL: swiftshader (default: ANGLE on SwiftShader's Vulkan, what headless Chromium has
// without a display) or llvmpipe (ANGLE on Mesa's OpenGL, the desktop door's driver; needs an
// X display: run under xvfb-run -a). --env sets a variable of the game, e.g. HT_RENDER_SCALE=1
// to compare at a fixed scale (bench_desktop takes it from its own environment).
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');

const positional = [], envs = [];
let gl = 'swiftshader';
for (let i = 2; i < process.argv.length; ++i) {
  const a = process.argv[i];
  if (a === '--gl') gl = process.argv[++i];
  else if (a === '--env') envs.push(process.argv[++i]);
  else positional.push(a);
}
const buildDir = path.resolve(positional[0] || 'build-web');
const frames = Math.max(30, Number(positional[1]) || 240);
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
    args: ['--no-sandbox', ...glFlags, '--mute-audio', '--window-size=1280,720'],
  });
  const screens = [
    ['garage', [], 'carselection'],
    ['mode selection', ['--scene', 'Try Room'], 'Try Room'],
    ['level selection', ['--scene', 'LevelSelection'], 'LevelSelection'],
    ['race (autopilot)', ['--scene', 'GamePlay', '--set', 'GameMode=0', '--set', 'LevelSelected=0',
      '--press', 'skip_button@1', '--autopilot'], 'GamePlay'],
  ];
  let renderer = '';
  console.log(`${frames} frames per screen at 1280x720` + (envs.length ? `, ${envs.join(' ')}` : ''));
  for (const [title, args, scene] of screens) {
    const page = await browser.newPage();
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
    const unpaced = await measure(page, frames, true);
    const size = await page.evaluate('Module.canvas.width + "x" + Module.canvas.height');
    console.log(`${title.padEnd(18)} paced: frames ${ms(median(paced.gaps))} ms (${(1000 / mean(paced.gaps)).toFixed(1)} fps)` +
                `  unpaced: ${ms(unpaced.span)} ms a frame (median gap ${ms(median(unpaced.gaps))})` +
                `  cpu ${ms(median(unpaced.work))} ms  canvas ${size}, 3D at ${pacedScale ? pacedScale.toFixed(2) : '-'}`);
    await page.close();
  }
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
})();
