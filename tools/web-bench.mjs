// Figures of the web page on this machine, in Debian's headless Chromium:
//   1. the download, gzipped, file by file;
//   2. load to title: from navigation to the page's start overlay, and from the start gesture
//      to the title's first picture;
//   3. the CPU of all the browser's processes over 10 s while the colour question waits, and
//      while a game plays at the default pace (a key every 0.4 s).
// Usage: node tools/web-bench.mjs [build/web]   (after make web; make deps for the driver)
//        QUERY='&mute' node tools/web-bench.mjs   (the page with no audio device)
import { readdirSync, readFileSync, existsSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

const root = fileURLToPath(new URL('..', import.meta.url));
const folder = resolve(process.argv[2] || join(root, 'build/web'));
if (!existsSync(join(folder, 'quorevan.wasm'))) {
  console.error(`web-bench: no web build in ${folder} (make web)`);
  process.exit(1);
}
const puppeteer = (await import(join(root, 'tests/web/node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js')))
  .default;

let total = 0;
for (const name of readdirSync(folder).sort()) {
  const bytes = readFileSync(join(folder, name));
  const gz = gzipSync(bytes, { level: 9 }).length;
  total += gz;
  console.log(`${name.padEnd(22)} ${String(bytes.length).padStart(8)} bytes, gzipped ${String(gz).padStart(7)}`);
}
console.log(`download, gzipped: ${(total / 1024).toFixed(1)} KiB`);

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = createServer((request, response) => {
  const file = join(folder, new URL(request.url, 'http://x').pathname.replace(/^\/+/, '') || 'index.html');
  if (!file.startsWith(folder) || !existsSync(file)) {
    response.writeHead(404);
    response.end();
    return;
  }
  response.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream' });
  response.end(readFileSync(file));
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const url = `http://127.0.0.1:${server.address().port}/index.html?test${process.env.QUERY || ""}`;

const profile = mkdtempSync(join(tmpdir(), 'quorevan-bench-'));
const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
              '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required',
              `--user-data-dir=${profile}`, '--window-size=1067,800'];
if (process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args,
                                         defaultViewport: { width: 1067, height: 800 } });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The browser and every process below it.
function processes() {
  const parents = new Map();
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(pid), { ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) });
    } catch (e) {
      // gone meanwhile
    }
  }
  const top = browser.process().pid;
  const byKind = new Map();
  for (const [pid, p] of parents) {
    let at = pid;
    while (at > 1 && at !== top) at = parents.get(at)?.ppid ?? 0;
    if (at !== top) continue;
    let kind = 'browser';
    try {
      const type = /--type=([a-z-]+)/.exec(readFileSync(`/proc/${pid}/cmdline`, 'latin1'));
      const service = /--utility-sub-type=([a-zA-Z.]+)/.exec(readFileSync(`/proc/${pid}/cmdline`, 'latin1'));
      if (type) kind = service ? service[1].split('.').pop() : type[1];
    } catch (e) {
      // gone meanwhile
    }
    byKind.set(kind, (byKind.get(kind) || 0) + p.ticks);
  }
  return byKind;
}
const hz = 100;
// Percent of a core over the time `during` takes: all the browser's processes, and by kind.
async function cpu(during) {
  const t0 = performance.now();
  const c0 = processes();
  await during();
  const c1 = processes();
  const seconds = (performance.now() - t0) / 1000;
  let all = 0;
  const parts = [];
  for (const [kind, ticks] of c1) {
    const used = ticks - (c0.get(kind) || 0);
    all += used;
    if (used > 0) parts.push(`${kind} ${((100 * used) / hz / seconds).toFixed(1)}`);
  }
  return `${((100 * all) / hz / seconds).toFixed(1)} % of a core (${parts.join(', ')})`;
}

const page = await browser.newPage();
const loads = [];
for (let i = 0; i < 5; ++i) {
  const t0 = performance.now();
  await page.goto(url);
  await page.waitForFunction(() => window.quorevanTest !== undefined, { polling: 5 });
  const ready = performance.now() - t0;
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => {
    const s = quorevanTest.screen();
    return s !== null && s.some((c) => c !== 0);
  }, { polling: 5 });
  loads.push([ready, performance.now() - t0]);
}
for (const [ready, title] of loads) {
  console.log(`load: start overlay after ${ready.toFixed(0)} ms, title after ${title.toFixed(0)} ms (gesture included)`);
}

await page.waitForFunction(() => quorevanTest.tones().split('\n').length > 100, { timeout: 10000 });
await sleep(3000);  // the last title tone ends
const question = await cpu(() => sleep(10000));
console.log(`colour question waiting: ${question}`);
await page.keyboard.type('y');
await page.keyboard.type('g');
await page.waitForFunction(() => quorevanTest.frames() > 0, { timeout: 10000 });
const keys = ['6', '6', '8', ' ', '2', '6', ' ', '4', '8', ' ', '2', '2', ' ', '8', '6', ' ', '4', ' '];
const playing = await cpu(async () => {
  for (let i = 0; i < 25; ++i) {
    await page.keyboard.type(keys[i % keys.length]);
    await sleep(400);
  }
});
console.log(`playing at 20 frames a second: ${playing}`);
await browser.close();
server.close();
rmSync(profile, { recursive: true, force: true });
