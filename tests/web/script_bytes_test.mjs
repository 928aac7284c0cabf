// The page reads a script to watch as the runner does, byte for byte: one reader, one verdict.
// What cannot be watched is said where the player looks, and a file far too big is never taken
// into the game's memory. In Debian's headless Chromium, as web_test.mjs runs the page:
//
//   node script_bytes_test.mjs --web DIR --replay BIN CASE
//
// Exit status 0 when the case holds, 1 when it does not, 77 when the browser or the driver is
// missing.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, normalize } from 'node:path';
import { check, launch, loadDriver, parseArguments, runCase, serve, waitFor, waitForTest } from './harness.mjs';

const options = parseArguments();
const puppeteer = await loadDriver(options);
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

// This page's own types table, and fewer flags than the other runs: as it has always run.
const typesOf = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };
const flags = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
               '--autoplay-policy=no-user-gesture-required'];
const served = new Map();

async function openPage(query) {
  const server = await serve({ folder: normalize(options.web) }, { files: served, typesOf });
  const browser = await launch(puppeteer, { profile: join(work, 'profile'), viewport: { width: 800, height: 600 },
                                            flags });
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/index.html${query}`);
  await waitForTest(page);
  return { page, close: async () => { await browser.close(); server.close(); } };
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

await runCase(cases, options, 'web', work);
