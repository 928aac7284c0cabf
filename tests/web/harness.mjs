// What every end-to-end run of the page needs: its arguments, the skip when the browser, the
// driver or the build is missing, a static server of the built folder, and a browser of its own.
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';

export const SKIP = 77;
const here = fileURLToPath(new URL('.', import.meta.url));

export class Failure extends Error {}
export function check(condition, message) {
  if (!condition) throw new Failure(message);
}

// `--name value ... CASE`; `strict` refuses a name without its dashes.
export function parseArguments(strict = false) {
  const args = process.argv.slice(2);
  const options = {};
  while (args.length > 1) {
    const name = args.shift();
    if (strict && !name.startsWith('--')) throw new Failure('unknown argument ' + name);
    options[name.replace(/^--/, '')] = args.shift();
  }
  options.case = args.shift();
  return options;
}

export const chromium = process.env.QUOREVAN_CHROMIUM || '/usr/bin/chromium';

// The driver, once all a run needs is there; otherwise the run is skipped, saying why.
export async function loadDriver(options) {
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
  return puppeteer;
}

export const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
                       '.png': 'image/png', '.webmanifest': 'application/manifest+json' };

// A plain static server of `site.folder` (which may change under it, a new build); with
// `site.down` every request fails as with no network. `files` are served beside the page, by path.
export function serve(site, { files = new Map(), typesOf = types } = {}) {
  const server = createServer((request, response) => {
    if (site.down) {
      request.socket.destroy();
      return;
    }
    const url = new URL(request.url, 'http://x').pathname;
    if (files.has(url)) {
      response.writeHead(200, { 'Content-Type': 'text/plain' });
      response.end(files.get(url));
      return;
    }
    const path = normalize(decodeURIComponent(url)).replace(/^\/+/, '');
    const file = join(site.folder, path || 'index.html');
    if (!file.startsWith(site.folder) || !existsSync(file)) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': typesOf[extname(file)] || 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Chromium's flags but the profile and the window; a run may ask for fewer.
export const FLAGS = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                      '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'];

// A browser of its own with its profile in `profile`; `window` sizes its window when given.
export function launch(puppeteer, { profile, window, viewport, flags = FLAGS }) {
  const args = [...flags, `--user-data-dir=${profile}`];
  if (window) args.push(`--window-size=${window.width},${window.height}`);
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: chromium, headless: true, args, defaultViewport: viewport });
}

// The page's console errors (and uncaught exceptions) and warnings, as they come.
export function watchConsole(page) {
  const errors = [];
  const warnings = [];
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
    if (m.type() === 'warning' || m.type() === 'warn') warnings.push(m.text());
  });
  page.on('pageerror', (e) => errors.push(e.message));
  return { errors, warnings };
}

export const waitForTest = (page) => page.waitForFunction(() => window.quorevanTest !== undefined, { timeout: 15000 });

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Waits for `fn` for as long as the run moves on: it fails only once neither its frames nor its
// sound clock have moved for `stall` ms. A machine busy with other builds slows the run down;
// only a run that stopped is a fault.
export async function waitWhileRunning(page, what, fn, arg, stall = 20000) {
  let seen = null;
  let movedAt = Date.now();
  for (;;) {
    if (await page.evaluate(fn, arg)) return;
    const now = await page.evaluate(() => `${quorevanTest.frames()} ${quorevanTest.clock()}`);
    if (now !== seen) {
      seen = now;
      movedAt = Date.now();
    } else if (Date.now() - movedAt > stall) {
      throw new Failure(`timed out waiting for ${what}: the run stood at frame and clock ${now}`);
    }
    await sleep(20);
  }
}

export async function waitFor(page, what, fn, arg, timeout = 20000) {
  try {
    await page.waitForFunction(fn, { timeout, polling: 20 }, arg);
  } catch (e) {
    throw new Failure(`timed out waiting for ${what}`);
  }
}

// Runs the case asked for and says how it went as `PREFIX.CASE: ...`; 2 for no such case.
export async function runCase(cases, options, prefix, work, cleanup = () => {}) {
  const run = cases[options.case];
  if (run === undefined) {
    console.log('unknown case ' + options.case + '; cases: ' + Object.keys(cases).join(' '));
    process.exit(2);
  }
  try {
    await run();
    console.log(`${prefix}.${options.case}: ok`);
    process.exitCode = 0;
  } catch (e) {
    console.log(`${prefix}.${options.case}: ${e instanceof Failure ? e.message : e.stack}`);
    process.exitCode = 1;
  } finally {
    cleanup();
    rmSync(work, { recursive: true, force: true });
  }
}
