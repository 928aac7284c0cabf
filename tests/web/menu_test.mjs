// The port's menu in the page, in Debian's headless Chromium: Esc in play opens it and the run
// stands still (no frame, the sound clock stopped); a volume step in it is kept in local storage
// and sounded outside the game's sound; Esc plays on; Ctrl+Q ends the run.
//
//   node menu_test.mjs --web DIR CASE
//
// Exit status 0 when the case holds, 1 when it does not, 77 when the browser or the driver is
// missing.
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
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
const work = mkdtempSync(join(tmpdir(), 'quorevan-menu-'));

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
                '.png': 'image/png', '.webmanifest': 'application/manifest+json' };

function serve(folder) {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname)).replace(/^\/+/, '');
    const file = join(folder, path || 'index.html');
    if (!file.startsWith(folder) || !existsSync(file)) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function openPage() {
  const server = await serve(normalize(options.web));
  const flags = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                 '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required',
                 `--user-data-dir=${join(work, 'profile')}`, '--window-size=800,600'];
  if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: flags,
                                           defaultViewport: { width: 800, height: 600 } });
  const page = await browser.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(`http://127.0.0.1:${server.address().port}/index.html?test`);
  await page.waitForFunction(() => window.quorevanTest !== undefined, { timeout: 15000 });
  return { page, errors, close: async () => { await browser.close(); server.close(); } };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(page, what, fn, arg, timeout = 20000) {
  try {
    await page.waitForFunction(fn, { timeout, polling: 20 }, arg);
  } catch (e) {
    throw new Failure(`timed out waiting for ${what}`);
  }
}

const settingsText = (page) => page.evaluate(() => Object.keys(localStorage).map((k) => localStorage.getItem(k))
  .join('\n'));

async function roundTrip() {
  const { page, errors, close } = await openPage();
  try {
    await page.keyboard.press('Enter');
    await waitFor(page, 'the run to start', () => quorevanTest.running());
    await page.keyboard.press('y');
    await page.keyboard.press('Space');
    await waitFor(page, 'play frames', () => quorevanTest.frames() > 10);

    await page.keyboard.press('Escape');
    await waitFor(page, 'the menu', () => quorevanTest.menuPage() === 'main');
    // What the run stood at, once the frame under way when Esc came has ended.
    await sleep(300);
    const frames = await page.evaluate(() => quorevanTest.frames());
    const clock = await page.evaluate(() => quorevanTest.clock());
    await sleep(1500);
    check(await page.evaluate(() => quorevanTest.frames()) === frames, 'frames ran while the menu was up');
    const clockNow = await page.evaluate(() => quorevanTest.clock());
    check(clockNow === clock, `the sound clock ran on from ${clock} to ${clockNow} while the menu was up`);

    // Down to the volume, Right a step: kept at once, and heard as a short tone.
    const before = await page.evaluate(() => quorevanTest.previews());
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowRight');
    await waitFor(page, 'the volume kept', () => Object.keys(localStorage).some(
      (k) => /\nvolume = 75\n/.test('\n' + localStorage.getItem(k) + '\n')));
    check(await page.evaluate(() => quorevanTest.previews()) === before + 1, 'the volume step was not sounded');
    check(await page.evaluate(() => quorevanTest.frames()) === frames, 'the volume step ran frames');

    await page.keyboard.press('Escape');
    await waitFor(page, 'the menu closed', () => quorevanTest.menuPage() === '');
    await waitFor(page, 'frames again', (f) => quorevanTest.frames() > f + 5, frames);
    const resumed = await page.evaluate(() => quorevanTest.clock());
    check(resumed >= clock, `the clock went back from ${clock} to ${resumed}`);
    console.log(`the menu stood at frame ${frames}, clock ${clock}, for 1.8 s; the run went on`);

    // Ctrl+Q ends the run, as closing the window does.
    await page.keyboard.down('Control');
    await page.keyboard.press('q');
    await page.keyboard.up('Control');
    await waitFor(page, 'the run to end', () => !quorevanTest.running());
    check(errors.length === 0, 'console errors: ' + errors.join(' | '));

    // Kept for the next visit: the page loaded again shows it.
    await page.reload();
    await page.waitForFunction(() => window.quorevanTest !== undefined, { timeout: 15000 });
    const text = await settingsText(page);
    check(/\nvolume = 75\n/.test('\n' + text + '\n'), 'the volume is not kept: ' + JSON.stringify(text));
    check(await page.evaluate(() => Number(document.getElementById('volume').value)) === 75,
          'the page does not show the kept volume');
  } finally {
    await close();
  }
}

const cases = { 'round-trip': roundTrip };
let status = 0;
try {
  if (!cases[options.case]) throw new Failure('no such case ' + options.case);
  await cases[options.case]();
  console.log('passed');
} catch (e) {
  console.log('FAILED: ' + (e instanceof Failure ? e.message : e.stack));
  status = 1;
}
rmSync(work, { recursive: true, force: true });
process.exit(status);
