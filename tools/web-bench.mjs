// Figures of the web page on this machine, in Debian's headless Chromium, for one or more built
// folders side by side (each measured in turn, the order swapped every round, a fresh browser
// each time):
//   1. the download as a player gets it: the folder's files served by tools/serve-web.py (what
//      `make serve` runs), the bytes of each as sent;
//   2. load to title: from navigation to the page's start overlay, and from the start gesture
//      to the title's first picture and to its text (the image build's last picture);
//   3. the CPU of all the browser's processes over 10 s while the colour question waits, and
//      while a game plays at the default pace (a key every 0.4 s).
// Usage: node tools/web-bench.mjs [--size WxH] [--ratio R] [--rounds N] [--query Q] [FOLDER...]
//   (default build/web; --size 1067x800, --ratio 1 the device pixel ratio, --rounds 1;
//   --query '&mute' for the page with no audio device)
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { request as httpRequest } from 'node:http';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('..', import.meta.url));
const options = { size: '1067x800', ratio: '1', rounds: '1', query: '', seconds: '10' };
const folders = [];
for (let args = process.argv.slice(2); args.length > 0;) {
  const arg = args.shift();
  if (arg.startsWith('--')) {
    const name = arg.slice(2);
    if (!(name in options) || args.length === 0) {
      console.error(`web-bench: unknown option ${arg}`);
      process.exit(2);
    }
    options[name] = args.shift();
  } else {
    folders.push(resolve(arg));
  }
}
if (folders.length === 0) folders.push(join(root, 'build/web'));
const [width, height] = options.size.split('x').map(Number);
const ratio = Number(options.ratio);
const seconds = Number(options.seconds);
for (const folder of folders) {
  if (!existsSync(join(folder, 'quorevan.wasm'))) {
    console.error(`web-bench: no web build in ${folder} (make web)`);
    process.exit(1);
  }
}
const puppeteer = (await import(join(root, 'tests/web/node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js')))
  .default;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The folder served as `make serve` serves it.
function serve(folder) {
  return new Promise((resolvePort, reject) => {
    const server = spawn('python3', [join(root, 'tools/serve-web.py'), '--port', '0', folder],
                         { stdio: ['ignore', 'pipe', 'inherit'] });
    server.stdout.on('data', (data) => {
      const port = /:(\d+)\//.exec(String(data));
      if (port) resolvePort({ port: Number(port[1]), stop: () => server.kill() });
    });
    server.on('exit', (code) => reject(new Error(`serve-web.py ended (${code})`)));
  });
}

// The bytes of a file's body as the server sends it to a browser that takes gzip.
function sentBytes(port, path) {
  return new Promise((resolveBytes, reject) => {
    const request = httpRequest({ host: '127.0.0.1', port, path, headers: { 'Accept-Encoding': 'gzip, deflate, br' } },
                                (response) => {
                                  let bytes = 0;
                                  response.on('data', (d) => { bytes += d.length; });
                                  response.on('end', () => resolveBytes(bytes));
                                });
    request.on('error', reject);
    request.end();
  });
}

// The browser and every process below it, its CPU ticks by kind.
function processes(browser) {
  const all = new Map();
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      all.set(Number(pid), { ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) });
    } catch (e) {
      // gone meanwhile
    }
  }
  const top = browser.process().pid;
  const byKind = new Map();
  for (const [pid, p] of all) {
    let at = pid;
    while (at > 1 && at !== top) at = all.get(at)?.ppid ?? 0;
    if (at !== top) continue;
    let kind = 'browser';
    try {
      const cmdline = readFileSync(`/proc/${pid}/cmdline`, 'latin1');
      const type = /--type=([a-z-]+)/.exec(cmdline);
      const service = /--utility-sub-type=([a-zA-Z.]+)/.exec(cmdline);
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
async function cpu(browser, during) {
  const t0 = performance.now();
  const c0 = processes(browser);
  await during();
  const c1 = processes(browser);
  const elapsed = (performance.now() - t0) / 1000;
  let all = 0;
  const parts = [];
  for (const [kind, ticks] of c1) {
    const used = ticks - (c0.get(kind) || 0);
    all += used;
    if (used > 0) parts.push(`${kind} ${((100 * used) / hz / elapsed).toFixed(1)}`);
  }
  return { percent: (100 * all) / hz / elapsed, parts: parts.join(', ') };
}

async function launch(profile) {
  const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required',
                `--user-data-dir=${profile}`, `--window-size=${width},${height}`];
  if (process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: process.env.QUOREVAN_CHROMIUM || '/usr/bin/chromium', headless: true,
                            args, defaultViewport: { width, height, deviceScaleFactor: ratio } });
}

// One folder: its download, load times and CPU, in a fresh browser.
async function measure(folder, first) {
  const server = await serve(folder);
  const profile = mkdtempSync(join(tmpdir(), 'quorevan-bench-'));
  const browser = await launch(profile);
  try {
    const page = await browser.newPage();
    const url = `http://127.0.0.1:${server.port}/index.html?test${options.query}`;
    // Every file of the folder as the server sends it to a browser: a first visit fetches them
    // all (the service worker keeps what the page did not ask for yet).
    const result = { loads: [], files: [] };
    for (const name of readdirSync(folder).sort()) {
      const size = statSync(join(folder, name)).size;
      result.files.push({ name, size, sent: await sentBytes(server.port, '/' + name) });
    }
    for (let i = 0; i < (first ? 5 : 1); ++i) {
      const t0 = performance.now();
      await page.goto(url);
      await page.waitForFunction(() => window.quorevanTest !== undefined, { polling: 5 });
      const ready = performance.now() - t0;
      await page.keyboard.press('Enter');
      const t1 = performance.now();
      await page.waitForFunction(() => {
        const s = quorevanTest.screen();
        return s !== null && s.some((c) => c !== 0);
      }, { polling: 5 });
      const picture = performance.now() - t1;
      // The title's text: the title's tones begin with its last picture.
      await page.waitForFunction(() => quorevanTest.tones() !== '', { polling: 5 });
      result.loads.push([ready, picture, performance.now() - t1]);
    }
    await page.goto(url);
    await page.waitForFunction(() => window.quorevanTest !== undefined, { polling: 5 });
    await page.keyboard.press('Enter');
    // The title's burst as the device played it: from the sample that starts it being rendered
    // to the one that ends it (the rendering keeps a steady lead on the device); and the
    // silence the device had to fill in meanwhile for want of samples.
    result.burst = await page.evaluate(async () => {
      const at = (ticks) => Math.floor((ticks * 7500) / 91);
      const times = [];
      const unfilled = () => (quorevanTest.unfilled ? quorevanTest.unfilled() : NaN);
      let filled = NaN;
      for (const t0 = performance.now(); performance.now() - t0 < 15000;) {
        const tones = quorevanTest.tones().trim().split('\n').filter((t) => t !== '');
        const rendered = quorevanTest.sampleCount ? quorevanTest.sampleCount() : quorevanTest.samples().length;
        if (times.length === 0 && tones.length > 0 && rendered >= at(Number(tones[0].split(' ')[0]))) {
          times.push(performance.now());
          filled = unfilled();
        }
        if (times.length === 1 && tones.length >= 100) {
          const last = tones[99].split(' ').map(Number);
          const end = at(last[0] + last[2]);
          if (rendered >= end) {
            times.push(performance.now());
            const first = at(Number(tones[0].split(' ')[0]));
            return { seconds: (times[1] - times[0]) / 1000, samples: end - first, silence: unfilled() - filled };
          }
        }
        await new Promise((r) => setTimeout(r, 2));
      }
      return null;
    });
    await sleep(1500);  // the last title tone ends
    result.question = await cpu(browser, () => sleep(seconds * 1000));
    await page.keyboard.type('y');
    await page.keyboard.type('g');
    await page.waitForFunction(() => quorevanTest.frames() > 0, { timeout: 10000 });
    const keys = ['6', '6', '8', ' ', '2', '6', ' ', '4', '8', ' ', '2', '2', ' ', '8', '6', ' ', '4', ' '];
    result.playing = await cpu(browser, async () => {
      for (let i = 0; i < seconds * 2.5; ++i) {
        await page.keyboard.type(keys[i % keys.length]);
        await sleep(400);
      }
    });
    return result;
  } finally {
    await browser.close();
    server.stop();
    rmSync(profile, { recursive: true, force: true });
  }
}

const results = folders.map(() => []);
for (let round = 0; round < Number(options.rounds); ++round) {
  const order = folders.map((_, i) => i);
  if (round % 2 === 1) order.reverse();
  for (const i of order) results[i].push(await measure(folders[i], round === 0));
}

const range = (values, digits = 1) => {
  const low = Math.min(...values).toFixed(digits);
  const high = Math.max(...values).toFixed(digits);
  return low === high ? low : `${low}–${high}`;
};
console.log(`a ${width} × ${height} page at a pixel ratio of ${ratio}${options.query ? `, ${options.query}` : ''}, ` +
            `${options.rounds} round(s)`);
folders.forEach((folder, i) => {
  const runs = results[i];
  console.log(`\n${folder}`);
  let sent = 0;
  let size = 0;
  for (const f of runs[0].files) {
    sent += f.sent;
    size += f.size;
    console.log(`  ${f.name.padEnd(22)} ${String(f.size).padStart(8)} bytes, sent ${String(f.sent).padStart(7)}`);
  }
  console.log(`  download: ${(sent / 1024).toFixed(1)} KiB sent (${(size / 1024).toFixed(1)} KiB as files)`);
  for (const [ready, picture, text] of runs[0].loads) {
    console.log(`  load: start overlay after ${ready.toFixed(0)} ms; after the gesture the first picture ` +
                `${picture.toFixed(0)} ms, the title ${text.toFixed(0)} ms`);
  }
  for (const run of runs) {
    if (run.burst !== null) {
      console.log(`  the title burst played in ${run.burst.seconds.toFixed(3)} s (${run.burst.samples} samples, ` +
                  `${(run.burst.samples / 48000).toFixed(3)} s; silence filled in: ${run.burst.silence} frames)`);
    }
    console.log(`  colour question waiting: ${run.question.percent.toFixed(1)} % of a core (${run.question.parts})`);
    console.log(`  playing at 20 frames a second: ${run.playing.percent.toFixed(1)} % (${run.playing.parts})`);
  }
  console.log(`  waiting ${range(runs.map((r) => r.question.percent))} %, playing ` +
              `${range(runs.map((r) => r.playing.percent))} %`);
  if (i > 0) {
    const mean = (rs) => rs.reduce((s, r) => s + r.playing.percent, 0) / rs.length;
    console.log(`  playing, against the first folder: ${(mean(runs) / mean(results[0])).toFixed(2)}`);
  }
});
