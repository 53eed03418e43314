// The browser build meets a broken save and a broken content file (run under node): each is
// told in one line and the game goes on, as natively. The game's C++ catches these as
// exceptions, so this fails where the module was built without exception handling.
//
//   node --no-experimental-fetch tests/web/broken_files.js BUILD_WEB_DIR
'use strict';
const childProcess = require('child_process');
const path = require('path');

// Run as `broken_files.js --module DIR ARGS...`: the module in DIR with ARGS, the files in
// HT_TEST_FILES (JSON: path in its file system -> text) written over what it was packed with
// just before main().
if (process.argv[2] === '--module') {
  const fs = require('fs'), vm = require('vm');
  const dir = process.argv[3];
  process.argv.splice(2, 2); // the module reads its arguments from the third on
  global.require = require;
  global.__dirname = dir;
  const file = path.join(dir, 'hangtime.js');
  global.__filename = file;
  global.Module = { onRuntimeInitialized() {
    for (const [file, text] of Object.entries(JSON.parse(process.env.HT_TEST_FILES || '{}')))
      Module.FS.writeFile(file, text);
  } };
  vm.runInThisContext(fs.readFileSync(file, 'utf8'), { filename: file });
  return;
}

const buildDir = path.resolve(process.argv[2] || 'build-web');
function run(files, args) {
  return childProcess.spawnSync(process.execPath, ['--no-experimental-fetch', __filename, '--module', buildDir, ...args],
                                { cwd: buildDir, encoding: 'utf8', timeout: 60000,
                                  env: { ...process.env, HT_TEST_FILES: JSON.stringify(files) } });
}

const cases = [
  ['a save that is not a database', { '/broken.db': 'this is not a database '.repeat(400) },
   ['--save', '/broken.db'], /save file \/broken\.db could not be used/],
  ['a content file that is not JSON', { '/content/cars.json': '{ broken' }, [], /cars\.json: line 1.*not valid JSON/],
];
let failed = 0;
for (const [what, files, args, message] of cases) {
  const r = run(files, ['--headless', '--seconds', '2', ...args]);
  const out = (r.stdout || '') + (r.stderr || '');
  const ok = r.status === 0 && message.test(out) && /scene "carselection"/.test(out);
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}: told, and the game goes on` +
              (ok ? '' : ` (exit ${r.status}):\n${out.split("\n").filter(l => l.length < 400).slice(-12).join("\n")}`));
  if (!ok) ++failed;
}
process.exit(failed ? 1 : 0);
