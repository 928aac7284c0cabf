// End-to-end runs of the web page in Debian's headless Chromium. Serves the built folder on
// 127.0.0.1 with a plain static server (no special headers), drives the page with
// puppeteer-core and checks what a player sees and hears against the headless runner and the
// desktop's speaker signal. One case a run:
//
//   node web_test.mjs --web DIR --replay BIN --render BIN CASE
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
const COLOUR = [0x000000, 0x55ffff, 0xff55ff, 0xffffff];
const GREY = [0x000000, 0xcccccc, 0x888888, 0xffffff];
const samplesAt = (ticks32) => Math.floor((ticks32 * 7500) / 91);

class Failure extends Error {}
function check(condition, message) {
  if (!condition) throw new Failure(message);
}

function parseArguments() {
  const args = process.argv.slice(2);
  const options = {};
  while (args.length > 1) {
    const name = args.shift();
    if (!name.startsWith('--')) throw new Failure('unknown argument ' + name);
    options[name.slice(2)] = args.shift();
  }
  options.case = args.shift();
  return options;
}

const options = parseArguments();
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

const work = mkdtempSync(join(tmpdir(), 'quorevan-web-'));

// --- the runner's pictures and tones --------------------------------------------------------

function runner(script, extra) {
  const path = join(work, 'script-' + Math.random().toString(36).slice(2));
  writeFileSync(path, script);
  execFileSync(options.replay, [...extra, path], { stdio: ['ignore', 'ignore', 'pipe'] });
}

function runnerSnapshot(script, when) {
  const out = join(work, `snap-${when}.pgm`);
  runner(script, ['--snap', `${when}:${out}`]);
  const data = readFileSync(out);
  // "P5\n320 200\n3\n" and then a byte a pixel.
  const header = 'P5\n320 200\n3\n';
  check(data.subarray(0, header.length).toString('latin1') === header, 'unexpected PGM header');
  return Array.from(data.subarray(header.length));
}

function runnerSound(script) {
  const out = join(work, 'sound');
  runner(script, ['--sound', out]);
  return readFileSync(out, 'utf8').trim().split('\n');
}

// --- the page -------------------------------------------------------------------------------

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.png': 'image/png', '.webmanifest': 'application/manifest+json' };

// Files a case serves beside the page, by path.
const extraFiles = new Map();

function serve(folder) {
  const server = createServer((request, response) => {
    const url = new URL(request.url, 'http://x').pathname;
    if (extraFiles.has(url)) {
      response.writeHead(200, { 'Content-Type': 'text/plain' });
      response.end(extraFiles.get(url));
      return;
    }
    const path = normalize(decodeURIComponent(url)).replace(/^\/+/, '');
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

async function openPage(query = '?test') {
  const server = await serve(normalize(options.web));
  const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required',
                `--user-data-dir=${join(work, 'profile')}`, '--window-size=800,600'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args,
                                           defaultViewport: { width: 800, height: 600 } });
  const page = await browser.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(e.message));
  const base = `http://127.0.0.1:${server.address().port}/`;
  await page.goto(base + 'index.html' + query);
  await page.waitForFunction(() => window.quorevanTest !== undefined, { timeout: 15000 });
  const close = async () => {
    await browser.close();
    server.close();
  };
  return { page, errors, close, base };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(page, what, fn, arg, timeout = 20000) {
  try {
    await page.waitForFunction(fn, { timeout, polling: 20 }, arg);
  } catch (e) {
    throw new Failure(`timed out waiting for ${what}`);
  }
}

async function startGame(page) {
  await page.keyboard.press('Enter');
  await waitFor(page, 'the run to start', () => quorevanTest.running());
}

function comparePictures(name, got, want) {
  check(got.length === want.length, `${name}: ${got.length} pixels, not ${want.length}`);
  let wrong = 0;
  let first = -1;
  for (let i = 0; i < want.length; ++i) {
    if (got[i] !== want[i]) {
      ++wrong;
      if (first < 0) first = i;
    }
  }
  check(wrong === 0, `${name}: ${wrong} pixels differ, the first at (${first % 320}, ${Math.floor(first / 320)}):` +
                     ` ${got[first]?.toString(16)} for ${want[first]?.toString(16)}`);
}

// The canvas and the game's own screen both against the runner's picture.
async function checkPicture(page, name, want, colours) {
  const screen = await page.evaluate(() => quorevanTest.screen());
  comparePictures(name + ' (screen)', screen, want);
  const canvas = await page.evaluate(() => quorevanTest.canvasAtPixelCentres());
  comparePictures(name + ' (canvas)', canvas, want.map((c) => colours[c]));
}

function checkNoErrors(errors) {
  check(errors.length === 0, 'console errors: ' + errors.join(' | '));
}

// --- the cases ------------------------------------------------------------------------------

const cases = {
  // After the start gesture: the title and its tones, then the colour question, exactly.
  async question() {
    const { page, errors, close } = await openPage();
    try {
      const overlay = await page.$eval('#overlay', (e) => getComputedStyle(e).display);
      check(overlay !== 'none', 'no start overlay before the gesture');
      await startGame(page);
      const want = runnerSnapshot('', 'end');
      await waitFor(page, 'the colour question', (w) => {
        const s = quorevanTest.screen();
        return s !== null && s.every((c, i) => c === w[i]);
      }, want, 15000);
      await sleep(200);  // let the last picture reach the canvas
      await checkPicture(page, 'colour question', want, COLOUR);
      checkNoErrors(errors);
    } finally {
      await close();
    }
  },

  // Keys typed at known frames give the runner's play-field of the same frame; the browser acts
  // on none of them.
  async play() {
    const { page, errors, close } = await openPage();
    try {
      await page.evaluate(() => {
        window.notPrevented = [];
        window.addEventListener('keydown', (e) => { if (!e.defaultPrevented) notPrevented.push(e.key); });
        quorevanTest.holdAfter(10);
      });
      await startGame(page);
      await page.keyboard.type('y');
      await page.keyboard.type('g');
      await waitFor(page, 'frame 10', () => quorevanTest.holding(), undefined, 30000);
      await page.keyboard.press('ArrowUp');
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('ArrowRight');
      await page.evaluate(() => { quorevanTest.holdAfter(30); quorevanTest.release(); });
      await waitFor(page, 'frame 30', () => quorevanTest.holding());
      await sleep(100);
      const script = 'keys y\nkeys g\nat 11 up right right\n';
      await checkPicture(page, 'frame 30', runnerSnapshot(script, 30), COLOUR);
      // Keys the browser would act on: space, the arrows, Backspace, F-keys.
      await page.evaluate(() => quorevanTest.holdAfter(40));
      // F1 opens the port's help over the game, Escape closes it again.
      for (const key of ['Space', 'ArrowDown', 'ArrowLeft', 'PageDown', 'Backspace', 'F5', 'F1', 'Escape', 'Tab', 'Slash']) {
        await page.keyboard.press(key);
      }
      await page.evaluate(() => quorevanTest.release());
      await waitFor(page, 'frame 40', () => quorevanTest.holding());
      const state = await page.evaluate(() => ({ x: scrollX, y: scrollY, prevented: notPrevented,
                                                 url: location.href }));
      check(state.x === 0 && state.y === 0, `the page scrolled to ${state.x}, ${state.y}`);
      check(state.prevented.length === 0, 'the browser was left keys: ' + state.prevented.join(' '));
      check(state.url.endsWith('?test'), 'the page went to ' + state.url);
      checkNoErrors(errors);
    } finally {
      await close();
    }
  },

  // The grey answer: the instruction page and the play-field in greys.
  async grey() {
    const { page, errors, close } = await openPage();
    try {
      await page.evaluate(() => quorevanTest.holdAfter(5));
      await startGame(page);
      await page.keyboard.type('n');
      await page.keyboard.type('g');
      await waitFor(page, 'frame 5', () => quorevanTest.holding(), undefined, 30000);
      await sleep(100);
      await checkPicture(page, 'grey frame 5', runnerSnapshot('keys n\nkeys g\n', 5), GREY);
      checkNoErrors(errors);
    } finally {
      await close();
    }
  },

  // The title burst as the page rendered it, sample for sample the desktop's signal of the same
  // tones at the same volume and speaker; the tones themselves the runner's.
  async sound(query = '?test', sound = { volume: 70, speaker: 'clean' }, settings = '') {
    const { page, errors, close } = await openPage(query);
    try {
      if (settings !== '') {
        await page.evaluate((s) => localStorage.setItem('quorevan.settings', s), settings);
        await page.reload();
        await page.waitForFunction(() => window.quorevanTest !== undefined, { timeout: 15000 });
      }
      await startGame(page);
      check(await page.evaluate(() => quorevanTest.audioRunning()), 'the audio device is not running');
      await waitFor(page, 'the 100 title tones and their end', () => {
        const tones = quorevanTest.tones().trim().split('\n');
        if (tones.length < 100) return false;
        const last = tones[99].split(' ').map(Number);
        const end = Math.floor(((last[0] + last[2]) * 7500) / 91);
        return quorevanTest.samples().length > end + 4800;
      }, undefined, 15000);
      const tones = (await page.evaluate(() => quorevanTest.tones())).trim().split('\n');
      const samples = await page.evaluate(() => quorevanTest.samples());
      const want = runnerSound('');
      check(tones.length === want.length, `${tones.length} tones, the runner ${want.length}`);
      const start = Number(tones[0].split(' ')[0]);
      let next = start;
      for (let i = 0; i < want.length; ++i) {
        const [t, f, d] = tones[i].split(' ').map(Number);
        const [wf, wd] = want[i].split(' ').map(Number);
        // The title's tones wait for each other: each starts where the one before ended.
        check(f === wf && d === wd && t === next, `tone ${i + 1}: ${t} ${f} ${d}, the runner ${want[i]} at ${next}`);
        next = t + d;
      }
      // The title's tones follow each other without a gap: 100 tones of half a tick.
      const last = tones[99].split(' ').map(Number);
      check(samplesAt(last[0] + last[2]) - samplesAt(start) === 131868, 'the title burst is not 131868 samples');
      const rendered = execFileSync(options.render, [String(samples.length), String(sound.volume), sound.speaker],
                                    { input: tones.join('\n') + '\n' });
      const desktop = new Int16Array(rendered.buffer, rendered.byteOffset, rendered.length / 2);
      let wrong = 0;
      let first = -1;
      for (let i = 0; i < samples.length; ++i) {
        if (samples[i] !== desktop[i]) {
          ++wrong;
          if (first < 0) first = i;
        }
      }
      check(wrong === 0, `${wrong} of ${samples.length} samples differ from the desktop's, the first at ${first}`);
      const burst = samples.slice(samplesAt(start), samplesAt(start) + 131868);
      if (sound.speaker === 'clean') {
        // The level the volume gives on the desktop: the square of its fraction of 6000.
        const level = 6000 * (sound.volume / 100) ** 2;
        const loud = burst.filter((s) => Math.abs(s) > 0.5 * level).length;
        const over = burst.filter((s) => Math.abs(s) > 1.5 * level).length;
        check(loud > 100000 && over < 1000, `the title burst is not at its level (${loud} loud, ${over} too loud)`);
      } else {
        // The cone is heard: the same tones through the clean speaker are another signal.
        const clean = execFileSync(options.render, [String(samples.length), String(sound.volume), 'clean'],
                                   { input: tones.join('\n') + '\n' });
        const plain = new Int16Array(clean.buffer, clean.byteOffset, clean.length / 2);
        let apart = 0;
        for (let i = 0; i < samples.length; ++i) apart += Math.abs(samples[i] - plain[i]) > 500 ? 1 : 0;
        check(apart > 10000, `the cone speaker sounds like the clean one (${apart} samples apart)`);
      }
      checkNoErrors(errors);
      return samples;
    } finally {
      await close();
    }
  },
};

// The same through the older ScriptProcessor, for pages where no AudioWorklet may run.
cases['sound-script'] = () => cases.sound('?test&audio=script');

// The kept volume and speaker reach the rendered samples as on the desktop: a quieter setting,
// the cone's filter.
cases.volume = () => cases.sound('?test', { volume: 35, speaker: 'clean' }, 'volume = 35\n');
cases['pc-speaker'] = () => cases.sound('?test', { volume: 100, speaker: 'pc' }, 'volume = 100\nspeaker = pc\n');

// A silent speaker lets the device rest, the clock running on by real time; the next tone wakes
// it and plays on time.
cases.rest = async () => {
  const { page, errors, close } = await openPage();
  try {
    await startGame(page);
    const begun = await page.evaluate(() => performance.now());
    // The colour question waits in silence: after a second the device rests.
    await waitFor(page, 'the device to rest', () => quorevanTest.resting(), undefined, 20000);
    await waitFor(page, 'the context to be suspended', () => !quorevanTest.audioRunning(), undefined, 5000);
    await sleep(1500);
    await page.keyboard.type('y');  // the game begins with its tones: the first wakes it
    await page.keyboard.type('g');
    await waitFor(page, 'the device to wake', () => !quorevanTest.resting() && quorevanTest.audioRunning(),
                  undefined, 10000);
    await waitFor(page, 'frame 10', () => quorevanTest.frames() >= 10, undefined, 10000);
    const after = await page.evaluate(() => ({ clock: quorevanTest.clock(), at: performance.now(),
                                               tones: quorevanTest.tones(), samples: quorevanTest.samples() }));
    // The clock kept to real time while the device rested: 582.4 units a second since the run
    // began (a stalled clock would lag by the rest, a second and a half).
    const wanted = ((after.at - begun) / 1000) * 582.4;
    check(Math.abs(after.clock - wanted) < 0.15 * wanted + 150,
          `the clock reads ${after.clock} after ${Math.round(after.at - begun)} ms, not about ${Math.round(wanted)}`);
    // The rest was silence: the samples on either side of it are the desktop's, on one timeline.
    const rendered = execFileSync(options.render, [String(after.samples.length), '70', 'clean'], { input: after.tones });
    const desktop = new Int16Array(rendered.buffer, rendered.byteOffset, rendered.length / 2);
    let wrong = 0;
    for (let i = 0; i < after.samples.length; ++i) wrong += after.samples[i] !== desktop[i] ? 1 : 0;
    check(wrong === 0, `${wrong} of ${after.samples.length} samples differ from the desktop's`);
    // The game's first tone after the title is the one that woke the device.
    const wake = samplesAt(Number(after.tones.trim().split('\n')[100].split(' ')[0]));
    const woken = after.samples.slice(wake, wake + 4800).filter((s) => Math.abs(s) > 1000).length;
    check(woken > 500, `the woken device plays nothing (${woken} loud samples)`);
    checkNoErrors(errors);
  } finally {
    await close();
  }
};

// A hidden tab stops the game with its clocks and its pace; back in view it goes on from there.
cases.suspend = async () => {
  const { page, errors, close } = await openPage();
  try {
    await page.evaluate(() => quorevanTest.holdAfter(5));
    await startGame(page);
    await page.keyboard.type('y');
    await page.keyboard.type('g');
    await waitFor(page, 'frame 5', () => quorevanTest.holding(), undefined, 30000);
    await page.evaluate(() => quorevanTest.release());
    await waitFor(page, 'frame 15', () => quorevanTest.frames() >= 15);
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await setHidden(true);
    await sleep(300);  // a frame or a sleep already begun ends
    const before = await page.evaluate(() => ({ frames: quorevanTest.frames(), clock: quorevanTest.clock(),
                                                samples: quorevanTest.samples().length }));
    await sleep(2000);
    const hidden = await page.evaluate(() => ({ frames: quorevanTest.frames(), clock: quorevanTest.clock(),
                                                samples: quorevanTest.samples().length }));
    check(hidden.frames === before.frames, `frames ran while hidden: ${before.frames} to ${hidden.frames}`);
    check(hidden.clock === before.clock, `the sound clock ran while hidden: ${before.clock} to ${hidden.clock}`);
    check(hidden.samples === before.samples, 'samples were rendered while hidden');
    await setHidden(false);
    const target = hidden.frames + 10;
    await waitFor(page, 'ten more frames', (t) => quorevanTest.frames() >= t, target);
    const after = await page.evaluate(() => ({ frames: quorevanTest.frames(), clock: quorevanTest.clock() }));
    // Ten frames are half a second of play (about 291 sound-clock units); the two seconds hidden
    // (1165 units) must not show.
    check(after.clock - hidden.clock < 600, `the sound clock jumped by ${after.clock - hidden.clock} on return`);
    checkNoErrors(errors);
  } finally {
    await close();
  }
};

// The sound setting lives in the page's local storage and holds on the next visit.
cases.settings = async () => {
  const { page, errors, close } = await openPage();
  try {
    check((await page.$eval('#sound', (b) => b.textContent)) === 'sound on', 'sound is not on at first');
    await page.click('#sound');
    const stored = await page.evaluate(() => localStorage.getItem('quorevan.settings'));
    check(/^mute = yes$/m.test(stored || ''), 'local storage holds ' + JSON.stringify(stored));
    await page.reload();
    await page.waitForFunction(() => window.quorevanTest !== undefined, { timeout: 15000 });
    check((await page.$eval('#sound', (b) => b.textContent)) === 'sound off', 'the setting was not kept');
    await startGame(page);
    check((await page.evaluate(() => quorevanTest.gain())) === 0, 'sound off still plays');
    checkNoErrors(errors);
  } finally {
    await close();
  }
};

// On a touch screen the pad shows the keys of the screen at hand, beside the picture.
cases.pad = async () => {
  const { page, errors, close } = await openPage('?test&pad');
  try {
    const labels = () => page.$$eval('#pad button', (bs) => bs.map((b) => b.textContent).join(' '));
    const tap = async (label) => {
      const buttons = await page.$$('#pad button');
      for (const b of buttons) {
        if ((await b.evaluate((e) => e.textContent)) === label) {
          await b.click();
          return;
        }
      }
      throw new Failure(`no ${label} on the pad (${await labels()})`);
    };
    const waitPad = async (want) => {
      try {
        await page.waitForFunction((w) => [...document.querySelectorAll('#pad button')]
          .map((b) => b.textContent).join(' ') === w, { timeout: 20000, polling: 20 }, want);
      } catch (e) {
        throw new Failure(`the pad shows "${await labels()}", not "${want}"`);
      }
    };
    await startGame(page);
    await waitPad('Y N');
    const apart = () => page.evaluate(() => {
      const p = quorevanTest.pictureOnPage();
      const q = document.getElementById('pad').getBoundingClientRect();
      return q.width > 0 && (q.left >= p.right - 0.5 || q.right <= p.left + 0.5 || q.top >= p.bottom - 0.5 ||
                             q.bottom <= p.top + 0.5);
    });
    check(await apart(), 'the pad lies over the picture');
    // Upright, the pad goes below the picture.
    await page.setViewport({ width: 600, height: 900 });
    await sleep(300);
    check(await apart(), 'upright, the pad lies over the picture');
    const below = await page.evaluate(() => document.getElementById('pad').getBoundingClientRect().top >=
                                            quorevanTest.pictureOnPage().bottom - 0.5);
    check(below, 'upright, the pad is not below the picture');
    await page.setViewport({ width: 800, height: 600 });
    await tap('Y');
    await waitPad('any key');
    await tap('any key');
    await waitPad('↑ ← → ↓ fire pause end');
    await tap('end');
    await waitPad('Return X');
    await tap('Return');
    await waitPad('Y N');
    checkNoErrors(errors);
  } finally {
    await close();
  }
};

// A session recorded in the page replays in the runner to the same picture.
cases.recording = async () => {
  const { page, errors, close } = await openPage();
  try {
    await page.evaluate(() => quorevanTest.holdAfter(12));
    await startGame(page);
    await page.keyboard.type('q');  // beeps: the question wants Y or N
    await page.keyboard.type('y');
    await page.keyboard.type('g');
    await waitFor(page, 'frame 12', () => quorevanTest.holding(), undefined, 30000);
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('6');
    await page.evaluate(() => { quorevanTest.holdAfter(40); quorevanTest.release(); });
    await waitFor(page, 'frame 40', () => quorevanTest.holding());
    await page.keyboard.press(' ');
    await page.keyboard.type('*');
    await page.evaluate(() => { quorevanTest.holdAfter(0); quorevanTest.release(); });
    await waitFor(page, 'the game-over screen', () => quorevanTest.pad() === 'Return X');
    await sleep(500);
    const script = await page.evaluate(() => quorevanTest.recording());
    check(/^# recorded by/.test(script), 'the recording has no heading: ' + script.slice(0, 80));
    const shown = await page.evaluate(() => quorevanTest.screen());
    comparePictures('the recording replayed', runnerSnapshot(script, 'end'), shown);
    // The button saves the same text.
    const saved = await page.evaluate(() => new Promise((resolve) => {
      const original = URL.createObjectURL;
      URL.createObjectURL = (blob) => {
        URL.createObjectURL = original;
        blob.text().then(resolve);
        return original(blob);
      };
      document.getElementById('save').click();
    }));
    check(saved === script, 'the saved recording differs from the session\'s');
    checkNoErrors(errors);
  } finally {
    await close();
  }
};

// `?play=URL` watches a script, then hands the keys over; a bad one is refused in one line.
cases.watch = async () => {
  const script = 'keys y g\nat 5 up up 6\nat 20 space\n';
  extraFiles.set('/demo.script', script);
  extraFiles.set('/bad.script', 'keys y\nat x up\n');
  let opened = await openPage('?test&play=bad.script');
  try {
    await waitFor(opened.page, 'the refusal', () => document.getElementById('detail').textContent.includes('line 2'));
  } finally {
    await opened.close();
  }
  opened = await openPage('?test&play=demo.script');
  const { page, errors, close } = opened;
  try {
    await waitFor(page, 'the offer to watch', () => document.getElementById('message').textContent.includes('watch'));
    await page.evaluate(() => quorevanTest.holdAfter(30));
    await startGame(page);
    check(await page.evaluate(() => quorevanTest.watching()), 'not watching');
    await waitFor(page, 'frame 30', () => quorevanTest.holding(), undefined, 30000);
    await sleep(100);
    await checkPicture(page, 'watched frame 30', runnerSnapshot(script, 30), COLOUR);
    await page.evaluate(() => { quorevanTest.holdAfter(0); quorevanTest.release(); });
    // The script is spent: the keys are the player's.
    await waitFor(page, 'the keys handed over', () => !quorevanTest.watching());
    const before = await page.evaluate(() => quorevanTest.frames());
    await page.keyboard.type('*');
    await waitFor(page, 'the game-over screen', () => quorevanTest.pad() === 'Return X');
    check((await page.evaluate(() => quorevanTest.frames())) >= before, 'frames went back');
    checkNoErrors(errors);
  } finally {
    await close();
  }
};

// A held key repeats at the PC's pace, not the browser's: the browser's repeats are left out.
cases.repeat = async () => {
  const { page, errors, close } = await openPage();
  try {
    await startGame(page);
    const beeps = () => page.evaluate(() => quorevanTest.tones().trim().split('\n')
      .filter((line) => line.split(' ')[1] === '800').length);
    await waitFor(page, 'the colour question', () => quorevanTest.pad() === 'Y N');
    await waitFor(page, 'the title tones', () => quorevanTest.tones().trim().split('\n').length >= 100);
    await page.keyboard.down('q');
    for (let i = 0; i < 5; ++i) await page.keyboard.down('q');  // the browser's repeats
    await page.keyboard.up('q');
    await waitFor(page, 'one beep', () => quorevanTest.tones().includes(' 800 '));
    await sleep(800);  // past the PC's repeat delay
    check((await beeps()) === 1, `a short press gave ${await beeps()} beeps`);
    await page.keyboard.down('q');
    await waitFor(page, 'repeated beeps', () => quorevanTest.tones().trim().split('\n')
      .filter((line) => line.split(' ')[1] === '800').length >= 4);
    await page.keyboard.up('q');
    await sleep(200);
    const released = await beeps();
    await sleep(800);
    // Beeps typed ahead still sound one after another, but no key comes after the release.
    const typed = await page.evaluate(() => quorevanTest.keysTyped());
    await sleep(300);
    check((await page.evaluate(() => quorevanTest.keysTyped())) === typed, 'keys still come after the release');
    check(released >= 4, 'fewer beeps than before the release');
    checkNoErrors(errors);
  } finally {
    await close();
  }
};

// A gamepad through the browser's Gamepad API, with the desktop's mapping: A answers Y, any
// button leaves the instruction page, Back ends the game.
cases.gamepad = async () => {
  const { page, errors, close } = await openPage();
  try {
    await page.evaluate(() => {
      const buttons = Array.from({ length: 17 }, () => ({ pressed: false, value: 0 }));
      window.fakePad = { index: 0, connected: true, mapping: 'standard', buttons, axes: [0, 0, 0, 0] };
      navigator.getGamepads = () => [window.fakePad];
    });
    await startGame(page);
    await page.evaluate(() => window.dispatchEvent(Object.assign(new Event('gamepadconnected'),
                                                                 { gamepad: window.fakePad })));
    const press = async (i) => {
      await page.evaluate((b) => { fakePad.buttons[b].pressed = true; }, i);
      await sleep(150);
      await page.evaluate((b) => { fakePad.buttons[b].pressed = false; }, i);
      await sleep(150);
    };
    await waitFor(page, 'the colour question', () => quorevanTest.pad() === 'Y N');
    await press(0);  // A
    await waitFor(page, 'the instruction page', () => quorevanTest.pad() === 'any key');
    await press(3);  // Y
    await waitFor(page, 'play', () => quorevanTest.frames() > 5);
    await press(8);  // Back
    await waitFor(page, 'the game-over screen', () => quorevanTest.pad() === 'Return X');
    checkNoErrors(errors);
  } finally {
    await close();
  }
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
