// The page reads a script to watch as the runner does, byte for byte: one reader, one verdict.
// What cannot be watched is said where the player looks, and a file far too big is never taken
// into the game's memory. In Debian's headless Chromium, as web_test.mjs runs the page:
//
//   node script_bytes_test.mjs --web DIR --replay BIN CASE
//
// Exit status 0 when the case holds, 1 when it does not, 77 when the browser or the driver is
// missing.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';

const SKIP = 77;
const here = fileURLToPath(new URL('.', import.meta.url));

class Failure extends Error {}
function check(condition, message) {
  if (!condition) throw new Failure(message);
}

const args = process.argv.slice(2);
const options = {};
while (args.length > 1) options[args.shift().replace(/^--/, '')] = args.shift();
options.case = args.shift();

const chromium = process.env.QUOREVAN_CHROMIUM || '/usr/bin/chromium';
if (!existsSync(chromium)) {
  console.log(`SKIP: no Chromium at ${chromium} (make deps installs it)`);
  process.exit(SKIP);
}
let puppeteer;
try {
  puppeteer = (await import(join(here, 'node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js'))).default;
} catch (e) {
  console.log('SKIP: puppeteer-core is not installed in tests/web (make deps runs npm ci there)');
  process.exit(SKIP);
}
if (!existsSync(join(options.web, 'quorevan.wasm'))) {
  console.log(`SKIP: no web build in ${options.web} (emscripten missing?)`);
  process.exit(SKIP);
}
const work = mkdtempSync(join(tmpdir(), 'quorevan-web-bytes-'));

// What the runner says of these bytes, after the script's name: "LINE: what is wrong".
function runnerVerdict(bytes) {
  const path = join(work, 'script');
  writeFileSync(path, bytes);
  try {
    execFileSync(options.replay, [path], { stdio: ['ignore', 'ignore', 'pipe'] });
    return '';
  } catch (e) {
    return e.stderr.toString().trim().split(`${path}:`)[1];
  }
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const served = new Map();

async function openPage(query) {
  const folder = normalize(options.web);
  const server = createServer((request, response) => {
    const url = new URL(request.url, 'http://x').pathname;
    if (served.has(url)) {
      response.writeHead(200, { 'Content-Type': 'text/plain' });
      response.end(served.get(url));
      return;
    }
    const file = join(folder, normalize(decodeURIComponent(url)).replace(/^\/+/, '') || 'index.html');
    if (!file.startsWith(folder) || !existsSync(file)) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const flags = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                 '--autoplay-policy=no-user-gesture-required', `--user-data-dir=${join(work, 'profile')}`];
  if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: flags,
                                           defaultViewport: { width: 800, height: 600 } });
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/index.html${query}`);
  await page.waitForFunction(() => window.quorevanTest !== undefined, { timeout: 15000 });
  return { page, close: async () => { await browser.close(); server.close(); } };
}

async function waitFor(page, what, fn, arg, timeout = 20000) {
  try {
    await page.waitForFunction(fn, { timeout, polling: 20 }, arg);
  } catch (e) {
    throw new Failure(`timed out waiting for ${what}`);
  }
}

// Drops a file of `size` bytes (all `fill`) on the page, made in the page itself.
function drop(page, name, size, fill) {
  return page.evaluate((n, s, f) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(s).fill(f)], n));
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, name, size, fill);
}

const wasmBytes = (page) => page.evaluate(() => HEAPU8.length);
const shown = (selector) => `!document.querySelector('${selector}').classList.contains('gone')`;

const cases = {
  // A zero byte is a byte of the script, for the page as for the runner: the same bad line.
  async 'zero-byte'() {
    const bytes = Buffer.from('keys y\0space\n', 'latin1');
    const verdict = runnerVerdict(bytes);
    check(verdict.includes("unknown key name 'y\\x00space'"), `the runner says ${verdict}`);
    served.set('/zero.script', bytes);
    for (const query of ['?test&play=zero.script', '?test&play=data:,keys%20y%00space']) {
      const { page, close } = await openPage(query);
      try {
        await waitFor(page, `the refusal of ${query}`, (v) => document.getElementById('detail').textContent
          .includes('line ' + v), verdict.trim());
        check(!(await page.evaluate(() => document.getElementById('message').textContent.includes('watch'))),
              `${query}: offered to watch`);
      } finally {
        await close();
      }
    }
    // The game's own file, dropped: refused as the runner refuses it.
    const wasm = readFileSync(join(options.web, 'quorevan.wasm'));
    const wasmVerdict = runnerVerdict(wasm);
    check(wasmVerdict !== '', 'the runner took the wasm file for a script');
    const { page, close } = await openPage('?test');
    try {
      await page.evaluate((b) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array(b)], 'quorevan.wasm'));
        document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      }, Array.from(wasm));
      await waitFor(page, 'the wasm file refused', (v) => document.getElementById('detail').textContent
        .includes('cannot watch quorevan.wasm: line ' + v), wasmVerdict.trim());
    } finally {
      await close();
    }
  },

  // A file far too big dropped during play: the message is on the status line the player sees,
  // and the game's memory does not grow by it.
  async 'big-drop'() {
    const { page, close } = await openPage('?test&mute');
    try {
      await page.keyboard.press('Enter');
      await waitFor(page, 'the run to start', () => quorevanTest.running());
      const before = await wasmBytes(page);
      for (const [name, size] of [['twelve.script', 12e6], ['huge.script', 150e6]]) {
        await drop(page, name, size, 0x0a);
        await waitFor(page, `the refusal of ${name} on the status line`,
                      (n) => document.getElementById('status').textContent.startsWith(`cannot watch ${n}: `), name);
        check(await page.evaluate(`${shown('#status')} && document.getElementById('overlay').classList.contains('gone')`),
              `${name}: the message is not where the player looks`);
        check(await page.evaluate(() => quorevanTest.running()), `${name}: the run stopped`);
      }
      const after = await wasmBytes(page);
      check(after === before, `the game's memory grew from ${before} to ${after} bytes`);
      console.log(`the game's memory stayed at ${after / (1 << 20)} MiB`);
      // A script dropped during play, byte for byte through the page's reload.
      await Promise.all([page.waitForNavigation(), page.evaluate(() => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array([0x6b, 0x65, 0x79, 0x73, 0x20, 0x79, 0x0a, 0xe9])], 'late.script'));
        document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      })]);
      await waitFor(page, 'the dropped script refused as the runner refuses it', (v) =>
        document.getElementById('detail').textContent === 'cannot watch the dropped script: line ' + v,
      runnerVerdict(Buffer.from([0x6b, 0x65, 0x79, 0x73, 0x20, 0x79, 0x0a, 0xe9])).trim());
    } finally {
      await close();
    }
  },
};

const run = cases[options.case];
if (run === undefined) {
  console.log('unknown case ' + options.case + '; cases: ' + Object.keys(cases).join(' '));
  process.exit(2);
}
try {
  await run();
  console.log(`web.${options.case}: ok`);
  process.exitCode = 0;
} catch (e) {
  console.log(`web.${options.case}: ${e instanceof Failure ? e.message : e.stack}`);
  process.exitCode = 1;
} finally {
  rmSync(work, { recursive: true, force: true });
}
